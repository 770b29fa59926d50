// --ics with --kontakte, in-process: the contacts' dates as events after the
// list's, none that the list holds, and a source that fails.
#include "ical/contact_events.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/ics_mode.h"
#include "ical/content_lines.h"
#include "support/captured_output.h"
#include "support/process.h"

namespace tagesblick {
namespace {

using testing::TempFolder;

struct Exported {
  int status = 0;
  std::string calendar;
  std::string summary;
};

Exported Export(const std::string& list, const std::vector<std::string>& contacts, const std::string& folder = "") {
  IcsSetup setup;
  setup.listFilePath = list;
  setup.currentYear = 2026;
  setup.runTime = 1'800'000'000;
  setup.folderPath = folder;
  setup.contactPaths = contacts;
  const testing::CapturedOutput output;
  setup.streams.output = output.Fd();
  const ModeResult run = RunIcs(setup);
  return {run.exitStatus, output.Bytes(), run.message};
}

std::string Card(const std::string& name, const std::string& dates) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\n" + dates + "END:VCARD\r\n";
}

// Each event's SUMMARY and its DTSTART, in the calendar's order.
std::vector<std::string> Events(const std::string& calendar) {
  std::vector<std::string> events;
  const std::string lines = UnfoldedLines(calendar);
  for (std::size_t at = lines.find("\r\nSUMMARY:"); at != std::string::npos; at = lines.find("\r\nSUMMARY:", at + 1)) {
    const std::size_t event = lines.rfind("BEGIN:VEVENT", at);
    const std::size_t start = lines.find("DTSTART;VALUE=DATE:", event) + 19;
    events.push_back(lines.substr(start, 8) + " " + lines.substr(at + 10, lines.find("\r\n", at + 2) - at - 10));
  }
  return events;
}

class IcsContacts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((folder.path + "/kontakte").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder.path + "/kontakte/privat").c_str(), 0700), 0);
    list = folder.Write("geb.kal", "03.01.1958 Anna Alt\r\n17.05. Berta\r\n99.12.\r\n");
    contacts = folder.path + "/kontakte";
  }
  TempFolder folder;
  std::string list;
  std::string contacts;
};

TEST_F(IcsContacts, AfterTheListsEventsAndNoneTwice) {
  folder.Write("kontakte/anna.vcf", Card("Anna Alt", "BDAY:1958-01-03\r\n"));
  // The same text and day with another year: one of the two, and the
  // list's entry stands for it.
  folder.Write("kontakte/privat/anna2.vcf", Card("Anna Alt", "BDAY:1959-01-03\r\n"));
  folder.Write("kontakte/privat/carla.vcf", Card("Carla Neu", "BDAY:2000-02-29\r\n"));
  folder.Write("kontakte/dora.vcf", Card("Dora Weiss", "BDAY:--0601\r\nANNIVERSARY:2010-06-01\r\n"));
  const Exported result = Export(list, {contacts});
  EXPECT_EQ(result.status, 0) << result.summary;
  EXPECT_EQ(result.summary, list + ": 2 Eintr\u00e4ge als Kalender; 3 Termine aus Kontakten (1 schon in der Liste)\n");
  const std::vector<std::string> events = Events(result.calendar);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "19580103 Anna Alt (*1958)",
                        "20000517 Berta",
                        "20010301 Carla Neu (*2000)",  // 29.02.: on its day of the year, from the next common year
                        "20000601 Dora Weiss",
                        "20100601 Jahrestag Dora Weiss (seit 2010)",
                    }));
  EXPECT_TRUE(result.calendar.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));
  // Without --kontakte, the list alone.
  EXPECT_EQ(Events(Export(list, {}).calendar).size(), 2U);
}

// The folder's files of the contacts are ours like the list's: a contact
// deleted goes from the folder.
TEST_F(IcsContacts, InTheFolderAndGoneWithTheirCard) {
  folder.Write("kontakte/carla.vcf", Card("Carla Neu", "BDAY:2000-02-29\r\n"));
  const std::string calendar = folder.path + "/kalender";
  const Exported first = Export(list, {contacts}, calendar);
  EXPECT_EQ(first.status, 0) << first.summary;
  EXPECT_NE(first.summary.find("; 1 Termin aus Kontakten; " + calendar + ": 3 neu, 0 ge\u00e4ndert"), std::string::npos)
      << first.summary;
  std::filesystem::remove(folder.path + "/kontakte/carla.vcf");
  const Exported second = Export(list, {contacts}, calendar);
  EXPECT_NE(second.summary.find(": 0 neu, 0 ge\u00e4ndert, 1 entfernt, 2 unver\u00e4ndert"), std::string::npos)
      << second.summary;
}

// A card that cannot be read fails the run as it fails the listing, and the
// rest is exported; a path that cannot be read at all writes nothing, so
// that its contacts' events are not taken away.
TEST_F(IcsContacts, ASourceThatFails) {
  folder.Write("kontakte/carla.vcf", Card("Carla Neu", "BDAY:2000-02-29\r\n"));
  folder.Write("kontakte/kaputt.vcf", Card("Kaputt", "BDAY:0000\r\n"));
  const std::string calendar = folder.path + "/kalender";
  const Exported partly = Export(list, {contacts}, calendar);
  EXPECT_EQ(partly.status, 1);
  EXPECT_NE(partly.summary.find("; 1 Termin aus Kontakten; " + calendar + ": 3 neu"), std::string::npos)
      << partly.summary;
  EXPECT_TRUE(partly.summary.ends_with("\ntagesblick: " + contacts + ": 1 Karte nicht lesbar, zuerst " + contacts +
                                       "/kaputt.vcf:4: BDAY:0000\n"))
      << partly.summary;

  const std::string missing = folder.path + "/fehlt";
  const Exported none = Export(list, {contacts, missing}, calendar);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.calendar, "");
  EXPECT_NE(none.summary.find("tagesblick: " + missing + ": "), std::string::npos) << none.summary;
  EXPECT_TRUE(none.summary.ends_with("; kein Kalender geschrieben\n")) << none.summary;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(calendar), {}), 3);
}

}  // namespace
}  // namespace tagesblick
