// The form a vCard file's bytes come in, told by its first bytes: UTF-8, or
// UTF-16 in either byte order where a byte order mark says so (as some
// Windows programs write it), with lines ended by LF, CR LF or CR CR LF, or
// by CR alone (as old Mac programs write them); and the bytes of any form
// turned into UTF-8 with LF line ends, so that the reader of lines knows one
// form only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tagesblick {

enum class VcardEncoding { kUtf8, kUtf16Le, kUtf16Be };

struct VcardForm {
  VcardEncoding encoding = VcardEncoding::kUtf8;
  bool crLineEnds = false;   // a CR alone ends a line
  std::size_t markSize = 0;  // the bytes of the byte order mark at the start

  friend bool operator==(const VcardForm&, const VcardForm&) = default;
};

// The form is told from this many bytes at most: the byte order mark and
// the first line end.
inline constexpr std::size_t kFormBytes = 4096;

// The form of a file that begins with `start`; nothing while `start` is too
// short to tell and not the whole file. The same for any `start` that
// tells at all.
std::optional<VcardForm> VcardFormOf(std::string_view start, bool wholeFile);

// Whether bytes of this form go to the reader of lines as they are.
bool IsPlainForm(const VcardForm& form);

// 2 for UTF-16, 1 for UTF-8: a character's first byte lies that many bytes
// apart from the file's start.
std::size_t UnitSize(const VcardForm& form);

// `ascii` as a file of this form writes it, without a byte order mark.
std::string TextInForm(std::string_view ascii, const VcardForm& form);

// The turning of a file's bytes, from one piece to the next.
struct VcardDecoder {
  VcardForm form;
  bool oddByte = false;  // a piece ended inside a UTF-16 unit, whose first byte is kept
  unsigned char keptByte = 0;
  char16_t highSurrogate = 0;  // waits for the low half of its pair
};

// Appends `bytes`, which follow the byte order mark, as UTF-8 with LF for a
// CR line end. A unit that is no character (a lone surrogate) becomes U+FFFD.
void DecodeVcardBytes(VcardDecoder& decoder, std::string_view bytes, std::string& utf8);

// The end of the file: a unit or pair cut off becomes U+FFFD.
void FinishVcardDecoding(VcardDecoder& decoder, std::string& utf8);

// Whether the bytes so far end between two characters.
bool BetweenCharacters(const VcardDecoder& decoder);

}  // namespace tagesblick
