// A private tmux server with one 80x25 pane, for tests that look at the
// screen a person sees: start a shell script in it, poll the pane with its
// colours until an expected text shows, send keys, and read the pane as cells.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tagesblick::testing {

inline constexpr int kDefaultColour = 7;  // what the terminal's own colour counts as

// One character cell of the pane.
struct PaneCell {
  std::string glyph = " ";      // one character, UTF-8
  int colour = kDefaultColour;  // palette 0..15 (16 and up: an indexed colour beyond it)
  bool defaultColour = true;    // no foreground selected, the terminal's own
  bool bold = false;
  bool background = false;  // a background other than the terminal's own
};

// The pane as rows of cells, column 0 first.
struct PaneScreen {
  std::vector<std::vector<PaneCell>> rows;

  // The row's glyphs, without the trailing blanks in the terminal's own colours.
  std::string Text(std::size_t row) const;
  // One hex digit of the palette colour per character of Text(row).
  std::string Colours(std::size_t row) const;
  // Every row's Text, each ended by "\n".
  std::string AllText() const;
};

// Reads the output of `capture-pane -p -e -N`: SGR codes between UTF-8
// characters, one pane row per line. Each character takes one column.
PaneScreen ParsePaneCapture(std::string_view capture);

// Quotes `word` for sh.
std::string ShellQuoted(std::string_view word);

// Whether a tmux can be started at all.
bool TmuxAvailable();

// What /proc tells about a process waiting to read.
enum class ReadWait { kReading, kUnknown, kTimedOut };

// Polls until `pid` is blocked in read(2); kUnknown when /proc keeps it hidden.
ReadWait WaitUntilReading(pid_t pid, std::chrono::milliseconds deadline);

inline constexpr std::chrono::milliseconds kScreenDeadline{10'000};

struct TmuxPane {
  // Starts a server of its own and runs `script` under sh in `directory`, in a
  // pane of 80 columns and 25 rows without a status line. The pane's
  // environment is the test's, without NO_COLOR and TMUX.
  TmuxPane(const std::string& directory, const std::string& script);
  ~TmuxPane();  // kills the server
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  PaneScreen Screen() const;
  // Polls the pane until its text holds `text` or the deadline passes, and
  // returns the last screen.
  PaneScreen PollForText(std::string_view text, std::chrono::milliseconds deadline) const;
  // The same, but the test fails when the deadline passes.
  PaneScreen WaitForText(std::string_view text, std::chrono::milliseconds deadline = kScreenDeadline) const;
  // Types `keys` literally into the pane.
  void SendKeys(const std::string& keys) const;
  // Presses the keys that tmux names so ("Up", "PPage", "F1", "Escape",
  // "C-c", "Enter"), one after the other.
  void PressKeys(const std::vector<std::string>& names) const;

  std::string socket;      // the name given to -L
  std::string socketPath;  // where the server put it
  bool started = false;
};

}  // namespace tagesblick::testing
