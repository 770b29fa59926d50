/*
 * Turns the program's arguments into one Invocation: what to do, on which files, for which day and
 * with which number. ParseCommandLine goes through the arguments once, setting fields as it meets
 * options and collecting the rest as words. Rules that span several arguments wait for
 * CheckModeArguments after the loop, because options may come in any order. Errors travel as an
 * Invocation whose action is kUsageError, with the message inside; the helpers return it in an
 * optional, where nothing means that parsing goes on.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "text/standard_input.h"

namespace tagesblick {
namespace {

// The options whose length is needed to cut off a value. The names --pruefen, --sortieren and the
// bare --ics are also written out in ParseCommandLine, and ModeOption spells the first two again
// for messages, so a renamed option has to change in each of these places.
constexpr std::string_view kDateOption = "--datum";
constexpr std::string_view kFileOption = "--datei";
constexpr std::string_view kVcardOption = "--vcard";
constexpr std::string_view kIcsOption = "--ics";
constexpr std::string_view kContactsOption = "--kontakte";

// Starts from a fresh Invocation, so nothing parsed before the error is carried along with the
// message.
Invocation UsageError(std::string message) {
  Invocation invocation;
  invocation.action = Action::kUsageError;
  invocation.usageError = std::move(message);
  return invocation;
}

// The value of an option written "--name=value" or "--name value"; moves
// `at` past a value that stands in the next argument.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& at,
                                       std::string_view name) {
  // Relies on IsOption having matched this argument: if it is longer than the name, the next
  // character is "=". For "--datei=a.kal" the name has 7 characters, so the value begins at 8.
  // "--datei=" gives an empty string rather than nothing, which is why callers test for both.
  const std::string& argument = arguments[at];
  if (argument.size() > name.size()) return argument.substr(name.size() + 1);
  if (at + 1 == arguments.size()) return std::nullopt;
  // The next argument is taken whatever it looks like, even with a dash in front; that is how
  // "--datei -" can name the standard input. As `at` is the loop's own index, the value is not
  // read again as a word or option.
  return arguments[++at];
}

// The "=" is demanded right after the name, so that "--dateien" does not pass for --datei but ends
// as an unknown option.
bool IsOption(const std::string& argument, std::string_view name) {
  return argument == name ||
         (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=');
}

// The digits of a date piece of `minLength` to `maxLength` digits, or -1.
int DatePiece(std::string_view piece, std::size_t minLength, std::size_t maxLength) {
  // The length limit comes before the arithmetic and so bounds the value too: the longest piece
  // asked for here has four digits, at most 9999. An empty piece fails on the minimum length.
  if (piece.size() < minLength || piece.size() > maxLength) return -1;
  int value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The option that chose `action`, for messages.
std::string_view ModeOption(Action action) {
  // The empty default is not reached from this file's callers: both set kList aside first, and
  // help and version end the parsing before a mode could be compared with them.
  switch (action) {
    case Action::kCheck: return "--pruefen";
    case Action::kSort: return "--sortieren";
    case Action::kImport: return kVcardOption;
    case Action::kIcs: return kIcsOption;
    default: return "";
  }
}

// Sets the mode; a second, different mode is a usage error.
std::optional<Invocation> ChooseMode(Invocation& invocation, Action mode) {
  // kList stands for no mode chosen yet. The same mode may come again, which lets --vcard be
  // repeated and "--ics" stand beside "--ics=ORDNER".
  if (invocation.action != Action::kList && invocation.action != mode) {
    return UsageError(std::string(ModeOption(invocation.action)) + " und " + std::string(ModeOption(mode)) +
                      " lassen sich nicht verbinden");
  }
  invocation.action = mode;
  return std::nullopt;
}

// The modes work on one list, named by --datei: a word on its own would be
// taken for nothing, and `tagesblick --pruefen andere.kal` would quietly
// check geb.kal.
std::optional<Invocation> CheckModeArguments(const Invocation& invocation, const std::vector<std::string>& words) {
  // The plain listing is the one action that takes words, as its number, and it may show contacts
  // as well, so none of the rules below concern it.
  if (invocation.action == Action::kList) return std::nullopt;
  // The contacts are read for the listing, its check and the calendar; the
  // list's other modes would take them for nothing.
  if (!invocation.contactPaths.empty() && invocation.action != Action::kCheck && invocation.action != Action::kIcs) {
    return UsageError("--kontakte und " + std::string(ModeOption(invocation.action)) + " lassen sich nicht verbinden");
  }
  if (!words.empty()) {
    return UsageError("\u00fcberz\u00e4hliges Argument \u201e" + words.front() + "\u201c zu " +
                      std::string(ModeOption(invocation.action)) + " (eine Liste nennt --datei=PFAD)");
  }
  // Standard input can be read to its end only once, so the list and the vCards to import cannot
  // both come from it.
  const bool contactsFromInput = std::find(invocation.vcardPaths.begin(), invocation.vcardPaths.end(),
                                           kStandardInputPath) != invocation.vcardPaths.end();
  if (contactsFromInput && invocation.listFilePath == kStandardInputPath) {
    return UsageError("die Standardeingabe kann nicht zugleich Liste und Kontakte liefern");
  }
  return std::nullopt;
}

}  // namespace

std::optional<CivilDate> DateFromOption(const std::string& text) {
  const std::size_t firstPoint = text.find('.');
  // Without a first point the search is skipped and npos handed on, so the one test below covers a
  // missing first or second point.
  const std::size_t secondPoint = firstPoint == std::string::npos ? firstPoint : text.find('.', firstPoint + 1);
  if (secondPoint == std::string::npos) return std::nullopt;
  const std::string_view all = text;
  // For "24.12.2025" the points lie at 2 and 5, which gives the pieces "24", "12" and "2025". A
  // third point would fall into the year piece, where it is refused as no digit.
  const int day = DatePiece(all.substr(0, firstPoint), 1, 2);
  const int month = DatePiece(all.substr(firstPoint + 1, secondPoint - firstPoint - 1), 1, 2);
  const int year = DatePiece(all.substr(secondPoint + 1), 4, 4);
  // The -1 of a bad piece is caught here together with a day or month of 0, before the casts to
  // unsigned below. A year such as "0999" has its four digits but is refused too.
  if (day < 1 || month < 1 || year < 1000) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // The calendar decides what the ranges above let through: 31.4. fails in any year, 29.2. outside
  // leap years, and so does a month of 13. With four digits at most, the year fits the narrower
  // type of CivilDate.
  if (!date.ok()) return std::nullopt;
  return CivilDate{static_cast<Int16>(year), static_cast<Int16>(month), static_cast<Int16>(day)};
}

Invocation ParseCommandLine(const std::vector<std::string>& arguments) {
  Invocation invocation;
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The size is tested before the first character is looked at, so an empty argument is
    // harmless. It counts as a word, as does a lone "-".
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      words.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      // Help and version return at once and replace a mode chosen earlier. Arguments after them
      // are not looked at, and the checks between options are skipped; an error further to the
      // left has already returned.
      invocation.action = Action::kHelp;
      return invocation;
    } else if (argument == "--version") {
      invocation.action = Action::kVersion;
      return invocation;
    } else if (argument == "--pruefen" || argument == "--sortieren" || argument == "--ics") {
      // Only the bare "--ics" comes here, and it leaves icsFolder as it is; the form with a folder
      // has its own branch below.
      const Action mode = argument == "--pruefen" ? Action::kCheck : argument == "--ics" ? Action::kIcs : Action::kSort;
      if (auto error = ChooseMode(invocation, mode)) return *error;
    } else if (argument.starts_with(kIcsOption) && argument.size() > kIcsOption.size() &&
               argument[kIcsOption.size()] == '=') {
      // Only "--ics=ORDNER": a word after a bare --ics stays the usage error
      // it has always been.
      invocation.icsFolder = argument.substr(kIcsOption.size() + 1);
      if (invocation.icsFolder.empty()) return UsageError("Option --ics= verlangt einen Ordner");
      if (auto error = ChooseMode(invocation, Action::kIcs)) return *error;
    } else if (IsOption(argument, kVcardOption)) {
      const std::optional<std::string> value = OptionValue(arguments, i, kVcardOption);
      // The value is checked before the mode, so "--sortieren --vcard" complains about the missing
      // file and not about the two modes.
      if (!value || value->empty()) return UsageError("Option --vcard verlangt eine Datei");
      if (auto error = ChooseMode(invocation, Action::kImport)) return *error;
      invocation.vcardPaths.push_back(*value);
    } else if (IsOption(argument, kContactsOption)) {
      const std::optional<std::string> value = OptionValue(arguments, i, kContactsOption);
      if (!value || value->empty()) return UsageError("Option --kontakte verlangt eine Datei oder einen Ordner");
      // Contacts choose no mode, since they can go with several. Whether they suit the mode is
      // judged after the loop, as in "--kontakte=a.vcf --sortieren", where the mode comes later.
      invocation.contactPaths.push_back(*value);
    } else if (argument == "--utf8") {
      invocation.utf8Text = true;
    } else if (IsOption(argument, kDateOption)) {
      const std::optional<std::string> value = OptionValue(arguments, i, kDateOption);
      // An empty value needs no test of its own: it holds no points, so DateFromOption refuses it
      // and the message about an invalid date follows.
      if (!value) return UsageError("Option --datum verlangt ein Datum (TT.MM.JJJJ)");
      invocation.today = DateFromOption(*value);
      if (!invocation.today)
        return UsageError("ung\u00fcltiges Datum \u201e" + *value + "\u201c (erwartet TT.MM.JJJJ)");
    } else if (IsOption(argument, kFileOption)) {
      const std::optional<std::string> value = OptionValue(arguments, i, kFileOption);
      if (!value || value->empty()) return UsageError("Option --datei verlangt einen Pfad");
      // A later --datei replaces an earlier one, unlike --vcard and --kontakte, whose paths add
      // up.
      invocation.listFilePath = *value;
    } else if (argument.starts_with("--")) {
      return UsageError("unbekannte Option \u201e" + argument + "\u201c");
    } else {
      words.push_back(argument);  // "-3" is a negative span, "-x" reads as 0
    }
  }
  // Runs only now that every mode, path and word is known, and before the words are joined into a
  // number.
  if (auto error = CheckModeArguments(invocation, words)) return *error;
  for (const std::string& word : words) {
    // The words are joined with one blank between them, so the arguments "3" and "4" become "3 4".
    // With no words the text stays as it was, which is also the case in every mode, as
    // CheckModeArguments has refused words there.
    if (!invocation.numberText.empty()) invocation.numberText += ' ';
    invocation.numberText += word;
  }
  return invocation;
}

std::string UsageText() {
  return "Aufruf: tagesblick [OPTION]... [N]\n"
         "Zeigt die Tage von heute\u2212N bis heute+N mit Wochentag, Datum, Kalenderwoche\n"
         "am Montag und den Eintr\u00e4gen des Tages aus der Liste geb.kal (Geburtstage\n"
         "mit Alter).\n"
         "\n"
         "Ohne N, mit 0 oder mit einem Wort gilt 5, also elf Zeilen. N wird gerundet,\n"
         "halbe Werte zur geraden Zahl (2.5 gibt 2, 3.5 gibt 4); mehrere Argumente\n"
         "ergeben zusammen eine Zahl (\u201e3 4\u201c ist 34). Ein negatives N zeigt nur den\n"
         "einen Tag \u2212N Tage nach heute. H\u00f6chstens 32767; ein gr\u00f6\u00dferes N ergibt\n"
         "den Fehlerbericht \u201e\u00dcberlauf\u201c.\n"
         "\n"
         "Die Liste ist die Datei von --datei, sonst geb.kal im aktuellen Verzeichnis\n"
         "und, wo es die nicht gibt, $XDG_CONFIG_HOME/tagesblick/geb.kal (ohne die\n"
         "Variable ~/.config/tagesblick/geb.kal).\n"
         "\n"
         "  --datum=TT.MM.JJJJ  dieses Datum als heute nehmen statt des Systemdatums\n"
         "  --datei=PFAD        diese Liste lesen; --datei - liest sie von der\n"
         "                      Standardeingabe\n"
         "  --pruefen           die Liste pr\u00fcfen: jedes Problem und jeder Hinweis als\n"
         "                      \u201ePFAD:ZEILE: ...\u201c, zuletzt eine Zusammenfassung\n"
         "  --sortieren         die Liste in die Reihenfolge der Anzeige bringen; die\n"
         "                      alte Fassung bleibt als .bak daneben\n"
         "  --vcard=DATEI       Geburts- und Jahrestage aus Kontakten (vCard) in die\n"
         "                      Liste \u00fcbernehmen; auch mehrmals, DATEI \u201e-\u201c ist die\n"
         "                      Standardeingabe\n"
         "  --kontakte=PFAD     Geburts- und Jahrestage der Kontakte einer vCard-Datei\n"
         "                      oder eines Ordners (je Kontakt eine .vcf, wie\n"
         "                      vdirsyncer ihn f\u00fcllt) bei jeder Anzeige mit zeigen;\n"
         "                      auch mehrmals; die Liste bleibt unber\u00fchrt\n"
         "  --ics               die Liste als Kalender (iCalendar) auf die\n"
         "                      Standardausgabe schreiben, f\u00fcr Telefon und\n"
         "                      Kalenderprogramm; statt des Alters steht dort das\n"
         "                      Geburtsjahr\n"
         "  --ics=ORDNER        dieselben Termine als je eine Datei im Ordner (einem\n"
         "                      vdir, das vdirsyncer mit dem Kalender des Servers\n"
         "                      abgleicht); nur Ge\u00e4ndertes wird geschrieben; wie\n"
         "                      bei --ics samt den Kontakten, wenn --kontakte dabei ist\n"
         "  --utf8              umgeleitete Ausgabe als UTF-8-Text mit LF, ohne Farben\n"
         "  -h, --help          diese Hilfe zeigen und beenden\n"
         "      --version       die Version zeigen und beenden\n"
         "  --                  Ende der Optionen; alles Weitere geh\u00f6rt zu N\n"
         "\n"
         "Am Terminal farbig; mit NO_COLOR (nicht leer) ohne Farben, mit TERM=dumb ohne\n"
         "Farben und ohne L\u00f6schen des Bildschirms. Umgeleitet schlichte Bytes mit CR LF.\n"
         "\n"
         "Beispiele:\n"
         "  tagesblick --pruefen             die Liste pr\u00fcfen\n"
         "  tagesblick --sortieren           Zeilen umstellen, die nach einer sp\u00e4teren\n"
         "                                   stehen (so meldet sie --pruefen)\n"
         "  tagesblick --vcard=kontakte.vcf  das exportierte Adressbuch des Telefons\n"
         "                                   \u00fcbernehmen; ohne Liste entsteht eine neue\n"
         "  tagesblick --ics > geb.ics       ein Kalender, den Telefon oder\n"
         "                                   Kalenderprogramm importieren oder, auf einem\n"
         "                                   Webserver abgelegt, abonnieren\n"
         "\n"
         "Exit-Status: 0 ohne Fehler; 1 nach einem Fehlerbericht oder einer anderen\n"
         "Fehlermeldung, wenn --pruefen Probleme findet und wenn Kontakte von\n"
         "--kontakte nicht lesbar waren (die Tage sind dann gezeigt); 2 bei falschem\n"
         "Aufruf.\n"
         "Mehr in \u201eman tagesblick\u201c.\n";
}

}  // namespace tagesblick
