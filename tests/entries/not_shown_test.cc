#include "entries/not_shown.h"

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

TEST(WrittenDate, PlainOrQuoted) {
  EXPECT_EQ(WrittenDate("05.03.1960"), "05.03.");
  EXPECT_EQ(WrittenDate("-1.03."), "\u201e-1.03.\u201c");
  EXPECT_EQ(WrittenDate(" 5.3."), "\u201e 5.3.\u201c");
  EXPECT_EQ(WrittenDate("\x84x.03."), "\u201e\u00e4x.03.\u201c");  // code page 437 as the terminal shows it
}

TEST(NotShownReasons, InBothKindsOfYearOrOne) {
  const NamedLine holder{7, "10.05."};
  EXPECT_EQ(NeverShownReason("01.03.", 60, 61, holder, holder),
            "01.03. steht nach 10.05. aus Zeile 7; der Eintrag erscheint nie");
  EXPECT_EQ(NeverShownReason("00.00.", -30, -30, holder, holder), "00.00. gibt es nicht; der Eintrag erscheint nie");
  EXPECT_EQ(NeverInLeapYearsReason("29.02.", 60, {3, "01.03."}),
            "in Schaltjahren erscheint der Eintrag nie: 29.02. steht nach 01.03. aus Zeile 3");
  EXPECT_EQ(NeverInCommonYearsReason("00.03.", 59, {2, "29.02."}),
            "in Nicht-Schaltjahren erscheint der Eintrag nie: 00.03. steht nach 29.02. aus Zeile 2");
  EXPECT_EQ(BehindEndMarkReason({14, "99.12."}),
            "steht hinter der Endmarke 99.12. aus Zeile 14; der Eintrag erscheint nie");
}

TEST(NotShownReasons, DateThatEndsTheListing) {
  LineFate fate;
  fate.commonFailDay = 64;
  fate.leapFailDay = 65;
  fate.failure = Failure{ErrorNumber::kOverflow, FailurePlace::kDayOfYearRange};
  EXPECT_EQ(EndsListingReason("06.03.1E10", fate),
            "Datumsspalten \u201e06.03.1E10\u201c ergeben eine Zahl au\u00dferhalb von -32768 bis 32767; die Anzeige "
            "bricht am 5.3. mit Fehler 6 (\u00dcberlauf) ab, von da an erscheint kein Eintrag");
}

// The sequence named is the one whose code is refused; once it was the text
// from its first escape character to the first "m".
TEST(NotShownReasons, ColourSequenceThatEndsTheListing) {
  struct Case {
    const char* text;
    const char* quoted;  // as the terminal shows it
  };
  const Case cases[] = {
      {"Farbe \x1b[99999m kaputt", "\u2190[99999m"},
      {"A\x1b[32mB\x1b[1;99999mC", "\u2190[1;99999m"},
      {"B\x1bm99999m", "\u2190m99999m"},
      {"C\x1b[99999", "\u2190[99999"},
      {"D\x1b[32m\x1b[3276", "\u2190[3276"},  // refused only with the age after the text: " 35 " reads on as 327635
  };
  const Failure overflow{ErrorNumber::kOverflow, FailurePlace::kColourCodeRounding};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ColourEndsListingReason(c.text, overflow, 1, 1),
              std::string("Farbfolge \u201e") + c.quoted +
                  "\u201c mit einer Zahl au\u00dferhalb von -32768 bis 32767; eine Anzeige, die den 1.1. zeigt, bricht "
                  "dort mit Fehler 6 (\u00dcberlauf) ab");
  }
}

}  // namespace
}  // namespace tagesblick
