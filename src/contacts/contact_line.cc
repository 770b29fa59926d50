#include "contacts/contact_line.h"

#include <algorithm>
#include <array>
#include <utility>

#include "entries/date_fields.h"
#include "entries/list_file.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

// The character of each byte from 0x80 up, as the listing shows it, paired
// with its byte and sorted for the way back.
using Cp437Pair = std::pair<std::string_view, unsigned char>;

std::array<Cp437Pair, 128> Cp437Characters() {
  std::array<Cp437Pair, 128> pairs;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto byte = static_cast<unsigned char>(0x80 + i);
    pairs[i] = {Cp437Glyph(byte), byte};
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Two digits of a number below 100, four of one below 10000.
std::string ZeroPaddedDigits(int value, int count) {
  std::string digits(static_cast<std::size_t>(count), '0');
  for (int i = count - 1; i >= 0; --i, value /= 10)
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  return digits;
}

std::string DatePrefix(int day, int month) { return ZeroPaddedDigits(day, 2) + "." + ZeroPaddedDigits(month, 2) + "."; }

}  // namespace

std::string ListTextAsShown(std::string_view bytes) { return ShownAsUtf8(bytes); }

std::optional<std::string> TextInListEncoding(std::string_view utf8, ListEncoding encoding) {
  if (encoding == ListEncoding::kUtf8) return std::string(utf8);
  static const std::array<Cp437Pair, 128> kCharacters = Cp437Characters();
  std::string bytes;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = std::max<std::size_t>(1, Utf8SequenceLength(utf8, at));
    const std::string_view character = utf8.substr(at, length);
    at += length;
    if (length == 1) {
      bytes += character;
      continue;
    }
    const auto* const found = std::lower_bound(kCharacters.begin(), kCharacters.end(), Cp437Pair{character, 0});
    if (found == kCharacters.end() || found->first != character) return std::nullopt;
    bytes += static_cast<char>(found->second);
  }
  // Bytes that happen to form UTF-8 would be shown as another character.
  if (ShownAsUtf8(bytes) != utf8) return std::nullopt;
  return bytes;
}

bool ReadsBackAs(std::string_view line, int day, int month, int year, std::string_view encodedText) {
  ListFile file = ListFileFromBytes(std::string(line));
  ListLine read;
  if (!ReadListLine(file, read) || IsUndated(read)) return false;
  const std::optional<DateFields> readFields = TryReadDateFields(read);
  if (!readFields) return false;
  const DateFields fields = *readFields;
  const bool yearRight = year > 0 ? fields.birthYear == year : fields.birthYear <= 0;
  return fields.day == day && fields.month == month && yearRight &&
         read.text == encodedText.substr(0, LengthOfFirstCharacters(encodedText, kTextCharacters));
}

std::string ListLineFor(int day, int month, int year, std::string_view encodedText) {
  std::string line = DatePrefix(day, month);
  if (year > 0) {
    line += ZeroPaddedDigits(year, 4);
    line += ' ';
    line += encodedText;
    return line;
  }
  // The year field is the text's first four characters; only where they
  // read as no year may it stay empty.
  std::string plain = line + ' ';
  plain += encodedText;
  // Most texts begin with no digit and no "&": the reader's plain fields
  // then tell at once; any other is read back whole.
  if (DateFields fields; CommonDateFields(plain, fields)) {
    if (fields.birthYear <= 0) return plain;
  } else if (ReadsBackAs(plain, day, month, 0, encodedText)) {
    return plain;
  }
  line += "0000 ";
  line += encodedText;
  return line;
}

}  // namespace tagesblick
