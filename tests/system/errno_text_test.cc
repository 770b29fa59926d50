// Each errno has its German text; a number the system does not define is
// named in words, never shown bare.
#include "system/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "system/system_error.h"

namespace tagesblick {
namespace {

// An errno and the exact German text expected for it, written out so that neither is derived from
// the code under test.
struct ErrnoCase {
  int error;
  const char* text;
};

// EAGAIN and EWOULDBLOCK are one number on Linux, as are ENOTSUP and EOPNOTSUPP, so both rows of
// such a pair must carry the same text. The last rows show the fallback: a positive number is
// spelled out in German words, 201 as zweihunderteins, while -1 gets a phrase without a number.
constexpr ErrnoCase kErrnoTable[] = {
    {ENOSPC, "kein Platz mehr auf dem Ger\u00e4t"},
    {EFBIG, "Datei zu gro\u00df"},
    {EDQUOT, "Kontingent \u00fcberschritten"},
    {EACCES, "keine Berechtigung"},
    {EPERM, "nicht erlaubt"},
    {EROFS, "Dateisystem nur lesbar"},
    {ENOENT, "nicht vorhanden"},
    {ENOTDIR, "ein Teil des Pfades ist kein Verzeichnis"},
    {EISDIR, "ein Verzeichnis"},
    {ELOOP, "zu viele symbolische Verkn\u00fcpfungen hintereinander"},
    {EBUSY, "Ger\u00e4t oder Datei belegt"},
    {EEXIST, "schon vorhanden"},
    {EXDEV, "nicht \u00fcber Dateisystemgrenzen hinweg m\u00f6glich"},
    {EMLINK, "zu viele Verkn\u00fcpfungen"},
    {ENAMETOOLONG, "Dateiname zu lang"},
    {EIO, "Ein-/Ausgabefehler"},
    {EAGAIN, "gerade nicht verf\u00fcgbar, sp\u00e4ter noch einmal versuchen"},
    {EWOULDBLOCK, "gerade nicht verf\u00fcgbar, sp\u00e4ter noch einmal versuchen"},
    {EINTR, "durch ein Signal unterbrochen"},
    {ENXIO, "kein solches Ger\u00e4t oder keine solche Adresse"},
    {ETXTBSY, "Programmdatei wird gerade ausgef\u00fchrt"},
    {EMFILE, "zu viele offene Dateien in diesem Programm"},
    {ENFILE, "zu viele offene Dateien im System"},
    {ENOMEM, "nicht genug Arbeitsspeicher"},
    {EINVAL, "ung\u00fcltiges Argument"},
    {EBADF, "nicht ge\u00f6ffnet"},
    {ENOTSUP, "vom Dateisystem oder Ger\u00e4t nicht unterst\u00fctzt"},
    {EOPNOTSUPP, "vom Dateisystem oder Ger\u00e4t nicht unterst\u00fctzt"},
    {ESTALE, "veralteter Verweis auf eine Datei im Netz"},
    {ENODATA, "keine Daten vorhanden"},
    {E2BIG, "Argumentliste zu lang"},
    {ERANGE, "Ergebnis au\u00dferhalb des Wertebereichs"},
    {EPIPE, "Pipe von der Gegenseite geschlossen"},
    {ESPIPE, "nicht positionierbar (eine Pipe oder ein Terminal)"},
    {ETIMEDOUT, "Zeit\u00fcberschreitung"},
    {EOVERFLOW, "Wert zu gro\u00df f\u00fcr den Datentyp"},
    {ENOLCK, "keine Sperre verf\u00fcgbar"},
    {EDEADLK, "Verklemmung von Sperren vermieden"},
    {ENOTEMPTY, "Verzeichnis nicht leer"},
    // Numbers Linux does not define.
    {0, "unbekannter Systemfehler mit der Nummer null"},
    {134, "unbekannter Systemfehler mit der Nummer einhundertvierunddrei\u00dfig"},
    {201, "unbekannter Systemfehler mit der Nummer zweihunderteins"},
    {1000, "unbekannter Systemfehler mit der Nummer eintausend"},
    {4095, "unbekannter Systemfehler mit der Nummer viertausendf\u00fcnfundneunzig"},
    {21017, "unbekannter Systemfehler mit der Nummer einundzwanzigtausendsiebzehn"},
    {-1, "unbekannter Systemfehler mit einer Nummer au\u00dferhalb jeder Ordnung"},
};

// The wording counts to the letter: a text reworded in ErrnoText has to change in its row too.
TEST(ErrnoText, TextOfEachErrno) {
  for (const ErrnoCase& row : kErrnoTable) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(ErrnoText(row.error), row.text);
  }
}

// Linux numbers its errors from 1 to 133 (EHWPOISON): each has words of its
// own, none the fallback, none a number.
TEST(ErrnoText, EveryLinuxErrnoHasItsOwnWords) {
  // Holds the texts of the numbers already passed, to catch two errnos that share one.
  std::set<std::string> seen;
  for (int error = 1; error <= EHWPOISON; ++error) {
    SCOPED_TRACE(error);
    if (error == 41 || error == 58) continue;  // numbers Linux leaves out
    const std::string text = ErrnoText(error);
    EXPECT_EQ(text.find("unbekannt"), std::string::npos) << text;
    // The digits are looked for anywhere in the text, so for error 2 a single 2 in it would fail.
    EXPECT_EQ(text.find(std::to_string(error)), std::string::npos) << text;
    // The second member is false when the text is already in the set. Names sharing a number
    // cannot trip this, as the loop visits a number once.
    EXPECT_TRUE(seen.insert(text).second) << "twice: " << text;
  }
}

// The reason depends on errno and step together: of these three cases, only EWOULDBLOCK at kLock
// speaks of another program.
TEST(SystemErrorReason, ALockRefusedAtOnceIsAnotherProgramsLock) {
  EXPECT_EQ(SystemErrorReason(SystemError{EWOULDBLOCK, SystemStep::kLock, "geb.kal", {}}),
            "von einem anderen Programm gesperrt");
  // The same errno from a read keeps the general text; EAGAIN can stand for it because the two are
  // equal on Linux.
  EXPECT_EQ(SystemErrorReason(SystemError{EWOULDBLOCK, SystemStep::kRead, {}, {}}), ErrnoText(EAGAIN));
  EXPECT_EQ(SystemErrorReason(SystemError{ENOLCK, SystemStep::kLock, "geb.kal", {}}), "keine Sperre verf\u00fcgbar");
}

}  // namespace
}  // namespace tagesblick
