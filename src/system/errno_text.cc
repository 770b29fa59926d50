/*
 * Turns an errno value into German words for messages. ErrnoText first asks KnownText for a fixed
 * text; an empty answer means there is none, and the number itself is then spelled out.
 * NumberInWords splits it into thousands and rest and gives both to BelowThousand, which leaves
 * the last two digits to BelowHundred. These helpers do not check their argument: ErrnoText tests
 * the range once, before the first of them runs.
 */
#include "system/errno_text.h"

#include <cerrno>
#include <string_view>

namespace tagesblick {
namespace {

// Linux gives these pairs one number each; one case stands for both.
static_assert(EWOULDBLOCK == EAGAIN);
// ENOTSUP, EWOULDBLOCK and EDEADLOCK have no case in KnownText, because a second label with the
// same value would not compile. ENOTSUP thus gets the text of EOPNOTSUPP.
static_assert(ENOTSUP == EOPNOTSUPP);
// Where an architecture gives EDEADLOCK a number of its own, the build stops here instead of
// letting that number fall quietly to the default of KnownText.
static_assert(EDEADLOCK == EDEADLK);

// Every errno that Linux defines, so that the words below are for numbers
// the system never gives.
std::string_view KnownText(int error) {
  // Each text is a literal, so the returned view stays valid for the whole run. The words do not
  // change with the locale, as those of strerror can. A new case needs a value no other case has
  // and a text that is not empty, since ErrnoText takes an empty view for an unknown number.
  switch (error) {
    case EPERM: return "nicht erlaubt";
    case ENOENT: return "nicht vorhanden";
    case ESRCH: return "kein solcher Prozess";
    case EINTR: return "durch ein Signal unterbrochen";
    case EIO: return "Ein-/Ausgabefehler";
    case ENXIO: return "kein solches Ger\u00e4t oder keine solche Adresse";
    case E2BIG: return "Argumentliste zu lang";
    case ENOEXEC: return "kein ausf\u00fchrbares Programm";
    case EBADF: return "nicht ge\u00f6ffnet";
    case ECHILD: return "kein Kindprozess";
    case EAGAIN: return "gerade nicht verf\u00fcgbar, sp\u00e4ter noch einmal versuchen";
    case ENOMEM: return "nicht genug Arbeitsspeicher";
    case EACCES: return "keine Berechtigung";
    case EFAULT: return "ung\u00fcltige Speicheradresse";
    case ENOTBLK: return "kein Blockger\u00e4t";
    case EBUSY: return "Ger\u00e4t oder Datei belegt";
    case EEXIST: return "schon vorhanden";
    case EXDEV: return "nicht \u00fcber Dateisystemgrenzen hinweg m\u00f6glich";
    case ENODEV: return "kein solches Ger\u00e4t";
    case ENOTDIR: return "ein Teil des Pfades ist kein Verzeichnis";
    case EISDIR: return "ein Verzeichnis";
    case EINVAL: return "ung\u00fcltiges Argument";
    case ENFILE: return "zu viele offene Dateien im System";
    case EMFILE: return "zu viele offene Dateien in diesem Programm";
    case ENOTTY: return "kein Terminal";
    case ETXTBSY: return "Programmdatei wird gerade ausgef\u00fchrt";
    case EFBIG: return "Datei zu gro\u00df";
    case ENOSPC: return "kein Platz mehr auf dem Ger\u00e4t";
    case ESPIPE: return "nicht positionierbar (eine Pipe oder ein Terminal)";
    case EROFS: return "Dateisystem nur lesbar";
    case EMLINK: return "zu viele Verkn\u00fcpfungen";
    case EPIPE: return "Pipe von der Gegenseite geschlossen";
    case EDOM: return "Argument au\u00dferhalb des Definitionsbereichs";
    case ERANGE: return "Ergebnis au\u00dferhalb des Wertebereichs";
    case EDEADLK: return "Verklemmung von Sperren vermieden";
    case ENAMETOOLONG: return "Dateiname zu lang";
    case ENOLCK: return "keine Sperre verf\u00fcgbar";
    case ENOSYS: return "Funktion nicht vorhanden";
    case ENOTEMPTY: return "Verzeichnis nicht leer";
    case ELOOP: return "zu viele symbolische Verkn\u00fcpfungen hintereinander";
    case ENOMSG: return "keine Nachricht des gew\u00fcnschten Typs";
    case EIDRM: return "Kennung entfernt";
    case ECHRNG: return "Kanalnummer au\u00dferhalb des Bereichs";
    case EL2NSYNC: return "Ebene 2 nicht synchronisiert";
    case EL3HLT: return "Ebene 3 angehalten";
    case EL3RST: return "Ebene 3 zur\u00fcckgesetzt";
    case ELNRNG: return "Verbindungsnummer au\u00dferhalb des Bereichs";
    case EUNATCH: return "Protokolltreiber nicht angebunden";
    case ENOCSI: return "keine CSI-Struktur verf\u00fcgbar";
    case EL2HLT: return "Ebene 2 angehalten";
    case EBADE: return "ung\u00fcltiger Austausch";
    case EBADR: return "ung\u00fcltiger Anforderungsdeskriptor";
    case EXFULL: return "Austausch voll";
    case ENOANO: return "keine Anode";
    case EBADRQC: return "ung\u00fcltiger Anforderungscode";
    case EBADSLT: return "ung\u00fcltiger Slot";
    case EBFONT: return "ung\u00fcltiges Format der Schriftdatei";
    case ENOSTR: return "Ger\u00e4t ist kein Stream";
    case ENODATA: return "keine Daten vorhanden";
    case ETIME: return "Zeitgeber abgelaufen";
    case ENOSR: return "keine Stream-Ressourcen mehr";
    case ENONET: return "Rechner nicht im Netz";
    case ENOPKG: return "Paket nicht installiert";
    case EREMOTE: return "Objekt liegt auf einem anderen Rechner";
    case ENOLINK: return "Verbindung getrennt";
    case EADV: return "Fehler bei der Ank\u00fcndigung";
    case ESRMNT: return "Fehler beim Srmount";
    case ECOMM: return "Fehler beim Senden";
    case EPROTO: return "Protokollfehler";
    case EMULTIHOP: return "Verbindung \u00fcber mehrere Stationen versucht";
    case EDOTDOT: return "RFS-spezifischer Fehler";
    case EBADMSG: return "ung\u00fcltige Nachricht";
    case EOVERFLOW: return "Wert zu gro\u00df f\u00fcr den Datentyp";
    case ENOTUNIQ: return "Name im Netz nicht eindeutig";
    case EBADFD: return "Deskriptor in ung\u00fcltigem Zustand";
    case EREMCHG: return "entfernte Adresse ge\u00e4ndert";
    case ELIBACC: return "n\u00f6tige Bibliothek nicht zugreifbar";
    case ELIBBAD: return "Bibliothek besch\u00e4digt";
    case ELIBSCN: return ".lib-Abschnitt in a.out besch\u00e4digt";
    case ELIBMAX: return "zu viele Bibliotheken zu laden versucht";
    case ELIBEXEC: return "eine Bibliothek kann nicht direkt ausgef\u00fchrt werden";
    case EILSEQ: return "ung\u00fcltige Bytefolge";
    case ERESTART: return "unterbrochener Systemaufruf sollte neu gestartet werden";
    case ESTRPIPE: return "Fehler in der Stream-Pipe";
    case EUSERS: return "zu viele Benutzer";
    case ENOTSOCK: return "kein Socket";
    case EDESTADDRREQ: return "Zieladresse fehlt";
    case EMSGSIZE: return "Nachricht zu lang";
    case EPROTOTYPE: return "Protokoll passt nicht zum Socket";
    case ENOPROTOOPT: return "Protokoll nicht verf\u00fcgbar";
    case EPROTONOSUPPORT: return "Protokoll nicht unterst\u00fctzt";
    case ESOCKTNOSUPPORT: return "Socket-Typ nicht unterst\u00fctzt";
    case EOPNOTSUPP: return "vom Dateisystem oder Ger\u00e4t nicht unterst\u00fctzt";
    case EPFNOSUPPORT: return "Protokollfamilie nicht unterst\u00fctzt";
    case EAFNOSUPPORT: return "Adressfamilie nicht unterst\u00fctzt";
    case EADDRINUSE: return "Adresse schon in Gebrauch";
    case EADDRNOTAVAIL: return "Adresse nicht verf\u00fcgbar";
    case ENETDOWN: return "Netz ausgefallen";
    case ENETUNREACH: return "Netz nicht erreichbar";
    case ENETRESET: return "Netz hat die Verbindung zur\u00fcckgesetzt";
    case ECONNABORTED: return "Verbindung abgebrochen";
    case ECONNRESET: return "Verbindung von der Gegenseite zur\u00fcckgesetzt";
    case ENOBUFS: return "kein Pufferspeicher verf\u00fcgbar";
    case EISCONN: return "schon verbunden";
    case ENOTCONN: return "nicht verbunden";
    case ESHUTDOWN: return "Verbindung schon beendet";
    case ETOOMANYREFS: return "zu viele Verweise";
    case ETIMEDOUT: return "Zeit\u00fcberschreitung";
    case ECONNREFUSED: return "Verbindung abgelehnt";
    case EHOSTDOWN: return "Rechner ausgeschaltet";
    case EHOSTUNREACH: return "Rechner nicht erreichbar";
    case EALREADY: return "Vorgang l\u00e4uft schon";
    case EINPROGRESS: return "Vorgang l\u00e4uft noch";
    case ESTALE: return "veralteter Verweis auf eine Datei im Netz";
    case EUCLEAN: return "Dateisystem muss bereinigt werden";
    case ENOTNAM: return "keine XENIX-Datei benannter Art";
    case ENAVAIL: return "keine XENIX-Semaphore verf\u00fcgbar";
    case EISNAM: return "ist eine Datei benannter Art";
    case EREMOTEIO: return "Ein-/Ausgabefehler auf dem entfernten Ger\u00e4t";
    case EDQUOT: return "Kontingent \u00fcberschritten";
    case ENOMEDIUM: return "kein Datentr\u00e4ger eingelegt";
    case EMEDIUMTYPE: return "falsche Art von Datentr\u00e4ger";
    case ECANCELED: return "Vorgang abgebrochen";
    case ENOKEY: return "n\u00f6tiger Schl\u00fcssel nicht verf\u00fcgbar";
    case EKEYEXPIRED: return "Schl\u00fcssel abgelaufen";
    case EKEYREVOKED: return "Schl\u00fcssel widerrufen";
    case EKEYREJECTED: return "Schl\u00fcssel abgewiesen";
    case EOWNERDEAD: return "Besitzer der Sperre beendet";
    case ENOTRECOVERABLE: return "Zustand nicht wiederherstellbar";
    case ERFKILL: return "durch Funkabschaltung verhindert";
    case EHWPOISON: return "Speicherseite hat einen Hardwarefehler";
    // Zero comes here too, as it stands for no error and has no case: ErrnoText(0) ends in "mit
    // der Nummer null".
    default: return {};
  }
}

// The first number NumberInWords cannot spell. At 1 000 000 BelowThousand would be given 1000 and
// make "zehnhundert" of it; from 2 000 000 on its index number / 100 would be 20 or more, past the
// end of kOnes.
constexpr int kWordsUpTo = 1'000'000;

// Indexed by the number itself, 0 to 19, since these words do not follow the pattern of ones,
// "und" and tens. The empty entry for 0 only keeps the index straight. 1 stands as "ein", the form
// needed before "hundert", "tausend" and "und"; NumberInWords adds the s of a closing "eins".
constexpr std::string_view kOnes[] = {"",           "ein",      "zwei",     "drei",          "vier",     "f\u00fcnf",
                                      "sechs",      "sieben",   "acht",     "neun",          "zehn",     "elf",
                                      "zw\u00f6lf", "dreizehn", "vierzehn", "f\u00fcnfzehn", "sechzehn", "siebzehn",
                                      "achtzehn",   "neunzehn"};
// Indexed by the tens digit. The first two entries are placeholders: BelowHundred takes 0 to 19
// from kOnes, so the lowest index used here is 2.
constexpr std::string_view kTens[] = {"",        "",        "zwanzig", "drei\u00dfig", "vierzig", "f\u00fcnfzig",
                                      "sechzig", "siebzig", "achtzig", "neunzig"};

// 1 to 99: "dreiundzwanzig"; 1 is "ein", as it stands before "hundert".
std::string BelowHundred(unsigned number) {
  if (number < 20) return std::string(kOnes[number]);
  const unsigned ones = number % 10;
  // German puts the ones before the tens: 45 gives "fünfund" and then kTens[4], "fünfundvierzig".
  // For 40 the front stays empty, or the word would begin with "und".
  const std::string front = ones == 0 ? std::string() : std::string(kOnes[ones]) + "und";
  return front + std::string(kTens[number / 10]);
}

// 1 to 999: "einhundertdrei".
std::string BelowThousand(unsigned number) {
  std::string words;
  if (number >= 100) words = std::string(kOnes[number / 100]) + "hundert";
  if (number % 100 > 0) words += BelowHundred(number % 100);
  return words;
}

// 0 to 999 999 in German words, as one word: "hundertdreiundzwanzig".
std::string NumberInWords(unsigned number) {
  // Caught here because the steps below leave out every part that is zero, and the result would be
  // empty.
  if (number == 0) return "null";
  std::string words;
  // The thousands go through the same helper as the rest: 2345 becomes "zweitausend" and then
  // "dreihundertfünfundvierzig", and 21 000 becomes "einundzwanzigtausend".
  if (number >= 1000) words = BelowThousand(number / 1000) + "tausend";
  const unsigned rest = number % 1000;
  if (rest > 0) words += BelowThousand(rest);
  // Tests the last two digits, not just the last: 1, 101 and 2001 end in a bare "ein" and get the
  // s, while 21 ends in "zwanzig" and 11 in "elf". 1000 has rest 0 and stays "eintausend".
  if (rest % 100 == 1) words += "s";  // "eins", "hunderteins"
  return words;
}

}  // namespace

std::string ErrnoText(int error) {
  const std::string_view known = KnownText(error);
  if (!known.empty()) return std::string(known);
  // Negative numbers must be turned away before the cast below, which would make a huge value of
  // them: with a 32-bit unsigned, -1 becomes 4 294 967 295, far beyond what the word tables cover.
  if (error < 0 || error >= kWordsUpTo) return "unbekannter Systemfehler mit einer Nummer au\u00dferhalb jeder Ordnung";
  return "unbekannter Systemfehler mit der Nummer " + NumberInWords(static_cast<unsigned>(error));
}

}  // namespace tagesblick
