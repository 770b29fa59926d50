#include "driver/failure_report.h"

#include <cerrno>
#include <string_view>

#include "console/code_page_437.h"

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

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOSPC: return "kein Platz mehr auf dem Ger\u00e4t";
    case EDQUOT: return "Kontingent \u00fcberschritten";
    case EFBIG: return "Datei zu gro\u00df";
    case EIO: return "Ein-/Ausgabefehler";
    case EACCES: return "keine Berechtigung";
    case EPERM: return "nicht erlaubt";
    case EROFS: return "Dateisystem nur lesbar";
    case ENOENT: return "nicht vorhanden";
    case EWOULDBLOCK: return "von einem anderen Programm gesperrt";
    case EBADF: return "nicht ge\u00f6ffnet";
    case EISDIR: return "ein Verzeichnis";
    case ENOTDIR: return "kein Verzeichnis";
    default: return "Fehler " + std::to_string(error);
  }
}

std::string FailureLine(const std::string& name, const Failure& failure) {
  std::string text = "tagesblick: " + name + ": " + ShownAsUtf8(FailureMessage(failure.number));
  if (failure.systemError != 0) text += " (" + SystemErrorText(failure.systemError) + ")";
  return text + " in Modul " + std::string(FailureModule(failure.place)) + " an Adresse " +
         std::string(FailureAddress(failure.place));
}

}  // namespace tagesblick
