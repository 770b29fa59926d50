#include "ical/year_mark.h"

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

TEST(IsAnniversary, FirstWordEreignisOrHochzeit) {
  struct Case {
    const char* shown;
    bool anniversary;
  };
  const Case cases[] = {
      {"Hochzeitstag", true},
      {"Jahrestag Zo\u00eb Wei\u00df", true},
      {"Kennenlerntag Anna und Bernd", true},
      {"Tag der Deutschen Einheit", true},
      {"  Jahrestag", true},  // the text may begin with blanks
      {"JAHRESTAG", true},
      {"Ereignis Anna", true},
      {"Ereignisse", true},
      {"Goldene Hochzeit Oma und Opa", true},
      {"Silberhochzeit", true},
      {"Onkel J\u00fcrgen", false},
      {"Geburtstag Anna", false},
      {"Kindergeburtstag Max", false},
      {"Anna Jahrestag", false},  // only the first word counts
      {"Tage der Arbeit", false},
      {"Mein Ereignis", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(IsAnniversary(c.shown), c.anniversary);
  }
}

}  // namespace
}  // namespace tagesblick
