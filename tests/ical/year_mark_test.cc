/*
 * Checks IsAnniversary on a table of texts with known answers and then on 20000 random texts
 * against a slower twin that works on a lower-cased copy. The random texts are joined from whole
 * and broken words, so that a join can complete a word or just miss it: "H" and "ochzeit" make
 * one, "Hochzei" and "x" do not.
 */
#include "ical/year_mark.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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

// The rule reckoned a character at a time, lower-casing a copy, as a twin
// of the one that compares eight bytes at once.
bool IsAnniversaryByCharacters(std::string_view shown) {
  // For an empty or all-blank text the search gives npos; the cap at the size keeps substr from
  // throwing.
  std::string text(shown.substr(std::min(shown.find_first_not_of(' '), shown.size())));
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 'a' - 'A') : c;
  const std::string firstWord = text.substr(0, text.find(' '));
  // "kindergeburtstag" ends in "tag" but is ruled out by the longer ending, while "hochzeit"
  // counts anywhere: "goldene hochzeit oma" passes though its first word is "goldene".
  return (firstWord.ends_with("tag") && !firstWord.ends_with("geburtstag")) || text.starts_with("ereignis") ||
         text.find("hochzeit") != std::string::npos;
}

TEST(IsAnniversary, AsReckonedCharacterByCharacter) {
  // The byte C8 is "H" (48) with the top bit set and "(" (28) is "h" (68) without one bit: near
  // misses for a comparison that folds case by masking.
  const char* const pieces[] = {"Hochzeit", "hOcHzEiT", "Hochzei", "ochzeit", "H",       "h",   "Ereignis",
                                "EREIGNIS", "Ereigni",  "tag",     "Tag",     "Geburts", " ",   "  ",
                                "x",        "\xC3\xA4", "\x88",    "\xC8",    "(",       "Anna"};
  std::mt19937 random(23);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 6)(random);
    for (int k = 0; k < count; ++k)
      text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    SCOPED_TRACE(text);
    ASSERT_EQ(IsAnniversary(text), IsAnniversaryByCharacters(text));
  }
}

}  // namespace
}  // namespace tagesblick
