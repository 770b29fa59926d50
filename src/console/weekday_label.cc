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

std::string LabelOf(const LabelRow& row, bool today) {
  std::string label(row.leadingBlanks, ' ');
  label += '\x1b';
  label += '[';
  label += today ? '1' : '0';
  label += row.colourPart.empty() ? kWeekdayColour : row.colourPart;
  label += row.name;
  return label;
}

// The fourteen labels, put together once: a label is appended for every
// listed day.
struct Labels {
  std::array<std::string, std::size(kRows)> other;
  std::array<std::string, std::size(kRows)> today;

  Labels() {
    for (std::size_t weekday = 0; weekday < std::size(kRows); ++weekday) {
      other.at(weekday) = LabelOf(kRows[weekday], false);
      today.at(weekday) = LabelOf(kRows[weekday], true);
    }
  }
};

}  // namespace

void AppendWeekdayLabel(std::string& line, Int16 year, Int16 dayOfYear, Int16 counter) {
  static const Labels kLabels;
  // The weekday formula is linear in the day, so a negative remainder (only
  // for days far outside the calendar) names the weekday seven days on.
  const auto weekday = static_cast<std::size_t>(Mod16(Wrap16(WeekdayOf(year, dayOfYear) + 7), 7));
  line += counter == 0 ? kLabels.today.at(weekday) : kLabels.other.at(weekday);
}

std::string WeekdayLabel(Int16 year, Int16 dayOfYear, Int16 counter) {
  std::string label;
  AppendWeekdayLabel(label, year, dayOfYear, counter);
  return label;
}

}  // namespace tagesblick
