// The list's calendar made from list files in a temporary folder: its
// events, and the lines left out with their reasons.
#include "ical/list_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "entries/list_file.h"
#include "ical/content_lines.h"
#include "support/process.h"
#include "system/file_lock.h"
#include "text/output_bytes.h"
#include "text/utf8.h"

namespace tagesblick {
namespace {

using testing::TempFolder;

struct Exported {
  std::string calendar;
  std::string summary;
};

// The list at `path` exported as the program exports it, its calendar
// handed on in pieces.
Exported Export(const std::string& path, Int16 year = 2026) {
  ListExport setup;
  setup.currentYear = year;
  setup.stamp = 1'800'000'000;
  setup.listName = path;
  Exported result;
  setup.writeOut = [&result](std::string_view bytes) { result.calendar += bytes; };
  ListFile file = OpenListFile(path, kReaderLockWait);
  OutputBytes calendar;
  result.summary = ExportList(setup, file, calendar) + "\n";
  CloseListFile(file);
  EXPECT_TRUE(calendar.Empty());  // all handed on
  return result;
}

Exported ExportBytes(const std::string& bytes, Int16 year = 2026) {
  TempFolder folder;
  return Export(folder.Write("geb.kal", bytes), year);
}

// The unfolded content lines of the events, each event as one text.
std::vector<std::string> Events(const std::string& calendar) {
  std::vector<std::string> events;
  const std::string unfolded = UnfoldedLines(calendar);
  for (std::size_t at = unfolded.find("BEGIN:VEVENT\r\n"); at != std::string::npos;
       at = unfolded.find("BEGIN:VEVENT\r\n", at + 1)) {
    const std::size_t end = unfolded.find("END:VEVENT\r\n", at);
    events.push_back(unfolded.substr(at, end - at));
  }
  return events;
}

// The value of the property `name` of an event, unescaped.
std::string Property(const std::string& event, const std::string& name) {
  const std::size_t at = event.find("\r\n" + name + ":");
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at + name.size() + 3;
  std::string text;
  EXPECT_TRUE(UnescapedIcalText(event.substr(from, event.find("\r\n", from) - from), text));
  return text;
}

// The event of each rule form whole, as a calendar reads it; a leap year
// start of a day-of-year rule adds that year's own day.
TEST(ExportList, RuleFormsWhole) {
  const Exported result = ExportBytes(
      "00.03.1970 Ende Februar\r\n"
      "29.02.2024 Schaltkind\r\n"
      "31.02. Einunddreissig\r\n"
      "32.02.1990 Vierter\r\n"
      "31.12.1990 Silvester\r\n"
      "99.12.\r\n");
  const std::vector<std::string> events = Events(result.calendar);
  ASSERT_EQ(events.size(), 5U);
  const auto withoutUidAndStamp = [](const std::string& event) {
    const std::size_t from = event.find("\r\nSEQUENCE:");
    return event.substr(from + 2);
  };
  EXPECT_EQ(withoutUidAndStamp(events[0]),
            "SEQUENCE:1\r\nDTSTART;VALUE=DATE:19700228\r\nDTEND;VALUE=DATE:19700301\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\nSUMMARY:Ende Februar (*1970)\r\nTRANSP:TRANSPARENT\r\n");
  EXPECT_EQ(withoutUidAndStamp(events[1]),
            "SEQUENCE:1\r\nDTSTART;VALUE=DATE:20250301\r\nDTEND;VALUE=DATE:20250302\r\n"
            "RRULE:FREQ=YEARLY;BYYEARDAY=60\r\nRDATE;VALUE=DATE:20240229\r\nSUMMARY:Schaltkind (*2024)\r\n"
            "TRANSP:TRANSPARENT\r\n");
  EXPECT_EQ(withoutUidAndStamp(events[2]),
            "SEQUENCE:1\r\nDTSTART;VALUE=DATE:20010303\r\nDTEND;VALUE=DATE:20010304\r\n"
            "RRULE:FREQ=YEARLY;BYYEARDAY=62\r\nRDATE;VALUE=DATE:20000302\r\nSUMMARY:Einunddreissig\r\n"
            "TRANSP:TRANSPARENT\r\n");
  EXPECT_EQ(withoutUidAndStamp(events[3]),
            "SEQUENCE:1\r\nDTSTART;VALUE=DATE:19900304\r\nDTEND;VALUE=DATE:19900305\r\n"
            "RRULE:FREQ=YEARLY;BYYEARDAY=63\r\nSUMMARY:Vierter (*1990)\r\nTRANSP:TRANSPARENT\r\n");
  EXPECT_EQ(withoutUidAndStamp(events[4]),
            "SEQUENCE:1\r\nDTSTART;VALUE=DATE:19901231\r\nDTEND;VALUE=DATE:19910101\r\n"
            "RRULE:FREQ=YEARLY\r\nSUMMARY:Silvester (*1990)\r\nTRANSP:TRANSPARENT\r\n");
}

// The UIDs of the sample list as every earlier export gave them: new rules
// and summaries change none, so a subscribed calendar updates its events
// instead of doubling them.
TEST(ExportList, SampleListKeepsItsUids) {
  const std::vector<std::string> pinned = {
      "003-e1d61245c9d630ee@tagesblick", "017-e117598b5a5b51b4@tagesblick", "029-289aa1afdc9c2bfa@tagesblick",
      "045-0b6a3d14fb781486@tagesblick", "060-42a7a51a9f8a321d@tagesblick", "080-bfbe96b7857093eb@tagesblick",
      "098-ec222f6a54d84269@tagesblick", "113-891243ae5236226f@tagesblick", "132-1bd6dc78ff12df64@tagesblick",
      "181-710a69543475ffe9@tagesblick", "196-4da0d16caad4c9a1@tagesblick", "214-6f078bd0c4518371@tagesblick",
      "262-228063a453ca54bc@tagesblick", "276-5d480d79d7095be9@tagesblick", "300-9e7ba9672ea4ea1e@tagesblick",
      "315-75ca578a07313957@tagesblick", "329-ff5b168b585decd7@tagesblick", "340-51a4641e393aa3d2@tagesblick",
      "358-e249d29d0142ab39@tagesblick", "362-9183d28322676fdf@tagesblick", "365-63628f2ed06de29e@tagesblick",
  };
  const Exported result = Export(TAGESBLICK_SOURCE_DIR "/examples/geb.kal");
  std::vector<std::string> uids;
  std::vector<std::string> summaries;
  for (const std::string& event : Events(result.calendar)) {
    uids.push_back(Property(event, "UID"));
    summaries.push_back(Property(event, "SUMMARY"));
  }
  EXPECT_EQ(uids, pinned);
  // Two of them now read as anniversaries.
  ASSERT_EQ(summaries.size(), pinned.size());
  EXPECT_EQ(summaries[3], "Hochzeitstag (seit 1996)");
  EXPECT_EQ(summaries[13], "Tag der Deutschen Einheit (seit 1990)");
  EXPECT_EQ(summaries[4], "Gro\u00dfvater Heinrich (*1952)");
}

TEST(ExportList, TextsWholeWithNotesAndWithoutColours) {
  const std::string longText = "Ein sehr langer Text \x84 mit mehr als vierzig Zeichen, und; einem \\ Strich";
  const Exported result = ExportBytes("14.02.1996 " + longText +
                                      "\r\n"
                                      "; Blumen \x1b[1;31mbestellen\r\n"
                                      ";ohneBlank\r\n"
                                      "15.02. Ohne Notiz\r\n"
                                      "99.12.\r\n");
  const std::vector<std::string> events = Events(result.calendar);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(Property(events[0], "SUMMARY"),
            "Ein sehr langer Text \u00e4 mit mehr als vierzig Zeichen, und; einem \\ Strich (*1996)");
  EXPECT_EQ(Property(events[0], "DESCRIPTION"), "Blumen bestellen\n;ohneBlank");
  EXPECT_EQ(Property(events[1], "SUMMARY"), "Ohne Notiz");
  EXPECT_EQ(Property(events[1], "DESCRIPTION"), "<none>");
}

TEST(ExportList, EveryLineShortValidUtf8AndEndedByCrLf) {
  std::string list;
  for (int i = 1; i <= 28; ++i) {
    char date[8];
    std::snprintf(date, sizeof date, "%02d.03.", i);
    list += std::string(date) + "19" + std::to_string(40 + i) + " " +
            std::string(static_cast<std::size_t>(i) * 7, '\xE1') + " \u00fc\u263a\U0001F382 \x1b[32m,;\\\r\n; " +
            std::string(static_cast<std::size_t>(i) * 5, '\x84') + "\r\n";
  }
  const Exported result = ExportBytes(list + "99.12.\r\n");
  ASSERT_EQ(Events(result.calendar).size(), 28U);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < result.calendar.size(); ++lines) {
    const std::size_t end = result.calendar.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string_view line = std::string_view(result.calendar).substr(at, end - at);
    EXPECT_LE(line.size(), kContentLineOctets) << line;
    EXPECT_EQ(line.find('\n'), std::string_view::npos);
    for (std::size_t i = 0; i < line.size();) {
      const std::size_t length = static_cast<unsigned char>(line[i]) < 0x80 ? 1 : Utf8SequenceLength(line, i);
      ASSERT_GT(length, 0U) << line;
      i += length;
    }
    at = end + 2;
  }
  EXPECT_GT(lines, 28U * 9);
}

// The left-out lines, each named with its reason as --pruefen gives it:
// never shown, or shown in one kind of year only. Comments, notes, empty
// lines and the end mark hold no entry and are never named.
TEST(ExportList, SummaryNamesTheLeftOutLinesWithTheirReasons) {
  struct Case {
    const char* name;
    std::string list;
    std::size_t events;
    const char* summary;  // "@" for the path
  };
  std::string many = "01.06. Juni\r\n";
  for (int i = 0; i < 23; ++i) many += "01.05. Mai\r\n";
  const Case cases[] = {
      {"none", ";Kopf\r\n01.01. A\r\n; Notiz\r\n99.12.\r\n", 1, "@: 1 Eintrag als Kalender\n"},
      {"comments, notes, empty lines and the end mark",
       ";Kopf\r\n\r\n   \r\n01.01. A\r\n\r\n;\r\n; Notiz\r\n99.12.\r\n\r\n", 1, "@: 1 Eintrag als Kalender\n"},
      {"29.02. after 01.03.: never in a leap year", "01.03.1970 A\r\n29.02.1980 B\r\n; Notiz\r\n99.12.\r\n", 1,
       "@:2: in Schaltjahren erscheint der Eintrag nie: 29.02. steht nach 01.03. aus Zeile 1\n"
       "@: 1 Eintrag als Kalender, 1 Zeile ausgelassen (Zeile 2)\n"},
      {"00.03. after 29.02.: never in a common year", "29.02. A\r\n00.03. B\r\n", 1,
       "@:2: in Nicht-Schaltjahren erscheint der Eintrag nie: 00.03. steht nach 29.02. aus Zeile 1\n"
       "@: 1 Eintrag als Kalender, 1 Zeile ausgelassen (Zeile 2)\n"},
      {"out of order, no day at all, and empty", "10.05. A\r\n01.03. B\r\n\r\n00.00. C\r\n11.05. D\r\n", 2,
       "@:2: 01.03. steht nach 10.05. aus Zeile 1; der Eintrag erscheint nie\n"
       "@:4: 00.00. gibt es nicht; der Eintrag erscheint nie\n"
       "@: 2 Eintr\u00e4ge als Kalender, 2 Zeilen ausgelassen (Zeile 2, Zeile 4)\n"},
      // Once exported, though the listing breaks off on its day.
      {"a colour code the listing refuses, and the lines of its day after it",
       "24.12.1990 A\r\n25.12.1990 Farbe \x1b[99999m kaputt\r\n; Notiz\r\n25.12.1991 Auch\r\n27.12.1990 B\r\n"
       "99.12.\r\n",
       2,
       "@:2: Farbfolge \u201e\u2190[99999m\u201c mit einer Zahl au\u00dferhalb von -32768 bis 32767; eine Anzeige, die "
       "den 25.12. zeigt, bricht dort mit Fehler 6 (\u00dcberlauf) ab\n"
       "@:4: steht am Tag von Zeile 2 hinter ihr, an der die Anzeige abbricht; der Eintrag erscheint nie\n"
       "@: 2 Eintr\u00e4ge als Kalender, 2 Zeilen ausgelassen (Zeile 2, Zeile 4)\n"},
      {"a note with a refused colour code ends its day's entries there",
       "24.12.1990 A\r\n; \x1b[1.5%m\r\n24.12.1991 Auch\r\n25.12.1990 B\r\n99.12.\r\n", 2,
       "@:3: steht am Tag von Zeile 2 hinter ihr, an der die Anzeige abbricht; der Eintrag erscheint nie\n"
       "@: 2 Eintr\u00e4ge als Kalender, 1 Zeile ausgelassen (Zeile 3)\n"},
      {"a line after the end mark", "01.01. A\r\n99.12.\r\n02.01. B\r\n99.12.\r\n", 1,
       "@:3: steht hinter der Endmarke 99.12. aus Zeile 2; der Eintrag erscheint nie\n"
       "@:4: steht hinter der Endmarke 99.12. aus Zeile 2; der Eintrag erscheint nie\n"
       "@: 1 Eintrag als Kalender, 2 Zeilen ausgelassen (Zeile 3, Zeile 4)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Write("geb.kal", c.list);
    const Exported result = Export(path);
    EXPECT_EQ(Events(result.calendar).size(), c.events);
    std::string summary = c.summary;
    for (std::size_t at = summary.find('@'); at != std::string::npos; at = summary.find('@', at)) {
      summary.replace(at, 1, path);
    }
    EXPECT_EQ(result.summary, summary);
  }
  // More than ten: the lowest ten are named.
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", many);
  const Exported result = Export(path);
  EXPECT_EQ(Events(result.calendar).size(), 1U);
  std::string expected;
  for (int line = 2; line <= 11; ++line) {
    expected +=
        path + ":" + std::to_string(line) + ": 01.05. steht nach 01.06. aus Zeile 1; der Eintrag erscheint nie\n";
  }
  expected += path +
              ": 1 Eintrag als Kalender, 23 Zeilen ausgelassen (Zeile 2, Zeile 3, Zeile 4, Zeile 5, Zeile 6, Zeile 7, "
              "Zeile 8, Zeile 9, Zeile 10, Zeile 11 und 13 weitere)\n";
  EXPECT_EQ(result.summary, expected);
}

// Each reason line of the export's summary ("PATH:N: reason") must stand in
// --pruefen's report as "geb.kal:N: Problem: reason"; gives how many there were.
std::size_t ReasonsFoundInTheCheck(const std::string& exportSummary, const std::string& path,
                                   const std::string& checkReport) {
  std::istringstream summary(exportSummary);
  std::size_t named = 0;
  for (std::string line; std::getline(summary, line);) {
    if (line.starts_with(path + ": ")) continue;  // the counts
    const std::size_t colon = line.find(": ", path.size() + 1);
    const std::string number = line.substr(path.size() + 1, colon - path.size() - 1);
    const std::string problem = "geb.kal:" + number + ": Problem: " + line.substr(colon + 2) + "\n";
    EXPECT_NE(checkReport.find(problem), std::string::npos) << problem << checkReport;
    ++named;
  }
  return named;
}

// The reasons are --pruefen's own words for the same lines.
TEST(ExportList, ReasonsAsThePruefenReportGivesThem) {
  const std::string list =
      "10.05. A\r\n01.03. B\r\n00.00. C\r\n29.02. D\r\n; Notiz\r\n00.05. E\r\n99.12.\r\n01.01. F\r\n";
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", list);
  const Exported result = Export(path);
  const auto check = testing::RunTagesblick({"--pruefen", "--datum=01.01.2026"}, folder.path);
  EXPECT_EQ(ReasonsFoundInTheCheck(result.summary, path, check.out), 5U);
}

// In a DOS list, lines added with `echo >>` end in a lone LF and run into
// the next line of the reader, and a lone CR splits an editor's line in
// two: a line left out is still named by the number --pruefen gives it, as
// an editor counts lines, with --pruefen's reason.
TEST(ExportList, LeftOutLinesNamedAsThePruefenReportNamesThem) {
  struct Case {
    const char* list;
    const char* leftOut;  // the summary's names of the lines left out
  };
  for (const Case& c : {
           Case{"10.05. A\r\n20.06. B\n21.06. C\n22.06. D\r\n01.03. E\r\n99.12.\r\n", "Zeile 5"},
           Case{"10.05. A\r\n01.01. X\n02.01. Y\r\n20.06. B\r\n01.03. E\r\n99.12.\r\n", "Zeile 2, Zeile 5"},
           Case{"10.05. A\r\n20.06. B\r21.06. C\r\n01.03. E\r\n99.12.\r\n", "Zeile 3"},
       }) {
    SCOPED_TRACE(c.list);
    TempFolder folder;
    const std::string path = folder.Write("geb.kal", c.list);
    const Exported result = Export(path);
    const auto check = testing::RunTagesblick({"--pruefen", "--datum=01.01.2026"}, folder.path);
    EXPECT_NE(result.summary.find(std::string(" ausgelassen (") + c.leftOut + ")"), std::string::npos)
        << result.summary;
    const std::size_t named = ReasonsFoundInTheCheck(result.summary, path, check.out);
    EXPECT_EQ(named, static_cast<std::size_t>(std::count(c.leftOut, c.leftOut + std::strlen(c.leftOut), ',') + 1));
  }
}

// A date the number rules refuse ends the listing with a failure report on
// the day it is read: the entries of that day are lost there, and so is
// every line below.
TEST(ExportList, UnreadableDateTakesItsDaysEntriesWithIt) {
  const Exported result = ExportBytes(
      "01.01. A\r\n"
      "05.03. B\r\n"
      "; Notiz\r\n"
      "05.03. C\r\n"
      "06.03.1E10 D\r\n"
      "07.03. E\r\n"
      "99.12.\r\n");
  const std::vector<std::string> events = Events(result.calendar);
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(Property(events[0], "SUMMARY"), "A");
  EXPECT_TRUE(result.calendar.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));
  EXPECT_NE(result.summary.find("1 Eintrag als Kalender, 4 Zeilen ausgelassen (Zeile 2, Zeile 4, Zeile 5, Zeile 6)"),
            std::string::npos)
      << result.summary << result.calendar;
  for (const char* reason :
       {":2: die Anzeige bricht an seinem Tag in Zeile 5 ab; der Eintrag erscheint nie\n",
        ":4: die Anzeige bricht an seinem Tag in Zeile 5 ab; der Eintrag erscheint nie\n",
        ":5: Datumsspalten \u201e06.03.1E10\u201c ergeben eine Zahl au\u00dferhalb von -32768 bis 32767; die Anzeige "
        "bricht am 5.3. mit Fehler 6 (\u00dcberlauf) ab, von da an erscheint kein Eintrag\n",
        ":6: steht hinter Zeile 5, an der die Anzeige abbricht; der Eintrag erscheint nie\n"}) {
    EXPECT_NE(result.summary.find(reason), std::string::npos) << reason << result.summary;
  }
  EXPECT_EQ(result.summary.find(":7:"), std::string::npos);  // the end mark
}

TEST(ExportList, SameBytesTwiceAndAnEditChangesOnlyItsEvent) {
  const std::string before = "03.01.1958 Anna\r\n17.05. Berta\r\n17.05. Berta\r\n24.12. Heiligabend\r\n99.12.\r\n";
  const std::string after = "03.01.1958 Anna\r\n17.05. Berta\r\n17.05. Bertha\r\n24.12. Heiligabend\r\n99.12.\r\n";
  TempFolder folder;
  const std::string path = folder.Write("geb.kal", before);
  EXPECT_EQ(Export(path).calendar, Export(path).calendar);
  const std::vector<std::string> old = Events(Export(path).calendar);
  const std::vector<std::string> edited = Events(ExportBytes(after).calendar);
  ASSERT_EQ(old.size(), 4U);
  ASSERT_EQ(edited.size(), 4U);
  // The rest of an event is its line's own.
  for (const std::size_t i : {0U, 1U, 3U}) EXPECT_EQ(old[i], edited[i]) << i;
  EXPECT_NE(Property(old[2], "UID"), Property(edited[2], "UID"));
  EXPECT_NE(Property(old[1], "UID"), Property(old[2], "UID"));
}

}  // namespace
}  // namespace tagesblick
