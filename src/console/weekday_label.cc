#include "console/weekday_label.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "calendar/day_of_year.h"

namespace tagesblick {
namespace {

struct LabelRow {
  std::size_t leadingBlanks;
  std::string_view colourPart;  // empty: the working days' colour
  std::string_view name;
};

constexpr std::string_view kWeekdayColour = ";32m";

// By weekday number, 0 Sunday. The blanks right-align each name in ten columns.
constexpr LabelRow kRows[] = {
    {3, ";31m", "Sonntag"}, {4, "", "Montag"},  {2, "", "Dienstag"},       {2, "", "Mittwoch"},
    {0, "", "Donnerstag"},  {3, "", "Freitag"}, {3, ";32;40m", "Samstag"},
};

}  // namespace

std::string WeekdayColour() { return std::string(kWeekdayColour); }

namespace {

constexpr WeekdayLabelText LabelOf(const LabelRow& row, bool today) {
  WeekdayLabelText label;
  for (std::size_t blank = 0; blank < row.leadingBlanks; ++blank) label.Add(' ');
  label.Add(today ? "\x1b[1" : "\x1b[0");
  label.Add(row.colourPart.empty() ? kWeekdayColour : row.colourPart);
  label.Add(row.name);
  return label;
}

// All fourteen labels are put together by the compiler; one is taken for
// every listed day.
struct Labels {
  std::array<WeekdayLabelText, std::size(kRows)> other;
  std::array<WeekdayLabelText, std::size(kRows)> today;
};

constexpr Labels kLabels = [] {
  Labels labels;
  for (std::size_t weekday = 0; weekday < std::size(kRows); ++weekday) {
    labels.other.at(weekday) = LabelOf(kRows[weekday], false);
    labels.today.at(weekday) = LabelOf(kRows[weekday], true);
  }
  return labels;
}();

}  // namespace

const WeekdayLabelText& WeekdayLabelOf(Int16 weekday, Int16 counter) {
  // The weekday formula is linear in the day, so a negative remainder (only
  // for days far outside the calendar) names the weekday seven days on.
  const auto row = static_cast<std::size_t>(Mod16(Wrap16(weekday + 7), 7));
  return counter == 0 ? kLabels.today.at(row) : kLabels.other.at(row);
}

std::string WeekdayLabel(Int16 year, Int16 dayOfYear, Int16 counter) {
  return std::string(WeekdayLabelOf(WeekdayOf(year, dayOfYear), counter).View());
}

}  // namespace tagesblick
