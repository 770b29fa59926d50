#include "driver/platform.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/exit_status.h"
#include "driver/import_mode.h"
#include "driver/listing.h"
#include "driver/sort_mode.h"
#include "entries/list_file.h"

namespace tagesblick {
namespace {

constexpr long kPauseBeforeKeyNanoseconds = 300'000'000;

// What a signal during the key wait needs to put the terminal back.
struct termios gSavedMode;
volatile sig_atomic_t gRestoreColours = 0;

void RestoreTerminalAndExit(int) {
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
  if (gRestoreColours) {
    const char reset[] = "\x1b[0m\n";
    (void)!write(STDOUT_FILENO, reset, sizeof reset - 1);
  }
  _exit(kExitFailure);
}

std::string OutputErrorText(int error) {
  switch (error) {
    case ENOSPC: return "kein Platz mehr auf dem Ger\u00e4t";
    case EIO: return "Ein-/Ausgabefehler";
    case EBADF: return "Standardausgabe ist geschlossen";
    default: return "Fehler " + std::to_string(error);
  }
}

bool PrintToStream(std::FILE* stream, const std::string& text) {
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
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

TextConsole StandardOutputConsole() {
  TextConsole console;
  console.mode = ChooseConsoleMode(isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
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
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }

  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedMode);
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
}

int TagesblickMain(int argc, char** argv) {
  // A closed pipe ends the program quietly, as it ends cat.
  signal(SIGPIPE, SIG_DFL);
  const Invocation invocation = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (invocation.action) {
    case Action::kHelp: return PrintToStream(stdout, UsageText()) ? kExitSuccess : kExitFailure;
    case Action::kVersion:
      return PrintToStream(stdout, "tagesblick " TAGESBLICK_VERSION "\n") ? kExitSuccess : kExitFailure;
    case Action::kUsageError:
      PrintToStream(stderr, "tagesblick: " + invocation.usageError + "\nMehr mit \u201etagesblick --help\u201c.\n");
      return kExitUsage;
    case Action::kSort: return RunSortCommand(invocation.listFilePath);
    case Action::kImport: return RunImportMode(invocation);
    case Action::kIcs:
      PrintToStream(stderr, "tagesblick: dieser Modus ist in dieser Fassung noch nicht enthalten\n");
      return kExitUsage;
    case Action::kList:
    case Action::kCheck: break;
  }

  TextConsole console = StandardOutputConsole();
  RunSetup setup;
  setup.numberText = invocation.numberText;
  setup.today = invocation.today ? *invocation.today : TodayFromClockText(ClockDateText());
  setup.listFilePath = invocation.listFilePath;
  if (IsInteractive()) setup.waitForKey = [&console] { WaitForKey(console.coloured); };
  try {
    if (invocation.action == Action::kCheck) {
      std::string report;
      const int status = RunCheck(setup, console, report);
      ConsoleFinish(console);
      if (!PrintToStream(stdout, report)) throw OutputError{errno};
      return status;
    }
    const int status = RunListing(setup, console);
    ConsoleFinish(console);
    return status;
  } catch (const OutputError& error) {
    PrintToStream(stderr, "tagesblick: Ausgabe fehlgeschlagen: " + OutputErrorText(error.error) + "\n");
    return kExitFailure;
  }
}

}  // namespace tagesblick
