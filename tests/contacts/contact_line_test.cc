// The list lines made for contacts, read back through the listing's reader.
#include "contacts/contact_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tagesblick {
namespace {

TEST(ListLineFor, ReadsBackAsItsDateYearAndText) {
  struct Case {
    int day;
    int month;
    int year;
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {3, 1, 1958, "Onkel J\xC3\xBCrgen", "03.01.1958 Onkel J\xC3\xBCrgen"},
      {17, 5, 950, "Alt", "17.05.0950 Alt"},
      {17, 5, 0, "Eva Meier", "17.05. Eva Meier"},
      {12, 6, 0, "Jahrestag Eva", "12.06. Jahrestag Eva"},
      // Texts whose first characters the year field would read as a year.
      {5, 1, 0, "3M Firma", "05.01.0000 3M Firma"},
      {5, 1, 0, "&Habib", "05.01.0000 &Habib"},
      {5, 1, 0, "&H1F Club", "05.01.0000 &H1F Club"},
      {5, 1, 0, "1. FC K\xC3\xB6ln", "05.01.0000 1. FC K\xC3\xB6ln"},
      {5, 1, 0, "1E10 Rechenzentrum", "05.01.0000 1E10 Rechenzentrum"},
      {5, 1, 0, ".6 Kreis", "05.01.0000 .6 Kreis"},
      {5, 1, 0, "+7 Gruppe", "05.01.0000 +7 Gruppe"},
      // A year field that reads as no number, or as one not above 0, stays empty.
      {5, 1, 0, "-5 Grad", "05.01. -5 Grad"},
      {5, 1, 0, ".5 Kreis", "05.01. .5 Kreis"},  // 0.5 rounds to 0
      {5, 1, 0, "A1 Autos", "05.01. A1 Autos"},
      {5, 1, 0, "", "05.01. "},
      {29, 2, 0, "Schalttag", "29.02. Schalttag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = ListLineFor(c.day, c.month, c.year, c.text);
    EXPECT_EQ(line, c.line);
    EXPECT_TRUE(ReadsBackAs(line, c.day, c.month, c.year, c.text));
  }
}

TEST(ReadsBackAs, SeesAnAgeAndACutText) {
  EXPECT_FALSE(ReadsBackAs("05.01. 3M Firma", 5, 1, 0, "3M Firma"));
  EXPECT_FALSE(ReadsBackAs("05.01.1980 Eva", 5, 1, 1981, "Eva"));
  EXPECT_FALSE(ReadsBackAs("05.01.1980 Eva", 6, 1, 1980, "Eva"));
  const std::string longText(45, 'x');
  EXPECT_TRUE(ReadsBackAs("05.01.1980 " + longText, 5, 1, 1980, longText));
  EXPECT_FALSE(ReadsBackAs("05.01.1980 " + longText.substr(0, 39), 5, 1, 1980, longText));
}

TEST(TextInListEncoding, CodePage437HoldsWhatItCanShow) {
  struct Case {
    const char* utf8;
    std::optional<std::string> cp437;
  };
  const Case cases[] = {
      {"J\xC3\xBCrgen M\xC3\xB6\xC3\x9F", std::string("J\x81rgen M\x94\xE1")},
      {"\xC3\x84rzte \xC2\xA3", std::string("\x8Erzte \x9C")},
      {"plain", std::string("plain")},
      {"\xE2\x82\xAC", std::nullopt},  // the euro sign
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       std::nullopt},  // Polish letters
      // Bytes that would form UTF-8 and show as another character.
      {"\xC3\x9F\xC3\xA4\xC3\xA4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(TextInListEncoding(c.utf8, ListEncoding::kCodePage437), c.cp437);
    EXPECT_EQ(TextInListEncoding(c.utf8, ListEncoding::kUtf8), std::string(c.utf8));
  }
}

TEST(ListTextAsShown, ComparesCodePage437AndUtf8AsCharacters) {
  EXPECT_EQ(ListTextAsShown("J\x81rgen"), ListTextAsShown("J\xC3\xBCrgen"));
  EXPECT_NE(ListTextAsShown("J\x81rgen"), ListTextAsShown("Jurgen"));
}

}  // namespace
}  // namespace tagesblick
