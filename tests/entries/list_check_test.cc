#include "entries/list_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/listing.h"
#include "support/process.h"

namespace tagesblick {
namespace {

std::vector<std::string> Messages(const ListCheck& check) {
  std::vector<std::string> messages;
  for (const ListProblem& problem : check.problems) messages.push_back(problem.message);
  return messages;
}

ListCheck Check(const std::string& bytes, Int16 year = 2025) {
  ListFile file = ListFileFromBytes(bytes);
  return CheckListFile(file, year);
}

TEST(CheckListFile, NamesEachProblemByLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> messages;
    std::size_t faults;
  };
  const std::string longText(45, 'x');
  const Case cases[] = {
      {"clean", "05.03.1960 Anna\r\n;Notiz\r\n24.12. Heiligabend\r\n", {}, 0},
      {"out of order",
       "10.05.1960 A\r\n01.03.1970 B\r\n",
       {"Zeile 2: 01.03. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie"},
       1},
      {"no such day", "31.04.1960 A\r\n", {"Zeile 1: 31.04. gibt es nicht; der Eintrag erscheint am 1.5."}, 1},
      {"month 0", "05.00.1960 A\r\n", {"Zeile 1: 05.00. gibt es nicht; der Eintrag erscheint nie"}, 1},
      {"day 0", "00.03.1960 A\r\n", {"Zeile 1: 00.03. gibt es nicht; der Eintrag erscheint am 28.2."}, 1},
      {"29 February in a common year",
       "29.02.1952 A\r\n",
       {"Zeile 1: 29.02. erscheint 2025 am 1.3., kein Schaltjahr"},
       0},
      {"letters in the date",
       "xy.03.1960 A\r\n",
       {"Zeile 1: \u201exy.03.1960\u201c beginnt nicht mit einem Datum TT.MM.JJJJ; die Zeile wird \u00fcbergangen"},
       1},
      {"missing separator",
       "05-03-1960 A\r\n",
       {"Zeile 1: \u201e05-03-1960\u201c beginnt nicht mit einem Datum TT.MM.JJJJ; die Zeile wird \u00fcbergangen"},
       1},
      {"empty line", "05.03.1960 A\r\n\r\n06.03.1960 B\r\n", {"Zeile 2: leere Zeile; sie wird \u00fcbergangen"}, 1},
      {"text cut",
       "05.03.1960 " + longText + "\r\n",
       {"Zeile 1: 05.03.1960 \u2013 Text l\u00e4nger als 40 Zeichen; gezeigt wird \u201e" + std::string(40, 'x') +
        "\u201c"},
       1},
      {"birth year ahead",
       "05.03.2030 A\r\n",
       {"Zeile 1: 05.03.2030 \u2013 Geburtsjahr nach 2025; es wird kein Alter gezeigt"},
       1},
      {"escape in a text", "05.03.1960 A\x1b[31mB\r\n", {"Zeile 1: 05.03.1960 \u2013 Escape-Zeichen im Text"}, 1},
      {"code page 437 byte in a UTF-8 file",
       "05.03.1960 J\xC3\xBCrgen\r\n06.03.1960 K\x84the\r\n",
       {"Zeile 2: 06.03.1960 \u2013 Byte 0x84 ist kein UTF-8 wie der Rest der Datei"},
       1},
      {"code page 437 file", "05.03.1960 J\x81rgen\r\n06.03.1960 K\x84the\r\n", {}, 0},
      {"final line past the year's end", "05.03.1960 A\r\n99.12.\r\n", {}, 0},
      {"line past the year's end inside the file",
       "99.12. X\r\n05.03.1960 A\r\n",
       {"Zeile 1: 99.12. gibt es nicht; der Eintrag erscheint nie",
        "Zeile 2: 05.03. steht nach 99.12. aus Zeile 1; der Eintrag erscheint nie"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListCheck check = Check(c.bytes);
    EXPECT_EQ(Messages(check), c.messages);
    EXPECT_EQ(check.faults, c.faults);
  }
}

TEST(CheckListFile, UnixUtf8FileGivesTheSameProblems) {
  const std::string dos = "10.05.1960 J\xC3\xBCrgen\r\n01.03.1970 B\r\n31.04.1960 C\r\n";
  std::string unix = dos;
  for (std::size_t at; (at = unix.find("\r\n")) != std::string::npos;) unix.replace(at, 2, "\n");
  const ListCheck fromDos = Check(dos);
  EXPECT_EQ(fromDos.faults, 2u);
  EXPECT_EQ(Messages(Check(unix)), Messages(fromDos));
}

TEST(ListCheckReport, ProblemLinesThenSummary) {
  EXPECT_EQ(ListCheckReport(Check("05.03.1960 Anna\r\n"), "geb.kal"), "geb.kal: 1 Zeile, keine Probleme\n");
  EXPECT_EQ(ListCheckReport(Check("10.05.1960 A\r\n01.03.1970 B\r\n29.02.1952 C\r\n\r\n"), "liste"),
            "Zeile 2: 01.03. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie\n"
            "Zeile 3: 29.02. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie\n"
            "Zeile 4: leere Zeile; sie wird \u00fcbergangen\n"
            "liste: 4 Zeilen, 3 Probleme\n");
}

// What the check names as never shown is missing from a listing of the whole
// year, and every real date it leaves alone is there.
TEST(CheckListFile, AgreesWithTheListing) {
  const std::string bytes =
      ";Kopf\r\n"
      "03.01.1950 T01\r\n"
      "xy.01.1950 T02\r\n"
      "17.02.1960 T03\r\n"
      "10.02.1960 T04\r\n"
      "29.02.1952 T05\r\n"
      "31.04.1970 T06\r\n"
      "\r\n"
      "15.06.2030 T07\r\n"
      "01.13.1980 T08\r\n"
      "24.12. T09\r\n"
      "30.12.1999 T10\r\n"
      "99.12.\r\n";
  const ListCheck check = Check(bytes);
  testing::TempFolder folder;
  RunSetup setup;
  setup.numberText = "182";
  setup.today = {2025, 7, 2};
  setup.listFilePath = folder.Write("geb.kal", bytes);
  TextConsole console;
  ASSERT_EQ(RunListing(setup, console), 0);
  ASSERT_NE(console.output.View().find(" 1. 1.2025"), std::string::npos);
  ASSERT_NE(console.output.View().find("31.12.2025"), std::string::npos);

  auto named = [&](std::size_t line, const std::string& what) {
    for (const ListProblem& problem : check.problems) {
      if (problem.line == line && problem.message.find(what) != std::string::npos) return true;
    }
    return false;
  };
  struct Expectation {
    std::size_t line;
    const char* text;
    bool realDate;
  };
  const Expectation lines[] = {
      {2, "T01", true},  {3, "T02", false}, {4, "T03", true},   {5, "T04", true},  {6, "T05", false},
      {7, "T06", false}, {9, "T07", true},  {10, "T08", false}, {11, "T09", true}, {12, "T10", true},
  };
  for (const Expectation& e : lines) {
    SCOPED_TRACE(e.text);
    const bool shown = console.output.View().find(e.text) != std::string::npos;
    if (named(e.line, "erscheint nie") || named(e.line, "\u00fcbergangen")) {
      EXPECT_FALSE(shown);
    }
    if (e.realDate && !named(e.line, "erscheint nie")) {
      EXPECT_TRUE(shown);
    }
  }
  EXPECT_TRUE(named(5, "erscheint nie"));  // 10.02. after 17.02.
}

}  // namespace
}  // namespace tagesblick
