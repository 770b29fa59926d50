/*
 * Holds the list check to what the listing really does. Small lists are given to the check, whose
 * German findings are compared word for word, and to RunListing or EntriesForDay, whose output
 * shows where each entry appears and with what age. Further tests read the same bytes from memory,
 * from a file in small blocks and from a pipe, and expect one report from all of them unless the
 * pipe holds more than may be kept. Reading uses up a ListFile, so each run opens its own. The
 * random lists come from fixed seeds.
 */
#include "entries/list_check.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calendar/day_of_year.h"
#include "driver/listing.h"
#include "entries/date_fields.h"
#include "entries/entries_for_day.h"
#include "entries/list_file.h"
#include "support/process.h"

namespace tagesblick {
namespace {

// The default year 2026 is the one the expected ages in the findings count from: birth year 63
// gives 1963.
ListCheck Check(const std::string& bytes, Int16 year = 2026) {
  ListFile file = ListFileFromBytes(bytes);
  return CheckListFile(file, year);
}

// The report's lines for the file, the summary left off.
std::vector<std::string> Verdicts(const std::string& bytes, Int16 year = 2026) {
  const std::string report = ListCheckReport(Check(bytes, year), "geb.kal");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last '\n' would be left out; the report ends each of its lines with one.
  for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(report.substr(start, end - start));
  }
  // The last line is the summary, which is written even for a list without findings ("geb.kal: 1
  // Zeile, keine Probleme"), so there is something to remove and a list without findings gives an
  // empty vector.
  lines.pop_back();
  return lines;
}

// The entries of `date`'s line in a listing of the days around it, without
// the weekday, the date, the calendar week and the blank before them.
std::string ShownOn(const std::string& bytes, CivilDate date) {
  testing::TempFolder folder;
  RunSetup setup;
  // The number counts the days on either side of `today`, so 1 lists the day before, the day
  // itself and the day after. A failure on the following day therefore also ends a run for `date`,
  // after the line of `date` has been written.
  setup.numberText = "1";
  setup.today = date;
  setup.listFilePath = folder.Write("geb.kal", bytes);
  TextConsole console;
  const int status = RunListing(setup, console);
  std::string output(console.output.View());
  // A failure report ends the listing: its message stands behind what the
  // day's line wrote before it, "Farbe (Abbruch: Überlauf)".
  std::string ending;
  if (status != 0) {
    const std::size_t module = output.rfind(" in Modul ");
    // A nonzero status without a failure report gives a text that equals no expected entry, so the
    // comparison fails and prints the whole output.
    if (module == std::string::npos) return "(kein Bericht: " + output + ")";
    const std::size_t reportStart = output.rfind("\r\n", module);
    ending = "(Abbruch: " + output.substr(reportStart + 2, module - reportStart - 2) + ")";
    output.erase(reportStart);  // a line cut short by the report has no line end then
  }
  // The padding follows the listing's own date column: 5 March 2026 is looked for as "  5. 3.2026
  // ".
  char dateText[32];
  std::snprintf(dateText, sizeof dateText, "%3d.%2d.%d ", date.day, date.month, date.year);
  const std::size_t at = output.find(dateText);
  // If the date is missing after a failure, the listing broke off before it began this day's line,
  // so the report is all there is to return.
  if (at == std::string::npos) return status != 0 ? ending : "(kein Tag: " + output + ")";
  const std::size_t end = output.find("\r\n", at);
  // Where the report cut the line short, `end` is npos and the length becomes huge; substr then
  // takes everything up to the end.
  std::string line = output.substr(at + std::strlen(dateText), end - at - std::strlen(dateText));
  // Removes the calendar week up to its blank. An entry that itself began with "KW" would lose its
  // first word here, so the test texts must not begin that way.
  if (line.starts_with("KW")) line.erase(0, line.find(' ') + 1);
  // A line that was finished before the failure still has its CR LF and is returned without the
  // message. With a failure on 25.12., the 24.12. gives "A 36 " and the 25.12. gives "Farbe
  // (Abbruch: ...)".
  return end == std::string::npos ? line + ending : line;
}

struct Listed {
  CivilDate date;
  std::string entries;  // of that day's line
};

// Each row: a file with one fault (or none), what the check says about it,
// and what listings of the days concerned show, side by side.
struct CheckCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> verdicts;
  std::vector<Listed> listed;
};

// The check runs for 2026 alone, while the days in `listed` may lie in 2028 to show a leap year.
// An empty `verdicts` demands that nothing is found; an empty `listed` compares no day.
void ExpectCases(const std::vector<CheckCase>& cases) {
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Verdicts(c.bytes), c.verdicts);
    for (const Listed& day : c.listed) {
      SCOPED_TRACE(std::to_string(day.date.day) + "." + std::to_string(day.date.month) + "." +
                   std::to_string(day.date.year));
      EXPECT_EQ(ShownOn(c.bytes, day.date), day.entries);
    }
  }
}

// The end mark: the listing stops at this date, which lies past the end of the year. Most rows
// close with it, so what a row adds behind it is never shown.
const std::string kEnd = "99.12.\r\n";

// The shown number is the listed year less the birth year: 1960 gives 66 in 2026 and 68 in 2028.
// The year field is four columns wide whatever they hold, so "07.01.63 Kurzjahr" has the field "63
// K", which reads as 63 and gives 2026 - 63 = 1963. An undated line shares the day and age of the
// dated line above it, as in "Anna 66 Notiz 66", and one at the top of the list is shown on no
// day.
TEST(CheckListFile, WhereAndHowTheListingShowsEachLine) {
  ExpectCases({
      {"clean, with comments at the top and an empty line at the end",
       ";Kopf\r\n; noch einer\r\n05.03.1960 Anna\r\n; Notiz\r\n24.12. Heiligabend\r\n" + kEnd + "\r\n",
       {},
       {{{2026, 3, 5}, "Anna 66 Notiz 66 "}, {{2026, 12, 24}, "Heiligabend "}}},
      {"two dated lines on one day", "05.03.1960 A\r\n05.03.1970 B\r\n" + kEnd, {}, {{{2026, 3, 5}, "A 66 B 56 "}}},
      {"out of order",
       "10.05.1960 A\r\n01.03.1970 B\r\n" + kEnd,
       {"geb.kal:2: Problem: 01.03. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie"},
       {{{2026, 3, 1}, ""}, {{2028, 3, 1}, ""}, {{2026, 5, 10}, "A 66 "}}},
      {"no such day",
       "31.04.1960 A\r\n" + kEnd,
       {"geb.kal:1: Problem: 31.04. gibt es nicht; der Eintrag erscheint am 1.5."},
       {{{2026, 5, 1}, "A 66 "}, {{2028, 5, 1}, "A 68 "}}},
      {"day 0, on another day in each kind of year",
       "00.03.1960 A\r\n" + kEnd,
       {"geb.kal:1: Problem: 00.03. gibt es nicht; der Eintrag erscheint am 28.2., in Schaltjahren am 29.2."},
       {{{2026, 2, 28}, "A 66 "}, {{2028, 2, 29}, "A 68 "}}},
      {"month 0",
       "05.00.1960 A\r\n" + kEnd,
       {"geb.kal:1: Problem: 05.00. gibt es nicht; der Eintrag erscheint nie"},
       {}},
      {"29 February",
       "29.02.1952 A\r\n" + kEnd,
       {"geb.kal:1: Hinweis: 29.02. gibt es nur in Schaltjahren; in anderen Jahren erscheint er am 1.3."},
       {{{2026, 3, 1}, "A 74 "}, {{2028, 2, 29}, "A 76 "}, {{2028, 3, 1}, ""}}},
      {"lost in leap years only",
       "01.03.1970 B\r\n29.02.1980 A\r\n" + kEnd,
       {"geb.kal:2: Problem: in Schaltjahren erscheint der Eintrag nie: 29.02. steht nach 01.03. aus Zeile 1",
        "geb.kal:2: Hinweis: 29.02. gibt es nur in Schaltjahren; in anderen Jahren erscheint er am 1.3."},
       {{{2026, 3, 1}, "B 56 A 46 "}, {{2028, 2, 29}, ""}, {{2028, 3, 1}, "B 58 "}}},
      {"a two-digit year",
       "07.01.63 Kurzjahr\r\n" + kEnd,
       {"geb.kal:1: Problem: Jahresfeld \u201e63 K\u201c ist keine vierstellige Jahreszahl; die Anzeige liest das Jahr "
        "63, das Alter w\u00e4re 1963"},
       {{{2026, 1, 7}, "Kurzjahr 1963 "}}},
      {"hyphens between the fields", "12-01-1972 Bindestrich\r\n" + kEnd, {}, {{{2026, 1, 12}, "Bindestrich 54 "}}},
      {"a separator missing",
       "1401.1973 Kaputt\r\n" + kEnd,
       {"geb.kal:1: Problem: Jahresfeld \u201e973 \u201c ist keine vierstellige Jahreszahl; die Anzeige liest das Jahr "
        "973, das Alter w\u00e4re 1053"},
       {{{2026, 1, 14}, "Kaputt 1053 "}}},
      {"a letter in the year",
       "15.01.19X5 Buchstabe\r\n" + kEnd,
       {"geb.kal:1: Problem: Jahresfeld \u201e19X5\u201c ist keine vierstellige Jahreszahl; die Anzeige liest das Jahr "
        "19, das Alter w\u00e4re 2007"},
       {{{2026, 1, 15}, "Buchstabe 2007 "}}},
      {"a year before 1000",
       "05.03.0999 A\r\n" + kEnd,
       {"geb.kal:1: Problem: Jahr 999 liegt vor 1000; das Alter w\u00e4re 1027"},
       {{{2026, 3, 5}, "A 1027 "}}},
      {"birth year ahead",
       "05.03.2030 A\r\n" + kEnd,
       {"geb.kal:1: Problem: Geburtsjahr 2030 liegt nach 2026; es wird kein Alter gezeigt"},
       {{{2026, 3, 5}, "A "}}},
      // A planted fault once called the year of the listing itself ahead.
      {"birth year equal to the listed year", "05.03.2026 A\r\n" + kEnd, {}, {{{2026, 3, 5}, "A 0 "}}},
      {"lines that end in LF alone in a DOS list",
       "01.01.1970 A\r\n05.01.1970 B\n06.01.1970 C\n07.01.1970 D\r\n" + kEnd,
       {"geb.kal:2: Problem: Zeilen 2 bis 4 laufen zu einem Eintrag zusammen: die Datei beginnt mit CR LF, diese "
        "Zeilen enden mit LF allein; beheben mit tagesblick --sortieren"},
       {{{2026, 1, 5}, "B\n06.01.1970 C\n07.01.1970 D 56 "}, {{2026, 1, 6}, ""}}},
      {"a last line that ends in LF alone in a DOS list",
       "01.01.1970 A\r\n" + kEnd + "02.01.1970 B\n",
       {"geb.kal:2: Problem: 99.12. liegt hinter dem Jahresende und beendet die Liste; 1 Eintrag danach erscheint nie",
        "geb.kal:3: Problem: steht hinter der Endmarke 99.12. aus Zeile 2; der Eintrag erscheint nie",
        "geb.kal:3: Problem: die Zeile endet mit LF allein, die Datei sonst mit CR LF; das LF erscheint als Zeichen "
        "im Text; beheben mit tagesblick --sortieren"},
       {}},
      {"a byte 26 before the end",
       "01.01.1970 A\r\n02.01.1970 B\x1a\r\n03.01.1970 C\r\n" + kEnd,
       {"geb.kal:2: Problem: Byte 26 (Strg+Z) beendet hier die Liste; 2 Zeilen danach liest die Anzeige nie"},
       {{{2026, 1, 2}, "B 56 "}, {{2026, 1, 3}, ""}}},
      {"a byte 26 as the last byte", "01.01.1970 A\r\n" + kEnd + "\x1a", {}, {{{2026, 1, 1}, "A 56 "}}},
      {"a tab after the date",
       "15.06.1970\tAnna Maria\r\n" + kEnd,
       {"geb.kal:1: Problem: Tabulator statt Leerzeichen nach dem Datum; der Text beginnt erst nach dem ersten "
        "Leerzeichen, gezeigt wird \u201eMaria\u201c"},
       {{{2026, 6, 15}, "Maria 56 "}}},
      {"a blank for a leading zero",
       " 5.03.1960 A\r\n" + kEnd,
       {"geb.kal:1: Problem: Leerzeichen in den Datumsspalten; der Text beginnt schon dort, gezeigt wird "
        "\u201e5.03.1960 A\u201c; gemeint ist wohl 05.03.1960"},
       {{{2026, 3, 5}, "5.03.1960 A 66 "}}},
      {"text cut",
       "05.03.1960 " + std::string(45, 'x') + "\r\n" + kEnd,
       {"geb.kal:1: Hinweis: Text l\u00e4nger als 40 Zeichen; gezeigt wird \u201e" + std::string(40, 'x') + "\u201c"},
       {{{2026, 3, 5}, std::string(40, 'x') + " 66 "}}},
      {"Windows-1252 umlauts",
       "20.06.1970 K\xE4the Sch\xE4"
       "fer\r\n21.06.1970 Gro\xDF\r\n" +
           kEnd,
       {"geb.kal:1: Hinweis: \u201eK\u03a3the Sch\u03a3fer\u201c ist wohl Windows-1252 (gemeint "
        "\u201eK\u00e4the Sch\u00e4fer\u201c); umwandeln mit iconv -f cp1252 -t utf-8",
        "geb.kal:2: Hinweis: \u201eGro\u2580\u201c ist wohl Windows-1252 (gemeint \u201eGro\u00df\u201c); "
        "umwandeln mit iconv -f cp1252 -t utf-8"},
       {{{2026, 6, 20},
         "K\xE4the Sch\xE4"
         "fer 56 "}}},
      {"code page 437 umlauts", "05.03.1960 J\x81rgen\r\n06.03.1960 K\x84the\r\n" + kEnd, {}, {}},
      // A hint, not a problem: the listing shows both kinds.
      {"a code page 437 line in a UTF-8 file",
       "05.03.1960 J\xC3\xBCrgen\r\n06.03.1960 K\x84the\r\n" + kEnd,
       {"geb.kal:2: Hinweis: die Zeile steht in Codepage 437 (Byte 0x84), die Liste sonst in UTF-8; tagesblick "
        "--vcard schreibt neue Eintr\u00e4ge in UTF-8"},
       {{{2026, 3, 6}, "K\x84the 66 "}}},
      {"escape in a text",
       "05.03.1960 A\x1b[31mB\r\n" + kEnd,
       {"geb.kal:1: Problem: Escape-Zeichen im Text; die Anzeige liest es als Farbfolge"},
       {}},
      {"a line after the end mark",
       kEnd + "05.03.1960 A\r\n",
       {"geb.kal:1: Problem: 99.12. liegt hinter dem Jahresende und beendet die Liste; 1 Eintrag danach erscheint nie",
        "geb.kal:2: Problem: steht hinter der Endmarke 99.12. aus Zeile 1; der Eintrag erscheint nie"},
       {{{2026, 3, 5}, ""}}},
      {"the end mark with empty lines after it", "05.03.1960 A\r\n" + kEnd + "\r\n\r\n", {}, {}},
      {"empty lines between entries", "05.03.1960 A\r\n\r\n  \r\n06.03.1960 B\r\n" + kEnd, {}, {}},
      // Once named only as an escape character, and exported.
      {"a colour code beyond the 16-bit range",
       "24.12.1990 A\r\n25.12.1990 Farbe \x1b[99999m kaputt\r\n25.12.1991 Auch\r\n27.12.1990 B\r\n" + kEnd,
       {"geb.kal:2: Problem: Farbfolge \u201e\u2190[99999m\u201c mit einer Zahl au\u00dferhalb von -32768 bis 32767; "
        "eine Anzeige, die den 25.12. zeigt, bricht dort mit Fehler 6 (\u00dcberlauf) ab"},
       {{{2026, 12, 24}, "A 36 "},
        {{2026, 12, 25},
         "Farbe (Abbruch: \x9A"
         "berlauf)"},
        {{2026, 12, 27}, "B 36 "},
        {{2028, 12, 25},
         "Farbe (Abbruch: \x9A"
         "berlauf)"},
        {{2028, 12, 27}, "B 38 "}}},
      // Once given error 6's reason.
      {"a type mark that the year's number does not fit",
       "24.12.1990 A\r\n25.12.1.5% Crash\r\n" + kEnd,
       {"geb.kal:2: Problem: Datumsspalten \u201e25.12.1.5%\u201c ergeben eine Zahl, die nicht zu ihrem Typzeichen % "
        "oder & passt; die Anzeige bricht am 24.12. mit Fehler 13 (Unvertr\u00e4gliche Datentypen) ab, von da an "
        "erscheint kein Eintrag"},
       {{{2026, 12, 23}, ""},
        {{2026, 12, 24}, "(Abbruch: Unvertr\x84gliche Datentypen)"},
        {{2028, 12, 24}, "(Abbruch: Unvertr\x84gliche Datentypen)"}}},
      {"day and month with one digit",
       "7.1.1962 Kurzdatum\r\n" + kEnd,
       {"geb.kal:1: Problem: \u201e7.1.19\u201c gibt es nicht; der Eintrag erscheint nie",
        "geb.kal:1: Problem: Jahresfeld \u201e62 K\u201c ist keine vierstellige Jahreszahl; die Anzeige liest das "
        "Jahr 62, das Alter w\u00e4re 1964",
        "geb.kal:1: Hinweis: Tag und Monat zweistellig schreiben: 07.01.1962"},
       {{{2026, 1, 7}, ""}, {{2028, 1, 7}, ""}}},
      {"a blank in the day's first column",
       " 6.01.1962 Tante Erna\r\n" + kEnd,
       {"geb.kal:1: Problem: Leerzeichen in den Datumsspalten; der Text beginnt schon dort, gezeigt wird "
        "\u201e6.01.1962 Tante Erna\u201c; gemeint ist wohl 06.01.1962"},
       {{{2026, 1, 6}, "6.01.1962 Tante Erna 64 "}, {{2028, 1, 6}, "6.01.1962 Tante Erna 66 "}}},
  });
}

TEST(CheckListFile, NamesEveryProblemOfALine) {
  // One line collects five findings, the problems before the hint. As the line is out of order and
  // never shown, the finding about its missing date is worded as a condition: it says where the
  // entry would appear once moved.
  ExpectCases({
      {"out of order, no such day, a two-digit year, a tab and a long text",
       "10.05.1960 Y\r\n31.04.63\tZ " + std::string(45, 'x') + "\r\n" + kEnd,
       {"geb.kal:2: Problem: 31.04. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie",
        "geb.kal:2: Problem: 31.04. gibt es nicht; nach dem Umstellen erschiene der Eintrag am 1.5.",
        "geb.kal:2: Problem: Jahresfeld \u201e63\u25cbZ\u201c ist keine vierstellige Jahreszahl; die Anzeige liest "
        "das Jahr 63, das Alter w\u00e4re 1963",
        "geb.kal:2: Problem: Tabulator statt Leerzeichen nach dem Datum; der Text beginnt erst nach dem ersten "
        "Leerzeichen, gezeigt wird \u201e" +
            std::string(40, 'x') + "\u201c",
        "geb.kal:2: Hinweis: Text l\u00e4nger als 40 Zeichen; gezeigt wird \u201e" + std::string(40, 'x') + "\u201c"},
       {{{2026, 5, 1}, ""}}},
  });
}

TEST(CheckListFile, LinesCountedAsAnEditorCountsThem) {
  // Line 3 of the reader is line 5 of an editor: two lines ran into line 2.
  const std::string bytes = "01.01.1970 A\r\n02.01.1970 B\n03.01.1970 C\n04.01.1970 D\r\n01.01.1980 E\r\n" + kEnd;
  // The first line ends in CR LF, so the reader does not end a line at the lone LFs and takes B, C
  // and D as one. The first finding is about that joined line, the second about the line after it.
  const ListCheck check = Check(bytes);
  ASSERT_EQ(check.problems.size(), 2u);
  EXPECT_EQ(check.problems[1].line, 5u);
  EXPECT_EQ(check.problems[1].readerLine, 3u);
  // The total counts as an editor does too: A to E and the end mark make 6, though the reader gets
  // 4 lines.
  EXPECT_EQ(check.lines, 6u);
}

TEST(CheckListFile, AReadingThatFailsEndsTheListing) {
  const std::string bytes = "01.01.1970 A\r\n05.03.1E10 X\r\n06.03.1970 Y\r\n" + kEnd;
  // The failure falls on 1.1. and not on 5.3.: to finish the day of entry A, the listing has to
  // read the next line, and its date columns fail. Y gets no finding of its own, since the listing
  // never comes to it.
  EXPECT_EQ(Verdicts(bytes),
            std::vector<std::string>{"geb.kal:2: Problem: Datumsspalten \u201e05.03.1E10\u201c ergeben eine Zahl "
                                     "au\u00dferhalb von -32768 bis 32767; die Anzeige bricht am 1.1. mit Fehler 6 "
                                     "(\u00dcberlauf) ab, von da an erscheint kein Eintrag"});
  // The search leaves out the first letter of the message, which the listing writes as a code page
  // 437 byte.
  EXPECT_NE(ShownOn(bytes, {2026, 1, 1}).find("berlauf"), std::string::npos);
}

TEST(CheckListFile, UnixUtf8FileGivesTheSameProblems) {
  const std::string dos = "10.05.1960 J\xC3\xBCrgen\r\n01.03.1970 B\r\n31.04.1960 C\r\n";
  std::string unix = dos;
  // Each replacement removes one CR LF, so the search runs out and the loop ends.
  for (std::size_t at; (at = unix.find("\r\n")) != std::string::npos;) unix.replace(at, 2, "\n");
  const ListCheck fromDos = Check(dos);
  // Three findings from two lines: B is out of order, and C is both out of order and a date that
  // does not exist. The count also makes sure that the comparison below is not between two empty
  // results.
  EXPECT_EQ(fromDos.faults, 3u);
  EXPECT_EQ(Verdicts(unix), Verdicts(dos));
}

// The check reads a file in pieces, as the listing does: read in pieces of
// a few bytes, so that every line and every byte order mark, line end, UTF-8
// sequence and byte 26 falls across a piece's end somewhere, it names what
// the file's bytes held at once give.
TEST(CheckListFile, FileReadInPiecesGivesWhatItsBytesGive) {
  std::mt19937 random(21);
  const std::string pieces[] = {"01.01.1960 A",
                                "\r\n",
                                "\n",
                                "99.12.",
                                "29.02.1952 C",
                                "31.04.1960 D",
                                " J\xC3\xBCrgen",
                                " K\x84the",
                                " Gro\xDF",
                                "\x1a",
                                " 7.1.1962 E",
                                "\x1b[31m",
                                "05.03.1960\tF",
                                "; Kommentar",
                                "\r",
                                "\xEF\xBB\xBF",
                                "10.05.1960 " + std::string(70, 'x'),
                                "",
                                "  "};
  // Three fixed lists come before the random ones: a byte order mark with two encodings mixed, an
  // end mark with entries behind it and a last line in LF alone, and a byte 26 behind the end mark
  // with another entry after it.
  std::vector<std::string> lists = {
      "\xEF\xBB\xBF"
      "05.03.1960 J\xC3\xBCrgen\r\n06.03.1960 K\x84the\r\n07.03.1960 M\x81ller\r\n",
      "99.12.\r\n05.03.1960 A\r\n; Kommentar\r\n06.03.1960 B\n",
      "20.06.1970 K\xE4the Sch\xE4"
      "fer\r\n21.06.1970 Gro\xDF\r\n99.12.\r\n\x1a"
      "05.07.1970 C\r\n",
  };
  for (int list = 0; list < 300; ++list) {
    std::string bytes;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % std::size(pieces)];
    lists.push_back(bytes);
  }
  testing::TempFolder folder;
  for (const std::string& bytes : lists) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const std::string path = folder.Write("geb.kal", bytes);
    // Blocks of 1, 3 and 7 bytes cut pairs and sequences at shifting places; kListReadBlock stands
    // for an ordinary read.
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{3}, std::size_t{7}, kListReadBlock}) {
      SCOPED_TRACE(blockSize);
      ListFile file = OpenListFile(path);
      // Set before the first read, so that no larger block has been fetched already.
      file.blockSize = blockSize;
      const std::string inPieces = ListCheckReport(CheckListFile(file, 2026), "geb.kal");
      CloseListFile(file);
      EXPECT_EQ(inPieces, ListCheckReport(Check(bytes), "geb.kal"));
    }
  }
}

// Gathers findings handed out one by one into a ListCheck, so that checks with this signature can
// be compared by their report. The totals are copied separately because the callback sees findings
// only, and the summary needs the number of lines as well.
std::string ReportOf(ListFile& file,
                     CheckTotals (*check)(ListFile&, Int16, const std::function<void(const ListProblem&)>&)) {
  ListCheck gathered;
  const CheckTotals totals =
      check(file, 2026, [&gathered](const ListProblem& problem) { gathered.problems.push_back(problem); });
  gathered.lines = totals.lines;
  gathered.faults = totals.faults;
  return ListCheckReport(gathered, "geb.kal");
}

// Lists of many lines in order, most of which need no word, and among them
// every kind of line that does: the lines passed over leave the check where
// reading each of them leaves it, in any encoding the list may be judged.
TEST(CheckListFile, PassingOverPlainLinesGivesWhatReadingEachGives) {
  std::mt19937 random(2026);
  // Texts of 40 and 41 characters stand on both sides of the length at which the check reports a
  // text as cut. The others bring in the encodings, an escape sequence and a tab inside the text.
  const std::string texts[] = {"Anna",
                               "Tante Erna Geburtstag",
                               std::string(40, 'x'),
                               std::string(41, 'y'),
                               "J\xC3\xBCrgen",
                               "K\x84the",
                               "K\xE4the Sch\xE4"
                               "fer",
                               "\x1b[31mRot",
                               "a\tb"};
  // Lines that a quick pass may not treat as plain: dates that are missing, malformed or not in
  // the calendar, birth years too early or ahead, an undated or empty line, an end mark and a year
  // field whose number is refused.
  const std::string odd[] = {"29.02.1952 Schalttag",
                             "31.04.1960 D",
                             "7.1.1962 E",
                             "05.03.62 F",
                             "05.03.0999 G",
                             "05.03.2030 H",
                             "05.03.1960\tI",
                             "; Kommentar",
                             "",
                             "99.12.",
                             "x",
                             "05.03.1E10 J",
                             "01.13.1980 K",
                             "05.03.1960A",
                             "10.05. L",
                             "00.01.1960 M"};
  const std::string ends[] = {"\r\n", "\n"};
  for (int list = 0; list < 200; ++list) {
    const std::string& lineEnd = ends[random() % 2];
    std::string bytes;
    int dayOfYear = 1;
    const int count = static_cast<int>(random() % 300);
    for (int i = 0; i < count; ++i) {
      // One draw steers the whole line: below 8 it takes an odd line, from 8 to 39 the date moves
      // on by 0 to 2 days, below 50 the text comes from `texts`, and from 50 on it is "Onkel
      // Otto". Long runs of plain lines on few dates are the result.
      const auto pick = random() % 100;
      if (pick < 8) {
        bytes += odd[random() % std::size(odd)];
      } else {
        if (pick < 40) dayOfYear += static_cast<int>(random() % 3);
        if (pick < 2) dayOfYear -= 20;  // out of order
        // 2023 is a common year, so this branch never writes 29.02.; that date comes from `odd`.
        // The clamp keeps the number within 1 to 365, the days that year has.
        const Int16 day = DayFromDayOfYear(2023, static_cast<Int16>(std::clamp(dayOfYear, 1, 365)));
        const Int16 month = MonthFromDayOfYear(2023, static_cast<Int16>(std::clamp(dayOfYear, 1, 365)));
        char date[16];
        std::snprintf(date, sizeof date, "%02d.%02d.", day, month);
        bytes += date;
        // About one line in five has no year. The others run from 1920 to 2029, so a few birth
        // years lie after 2026 and draw a finding.
        if (random() % 5 != 0) bytes += std::to_string(1920 + random() % 110);
        bytes += " " + (pick < 50 ? texts[random() % std::size(texts)] : std::string("Onkel Otto"));
      }
      // About one line in fifty ends in a lone CR in place of the list's own line end.
      bytes += random() % 50 == 0 ? std::string("\r") : lineEnd;
    }
    if (random() % 2 == 0) bytes += "99.12.\r\n";
    SCOPED_TRACE(::testing::PrintToString(bytes));
    // The line-by-line check supplies the expected report and CheckListFileInTurn the one under
    // test, each from its own ListFile over the same bytes.
    ListFile whole = ListFileFromBytes(bytes);
    const std::string expected = ReportOf(whole, CheckListFileLineByLine);
    ListFile passed = ListFileFromBytes(bytes);
    EXPECT_EQ(ReportOf(passed, CheckListFileInTurn), expected);
  }
}

// The findings of `bytes` read from a pipe that a thread writes, kept up
// to `keptBytes`, in reads of `blockSize`.
ListCheck CheckFromPipe(const std::string& bytes, std::size_t keptBytes, std::size_t blockSize,
                        const LineHints* hints) {
  int ends[2];
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // A pipe holds a limited number of bytes, so a longer list must be written while the check
  // reads; one thread doing both could block in write() for good. The thread gets its own copy of
  // the descriptor.
  std::thread writer([&bytes, out = ends[1]] {
    for (std::size_t at = 0; at < bytes.size();) {
      // write() may take less than it was given, so the loop goes on from where it stopped.
      const ssize_t written = write(out, bytes.data() + at, bytes.size() - at);
      if (written <= 0) break;
      at += static_cast<std::size_t>(written);
    }
    // Until the write end is closed, the reader sees no end of the stream and would wait for more.
    close(out);
  });
  ListFile piped = ListFileFromDescriptor(ends[0]);
  piped.blockSize = blockSize;
  ListCheck gathered;
  const CheckTotals totals = CheckStreamInTurn(
      piped, 2026, [&gathered](const ListProblem& problem) { gathered.problems.push_back(problem); }, keptBytes, hints);
  // The thread is joined while the read end is still open, because writing to a pipe without a
  // reader raises SIGPIPE. The check must have read far enough for the rest to fit into the pipe,
  // or this join would not return.
  writer.join();
  CloseListFile(piped);
  gathered.lines = totals.lines;
  gathered.faults = totals.faults;
  return gathered;
}

// Their report.
std::string ReportFromPipe(const std::string& bytes, std::size_t keptBytes, std::size_t blockSize,
                           const LineHints* hints = nullptr) {
  return ListCheckReport(CheckFromPipe(bytes, keptBytes, blockSize, hints), "geb.kal");
}

TEST(CheckListFile, StreamKeptWholeGivesWhatAFileGives) {
  // Even the longest of these, with a first line of 3000 bytes, stays below the 4096 kept, so the
  // stream can be gone through again like a file. That first line also spans several reads of 512
  // bytes.
  const std::string lists[] = {
      "05.03.1960 A\r\n01.03.1960 B\r\n29.02.1952 C\r\n99.12.\r\n10.10.1970 D\r\n\x1aX\r\n",
      "01.01. J\xC3\xBCrgen\r\n02.01. K\x84the\r\n03.01. M\x81ller\r\n",
      std::string(3000, 'x') + "\r\n01.01.1960 A\r\n",
  };
  for (const std::string& bytes : lists) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    ListFile file = ListFileFromBytes(bytes);
    EXPECT_EQ(ReportFromPipe(bytes, 4096, 512), ReportOf(file, CheckListFileInTurn));
  }
}

// Past what is kept, the check reads the stream once and says what that
// leaves unjudged; the entries behind the end mark are counted at the end.
TEST(CheckListFile, StreamTooLongToKeepIsReadOnce) {
  std::string bytes;
  // 300 lines of 17 bytes are 5100, so the end mark and the entries of interest lie beyond the
  // 4096 bytes kept.
  for (int line = 0; line < 300; ++line) bytes += "01.01.1960 Anna\r\n";
  bytes +=
      "10.05.1960 B\r\n01.03.1970 C\r\n99.12.\r\n05.07.1970 D\r\n\x1a"
      "E\r\n";
  EXPECT_EQ(
      ReportFromPipe(bytes, 4096, 512),
      "geb.kal:1: Hinweis: die Liste ist l\u00e4nger als 4096 Bytes und l\u00e4sst sich nicht zweimal lesen: ihre "
      "Kodierung ist nur nach den ersten 4096 Bytes beurteilt, eine Endmarke mit Eintr\u00e4gen danach erst am "
      "Schluss genannt\n"
      "geb.kal:302: Problem: 01.03. steht nach 10.05. aus Zeile 301; der Eintrag erscheint nie\n"
      "geb.kal:304: Problem: steht hinter der Endmarke 99.12. aus Zeile 303; der Eintrag erscheint nie\n"
      "geb.kal:303: Problem: 99.12. liegt hinter dem Jahresende und beendet die Liste; 1 Eintrag danach erscheint "
      "nie\n"
      "geb.kal:305: Problem: Byte 26 (Strg+Z) beendet hier die Liste; 1 Zeile danach liest die Anzeige nie\n"
      "geb.kal: 305 Zeilen, 4 Probleme, 1 Hinweis\n");
}

// A hint for each dated line whose text begins with "H".
LineHints HintsAtH() {
  LineHints hints;
  // Turns on every bit of `days`, so no day is left out by it and the function below alone picks
  // the lines.
  hints.days.set();
  hints.hint = [](const ListLine& line) -> std::optional<std::string> {
    // The undated lines are turned away first, so a comment that began with "H" would get no hint
    // either.
    if (IsUndated(line) || !line.text.starts_with('H')) return std::nullopt;
    return "von au\u00dfen: " + line.text;
  };
  return hints;
}

// The findings of `bytes` from a pipe without hints, and the hints of
// HintsAtH inserted as the check with contacts once gathered them: after
// every finding up to their line.
std::string ReportWithHintsInserted(const std::string& bytes, std::size_t keptBytes) {
  ListCheck check = CheckFromPipe(bytes, keptBytes, 512, nullptr);
  const LineHints hints = HintsAtH();
  ListFile file = ListFileFromBytes(bytes);
  ListLine line;
  // Reads the lines a second time from memory, independent of the pipe, to learn which of them get
  // a hint.
  while (ReadListLine(file, line)) {
    std::optional<std::string> hint = hints.hint(line);
    if (!hint) continue;
    // The hint goes in front of the first finding that belongs to a later line, and so behind
    // those of its own line. In a list read once, an end mark's finding can stand behind one for a
    // later line, so the search goes by the first later line it meets and does not expect sorted
    // findings. It starts anew for each hint, since an insertion invalidates the iterators.
    const auto at = std::find_if(check.problems.begin(), check.problems.end(),
                                 [&line](const ListProblem& p) { return p.readerLine > line.number; });
    // line.number serves as both the editor's and the reader's number, which holds because no
    // lines run together in these lists.
    check.problems.insert(at, ListProblem{line.number, line.number, Verdict::kContactYear, std::move(*hint), true});
  }
  return ListCheckReport(check, "geb.kal");
}

TEST(CheckListFile, HintsStandWhereGatheringPutsThem) {
  // 300 lines of 17 bytes, more than the 4096 bytes kept in the first comparison below, so the
  // lists that start with it are read once there.
  std::string top;
  for (int line = 0; line < 300; ++line) top += "01.01.1960 Anna\r\n";
  const std::string lists[] = {
      "",
      "05.03.1960 H1\r\n01.03.1960 H2\r\n29.02.1952 C\r\n06.03.1961 H3\r\n",
      "05.03.1960 A\r\n06.03.1960 H1\r\n99.12.\r\n10.10.1970 H2\r\n;x\r\n11.10.1970 H3\r\n\x1aX\r\n",
      "05.03.1960 H1\r\n99.12.\r\n;x\r\n;y\r\n",
      "05.03.1960 H1\n\x1a\n",
      // Read once: the end mark's count and the byte 26 after the last line.
      top +
          "10.05.1960 H1\r\n01.03.1970 C\r\n99.12.\r\n05.07.1970 H2\r\n;x\r\n\x1a"
          "E\r\n",
      top + "10.05.1960 H1\r\n99.12.\r\n05.07.1970 H2\r\n06.07.1970 H3\r\n;x\r\n",
      top + "10.05.1960 H1\r\n11.05.1960 H2\r\n",
  };
  const LineHints hints = HintsAtH();
  for (const std::string& bytes : lists) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    // On the left the check weaves the hints in while it reads; on the right they are inserted
    // afterwards into findings made without them.
    EXPECT_EQ(ReportFromPipe(bytes, 4096, 512, &hints), ReportWithHintsInserted(bytes, 4096));
    EXPECT_EQ(ReportFromPipe(bytes, kStreamKeptBytes, 512, &hints), ReportWithHintsInserted(bytes, kStreamKeptBytes));
  }
}

// A list of exactly `size` bytes with one finding: comment lines fill it.
std::string ListOfSize(std::size_t size) {
  std::string bytes = "10.05.1960 B\r\n01.03.1970 C\r\n";
  const std::string comment = "; Kommentar\r\n";
  while (size - bytes.size() >= 2 * comment.size()) bytes += comment;
  // The 4 stands for "; " and CR LF around the x's. At most 21 x's are needed, so the text stays
  // under 40 characters and adds no finding about its length.
  return bytes + "; " + std::string(size - bytes.size() - 4, 'x') + "\r\n";
}

// Whether the listing, reading `bytes` from a pipe kept up to `keptBytes`,
// could read it again at New Year.
bool ListingReadsPipeAgain(const std::string& bytes, std::size_t keptBytes, std::size_t blockSize) {
  int ends[2];
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // Everything is written before the first read and without a thread, which works only while the
  // bytes fit into the pipe; the longest list here has 4696.
  EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(ends[1]);
  ListFile piped = ListFileFromDescriptor(ends[0]);
  piped.blockSize = blockSize;
  // Must come before the first read, since bytes already consumed from a pipe cannot be fetched
  // again.
  KeepStreamForRewind(piped, keptBytes);
  ListLine line;
  // Reads to the end first, so that a stream over the limit has passed it before the rewind is
  // tried.
  while (ReadListLine(piped, line)) {
  }
  const bool again = RewindListFile(piped);
  CloseListFile(piped);
  return again;
}

// At the edge of what is kept, the check decides as the listing does: a
// stream of up to the limit gives a file's report, one byte more is read
// once, whatever the size of a read.
TEST(CheckListFile, StreamAtTheKeptLimitDecidesAsTheListing) {
  constexpr std::size_t kKept = 4096;
  const std::string hint =
      "geb.kal:1: Hinweis: die Liste ist l\u00e4nger als 4096 Bytes und l\u00e4sst sich nicht zweimal lesen: ihre "
      "Kodierung ist nur nach den ersten 4096 Bytes beurteilt, eine Endmarke mit Eintr\u00e4gen danach erst am "
      "Schluss genannt\n";
  // 512 divides the limit evenly and 1000 does not, so a read ends exactly on the limit in one
  // case and runs across it in the other. The third size fetches the whole limit at once.
  for (const std::size_t blockSize : {std::size_t{512}, std::size_t{1000}, kKept, kListReadBlock}) {
    // A set, because some sizes coincide: with blocks of 4096 the first two are 4095 and 4097,
    // which are also kKept - 1 and kKept + 1. With blocks of 1000 they are 3095 and 3097.
    const std::set<std::size_t> sizes = {kKept - blockSize % kKept - 1,
                                         kKept - blockSize % kKept + 1,
                                         kKept - 1,
                                         kKept,
                                         kKept + 1,
                                         kKept + 2,
                                         kKept + 600};
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(std::to_string(size) + " bytes in reads of " + std::to_string(blockSize));
      const std::string bytes = ListOfSize(size);
      ASSERT_EQ(bytes.size(), size);
      ListFile file = ListFileFromBytes(bytes);
      const std::string asFile = ReportOf(file, CheckListFileInTurn);
      // The next line edits this ending, so the test stops here if the file's report has any
      // other.
      ASSERT_TRUE(asFile.ends_with(", 1 Problem\n"));
      // Builds the report of a single reading from the file's own: the hint goes in front, the
      // final line end is cut off and the count of that one hint is added to the summary.
      const std::string readOnce = hint + asFile.substr(0, asFile.size() - 1) + ", 1 Hinweis\n";
      const bool kept = size <= kKept;
      EXPECT_EQ(ReportFromPipe(bytes, kKept, blockSize), kept ? asFile : readOnce);
      // The check and the listing are asked about the same bytes with the same limit and must
      // agree on whether the stream can be read twice.
      EXPECT_EQ(ListingReadsPipeAgain(bytes, kKept, blockSize), kept);
    }
  }
}

TEST(CheckListFile, FindingsHandedOnAsTheyAreFound) {
  const std::string bytes = "05.03.1960 A\r\n01.03.1960 B\r\n29.02.1952 C\r\n99.12.\r\n10.10.1970 D\r\n\x1aX\r\n";
  ListFile file = ListFileFromBytes(bytes);
  std::vector<std::string> named;
  // Each finding is turned into text inside the callback, so `named` records the order in which
  // they are handed on.
  const CheckTotals totals = CheckListFileInTurn(
      file, 2026, [&named](const ListProblem& problem) { named.push_back(ListProblemLine(problem, "-")); });
  EXPECT_EQ(named,
            std::vector<std::string>(
                {"-:2: Problem: 01.03. steht nach 05.03. aus Zeile 1; der Eintrag erscheint nie\n",
                 "-:3: Problem: 29.02. steht nach 05.03. aus Zeile 1; der Eintrag erscheint nie\n",
                 "-:3: Hinweis: 29.02. gibt es nur in Schaltjahren; in anderen Jahren erschiene der Eintrag "
                 "am 1.3.\n",
                 "-:4: Problem: 99.12. liegt hinter dem Jahresende und beendet die Liste; 1 Eintrag danach "
                 "erscheint nie\n",
                 "-:5: Problem: steht hinter der Endmarke 99.12. aus Zeile 4; der Eintrag erscheint nie\n",
                 "-:6: Problem: Byte 26 (Strg+Z) beendet hier die Liste; 1 Zeile danach liest die Anzeige nie\n"}));
  EXPECT_EQ(totals.faults, 5u);
  EXPECT_EQ(totals.notes, 1u);
  EXPECT_EQ(totals.lines, 6u);
}

TEST(ListCheckReport, ProblemsAndHintsThenSummary) {
  EXPECT_EQ(ListCheckReport(Check("05.03.1960 Anna\r\n"), "geb.kal"), "geb.kal: 1 Zeile, keine Probleme\n");
  // The empty last line counts towards the 4 lines but draws no finding, and neither does the
  // missing end mark.
  EXPECT_EQ(ListCheckReport(Check("10.05.1960 A\r\n01.03.1970 B\r\n29.02.1952 C\r\n\r\n"), "-"),
            "-:2: Problem: 01.03. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie\n"
            "-:3: Problem: 29.02. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie\n"
            "-:3: Hinweis: 29.02. gibt es nur in Schaltjahren; in anderen Jahren erschiene der Eintrag am 1.3.\n"
            "-: 4 Zeilen, 2 Probleme, 1 Hinweis\n");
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
  // 2 July is day 183 of 2025, so 182 days on either side reach from 1 January to 31 December.
  setup.numberText = "182";
  setup.today = {2025, 7, 2};
  setup.listFilePath = folder.Write("geb.kal", bytes);
  TextConsole console;
  ASSERT_EQ(RunListing(setup, console), 0);
  // Both ends of the year must be in the output, or an entry could be missing merely because its
  // day was not listed.
  ASSERT_NE(console.output.View().find(" 1. 1.2025"), std::string::npos);
  ASSERT_NE(console.output.View().find("31.12.2025"), std::string::npos);

  // Looks up a finding by the editor's line number and a part of its message, as one line may have
  // several.
  auto named = [&](std::size_t line, const std::string& what) {
    for (const ListProblem& problem : check.problems) {
      if (problem.line == line && problem.message.find(what) != std::string::npos) return true;
    }
    return false;
  };
  struct Expectation {
    std::size_t line;
    const char* text;
    // Whether the date exists in 2025: false for 29.02., 31.04., month 13 and the day "xy".
    bool realDate;
  };
  const Expectation lines[] = {
      {2, "T01", true},  {3, "T02", false}, {4, "T03", true},   {5, "T04", true},  {6, "T05", false},
      {7, "T06", false}, {9, "T07", true},  {10, "T08", false}, {11, "T09", true}, {12, "T10", true},
  };
  for (const Expectation& e : lines) {
    SCOPED_TRACE(e.text);
    const bool shown = console.output.View().find(e.text) != std::string::npos;
    // An entry named as never shown must be missing, and a real date not so named must be there.
    // An unreal date without such a finding is not judged: T05, for example, may turn up on
    // another day.
    if (named(e.line, "erscheint nie") || named(e.line, "\u00fcbergangen")) {
      EXPECT_FALSE(shown);
    }
    if (e.realDate && !named(e.line, "erscheint nie")) {
      EXPECT_TRUE(shown);
    }
  }
  // Makes sure that at least one entry took the first branch; a check that found nothing would
  // otherwise pass that part unnoticed.
  EXPECT_TRUE(named(5, "erscheint nie"));  // 10.02. after 17.02.
}

// A generated list, each line's own mark "#k#" in its text, and what was
// written on each line.
struct Written {
  // Filled in while the line is generated, so the expected verdicts rest on what was written and
  // not on how the reader takes it.
  int day = 0;  // 0: the date columns are not plain digits
  int month = 0;
  int year = 0;  // four digits from 1000 on, else 0
  bool dated = true;
  bool endMark = false;
  bool tab = false;
};

struct GeneratedList {
  std::string bytes;
  std::vector<Written> lines;  // by mark, from 1
};

GeneratedList Generate(std::mt19937& random) {
  // The standard fixes the numbers of mt19937 but not those of uniform_int_distribution, so
  // another standard library may produce other lists from the same seed.
  const auto pick = [&random](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  GeneratedList list;
  // Entry 0 is a placeholder, so that mark k has its record at index k.
  list.lines.emplace_back();
  const std::string lineEnd = pick(0, 1) == 0 ? "\r\n" : "\n";
  int day = 1;
  int month = 1;
  const int count = pick(1, 30);
  for (int k = 1; k <= count; ++k) {
    Written w;
    std::string columns;
    const std::string mark = "#" + std::to_string(k) + "#";
    // Of the 17 outcomes, 11 fall to the default, which moves on from the line before.
    switch (pick(0, 16)) {
      case 0:
        w.dated = false;
        columns = pick(0, 1) == 0 ? ";" : ";c";
        break;
      case 1:
        w.endMark = true;
        columns = "99.12.";
        break;
      case 2:
        // The day is unreadable, so w.day stays 0 and the date shown is not judged later. These
        // columns already hold a year, and their 10 characters keep the block below from adding
        // another.
        columns = std::string(pick(0, 1) == 0 ? " 5" : "xy") + "." + two(pick(1, 12)) + ".1970";
        w.year = 1970;
        break;
      case 3:
      case 4: {
        // Around the leap day, where the two kinds of year differ.
        static const std::pair<int, int> kDates[] = {{28, 2}, {29, 2}, {0, 3}, {1, 3}};
        const auto [d, m] = kDates[pick(0, 3)];
        w.day = d;
        w.month = m;
        columns = two(d) + "." + two(m) + ".";
        break;
      }
      case 5:
        w.day = pick(0, 31);  // none past the end of the year: that is an end mark
        w.month = pick(0, 12);
        columns = two(w.day) + "." + two(w.month) + ".";
        break;
      default:
        // Each month runs to 31 here, so dates that do not exist, such as 30.02., come up as well.
        // Day 28 and a step of 8 give 36, which becomes day 5 of the next month.
        day += pick(0, 8);
        if (day > 31) {
          day -= 31;
          month = month % 12 + 1;
        }
        w.day = day;
        w.month = month;
        columns = two(day) + (pick(0, 15) == 0 ? "-" : ".") + two(month) + ".";
    }
    // Six columns are a day and a month with their separators; those lines still need a year
    // field.
    if (w.dated && !w.endMark && columns.size() == 6) {
      static const char* const kYears[] = {"1960", "1960", "1960", "    ", "63", "0999", "2030", "19X5"};
      const std::string year = kYears[pick(0, 7)];
      columns += year;
      // Only 1960 and 2030 are noted as a year that was meant. For blanks, "63", "0999" and
      // "19X5", w.year stays 0, so an age shown for one of them counts as wrong.
      if (year == "1960") w.year = 1960;
      if (year == "2030") w.year = 2030;
    }
    // A tab in place of the first blank: not where a blank comes before it.
    w.tab = w.dated && !w.endMark && columns.find(' ') == std::string::npos && pick(0, 15) == 0;
    // The text begins after the first blank, so the "x" behind a tab is lost and the mark still
    // opens the text.
    list.bytes += columns + (w.tab ? "\tx " : " ") + mark;
    // The x's make the text longer than the 40 characters shown; they stand behind the mark, so
    // the cut leaves the mark whole.
    if (pick(0, 20) == 0) list.bytes += std::string(45, 'x');
    list.lines.push_back(w);
    // Now and then a line end of the other kind, or an empty line.
    list.bytes += pick(0, 25) == 0 && k < count ? (lineEnd == "\n" ? "\r\n" : "\n") : lineEnd;
    if (pick(0, 20) == 0) list.bytes += lineEnd;
  }
  return list;
}

// Where the next whole mark "#k#" begins in `text` from `at`, and its k; a
// mark cut at the end of a text is none.
std::size_t NextMark(std::string_view text, std::size_t at, std::size_t& k) {
  for (at = text.find('#', at); at != std::string_view::npos; at = text.find('#', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Needs at least one digit and the closing '#', so "#12" at the end of a cut text is passed
    // over. If no mark is found, `k` keeps its old value.
    if (end > at + 1 && end < text.size() && text[end] == '#') {
      k = std::stoul(std::string(text.substr(at + 1, end - at - 1)));
      return at;
    }
  }
  return std::string_view::npos;
}

// The marks in a text, in order.
std::vector<std::size_t> MarksIn(std::string_view text) {
  std::vector<std::size_t> marks;
  std::size_t k = 0;
  // Going on from at + 1 meets the closing '#' of the mark just found. It is not taken for a new
  // mark, because no digits follow it directly in these lists: in "#3# #4#" the search passes it
  // and finds 4.
  for (std::size_t at = NextMark(text, 0, k); at != std::string_view::npos; at = NextMark(text, at + 1, k)) {
    marks.push_back(k);
  }
  return marks;
}

struct Shown {
  int day = 0;  // day-of-year; 0: never
  std::optional<int> age;
};

// Where and with what age the listing of a whole year shows each mark.
std::vector<Shown> ListWholeYear(const std::string& bytes, Int16 year, std::size_t marks) {
  // One more than the marks, so that the mark is the index. A mark that never turns up keeps day
  // 0.
  std::vector<Shown> shown(marks + 1);
  ListingState state;
  state.year = year;
  // One state serves the whole year: the channel goes on from where the day before stopped, so the
  // days must be asked for in rising order from 1.
  state.channel = ListFileFromBytes(bytes);
  for (int day = 1; day <= YearLength(year); ++day) {
    state.day = static_cast<Int16>(day);
    const std::string entries = EntriesForDay(state);
    std::size_t k = 0;
    for (std::size_t at = NextMark(entries, 0, k); at != std::string::npos;) {
      const std::size_t end = entries.find('#', at + 1);
      std::size_t following = 0;
      // The search for an age ends at the next mark. min() turns npos, when there is none, into
      // the end of the entries.
      const std::size_t next = std::min(NextMark(entries, end + 1, following), entries.size());
      // After the mark: the rest of the text (x's or nothing), then the age
      // if there is one, " 55" or "-4".
      std::size_t from = end + 1;
      while (from < next && entries[from] == 'x') ++from;
      // Bounded by `next`, so that digits of the following entry are not taken for this one's age.
      const auto digitAt = [&](std::size_t i) { return i < next && entries[i] >= '0' && entries[i] <= '9'; };
      if (from < next && (entries[from] == ' ' || entries[from] == '-') && digitAt(from + 1)) {
        // For "-4" the sign is part of the number; for " 55" the blank is skipped.
        shown.at(k).age = std::stoi(entries.substr(entries[from] == '-' ? from : from + 1));
      }
      shown.at(k).day = day;
      at = next < entries.size() ? next : std::string::npos;
      k = following;
    }
  }
  return shown;
}

// The day and month of a day-of-year, reckoned by std::chrono.
std::pair<int, int> DateOf(int year, int dayOfYear) {
  // Reckoned without the project's own calendar functions, so an error in those cannot hide
  // itself. Day 60 is 1 March in 2025 and 29 February in 2024.
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::year{year} / 1 / 1} +
                                         std::chrono::days{dayOfYear - 1}};
  return {static_cast<int>(unsigned{date.day()}), static_cast<int>(unsigned{date.month()})};
}

// For generated lists, what the check says about each line agrees with
// where and how listings of a whole common year and a whole leap year show
// it.
TEST(CheckListFile, AgreesWithListingsOfWholeYears) {
  std::mt19937 random(1402);
  for (int round = 0; round < 400; ++round) {
    const GeneratedList list = Generate(random);
    SCOPED_TRACE(list.bytes);
    const std::size_t marks = list.lines.size() - 1;
    const std::vector<Shown> common = ListWholeYear(list.bytes, 2025, marks);
    const std::vector<Shown> leap = ListWholeYear(list.bytes, 2024, marks);
    // The check runs for 2025, which is why ages are compared below with the common year's listing
    // only.
    const ListCheck check = Check(list.bytes, 2025);
    // The reader's lines by the first mark each holds; a line whose mark is
    // no line's first ran into the line above.
    std::vector<std::pair<std::size_t, std::size_t>> firstMarks;  // mark, reader's line
    ListFile file = ListFileFromBytes(list.bytes);
    for (ListLine line; ReadListLine(file, line);) {
      const std::vector<std::size_t> inLine = MarksIn(line.text);
      if (!inLine.empty()) firstMarks.emplace_back(inLine.front(), line.number);
    }
    for (std::size_t at = 0; at < firstMarks.size(); ++at) {
      const auto [k, readerLine] = firstMarks[at];
      // The reader's next line with a mark tells how many written lines this one took in: first
      // marks 3 and 6 mean that 4 and 5 ran into 3. The gap shows this even if their marks were
      // cut off the text. After the last line, marks + 1 stands in as the next.
      const std::size_t nextMark = at + 1 < firstMarks.size() ? firstMarks[at + 1].first : marks + 1;
      const bool runTogether = nextMark > k + 1;
      const Written& w = list.lines.at(k);
      SCOPED_TRACE("line with #" + std::to_string(k) + "#");
      std::set<Verdict> verdicts;
      for (const ListProblem& p : check.problems) {
        // Matched by the reader's number, since after lines that ran together the editor's number
        // is a different one.
        if (p.readerLine == readerLine) verdicts.insert(p.verdict);
      }
      const auto named = [&](Verdict v) { return verdicts.count(v) > 0; };
      EXPECT_EQ(named(Verdict::kRunTogether), runTogether);
      EXPECT_EQ(named(Verdict::kTabAfterDate), w.tab);
      // Undated lines and end marks have no day of their own to compare; for them the two checks
      // above are enough.
      if (!w.dated || w.endMark) continue;
      const bool inCommon = common[k].day != 0;
      const bool inLeap = leap[k].day != 0;
      // At most one of these three verdicts can hold for a line: missing in both kinds of year, in
      // leap years only or in common years only.
      EXPECT_EQ(named(Verdict::kNeverShown), !inCommon && !inLeap);
      EXPECT_EQ(named(Verdict::kNeverInLeapYears), inCommon && !inLeap);
      EXPECT_EQ(named(Verdict::kNeverInCommonYears), !inCommon && inLeap);
      // Without a readable day from 1 on there is no written date to compare, and an entry that is
      // never shown has no day either.
      if (w.day != 0 && (inCommon || inLeap)) {
        const bool otherInCommon = inCommon && DateOf(2025, common[k].day) != std::pair(w.day, w.month);
        const bool otherInLeap = inLeap && DateOf(2024, leap[k].day) != std::pair(w.day, w.month);
        // 29.02. has a verdict of its own. It appears on day 60 in both years, which is 1.3. in
        // 2025 and 29.2. in 2024, so kLeapDayInCommonYear is expected and kOtherDay is not.
        const bool leapDay = w.day == 29 && w.month == 2 && !otherInLeap;
        EXPECT_EQ(named(Verdict::kOtherDay), (otherInCommon && !leapDay) || otherInLeap);
        EXPECT_EQ(named(Verdict::kLeapDayInCommonYear), leapDay && otherInCommon);
      }
      // Where lines ran together, the age stands behind the last mark of the entry and not behind
      // this one, so it is not compared.
      if (inCommon && !runTogether) {
        // A birth year of 1960 means 65 in 2025. For year 0 no age is meant: blanks show none and
        // agree, while "63" shows 1962 and must be named.
        const std::optional<int> meant = w.year != 0 && w.year <= 2025 ? std::optional(2025 - w.year) : std::nullopt;
        // A birth year ahead shows no age at all, which the line does not mean either.
        const bool yearAhead = w.year > 2025;
        EXPECT_EQ(named(Verdict::kAge), common[k].age != meant || yearAhead)
            << "shown " << ::testing::PrintToString(common[k].age) << ", meant " << ::testing::PrintToString(meant);
      }
    }
  }
}

}  // namespace
}  // namespace tagesblick
