/*
 * Recodes UTF-8 through iconv into UTF-16 behind a byte order mark, and rewrites line ends as CR
 * in one pass.
 */
#include "support/recoded_text.h"

#include <iconv.h>

#include <vector>

namespace tagesblick::testing {

std::string Utf16WithMark(std::string_view utf8, bool littleEndian) {
  // With the byte order named, iconv writes no mark of its own, so the one added below stands
  // alone.
  const iconv_t converter = iconv_open(littleEndian ? "UTF-16LE" : "UTF-16BE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in(utf8);
  std::vector<char> out(4 * in.size() + 4);
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t done = iconv(converter, &from, &fromLeft, &to, &toLeft);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1) || fromLeft != 0) return {};
  return std::string(littleEndian ? "\xFF\xFE" : "\xFE\xFF") + std::string(out.data(), out.size() - toLeft);
}

std::string WithCrLineEnds(std::string_view text) {
  std::string crEnds;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A lone LF becomes CR too: "a\r\nb\nc" gives "a\rb\rc".
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    crEnds += text[at] == '\n' ? '\r' : text[at];
  }
  return crEnds;
}

}  // namespace tagesblick::testing
