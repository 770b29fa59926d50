/*
 * Finds out from the first bytes of a vCard file whether it is UTF-8 or UTF-16 and whether bare
 * CRs end its lines, then turns its bytes into UTF-8 with LF line ends for such CR files.
 * VcardFormOf gives no answer while more bytes could still change it. DecodeVcardBytes takes the
 * file in pieces cut anywhere: the decoder keeps half a UTF-16 unit or half a surrogate pair until
 * the next call. FinishVcardDecoding has to come after the last piece, or a half still kept is
 * lost.
 */
#include "contacts/vcard_form.h"

#include <algorithm>

#include "text/utf8.h"

namespace tagesblick {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char16_t Unit(unsigned char first, unsigned char second, VcardEncoding encoding) {
  return encoding == VcardEncoding::kUtf16Le ? static_cast<char16_t>(first | (second << 8))
                                             : static_cast<char16_t>((first << 8) | second);
}

// The text's unit at `index` (a byte of UTF-8, a unit of UTF-16).
char16_t UnitAt(std::string_view text, std::size_t index, VcardEncoding encoding) {
  if (encoding == VcardEncoding::kUtf8) return static_cast<unsigned char>(text[index]);
  return Unit(static_cast<unsigned char>(text[2 * index]), static_cast<unsigned char>(text[2 * index + 1]), encoding);
}

// A high surrogate writes nothing until the next unit shows whether it is half of a pair.
void Append(VcardDecoder& decoder, char16_t unit, std::string& utf8) {
  if (decoder.highSurrogate != 0) {
    const char32_t high = decoder.highSurrogate;
    decoder.highSurrogate = 0;
    if (IsLowSurrogate(unit)) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      AppendUtf8(utf8, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    // The unit after a lone high surrogate is not used up: it goes on below, as it may be a CR or
    // another high surrogate.
    AppendUtf8(utf8, kReplacement);
  }
  if (IsHighSurrogate(unit)) {
    decoder.highSurrogate = unit;
  } else if (IsLowSurrogate(unit)) {
    AppendUtf8(utf8, kReplacement);
  } else if (unit == '\r' && decoder.form.crLineEnds) {
    utf8 += '\n';
  } else {
    AppendUtf8(utf8, unit);
  }
}

}  // namespace

std::optional<VcardForm> VcardFormOf(std::string_view start, bool wholeFile) {
  // So few bytes may be the beginning of a longer UTF-8 mark.
  if (start.size() < kByteOrderMark.size() && !wholeFile) return std::nullopt;
  VcardForm form;
  if (start.starts_with(kByteOrderMark)) {
    form.markSize = kByteOrderMark.size();
  } else if (start.starts_with(kUtf16LeMark) || start.starts_with(kUtf16BeMark)) {
    form.encoding = start.starts_with(kUtf16LeMark) ? VcardEncoding::kUtf16Le : VcardEncoding::kUtf16Be;
    form.markSize = kUtf16LeMark.size();
  }
  // Only the first kFormBytes tell, however many there are.
  const bool all = wholeFile || start.size() >= kFormBytes;
  const std::string_view text = start.substr(0, kFormBytes).substr(std::min(form.markSize, start.size()));
  // An odd last byte of UTF-16 is left out (5 bytes are 2 units), so UnitAt stays within the text.
  const std::size_t units = text.size() / UnitSize(form);
  // The first line end: an LF, or CRs and what follows them.
  for (std::size_t at = 0; at < units; ++at) {
    const char16_t unit = UnitAt(text, at, form.encoding);
    if (unit == '\n') return form;
    if (unit != '\r') continue;
    while (at < units && UnitAt(text, at, form.encoding) == '\r') ++at;
    if (at == units) {
      // CRs to the end of what tells: no LF follows them.
      if (!all) return std::nullopt;
      form.crLineEnds = true;
      return form;
    }
    // CR CR LF counts as an LF line end; CR before a letter means that CRs end lines.
    form.crLineEnds = UnitAt(text, at, form.encoding) != '\n';
    return form;
  }
  if (!all) return std::nullopt;
  return form;
}

// For this form DecodeVcardBytes copies the bytes unchanged.
bool IsPlainForm(const VcardForm& form) { return form.encoding == VcardEncoding::kUtf8 && !form.crLineEnds; }

std::size_t UnitSize(const VcardForm& form) { return form.encoding == VcardEncoding::kUtf8 ? 1 : 2; }

std::string TextInForm(std::string_view ascii, const VcardForm& form) {
  if (form.encoding == VcardEncoding::kUtf8) return std::string(ascii);
  std::string text;
  for (const char c : ascii) {
    // "A" becomes 41 00 in little endian and 00 41 in big endian; the zero byte is right for ASCII
    // only.
    if (form.encoding == VcardEncoding::kUtf16Le) text += c;
    text += '\0';
    if (form.encoding == VcardEncoding::kUtf16Be) text += c;
  }
  return text;
}

void DecodeVcardBytes(VcardDecoder& decoder, std::string_view bytes, std::string& utf8) {
  if (decoder.form.encoding == VcardEncoding::kUtf8) {
    const std::size_t from = utf8.size();
    utf8 += bytes;
    // Only the bytes just added are changed. Within a longer UTF-8 sequence no byte equals CR, so
    // a cut sequence stays whole.
    if (decoder.form.crLineEnds) std::replace(utf8.begin() + static_cast<std::ptrdiff_t>(from), utf8.end(), '\r', '\n');
    return;
  }
  std::size_t at = 0;
  // An empty piece leaves the kept byte waiting.
  if (decoder.oddByte && !bytes.empty()) {
    decoder.oddByte = false;
    Append(decoder, Unit(decoder.keptByte, static_cast<unsigned char>(bytes[0]), decoder.form.encoding), utf8);
    at = 1;
  }
  for (; at + 1 < bytes.size(); at += 2) {
    const char16_t unit =
        Unit(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]), decoder.form.encoding);
    // Most units of an export are ASCII.
    if (unit < 0x80 && unit != '\r' && decoder.highSurrogate == 0) {
      // With a high surrogate pending this shortcut would write the unit ahead of its replacement
      // character.
      utf8 += static_cast<char>(unit);
    } else {
      Append(decoder, unit, utf8);
    }
  }
  if (at < bytes.size()) {
    decoder.oddByte = true;
    decoder.keptByte = static_cast<unsigned char>(bytes[at]);
  }
}

void FinishVcardDecoding(VcardDecoder& decoder, std::string& utf8) {
  // Each half left over becomes one U+FFFD, and the decoder is cleared.
  if (decoder.highSurrogate != 0) AppendUtf8(utf8, kReplacement);
  if (decoder.oddByte) AppendUtf8(utf8, kReplacement);
  decoder.highSurrogate = 0;
  decoder.oddByte = false;
}

bool BetweenCharacters(const VcardDecoder& decoder) { return !decoder.oddByte && decoder.highSurrogate == 0; }

}  // namespace tagesblick
