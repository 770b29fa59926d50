#include "driver/dispatch.h"

#include <unistd.h>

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
#include "driver/platform.h"
#include "driver/sort_mode.h"
#include "entries/list_file.h"
#include "system/open_file.h"
#include "system/read_write.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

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
  return EndOfMode(RunIcs(setup));
}

}  // namespace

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
    case Action::kImport: return RunImportCommand(invocation, ListPathToWrite(invocation), CurrentYear(invocation));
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
