#include "text/utf8.h"

namespace tagesblick {
namespace {

// Whether `byte` may stand at place `place` (1 to 3) of the sequence that
// `lead` begins. Only the second byte has a range of its own.
bool FitsAfter(unsigned char lead, std::size_t place, char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if (place > 1) return IsUtf8Continuation(byte);
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead == 0xE0) low = 0xA0;   // overlong
  if (lead == 0xED) high = 0x9F;  // surrogates
  if (lead == 0xF0) low = 0x90;   // overlong
  if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  return value >= low && value <= high;
}

// How many of the bytes after the lead at `at`, up to `length` - 1, may
// stand where they stand.
std::size_t FittingAfterLead(std::string_view bytes, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t place = 1;
  while (place < length && at + place < bytes.size() && FitsAfter(lead, place, bytes[at + place])) ++place;
  return place - 1;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  const std::size_t length = Utf8LengthAfterLead(static_cast<unsigned char>(bytes[at]));
  if (length == 0 || FittingAfterLead(bytes, at, length) != length - 1) return 0;
  return length;
}

bool Utf8MayContinue(std::string_view start) {
  if (start.empty()) return false;
  const std::size_t length = Utf8LengthAfterLead(static_cast<unsigned char>(start[0]));
  return start.size() < length && FittingAfterLead(start, 0, length) == start.size() - 1;
}

Utf8Character DecodeUtf8At(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return {};
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = Utf8SequenceLength(bytes, at);
  if (length == 0) return {};
  // The lead keeps 5, 4 or 3 bits, each continuation byte 6.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
  return {code, length};
}

std::string FirstCharacters(std::string_view bytes, std::size_t count) {
  return std::string(bytes.substr(0, LengthOfFirstCharacters(bytes, count)));
}

std::size_t LengthOfFirstCharacters(std::string_view bytes, std::size_t count) {
  // No character is shorter than a byte.
  if (bytes.size() <= count) return bytes.size();
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < bytes.size(); ++taken) {
    const std::size_t length = Utf8SequenceLength(bytes, end);
    end += length == 0 ? 1 : length;
  }
  return end;
}

}  // namespace tagesblick
