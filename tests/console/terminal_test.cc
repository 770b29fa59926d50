// The built program on a real terminal (a tmux pane of 80x25): the rows a
// person sees, with their colours, the failure report's key wait, and the
// terminal's state after the program has ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/outside_tool.h"
#include "support/process.h"
#include "support/tmux.h"

namespace tagesblick::testing {
namespace {

// A stretch of a row in one colour (a hex digit of the palette).
struct Span {
  std::string text;
  char colour;
};

struct ExpectedRow {
  std::vector<Span> spans;
};

std::size_t GlyphCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::string TextOf(const ExpectedRow& row) {
  std::string text;
  for (const Span& span : row.spans) text += span.text;
  return text;
}

std::string ColoursOf(const ExpectedRow& row) {
  std::string colours;
  for (const Span& span : row.spans) colours += std::string(GlyphCount(span.text), span.colour);
  return colours;
}

void ExpectRows(const PaneScreen& screen, const std::vector<ExpectedRow>& rows) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(screen.Text(row), TextOf(rows[row]));
    EXPECT_EQ(screen.Colours(row), ColoursOf(rows[row]));
  }
}

// The program never asks for bold or a background, so no such cell may show.
void ExpectPlainAttributes(const PaneScreen& screen) {
  for (std::size_t row = 0; row < screen.rows.size(); ++row) {
    for (const PaneCell& cell : screen.rows[row]) {
      EXPECT_FALSE(cell.bold) << "row " << row << " \"" << cell.glyph << "\"";
      EXPECT_FALSE(cell.background) << "row " << row << " \"" << cell.glyph << "\"";
    }
  }
}

// Runs the program, then shows its exit status and the terminal's mode, and
// keeps the pane open. The program's pid goes into tagesblick.pid.
std::string ProgramScript(const std::vector<std::string>& arguments) {
  std::string script = "sh -c 'echo $$ > tagesblick.pid; exec \"$0\" \"$@\"' " + ShellQuoted(TAGESBLICK_BINARY);
  for (const std::string& argument : arguments) script += " " + ShellQuoted(argument);
  return script + "; echo \"status=$?\"; stty -a; echo fertig; exec sleep 60";
}

pid_t ProgramPid(const TempFolder& folder) {
  std::ifstream file(folder.path + "/tagesblick.pid");
  long pid = 0;
  file >> pid;
  return static_cast<pid_t>(pid);
}

std::size_t RowHolding(const PaneScreen& screen, std::string_view text) {
  for (std::size_t row = 0; row < screen.rows.size(); ++row) {
    if (screen.Text(row).find(text) != std::string::npos) return row;
  }
  return screen.rows.size();
}

// The words that `stty -a` printed after the exit status.
std::vector<std::string> TerminalModeWords(const PaneScreen& screen) {
  const std::string text = screen.AllText();
  std::vector<std::string> words;
  std::string word;
  for (std::size_t at = text.find("status="); at != std::string::npos && at < text.size(); ++at) {
    const char c = text[at];
    if (c == ' ' || c == '\n' || c == ';') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

void ExpectCanonicalModeWithEcho(const PaneScreen& screen) {
  const std::vector<std::string> words = TerminalModeWords(screen);
  const auto holds = [&words](std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  EXPECT_TRUE(holds("echo")) << screen.AllText();
  EXPECT_TRUE(holds("icanon")) << screen.AllText();
  EXPECT_FALSE(holds("-echo")) << screen.AllText();
  EXPECT_FALSE(holds("-icanon")) << screen.AllText();
}

// The row of the exit status must be in the terminal's own colours: nothing
// the program selected may outlast it.
void ExpectStatusRow(const PaneScreen& screen, std::string_view status) {
  const std::string expected = "status=" + std::string(status);
  const std::size_t row = RowHolding(screen, expected);
  ASSERT_LT(row, screen.rows.size()) << screen.AllText();
  for (const PaneCell& cell : screen.rows[row]) {
    EXPECT_TRUE(cell.defaultColour && !cell.bold && !cell.background) << "\"" << cell.glyph << "\"";
  }
}

class TagesblickOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) ToolMissing("tmux (apt-get install tmux)");
  }
};

TEST_F(TagesblickOnTerminal, ListingRowsAsAPersonSeesThem) {
  struct Case {
    const char* name;
    const char* listFile;
    std::vector<std::string> arguments;
    std::vector<ExpectedRow> rows;
  };
  const Case cases[] = {
      {"today a Monday: light green line, light cyan week",
       "07.04.1974 B\x84rbel M\x81ller\r\n"  // code page 437 umlauts
       "08.04.1990 J\xc3\xb6rg\r\n"          // UTF-8
       "10.04. Namenstag\r\n"
       "99.12. Ende\r\n",
       {"--datum=08.04.2024", "2"},
       {
           {{{"   ", '7'}, {"Samstag  6. 4.2024 ", '2'}}},
           {{{"   ", '2'}, {"Sonntag  7. 4.2024", '4'}, {" B\u00e4rbel M\u00fcller 50 ", '2'}}},
           {{{"    ", '2'}, {"Montag  8. 4.2024", 'A'}, {" KW15", 'B'}, {" J\u00f6rg 34 ", 'A'}}},
           {{{"  ", 'A'}, {"Dienstag  9. 4.2024 ", '2'}}},
           {{{"  ", '2'}, {"Mittwoch 10. 4.2024", '2'}, {" Namenstag ", '2'}}},
           {{{"status=0", '7'}}},
       }},
      {"today a Sunday: light red label, next Monday's week in cyan",
       "14.04.2000 Paula\r\n"
       "15.04.1949 Hildegard\r\n"
       "99.12. Ende\r\n",
       {"--datum=14.04.2024", "1"},
       {
           {{{"   ", '7'}, {"Samstag 13. 4.2024 ", '2'}}},
           {{{"   ", '2'}, {"Sonntag 14. 4.2024", 'C'}, {" Paula 24 ", 'A'}}},
           {{{"    ", 'A'}, {"Montag 15. 4.2024", '2'}, {" KW16", '3'}, {" Hildegard 75 ", '2'}}},
           {{{"status=0", '7'}}},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("geb.kal", c.listFile);
    TmuxPane pane(folder.path, ProgramScript(c.arguments));
    const PaneScreen screen = pane.WaitForText("fertig");
    ExpectRows(screen, c.rows);
    ExpectPlainAttributes(screen);
    ExpectStatusRow(screen, "0");
  }
}

// The standard glyphs of code page 437, bytes 1 to 255.
const char* const kCodePage437[256] = {
    "",       "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022", "\u25D8", "\u25CB", "\u25D9",
    "\u2642", "\u2640", "\u266A", "\u266B", "\u263C", "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7",
    "\u25AC", "\u21A8", "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC", " ",
    "!",      "\"",     "#",      "$",      "%",      "&",      "'",      "(",      ")",      "*",      "+",
    ",",      "-",      ".",      "/",      "0",      "1",      "2",      "3",      "4",      "5",      "6",
    "7",      "8",      "9",      ":",      ";",      "<",      "=",      ">",      "?",      "@",      "A",
    "B",      "C",      "D",      "E",      "F",      "G",      "H",      "I",      "J",      "K",      "L",
    "M",      "N",      "O",      "P",      "Q",      "R",      "S",      "T",      "U",      "V",      "W",
    "X",      "Y",      "Z",      "[",      "\\",     "]",      "^",      "_",      "`",      "a",      "b",
    "c",      "d",      "e",      "f",      "g",      "h",      "i",      "j",      "k",      "l",      "m",
    "n",      "o",      "p",      "q",      "r",      "s",      "t",      "u",      "v",      "w",      "x",
    "y",      "z",      "{",      "|",      "}",      "~",      "\u2302", "\u00C7", "\u00FC", "\u00E9", "\u00E2",
    "\u00E4", "\u00E0", "\u00E5", "\u00E7", "\u00EA", "\u00EB", "\u00E8", "\u00EF", "\u00EE", "\u00EC", "\u00C4",
    "\u00C5", "\u00C9", "\u00E6", "\u00C6", "\u00F4", "\u00F6", "\u00F2", "\u00FB", "\u00F9", "\u00FF", "\u00D6",
    "\u00DC", "\u00A2", "\u00A3", "\u00A5", "\u20A7", "\u0192", "\u00E1", "\u00ED", "\u00F3", "\u00FA", "\u00F1",
    "\u00D1", "\u00AA", "\u00BA", "\u00BF", "\u2310", "\u00AC", "\u00BD", "\u00BC", "\u00A1", "\u00AB", "\u00BB",
    "\u2591", "\u2592", "\u2593", "\u2502", "\u2524", "\u2561", "\u2562", "\u2556", "\u2555", "\u2563", "\u2551",
    "\u2557", "\u255D", "\u255C", "\u255B", "\u2510", "\u2514", "\u2534", "\u252C", "\u251C", "\u2500", "\u253C",
    "\u255E", "\u255F", "\u255A", "\u2554", "\u2569", "\u2566", "\u2560", "\u2550", "\u256C", "\u2567", "\u2568",
    "\u2564", "\u2565", "\u2559", "\u2558", "\u2552", "\u2553", "\u256B", "\u256A", "\u2518", "\u250C", "\u2588",
    "\u2584", "\u258C", "\u2590", "\u2580", "\u03B1", "\u00DF", "\u0393", "\u03C0", "\u03A3", "\u03C3", "\u00B5",
    "\u03C4", "\u03A6", "\u0398", "\u03A9", "\u03B4", "\u221E", "\u03C6", "\u03B5", "\u2229", "\u2261", "\u00B1",
    "\u2265", "\u2264", "\u2320", "\u2321", "\u00F7", "\u2248", "\u00B0", "\u2219", "\u00B7", "\u221A", "\u207F",
    "\u00B2", "\u25A0", "\u00A0",
};

TEST_F(TagesblickOnTerminal, EveryByteOfTheListFileShowsAsAGlyph) {
  // Every byte but the line ends, Ctrl-Z and NUL, in ascending order, so no
  // run of them forms a UTF-8 character. The escape byte starts a colour
  // sequence of the renderer's own and is written as one.
  struct Piece {
    std::string bytes;
    std::string glyphs;
  };
  std::vector<Piece> pieces;
  for (int value = 1; value < 256; ++value) {
    if (value == '\r' || value == '\n' || value == 26) continue;
    if (value == 27) {
      pieces.push_back({"\x1b[32m", ""});
    } else {
      pieces.push_back({std::string(1, static_cast<char>(value)), kCodePage437[value]});
    }
  }
  // Seven days, one entry of at most 37 bytes each, so no row wraps.
  constexpr std::size_t kEntryBytes = 37;
  std::vector<Piece> entries(1);
  for (const Piece& piece : pieces) {
    if (entries.back().bytes.size() + piece.bytes.size() > kEntryBytes) entries.emplace_back();
    entries.back().bytes += piece.bytes;
    entries.back().glyphs += piece.glyphs;
  }
  ASSERT_EQ(entries.size(), 7U);

  struct Day {
    const char* date;    // in the list file
    const char* prefix;  // weekday, date and week as shown
    char colour;         // of the entry
  };
  const Day days[7] = {
      {"07.04.", "   Sonntag  7. 4.2024", '2'}, {"08.04.", "    Montag  8. 4.2024 KW15", '2'},
      {"09.04.", "  Dienstag  9. 4.2024", '2'}, {"10.04.", "  Mittwoch 10. 4.2024", 'A'},
      {"11.04.", "Donnerstag 11. 4.2024", '2'}, {"12.04.", "   Freitag 12. 4.2024", '2'},
      {"13.04.", "   Samstag 13. 4.2024", '2'},
  };
  std::string listFile;
  for (std::size_t i = 0; i < 7; ++i) listFile += std::string(days[i].date) + " " + entries[i].bytes + "\r\n";
  listFile += "99.12. Ende\r\n";

  TempFolder folder;
  folder.Write("geb.kal", listFile);
  TmuxPane pane(folder.path, ProgramScript({"--datum=10.04.2024", "3"}));
  const PaneScreen screen = pane.WaitForText("fertig");
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(days[i].date);
    const std::string entry = " " + entries[i].glyphs + " ";
    EXPECT_EQ(screen.Text(i), days[i].prefix + entry);
    const std::string colours = screen.Colours(i);
    const std::size_t prefixWidth = GlyphCount(days[i].prefix);
    ASSERT_GE(colours.size(), prefixWidth);
    EXPECT_EQ(colours.substr(prefixWidth), std::string(GlyphCount(entry), days[i].colour));
  }
  // Nothing moved the cursor or cleared a row: the shell goes on right below.
  EXPECT_EQ(screen.Text(7), "status=0");
  ExpectPlainAttributes(screen);
  ExpectStatusRow(screen, "0");
}

struct FailureCase {
  const char* name;
  const char* listFile;  // null: no geb.kal
  std::vector<std::string> arguments;
  const char* message;
  std::vector<std::string> hint;  // on standard error, below the report
};

// With HOME set to the test's folder, which holds no list of the user's own.
const FailureCase kFailures[] = {
    {"missing list file",
     nullptr,
     {"--datum=10.04.2024"},
     "Datei nicht gefunden in Modul LISTE    an Adresse 0003:0101",
     {"tagesblick: keine Liste in ./geb.kal oder ~/.config/tagesblick/geb.kal",
      "tagesblick: anlegen mit einem Editor oder mit tagesblick --vcard=KONTAKTE.vcf; mehr in man tagesblick"}},
    {"argument out of range",
     "99.12. Ende\r\n",
     {"--datum=10.04.2024", "40000"},
     "\u00DCberlauf in Modul TREIBER  an Adresse 0001:0101",
     {}},
};

constexpr std::size_t kPaneColumns = 80;

// The rows that `line` (ASCII) takes in the pane.
std::vector<ExpectedRow> WrappedRows(const std::string& line) {
  std::vector<ExpectedRow> rows;
  for (std::size_t at = 0; at < line.size(); at += kPaneColumns)
    rows.push_back({{{line.substr(at, kPaneColumns), '7'}}});
  return rows;
}

constexpr const char* kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";

TEST_F(TagesblickOnTerminal, FailureReportWaitsForOneKey) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.listFile != nullptr) folder.Write("geb.kal", c.listFile);
    TmuxPane pane(folder.path, "HOME=" + ShellQuoted(folder.path) + " XDG_CONFIG_HOME= " + ProgramScript(c.arguments));
    // The hint stands between the report and the prompt, so that it stays
    // on the screen during the key wait.
    std::vector<ExpectedRow> report = {{{{"", '7'}}}, {{{c.message, '7'}}}};
    for (const std::string& line : c.hint) {
      const std::vector<ExpectedRow> rows = WrappedRows(line);
      report.insert(report.end(), rows.begin(), rows.end());
    }
    report.insert(report.end(), {{{{"", '7'}}}, {{{kKeyPrompt, '7'}}}});
    ExpectRows(pane.WaitForText(kKeyPrompt), report);
    const pid_t pid = ProgramPid(folder);
    ASSERT_GT(pid, 0);

    // A key typed during the short pause before the wait is discarded, so
    // the key goes in once the program reads.
    const ReadWait wait = WaitUntilReading(pid, kScreenDeadline);
    ASSERT_NE(wait, ReadWait::kTimedOut) << "the program never waited for a key";
    PaneScreen screen;
    if (wait == ReadWait::kReading) {
      pane.SendKeys("x");
      screen = pane.WaitForText("fertig");
    } else {
      // /proc hides the program's state: type until it ends.
      for (int attempt = 0; attempt < 20 && RowHolding(screen, "fertig") >= screen.rows.size(); ++attempt) {
        pane.SendKeys("x");
        screen = pane.PollForText("fertig", std::chrono::milliseconds(500));
      }
      ASSERT_LT(RowHolding(screen, "fertig"), screen.rows.size()) << screen.AllText();
    }
    // The key is not echoed: the prompt's row is unchanged.
    ExpectRows(screen, report);
    EXPECT_EQ(screen.Text(report.size()), "status=1");
    ExpectStatusRow(screen, "1");
    ExpectCanonicalModeWithEcho(screen);
  }
}

// At a terminal too, the keeper's modes say in their own lines that there is
// no list and end without a key.
TEST_F(TagesblickOnTerminal, KeeperModesWithoutListNeverWait) {
  const std::vector<std::string> modes = {"--pruefen", "--sortieren", "--ics"};
  for (const std::string& mode : modes) {
    SCOPED_TRACE(mode);
    TempFolder folder;
    TmuxPane pane(folder.path, "HOME=" + ShellQuoted(folder.path) +
                                   " XDG_CONFIG_HOME= " + ProgramScript({mode, "--datum=10.04.2024"}));
    const PaneScreen screen = pane.WaitForText("fertig");
    EXPECT_EQ(screen.Text(0).rfind("tagesblick: geb.kal: nicht zu lesen (nicht vorhanden)", 0), 0U) << screen.AllText();
    EXPECT_EQ(screen.Text(1), "tagesblick: keine Liste in ./geb.kal oder ~/.config/tagesblick/geb.kal");
    EXPECT_EQ(RowHolding(screen, kKeyPrompt), screen.rows.size()) << screen.AllText();
    ExpectStatusRow(screen, "1");
  }
}

// The key that ends the wait is read whole: nothing of an escape sequence or
// of a UTF-8 character is left in the terminal for the shell that follows,
// whose prompt line then holds only what is typed after, nor anything typed
// in the same burst. Ctrl-C ends the prompt's line too.
TEST_F(TagesblickOnTerminal, KeyWaitLeavesNothingOfTheKeyForTheShell) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // tmux key names; empty: `literal`
    const char* literal;
  };
  const Case cases[] = {
      {"Up", {"Up"}, nullptr},
      {"PageUp", {"PPage"}, nullptr},
      {"F1", {"F1"}, nullptr},
      {"Esc", {"Escape"}, nullptr},
      {"ä", {}, "ä"},
      {"Ctrl-C", {"C-c"}, nullptr},
      // Once "bc" of a burst reached the shell.
      {"abc in one write", {}, "abc"},
  };
  constexpr const char* kShellPrompt = "bereit>";
  // The script outlives a Ctrl-C of the program, which its trap sees too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("geb.kal", "99.12. Ende\r\n");
    const std::string script =
        "trap : INT; LANG=C.UTF-8; export LANG; sh -c 'echo $$ > tagesblick.pid; exec \"$0\" \"$@\"' " +
        ShellQuoted(TAGESBLICK_BINARY) +
        " --datum=10.04.2024 40000; echo \"status=$?\"; PS1='bereit> ' exec bash --norc --noprofile -i";
    TmuxPane pane(folder.path, script);
    pane.WaitForText(kKeyPrompt);
    const pid_t pid = ProgramPid(folder);
    ASSERT_GT(pid, 0);
    const ReadWait wait = WaitUntilReading(pid, kScreenDeadline);
    ASSERT_NE(wait, ReadWait::kTimedOut) << "the program never waited for a key";
    if (wait == ReadWait::kUnknown) return ToolMissing("a readable /proc/PID/syscall, to see the program wait,");
    if (c.keys.empty()) {
      pane.SendKeys(c.literal);
    } else {
      pane.PressKeys(c.keys);
    }
    pane.WaitForText(kShellPrompt);
    pane.SendKeys("echo ende");
    pane.PressKeys({"Enter"});
    const PaneScreen screen = pane.WaitForText("\nende\n");
    EXPECT_EQ(screen.Text(3), kKeyPrompt);
    EXPECT_EQ(screen.Text(4), "status=1");
    EXPECT_EQ(screen.Text(5), std::string(kShellPrompt) + " echo ende") << screen.AllText();
    EXPECT_EQ(screen.Text(6), "ende");
  }
}

TEST_F(TagesblickOnTerminal, SignalDuringKeyWaitRestoresTerminal) {
  // The failure comes from a colour code in an entry, so the report stands
  // in colour and the colours need resetting as well.
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("geb.kal", "10.04.1974 \x1b[99999m\r\n99.12. Ende\r\n");
    TmuxPane pane(folder.path, ProgramScript({"--datum=10.04.2024", "1"}));
    const PaneScreen before = pane.WaitForText(kKeyPrompt);
    // What the line wrote before its bad code stays; the report follows in
    // the colour then in force.
    ExpectRows(before, {
                           {{{"  ", '7'}, {"Dienstag  9. 4.2024 ", '2'}}},
                           {{{"  ", '2'}, {"Mittwoch 10. 4.2024 ", 'A'}}},
                       });
    EXPECT_EQ(before.Text(2).rfind("\u00DCberlauf in Modul ", 0), 0U) << before.AllText();
    EXPECT_EQ(before.Colours(2), std::string(GlyphCount(before.Text(2)), 'A'));
    const pid_t pid = ProgramPid(folder);
    ASSERT_GT(pid, 0);
    const ReadWait wait = WaitUntilReading(pid, kScreenDeadline);
    ASSERT_NE(wait, ReadWait::kTimedOut) << "the program never waited for a key";
    ASSERT_EQ(kill(pid, c.signal), 0);
    const PaneScreen screen = pane.WaitForText("fertig");
    if (wait == ReadWait::kReading) {
      ExpectStatusRow(screen, "1");
    } else {
      // Without /proc the signal may have come before the handler was set.
      const bool handled = RowHolding(screen, "status=1") < screen.rows.size();
      ExpectStatusRow(screen, handled ? "1" : std::to_string(128 + c.signal));
    }
    ExpectCanonicalModeWithEcho(screen);
  }
}

}  // namespace
}  // namespace tagesblick::testing
