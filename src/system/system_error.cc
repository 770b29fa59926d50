/*
 * Packs a failed call into a SystemError and later words it in German. Both throwing functions end
 * in the same throw; one takes the errno from the system, the other from its caller. When the
 * error is caught, SystemStepText names the step and SystemErrorReason the cause, which leaves out
 * the file's path.
 */
#include "system/system_error.h"

#include <cerrno>

#include "system/errno_text.h"

namespace tagesblick {

void ThrowSystemError(SystemStep step, std::string_view path, std::string_view folder) {
  // errno is read only here, so no other call may come between the failed one and this.
  ThrowSystemErrorNumber(errno, step, path, folder);
}

void ThrowSystemErrorNumber(int error, SystemStep step, std::string_view path, std::string_view folder) {
  // The views are copied into strings, since the text they point to may be destroyed while the
  // stack unwinds.
  throw SystemError{error, step, std::string(path), std::string(folder)};
}

std::string_view SystemStepText(SystemStep step) {
  // Without a default label a compiler can warn when a new step has no words here. The texts are
  // literals, so the returned view stays valid.
  switch (step) {
    case SystemStep::kOpen: return "\u00d6ffnen";
    case SystemStep::kOpenFolder: return "\u00d6ffnen des Verzeichnisses";
    case SystemStep::kCreate: return "Anlegen";
    case SystemStep::kMakeFolder: return "Anlegen des Verzeichnisses";
    case SystemStep::kRead: return "Lesen";
    case SystemStep::kWrite: return "Schreiben";
    case SystemStep::kSeek: return "Positionieren";
    case SystemStep::kStatus: return "Abfragen der Dateiangaben";
    case SystemStep::kLock: return "Sperren";
    case SystemStep::kSync: return "Sichern auf den Datentr\u00e4ger";
    case SystemStep::kSyncFolder: return "Sichern des Verzeichnisses auf den Datentr\u00e4ger";
    case SystemStep::kRename: return "Umbenennen";
    case SystemStep::kLink: return "Verkn\u00fcpfen";
    case SystemStep::kUnlink: return "Entfernen";
    case SystemStep::kReadLink: return "Lesen der symbolischen Verkn\u00fcpfung";
    case SystemStep::kAttributes: return "\u00dcbertragen der erweiterten Attribute";
    case SystemStep::kOwner: return "\u00dcbertragen von Eigent\u00fcmer und Rechten";
    case SystemStep::kDuplicate: return "Verdoppeln des Deskriptors";
    case SystemStep::kClose: return "Schlie\u00dfen";
  }
  return "Dateizugriff";
}

std::string SystemErrorReason(const SystemError& error) {
  // Tested first, so a busy lock gets these words even if a folder is set. The same errno from
  // another step keeps its usual text.
  if (error.step == SystemStep::kLock && error.error == EWOULDBLOCK) {
    return "von einem anderen Programm gesperrt";
  }
  if (!error.folder.empty()) {
    // For the folder "sub", ENOENT gives "Verzeichnis sub nicht vorhanden"; another errno gives
    // "Verzeichnis sub: " and its text.
    if (error.error == ENOENT) return "Verzeichnis " + error.folder + " nicht vorhanden";
    return "Verzeichnis " + error.folder + ": " + ErrnoText(error.error);
  }
  return ErrnoText(error.error);
}

}  // namespace tagesblick
