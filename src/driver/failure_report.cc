#include "driver/failure_report.h"

#include <string_view>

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

}  // namespace tagesblick
