// --utf8: redirected output as the text a terminal shows, for grep and the
// like: UTF-8, LF line ends, no trailing blanks, no escape sequences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/cells.h"
#include "support/outside_tool.h"
#include "support/process.h"
#include "support/tmux.h"

namespace tagesblick {
namespace {

using testing::ProcessResult;
using testing::RunCommand;
using testing::RunTagesblick;
using testing::TempFolder;

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line is ended";
  return lines;
}

// Valid UTF-8 without control bytes or escape sequences (DecodeScreen is
// strict about both, but lets colour and clear sequences pass), no CR, and
// no line ending in a blank.
void ExpectCleanText(const std::string& out) {
  EXPECT_NO_THROW(DecodeScreen(out)) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  for (const std::string& line : LinesOf(out)) {
    EXPECT_FALSE(!line.empty() && line.back() == ' ') << "\"" << line << "\"";
  }
}

// A list in code page 437 and one in UTF-8, each with a byte that is a
// control character elsewhere.
const char kCodePage437List[] =
    "03.01.1958 Onkel J\x81rgen\r\n"
    "04.01.1989 S\x94ren Maa\xe1\x01\r\n"
    "05.01. Namenstag\tFranziska\r\n"
    "99.12.\r\n";
const char kUtf8List[] =
    "03.01.1958 Onkel J\xc3\xbcrgen\n"
    "04.01.1989 S\xc3\xb6ren Maa\xc3\x9f\x7f\n"
    "05.01. Namenstag\tFranziska\n"
    "99.12.\n";
const char* const kExpectedLines[] = {
    "  Mittwoch 31.12.2025",
    "Donnerstag  1. 1.2026",
    "   Freitag  2. 1.2026",
    "   Samstag  3. 1.2026 Onkel J\u00fcrgen 68",
    nullptr,  // the fourth of January differs between the lists
    "    Montag  5. 1.2026 KW2 Namenstag\u25cbFranziska",
    "  Dienstag  6. 1.2026",
};

TEST(Utf8Output, ListingAsTextOfBothKindsOfList) {
  struct Case {
    const char* name;
    const char* list;
    const char* fourthOfJanuary;
  };
  const Case cases[] = {
      {"code page 437", kCodePage437List, "   Sonntag  4. 1.2026 S\u00f6ren Maa\u00df\u263a 37"},
      {"UTF-8", kUtf8List, "   Sonntag  4. 1.2026 S\u00f6ren Maa\u00df\u2302 37"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("geb.kal", c.list);
    const ProcessResult result = RunTagesblick({"--utf8", "--datum=03.01.2026", "3"}, folder.path);
    EXPECT_EQ(result.exitStatus, 0);
    ExpectCleanText(result.out);
    const std::vector<std::string> lines = LinesOf(result.out);
    ASSERT_EQ(lines.size(), 7u) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], kExpectedLines[i] != nullptr ? kExpectedLines[i] : c.fourthOfJanuary);
    }
    // Without the option the bytes stay as the list holds them, with CR LF.
    const ProcessResult plain = RunTagesblick({"--datum=03.01.2026", "3"}, folder.path);
    EXPECT_NE(plain.out.find("\r\n"), std::string::npos);
    EXPECT_EQ(plain.out.find("\u263a"), std::string::npos);
  }
}

TEST(Utf8Output, GrepFindsAnEntryOfTheSample) {
  const ProcessResult result =
      RunCommand({"sh", "-c", "\"$0\" --utf8 --datum=03.01.2026 --datei \"$1\" | grep J\u00fcrgen", TAGESBLICK_BINARY,
                  TAGESBLICK_SOURCE_DIR "/examples/geb.kal"},
                 ".");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "   Samstag  3. 1.2026 Onkel J\u00fcrgen 68\n");
}

TEST(Utf8Output, FailureReportAsText) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* out;
  };
  const Case cases[] = {
      {"missing list", {"--datei=fehlt.kal"}, "\nDatei nicht gefunden in Modul LISTE    an Adresse 0003:0101\n"},
      {"overflow", {"40000"}, "\n\u00dcberlauf in Modul TREIBER  an Adresse 0001:0101\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("geb.kal", "99.12.\r\n");
    std::vector<std::string> arguments = {"--utf8", "--datum=03.01.2026"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = RunTagesblick(arguments, folder.path);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, c.out);
    ExpectCleanText(result.out);
  }
}

// The redirected text holds the characters of the terminal's rows, and on a
// terminal the option changes nothing.
TEST(Utf8Output, SameCharactersAsTheTerminalShows) {
  if (!testing::TmuxAvailable()) return testing::ToolMissing("tmux (apt-get install tmux)");
  for (const char* list : {kCodePage437List, kUtf8List}) {
    TempFolder folder;
    folder.Write("geb.kal", list);
    const std::vector<std::string> arguments = {"--datum=03.01.2026", "3"};
    std::vector<std::string> withOption = arguments;
    withOption.insert(withOption.begin(), "--utf8");
    const ProcessResult redirected = RunTagesblick(withOption, folder.path);
    const std::vector<std::string> lines = LinesOf(redirected.out);
    ASSERT_EQ(lines.size(), 7u);

    std::vector<testing::PaneScreen> screens;  // without the option, then with it
    for (const std::vector<std::string>& words : {arguments, withOption}) {
      std::string script = testing::ShellQuoted(TAGESBLICK_BINARY);
      for (const std::string& word : words) script += " " + testing::ShellQuoted(word);
      testing::TmuxPane pane(folder.path, script + "; echo fertig; exec sleep 60");
      screens.push_back(pane.WaitForText("fertig"));
    }
    for (std::size_t row = 0; row < lines.size(); ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      // The pane keeps blanks written in a colour; the text drops them.
      std::string shown = screens[0].Text(row);
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      EXPECT_EQ(lines[row], shown);
      EXPECT_EQ(screens[1].Text(row), screens[0].Text(row));
      EXPECT_EQ(screens[1].Colours(row), screens[0].Colours(row));
    }
  }
}

}  // namespace
}  // namespace tagesblick
