// The dates of vCard properties (BDAY, ANNIVERSARY and their kin) as day,
// month and, where it is known, year.
#pragma once

#include <optional>
#include <string_view>

namespace tagesblick {

struct ContactDate {
  int day = 0;
  int month = 0;
  int year = 0;  // 0: not known

  friend bool operator==(const ContactDate&, const ContactDate&) = default;
};

// Several address books write this year for a date without one.
inline constexpr int kPlaceholderYear = 1604;

// The date a value spells: "19800517", "1980-05-17", a date-time (the date
// as written, whatever the time zone), "--0517" or "--05-17" without a year,
// and the German "17.05.1980" or "17.05.". `omittedYear` is the year of an
// X-APPLE-OMIT-YEAR parameter, 0 when there is none. Nothing when the value
// is no real date.
std::optional<ContactDate> DateFromVcardValue(std::string_view value, int omittedYear = 0);

}  // namespace tagesblick
