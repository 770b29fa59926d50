#include "driver/platform.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/exit_status.h"
#include "driver/failure_report.h"
#include "driver/ics_mode.h"
#include "driver/import_mode.h"
#include "driver/list_place.h"
#include "driver/listing.h"
#include "driver/sort_mode.h"
#include "entries/list_file.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

constexpr long kPauseBeforeKeyNanoseconds = 300'000'000;
// How long the rest of a key may take to follow its first byte: a lone Esc
// ends the wait after this pause.
constexpr int kRestOfKeyMilliseconds = 100;

// What a signal during the key wait needs to put the terminal back.
struct termios gSavedMode;
volatile sig_atomic_t gRestoreColours = 0;

// Puts the terminal back and ends the prompt's line, so that the shell's
// prompt starts on a line of its own.
void RestoreTerminalAndExit(int) {
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
  if (gRestoreColours) WriteAllOrError(STDOUT_FILENO, "\x1b[0m");
  WriteAllOrError(STDOUT_FILENO, "\n");
  _exit(kExitFailure);
}

// A byte from the terminal; false at its end or when it refuses.
bool ReadKeyByte(unsigned char& byte) {
  try {
    return ReadSome(STDIN_FILENO, reinterpret_cast<char*>(&byte), 1) == 1;
  } catch (const SystemError&) {
    return false;
  }
}

// The next byte of standard input when it comes within the pause.
bool ReadByteWithin(int milliseconds, unsigned char& byte) {
  struct pollfd input {
    STDIN_FILENO, POLLIN, 0
  };
  for (;;) {
    const int ready = poll(&input, 1, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) return false;
    return ReadKeyByte(byte);
  }
}

// The continuation bytes that a UTF-8 lead byte announces.
int ContinuationBytesAfter(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

void DropRestOfCharacter(unsigned char lead) {
  unsigned char byte = 0;
  for (int left = ContinuationBytesAfter(lead); left > 0; --left) {
    if (!ReadByteWithin(kRestOfKeyMilliseconds, byte) || (byte & 0xC0) != 0x80) return;
  }
}

// CSI: parameter and intermediate bytes up to a final byte (0x40..0x7E).
// The Linux console writes its F1 to F5 as ESC "[[" and a letter.
void DropRestOfControlSequence() {
  unsigned char byte = 0;
  bool first = true;
  while (ReadByteWithin(kRestOfKeyMilliseconds, byte)) {
    if (first && byte == '[') {
      ReadByteWithin(kRestOfKeyMilliseconds, byte);
      return;
    }
    first = false;
    if (byte >= 0x40 && byte <= 0x7E) return;
  }
}

// Reads what the terminal sent with the key whose first byte was `first`, so
// that none of it is left for the shell: the rest of an escape sequence
// (arrow and function keys), of a key pressed with Alt, or of a UTF-8
// character.
void DropRestOfKey(unsigned char first) {
  if (first != 0x1B) {
    DropRestOfCharacter(first);
    return;
  }
  unsigned char next = 0;
  if (!ReadByteWithin(kRestOfKeyMilliseconds, next)) return;  // Esc alone
  if (next == '[') {
    DropRestOfControlSequence();
  } else if (next == 'O') {  // SS3: one more byte, as in F1 ESC "OP"
    ReadByteWithin(kRestOfKeyMilliseconds, next);
  } else {
    DropRestOfCharacter(next);
  }
}

// Messages to standard error: where it is gone too, there is no one to tell.
void Say(const std::string& text) { WriteAllOrError(STDERR_FILENO, text); }

// "tagesblick: Standardausgabe: nicht geschrieben (kein Platz mehr auf dem
// Gerät)"
void SayOutputFailed(const SystemError& failure) { Say(KeeperFailureLine(failure) + "\n"); }

// The help and the version meet a full disk with the listing's message.
int PrintAndEnd(const std::string& text) {
  try {
    WriteAll(STDOUT_FILENO, text);
    return kExitSuccess;
  } catch (const SystemError& failure) {
    SayOutputFailed(failure);
    return kExitFailure;
  }
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

ListPlaceEnvironment ListEnvironment() { return {EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME")}; }

// The list that every mode reads: --datei, else the one here, else the
// user's own.
std::string ListPathToRead(const Invocation& invocation) {
  return ListFilePlace(invocation.listFilePath, ListEnvironment(), PathIsMissing);
}

// The hint for a user without a list, where neither place holds one; empty
// when --datei names the list.
std::vector<std::string> HintWhereListIsMissing(const Invocation& invocation) {
  if (invocation.listFilePath || !PathIsMissing(kListFileName)) return {};
  const ListPlaceEnvironment environment = ListEnvironment();
  const std::optional<std::string> perUser = PerUserListPath(environment);
  if (perUser && !PathIsMissing(*perUser)) return {};
  return MissingListHint(environment);
}

// After a keeper's mode failed: where no list is found at all, the way to
// start one.
int WithHintWhereListIsMissing(const Invocation& invocation, int status) {
  if (status == kExitSuccess) return status;
  for (const std::string& line : HintWhereListIsMissing(invocation)) Say("tagesblick: " + line + "\n");
  return status;
}

// The list that --vcard writes, made where none exists yet.
std::string ListPathToWrite(const Invocation& invocation) {
  return ListFileToWrite(invocation.listFilePath, ListEnvironment(), PathIsMissing);
}

// The year of --datum, else of the clock.
Int16 CurrentYear(const Invocation& invocation) {
  return invocation.today ? invocation.today->year : TodayFromClockText(ClockDateText()).year;
}

// The calendar goes to standard output as bytes; the summary and any
// failure go to standard error, never into the calendar.
int RunIcsMode(const Invocation& invocation, const std::string& listFilePath) {
  // Past a file size limit a write into the folder then fails with EFBIG,
  // which is reported, instead of ending the program midway.
  signal(SIGXFSZ, SIG_IGN);
  IcsSetup setup;
  setup.listFilePath = listFilePath;
  setup.currentYear = CurrentYear(invocation);
  setup.runTime = std::time(nullptr);
  setup.folderPath = invocation.icsFolder;
  setup.contactPaths = invocation.contactPaths;
  TextConsole calendar;
  calendar.fd = STDOUT_FILENO;
  std::string summary;
  try {
    const int status = RunIcs(setup, calendar, summary);
    Say(summary);
    return status;
  } catch (const SystemError& failure) {
    SayOutputFailed(failure);
    return kExitFailure;
  }
}

}  // namespace

std::string ClockDateText() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

TextConsole StandardOutputConsole(bool utf8Text) {
  TextConsole console;
  console.mode = ChooseConsoleMode(isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"), utf8Text);
  console.fd = STDOUT_FILENO;
  return console;
}

bool IsInteractive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void WaitForKey(bool restoreColours) {
  if (tcgetattr(STDIN_FILENO, &gSavedMode) != 0) return;
  gRestoreColours = restoreColours ? 1 : 0;
  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndExit;
  sigemptyset(&restore.sa_mask);
  struct sigaction previous[3];
  const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &restore, &previous[i]);

  struct termios keyMode = gSavedMode;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);

  // A key pressed before the prompt could be read must not end the wait.
  const struct timespec pause { 0, kPauseBeforeKeyNanoseconds };
  nanosleep(&pause, nullptr);
  tcflush(STDIN_FILENO, TCIFLUSH);
  unsigned char key = 0;
  if (ReadKeyByte(key)) DropRestOfKey(key);
  // Keys typed in one burst with it ("abc", a paste) are not the shell's.
  tcflush(STDIN_FILENO, TCIFLUSH);

  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
}

int TagesblickMain(int argc, char** argv) {
  // A closed pipe ends the program quietly, as it ends cat.
  signal(SIGPIPE, SIG_DFL);
  const Invocation invocation = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (invocation.action) {
    case Action::kHelp: return PrintAndEnd(UsageText());
    case Action::kVersion: return PrintAndEnd("tagesblick " TAGESBLICK_VERSION "\n");
    case Action::kUsageError:
      Say("tagesblick: " + invocation.usageError + "\nMehr mit \u201etagesblick --help\u201c.\n");
      return kExitUsage;
    case Action::kIcs:
      return WithHintWhereListIsMissing(invocation, RunIcsMode(invocation, ListPathToRead(invocation)));
    case Action::kSort: return WithHintWhereListIsMissing(invocation, RunSortCommand(ListPathToRead(invocation)));
    case Action::kImport: return RunImportMode(invocation, ListPathToWrite(invocation), CurrentYear(invocation));
    case Action::kList:
    case Action::kCheck: break;
  }

  TextConsole console = StandardOutputConsole(invocation.utf8Text);
  RunSetup setup;
  setup.numberText = invocation.numberText;
  setup.today = invocation.today ? *invocation.today : TodayFromClockText(ClockDateText());
  setup.listFilePath = ListPathToRead(invocation);
  setup.contactPaths = invocation.contactPaths;
  // With contacts, a list that the user never made is no failure.
  setup.listMissing = !setup.contactPaths.empty() && !invocation.listFilePath && PathIsMissing(setup.listFilePath);
  // Told only when the list is not found: no look at the places here.
  if (!invocation.listFilePath) setup.missingListHint = MissingListHint(ListEnvironment());
  setup.notice = [](const std::string& line) { Say("tagesblick: " + line + "\n"); };
  if (invocation.action == Action::kCheck) {
    try {
      const CheckRun run = RunCheck(setup, [](std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); });
      Say(run.message);
      WriteAll(STDOUT_FILENO, run.report);
      return run.exitStatus;
    } catch (const SystemError& failure) {
      SayOutputFailed(failure);
      return kExitFailure;
    }
  }
  if (IsInteractive()) setup.waitForKey = [&console] { WaitForKey(console.coloured); };
  try {
    const int status = RunListing(setup, console);
    ConsoleFinish(console);
    return status;
  } catch (const SystemError& failure) {
    SayOutputFailed(failure);
    return kExitFailure;
  }
}

}  // namespace tagesblick
