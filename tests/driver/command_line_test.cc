/*
 * Feeds tables of argument lists to ParseCommandLine and of date texts to DateFromOption, and
 * compares what comes back with the row's expectation. Each row is a fresh call, so no state
 * passes from one row to the next and rows can be added or moved freely. Nothing is opened or
 * listed here: paths are compared as plain text. A trace with the row's input goes along with each
 * check, so a failure names its row.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

// Words that are no options are joined with one blank, so "1" and "2" give "1 2", and no words
// give an empty text. After "--" even "--datum" counts as a word.
TEST(ParseCommandLine, JoinsTheWordsForTheNumber) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    const char* numberText;
  };
  const Case cases[] = {
      {{}, Action::kList, ""},
      {{"1", "2"}, Action::kList, "1 2"},
      {{"-3"}, Action::kList, "-3"},  // a negative span, not an option
      {{"-x"}, Action::kList, "-x"},  // reads as 0, so the default
      {{"--", "--datum"}, Action::kList, "--datum"},
      {{"7", "--datum=1.2.2024"}, Action::kList, "7"},
      {{"3", "-h"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--datum=1.2.2024", "--unbekannt"}, Action::kUsageError, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Invocation invocation = ParseCommandLine(c.arguments);
    EXPECT_EQ(invocation.action, c.action);
    // The text is compared for listings alone, so the "" in the other rows claims nothing: for "3"
    // with "-h" only the help action is checked.
    if (c.action == Action::kList) {
      EXPECT_EQ(invocation.numberText, c.numberText);
    }
  }
}

// `tagesblick --pruefen andere.kal` once checked geb.kal without a word.
TEST(ParseCommandLine, ModesTakeNoWordsAndOneModeAtATime) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
  };
  // A mode may be repeated but not mixed with another. --vcard and --kontakte take their value
  // after "=" or as the next word, while --ics takes a folder only after "=", so the "x" in "--ics
  // x" is a stray word and an error.
  const Case cases[] = {
      {{"--pruefen"}, Action::kCheck},
      {{"--pruefen", "--pruefen"}, Action::kCheck},
      {{"--pruefen", "andere.kal"}, Action::kUsageError},
      {{"--pruefen", "--", "3"}, Action::kUsageError},
      {{"--datei=andere.kal", "--pruefen"}, Action::kCheck},
      {{"--sortieren"}, Action::kSort},
      {{"--sortieren", "5"}, Action::kUsageError},
      {{"--ics", "--datum=1.2.2024"}, Action::kIcs},
      {{"--ics", "x"}, Action::kUsageError},
      {{"--ics=kalender"}, Action::kIcs},
      {{"--ics="}, Action::kUsageError},
      {{"--ics=kalender", "x"}, Action::kUsageError},
      {{"--icsx"}, Action::kUsageError},
      {{"--ics=kalender", "--pruefen"}, Action::kUsageError},
      {{"--vcard=a.vcf", "--vcard", "b.vcf"}, Action::kImport},
      {{"--vcard"}, Action::kUsageError},
      {{"--vcard="}, Action::kUsageError},
      {{"--vcard=-", "--datei=-"}, Action::kUsageError},
      {{"--vcard=-", "--datei=liste.kal"}, Action::kImport},
      {{"--pruefen", "--sortieren"}, Action::kUsageError},
      {{"--ics", "--vcard=a.vcf"}, Action::kUsageError},
      {{"--sortieren", "--ics"}, Action::kUsageError},
      // The contacts are shown by the listing and checked by --pruefen.
      {{"--kontakte=k", "--kontakte", "a.vcf", "3"}, Action::kList},
      {{"--pruefen", "--kontakte=k"}, Action::kCheck},
      {{"--kontakte"}, Action::kUsageError},
      {{"--kontakte="}, Action::kUsageError},
      {{"--kontakte=k", "--sortieren"}, Action::kUsageError},
      {{"--vcard=a.vcf", "--kontakte=k"}, Action::kUsageError},
      {{"--ics=kalender", "--kontakte=k"}, Action::kIcs},
      {{"--kontakte", "k", "--ics"}, Action::kIcs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Invocation invocation = ParseCommandLine(c.arguments);
    EXPECT_EQ(invocation.action, c.action);
    // A usage error has to come with a text saying what was wrong.
    if (c.action == Action::kUsageError) {
      EXPECT_FALSE(invocation.usageError.empty());
    }
  }
  // The table compares actions only; the values are checked from here on. Repeated options collect
  // their paths in the order given, whichever way each was spelled.
  EXPECT_EQ(ParseCommandLine({"--vcard=a.vcf", "--vcard", "b.vcf"}).vcardPaths,
            (std::vector<std::string>{"a.vcf", "b.vcf"}));
  // An empty folder can only mean the bare option, since "--ics=" is refused in the table above.
  EXPECT_EQ(ParseCommandLine({"--ics"}).icsFolder, "");
  // The tilde and the closing slash come back as typed.
  EXPECT_EQ(ParseCommandLine({"--ics=~/kal/"}).icsFolder, "~/kal/");
  // "a.vcf" belongs to the second --kontakte, so "3" alone is left for the number.
  const Invocation listing = ParseCommandLine({"--kontakte=k", "--kontakte", "a.vcf", "3"});
  EXPECT_EQ(listing.contactPaths, (std::vector<std::string>{"k", "a.vcf"}));
  EXPECT_EQ(listing.numberText, "3");
}

TEST(ParseCommandLine, ListFileAndUtf8Options) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> listFilePath;  // nothing: --datei not given
    bool utf8Text;
  };
  const Case cases[] = {
      {{}, std::nullopt, false},
      {{"3"}, std::nullopt, false},
      {{"--datei", "-"}, "-", false},  // standard input
      {{"--datei=-", "--utf8"}, "-", true},
      {{"--utf8", "--datei", "geb.kal"}, "geb.kal", true},  // named, even where it is the usual name
      {{"--", "--utf8"}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Invocation invocation = ParseCommandLine(c.arguments);
    // Neither option changes the action: every row stays a listing.
    EXPECT_EQ(invocation.action, Action::kList);
    EXPECT_EQ(invocation.listFilePath, c.listFilePath);
    EXPECT_EQ(invocation.utf8Text, c.utf8Text);
  }
}

TEST(DateFromOption, AcceptsRealDatesOnly) {
  struct Case {
    const char* text;
    bool valid;
    // Left empty in refused rows, where it is never compared.
    CivilDate date;
  };
  const Case cases[] = {
      {"10.04.2024", true, {2024, 4, 10}},
      {"1.1.1000", true, {1000, 1, 1}},
      {"29.02.2024", true, {2024, 2, 29}},
      {"31.12.9999", true, {9999, 12, 31}},
      {"29.02.2023", false, {}},
      {"31.04.2024", false, {}},
      {"0.1.2024", false, {}},
      {"1.13.2024", false, {}},
      {"1.1.999", false, {}},
      {"1.1.10000", false, {}},
      {"001.1.2024", false, {}},
      {"1.1.2024x", false, {}},
      {"1-1-2024", false, {}},
      {"", false, {}},
      {"+1.1.2024", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = DateFromOption(c.text);
    // ASSERT, not EXPECT: a valid row that gave no date must end the test before the lines below
    // reach into an empty result. Rows after the failing one are then not run.
    ASSERT_EQ(date.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(date->year, c.date.year);
    EXPECT_EQ(date->month, c.date.month);
    EXPECT_EQ(date->day, c.date.day);
  }
}

}  // namespace
}  // namespace tagesblick
