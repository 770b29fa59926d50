// UTF-8 text in the forms a desktop writes its exports in, made by the C
// library's iconv, which no one here wrote: UTF-16 of either byte order with
// its byte order mark, and CR line ends.
#pragma once

#include <string>
#include <string_view>

namespace tagesblick::testing {

// `utf8` in UTF-16 after its byte order mark; empty where iconv refuses it.
std::string Utf16WithMark(std::string_view utf8, bool littleEndian);

// Each CR LF of `text` as CR alone.
std::string WithCrLineEnds(std::string_view text);

}  // namespace tagesblick::testing
