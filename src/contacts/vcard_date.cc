#include "contacts/vcard_date.h"

#include <chrono>
#include <string_view>

#include "text/ascii.h"

namespace tagesblick {
namespace {

// The number of `text`, which must be digits alone; -1 otherwise.
int ValueOfDigits(std::string_view text) {
  if (text.empty()) return -1;
  int value = 0;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A field that is not digits reads as -1.
struct WrittenFields {
  bool hasYear = false;
  int year = -1;
  int month = -1;
  int day = -1;
};

// "YYYYMMDD", "YYYY-MM-DD", "--MMDD", "--MM-DD", "DD.MM.YYYY", "DD.MM.".
WrittenFields FieldsOfVcardDate(std::string_view date) {
  WrittenFields written;
  if (date.starts_with("--")) {
    date.remove_prefix(2);
    if (date.size() == 4) return {false, -1, ValueOfDigits(date.substr(0, 2)), ValueOfDigits(date.substr(2, 2))};
    if (date.size() == 5 && date[2] == '-')
      return {false, -1, ValueOfDigits(date.substr(0, 2)), ValueOfDigits(date.substr(3, 2))};
    return written;
  }
  if (date.size() == 8) {
    return {true, ValueOfDigits(date.substr(0, 4)), ValueOfDigits(date.substr(4, 2)), ValueOfDigits(date.substr(6, 2))};
  }
  if (date.size() == 10 && date[4] == '-' && date[7] == '-') {
    return {true, ValueOfDigits(date.substr(0, 4)), ValueOfDigits(date.substr(5, 2)), ValueOfDigits(date.substr(8, 2))};
  }
  if (date.size() == 10 && date[2] == '.' && date[5] == '.') {
    return {true, ValueOfDigits(date.substr(6, 4)), ValueOfDigits(date.substr(3, 2)), ValueOfDigits(date.substr(0, 2))};
  }
  if (date.size() == 6 && date[2] == '.' && date[5] == '.') {
    return {false, -1, ValueOfDigits(date.substr(3, 2)), ValueOfDigits(date.substr(0, 2))};
  }
  return written;
}

}  // namespace

std::optional<ContactDate> DateFromVcardValue(std::string_view value, int omittedYear) {
  value = TrimmedBlanks(value);
  // A date-time: the date as written; the time and its zone do not move it.
  if (const std::size_t time = value.find('T'); time != std::string_view::npos) value = value.substr(0, time);
  const WrittenFields written = FieldsOfVcardDate(value);
  if (written.month < 1 || written.month > 12 || written.day < 1) return std::nullopt;
  if (written.hasYear && written.year < 0) return std::nullopt;
  const bool yearKnown =
      written.hasYear && written.year > 0 && written.year != kPlaceholderYear && written.year != omittedYear;
  // A date without its year may be 29 February; a leap year stands in.
  const int checkedYear = yearKnown ? written.year : 2000;
  const std::chrono::year_month_day date{std::chrono::year{checkedYear},
                                         std::chrono::month{static_cast<unsigned>(written.month)},
                                         std::chrono::day{static_cast<unsigned>(written.day)}};
  if (!date.ok()) return std::nullopt;
  return ContactDate{written.day, written.month, yearKnown ? written.year : 0};
}

}  // namespace tagesblick
