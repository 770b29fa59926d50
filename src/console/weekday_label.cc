/*
 * Builds the label of each weekday at compile time, in a normal and a bright form, so that a
 * listed day costs only a table lookup; the string form goes through the same lookup.
 */
#include "console/weekday_label.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <tuple>

#include "calendar/day_of_year.h"

namespace tagesblick {
namespace {

struct LabelRow {
  std::size_t leadingBlanks;
  std::string_view colourPart;  // empty: the working days' colour
  std::string_view name;
};

// By weekday number, 0 Sunday. The blanks right-align each name in ten columns.
constexpr LabelRow kRows[] = {
    {3, ";31m", "Sonntag"}, {4, "", "Montag"},  {2, "", "Dienstag"},       {2, "", "Mittwoch"},
    {0, "", "Donnerstag"},  {3, "", "Freitag"}, {3, ";32;40m", "Samstag"},
};

constexpr WeekdayLabelText LabelOf(const LabelRow& row, bool today) {
  WeekdayLabelText label;
  for (std::size_t blank = 0; blank < row.leadingBlanks; ++blank) label.Add(' ');
  // Leaves the sequence open: the colour part brings the rest up to "m", so today's Sunday gets
  // "\x1b[1;31m".
  label.Add(today ? "\x1b[1" : "\x1b[0");
  label.Add(row.colourPart.empty() ? WeekdayColour() : row.colourPart);
  label.Add(row.name);
  return label;
}

}  // namespace

// With a row too few, the loop below would leave the last labels empty.
static_assert(std::size(kRows) == std::tuple_size_v<decltype(WeekdayLabels::other)>, "a label for every weekday");

// External linkage comes from the header's extern declaration; constexpr alone would keep the
// table local.
constexpr WeekdayLabels kWeekdayLabels = [] {
  WeekdayLabels labels;
  for (std::size_t weekday = 0; weekday < std::size(kRows); ++weekday) {
    labels.other.at(weekday) = LabelOf(kRows[weekday], false);
    labels.today.at(weekday) = LabelOf(kRows[weekday], true);
  }
  return labels;
}();

std::string WeekdayLabel(Int16 year, Int16 dayOfYear, Int16 counter) {
  return std::string(WeekdayLabelOf(WeekdayOf(year, dayOfYear), counter).View());
}

}  // namespace tagesblick
