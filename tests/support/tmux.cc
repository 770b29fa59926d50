/*
 * Drives a tmux server of its own with one pane of 80 by 25 cells, and reads back what the pane
 * shows. Calls on a TmuxPane go through RunTmux, which runs the tmux client under that pane's
 * socket name, so panes do not meet each other. Screen() captures the pane with its escape
 * sequences and ParsePaneCapture turns them into rows of cells with colours. The waiting methods
 * repeat this until a text shows or the deadline passes. The server lives from the constructor to
 * the destructor.
 */
#include "support/tmux.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tagesblick::testing {
namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

struct ToolResult {
  int exitStatus = -1;
  std::string out;  // standard output and error together
};

// The test's environment for tmux: no colour veto and no outer tmux leak
// into the pane, and a UTF-8 locale so the pane keeps its characters.
std::vector<std::string> TmuxEnvironment() {
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view setting = *entry;
    const std::string_view name = setting.substr(0, setting.find('='));
    // LC_ALL is dropped here so that the value added below is the only one.
    if (name == "NO_COLOR" || name == "TMUX" || name == "LC_ALL") continue;
    settings.emplace_back(setting);
  }
  settings.emplace_back("LC_ALL=C.UTF-8");
  return settings;
}

ToolResult RunTmux(const std::string& socket, const std::vector<std::string>& arguments) {
  // -L picks the server by its socket name, and /dev/null as configuration keeps the user's own
  // tmux settings out.
  std::vector<std::string> words{"tmux", "-u", "-L", socket, "-f", "/dev/null"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers lead into `words` and `environment`, which must not change before the exec. Both
  // arrays are built before the fork, so the child need not allocate memory.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = TmuxEnvironment();
  std::vector<char*> envp;
  for (std::string& setting : environment) envp.push_back(setting.data());
  envp.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execvpe("tmux", argv.data(), envp.data());
    _exit(127);
  }
  // The read loop ends only when no write end is open, the parent's own included.
  close(pipeEnds[1]);
  ToolResult result;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  // The child is reaped after its output is drained; the other way round, a child facing a full
  // pipe would never exit.
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  }
  return result;
}

// The process number keeps test programs running side by side apart, the counter the calls within
// one.
std::string UniqueSocketName() {
  static std::atomic<int> next{0};
  return "tagesblick-test-" + std::to_string(getpid()) + "-" + std::to_string(next++);
}

// Length of the UTF-8 character that starts with `lead`; 1 for a stray byte.
std::size_t CharacterLength(unsigned char lead) {
  // 0xE2 gives 3 and 0xF0 gives 4. A lead of 0xF8 or more fails this test and gets 1 from the next
  // line, as continuation bytes do from the last.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

struct Attributes {
  int colour = kDefaultColour;
  bool defaultColour = true;
  bool bold = false;
  bool background = false;
};

// The list starts with one zero, so an empty text means a reset, as in "ESC[m". "1;31" gives {1,
// 31}, and a gap as in "1;;4" counts as zero.
std::vector<int> SgrParameters(std::string_view text) {
  std::vector<int> parameters{0};
  for (const char c : text) {
    if (c == ';' || c == ':') {
      parameters.push_back(0);
    } else if (c >= '0' && c <= '9') {
      parameters.back() = parameters.back() * 10 + (c - '0');
    }
  }
  return parameters;
}

// SGR numbers the colours black, red, green, yellow, blue, magenta, cyan,
// white; the text palette orders them black, blue, green, cyan, red, ...
constexpr int kPaletteOfSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void SetForeground(Attributes& attributes, int colour) {
  attributes.colour = colour;
  attributes.defaultColour = false;
}

void ApplySgr(Attributes& attributes, std::string_view parameterText) {
  const std::vector<int> parameters = SgrParameters(parameterText);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const int code = parameters[i];
    if (code == 0) {
      attributes = Attributes{};
    } else if (code == 1) {
      attributes.bold = true;
    } else if (code == 22) {
      attributes.bold = false;
    } else if (code >= 30 && code <= 37) {
      // Code 31, red, is entry 1 of the table and becomes 4.
      SetForeground(attributes, kPaletteOfSgrColour[code - 30]);
    } else if (code >= 90 && code <= 97) {
      // The bright colours lie eight higher: code 91 becomes 4 + 8 = 12.
      SetForeground(attributes, kPaletteOfSgrColour[code - 90] + 8);
    } else if (code == 39) {
      attributes.colour = kDefaultColour;
      attributes.defaultColour = true;
    } else if (code == 38 || code == 48) {
      // 38;5;N or 38;2;R;G;B; an RGB colour counts as beyond the palette.
      const bool indexed = i + 2 < parameters.size() && parameters[i + 1] == 5;
      const int index = indexed ? parameters[i + 2] : 256;
      // The first 16 indexes follow SGR order and are mapped like the codes above: 9 becomes 4 + 8
      // = 12. Higher ones, such as 196, stay as they are.
      const int colour = index < 16 ? kPaletteOfSgrColour[index % 8] + (index / 8) * 8 : index;
      if (code == 38) SetForeground(attributes, colour);
      if (code == 48) attributes.background = true;
      // The colour's own numbers are skipped, or the 1 in 38;5;1 would be taken for bold.
      i += indexed ? 2 : 4;
    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
      attributes.background = true;
    } else if (code == 49) {
      attributes.background = false;
    }
  }
}

// A space with a background, a set colour or bold is something the program painted, so it does not
// count as blank.
bool IsPlainBlank(const PaneCell& cell) {
  return cell.glyph == " " && cell.defaultColour && !cell.bold && !cell.background;
}

std::size_t UsedWidth(const std::vector<PaneCell>& row) {
  std::size_t width = row.size();
  while (width > 0 && IsPlainBlank(row[width - 1])) --width;
  return width;
}

}  // namespace

// The attributes live outside the loop and carry over line ends, so a colour set in one row holds
// in the next until a sequence changes it.
PaneScreen ParsePaneCapture(std::string_view capture) {
  PaneScreen screen;
  screen.rows.emplace_back();
  Attributes attributes;
  std::size_t at = 0;
  while (at < capture.size()) {
    const unsigned char byte = static_cast<unsigned char>(capture[at]);
    if (byte == '\n') {
      screen.rows.emplace_back();
      ++at;
    } else if (byte == 0x1B && at + 1 < capture.size() && capture[at + 1] == '[') {
      // A CSI sequence: parameters up to the final byte; only SGR matters.
      std::size_t end = at + 2;
      while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') ApplySgr(attributes, capture.substr(at + 2, end - at - 2));
      // A sequence cut off by the end of the capture puts `at` beyond the size, which ends the
      // loop.
      at = end + 1;
    } else if (byte == 0x1B) {
      at += 2;
    } else {
      // A character cut off by the end is kept with the bytes that are there.
      const std::size_t length = std::min(CharacterLength(byte), capture.size() - at);
      screen.rows.back().push_back(PaneCell{std::string(capture.substr(at, length)), attributes.colour,
                                            attributes.defaultColour, attributes.bold, attributes.background});
      at += length;
    }
  }
  // The last line end opens a row that holds nothing: "a\n" is one row, and an empty capture has
  // none.
  if (screen.rows.back().empty()) screen.rows.pop_back();
  return screen;
}

std::string PaneScreen::Text(std::size_t row) const {
  if (row >= rows.size()) return "";
  std::string text;
  for (std::size_t column = 0; column < UsedWidth(rows[row]); ++column) text += rows[row][column].glyph;
  return text;
}

// One digit stands for each cell, so a glyph of several bytes takes one place here but several in
// Text. Both leave out the plain blanks at the row's end.
std::string PaneScreen::Colours(std::size_t row) const {
  if (row >= rows.size()) return "";
  std::string colours;
  for (std::size_t column = 0; column < UsedWidth(rows[row]); ++column) {
    const int colour = rows[row][column].colour;
    // Colour 4 gives '4' and 12 gives 'C'; a colour outside 0 to 15 gives '?'.
    colours += colour >= 0 && colour < 16 ? "0123456789ABCDEF"[colour] : '?';
  }
  return colours;
}

std::string PaneScreen::AllText() const {
  std::string text;
  for (std::size_t row = 0; row < rows.size(); ++row) text += Text(row) + "\n";
  return text;
}

// Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// -V needs no server. Where tmux is missing, the exec fails and the child's 127 makes this false.
bool TmuxAvailable() { return RunTmux(UniqueSocketName(), {"-V"}).exitStatus == 0; }

// The file is opened anew in each round to get the current call. A read on whatever descriptor
// counts, and a file that cannot be read, as when the process is gone, ends the wait with
// kUnknown.
ReadWait WaitUntilReading(pid_t pid, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream file(path);
    std::string call;  // the system call's number, or "running" between calls
    if (!(file >> call)) return ReadWait::kUnknown;
    if (call == std::to_string(SYS_read)) return ReadWait::kReading;
    std::this_thread::sleep_for(kPollInterval);
  }
  return ReadWait::kTimedOut;
}

// One client call carries all four commands: a server without a session would exit by default, and
// the options must be set before the pane is made. With the status line off, the pane keeps all 25
// rows.
TmuxPane::TmuxPane(const std::string& directory, const std::string& script) : socket(UniqueSocketName()) {
  // tmux takes an argument ending in ";" as the end of a command; the line
  // end keeps the script whole.
  const ToolResult result = RunTmux(socket, {"start-server",
                                             ";",
                                             "set-option",
                                             "-g",
                                             "status",
                                             "off",
                                             ";",
                                             "set-option",
                                             "-g",
                                             "default-terminal",
                                             "tmux-256color",
                                             ";",
                                             "new-session",
                                             "-d",
                                             "-s",
                                             "pane",
                                             "-x",
                                             "80",
                                             "-y",
                                             "25",
                                             "-c",
                                             directory,
                                             "sh",
                                             "-c",
                                             script + "\n"});
  started = result.exitStatus == 0;
  if (!started) {
    ADD_FAILURE() << "tmux did not start: " << result.out;
    return;
  }
  // The path has to be asked for while the server runs, as the destructor needs it after the
  // server is gone.
  socketPath = RunTmux(socket, {"display-message", "-p", "#{socket_path}"}).out;
  while (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
}

TmuxPane::~TmuxPane() {
  RunTmux(socket, {"kill-server"});
  // The server leaves its socket behind.
  if (!socketPath.empty()) unlink(socketPath.c_str());
}

PaneScreen TmuxPane::Screen() const {
  // -e keeps the colour sequences and -N the spaces at line ends, so painted blanks reach the
  // parser.
  return ParsePaneCapture(RunTmux(socket, {"capture-pane", "-p", "-e", "-N", "-t", "pane"}).out);
}

PaneScreen TmuxPane::PollForText(std::string_view text, std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  PaneScreen screen = Screen();
  // A pane that did not start is looked at once and not waited for. The search runs over rows
  // joined by line ends, so a text that wraps in the pane is not found unless it has the line end
  // too.
  while (started && screen.AllText().find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(kPollInterval);
    screen = Screen();
  }
  return screen;
}

PaneScreen TmuxPane::WaitForText(std::string_view text, std::chrono::milliseconds deadline) const {
  PaneScreen screen = PollForText(text, deadline);
  // PollForText returns its last screen whether or not the text came, so the search is repeated
  // here.
  if (screen.AllText().find(text) == std::string::npos) {
    ADD_FAILURE() << "\"" << text << "\" did not appear; the pane shows:\n" << screen.AllText();
  }
  return screen;
}

// -l types the text as it stands: "Enter" arrives as five letters, while PressKeys sends the key
// of that name.
void TmuxPane::SendKeys(const std::string& keys) const { RunTmux(socket, {"send-keys", "-t", "pane", "-l", keys}); }

void TmuxPane::PressKeys(const std::vector<std::string>& names) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "pane"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  RunTmux(socket, arguments);
}

}  // namespace tagesblick::testing
