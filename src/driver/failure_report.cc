#include "driver/failure_report.h"

#include <string_view>

#include "console/code_page_437.h"
#include "system/system_error.h"

namespace tagesblick {
namespace {

constexpr std::size_t kModuleWidth = 8;

void WriteText(TextConsole& console, std::string_view text) {
  for (const char character : text) ConsoleWrite(console, character);
}

}  // namespace

void WriteFailureReport(TextConsole& console, const Failure& failure) {
  ConsoleEndLine(console);
  WriteText(console, FailureMessage(failure.number));
  WriteText(console, " in Modul ");
  const std::string_view module = FailureModule(failure.place);
  WriteText(console, module);
  for (std::size_t column = module.size(); column < kModuleWidth; ++column) ConsoleWrite(console, ' ');
  WriteText(console, " an Adresse ");
  WriteText(console, FailureAddress(failure.place));
  ConsoleEndLine(console);
}

void WriteKeyPrompt(TextConsole& console) {
  ConsoleEndLine(console);
  WriteText(console,
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");  // code page 437 "ü"
}

std::string SystemErrorText(const Failure& failure) {
  const bool locking = failure.place == FailurePlace::kLockListFile || failure.place == FailurePlace::kLockListForWrite;
  return SystemErrorReason(SystemError{failure.systemError, locking ? SystemStep::kLock : SystemStep::kOpen, {}, {}});
}

std::string FailureLine(const std::string& name, const Failure& failure) {
  std::string text = "tagesblick: " + name + ": " + ShownAsUtf8(FailureMessage(failure.number));
  if (failure.systemError != 0) text += " (" + SystemErrorText(failure) + ")";
  return text + " in Modul " + std::string(FailureModule(failure.place)) + " an Adresse " +
         std::string(FailureAddress(failure.place));
}

}  // namespace tagesblick
