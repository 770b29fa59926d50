#include "console/weekday_label.h"

#include <cstddef>
#include <string_view>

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

}  // namespace

std::string WeekdayColour() { return ";32m"; }

std::string WeekdayLabel(Int16 year, Int16 dayOfYear, Int16 counter) {
  // The weekday formula is linear in the day, so a negative remainder (only
  // for days far outside the calendar) names the weekday seven days on.
  const Int16 weekday = Mod16(Wrap16(WeekdayOf(year, dayOfYear) + 7), 7);
  const LabelRow& row = kRows[static_cast<std::size_t>(weekday)];
  std::string label(row.leadingBlanks, ' ');
  label += '\x1b';
  label += '[';
  label += counter == 0 ? '1' : '0';
  label += row.colourPart.empty() ? WeekdayColour() : std::string(row.colourPart);
  label += row.name;
  return label;
}

}  // namespace tagesblick
