// What an import of contacts brings into a list: the entries each vCard file
// gives, the new dated lines for the list (an entry already there, or given
// twice, is not added), and the German summary of each file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_of_year.h"
#include "contacts/vcard_cards.h"
#include "entries/list_encoding.h"

namespace tagesblick {

// The first this many problems of a kind are named by their lines.
inline constexpr std::size_t kNamedProblems = 10;

// One dated entry: a birthday's name, or an event's title and the name.
struct ContactEntry {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::int16_t year = 0;       // 0: not known
  std::uint32_t line = 0;      // of the card's BEGIN:VCARD
  std::uint32_t nameLine = 0;  // of the FN or N that gave its name
  std::string text;            // UTF-8
};

// A problem the summary names, by its line in the file.
struct NamedProblem {
  std::size_t line = 0;
  std::string shown;  // UTF-8
};

struct NamedProblems {
  std::vector<NamedProblem> named;  // the first kNamedProblems
  std::size_t count = 0;
};

// One vCard file, read.
struct ContactSource {
  std::string name;  // as the summary names the file
  std::size_t contacts = 0;
  std::size_t undated = 0;            // cards without any date
  std::vector<ContactEntry> entries;  // in file order
  NamedProblems unreadDates;
  NamedProblems passedOver;       // dates read but not taken, and why
  NamedProblems yearsLeftOut;     // dates taken without their year, and why
  NamedProblems unnamed;          // cards with a date and no name
  std::size_t unreadCards = 0;    // cards with a date that cannot be read, or without a name
  bool nameEveryProblem = false;  // the check names them all, not the first kNamedProblems
};

// The year a list line may carry for a date of `year` (0: none): the
// listing shows no age for a year after `currentYear` and a wrong one for a
// year before 1000, so those are left out, and `why` says so.
int YearForList(int year, int currentYear, std::string& why);

// Adds the entries of a card that has ended; their years as YearForList
// gives them in `currentYear`.
void AddContact(ContactSource& source, Contact&& contact, int currentYear);

// What the merge gave each file.
struct SourceOutcome {
  std::size_t added = 0;
  std::size_t alreadyThere = 0;
  NamedProblems notHeld;  // names code page 437 cannot hold
};

struct ImportPlan {
  EncodingJudgement listEncoding;  // of the list as it was
  ListEncoding encoding = ListEncoding::kUtf8;
  std::vector<std::string> newLines;      // in the list's encoding, in date order
  std::vector<MonthAndDay> newLineDates;  // the date of each new line
  std::vector<SourceOutcome> outcomes;
};

// The lines the entries of `sources` add to the list `listBytes`. An entry is
// there already when the list, or an entry before it, has a dated line of the
// same day and month with the same first 40 characters of text. None into a
// Windows-1252 list, which the listing cannot show right.
ImportPlan PlanImport(std::string_view listBytes, const std::vector<ContactSource>& sources);

// The listing shows code page 437 or UTF-8, so a Windows-1252 list takes no
// new lines: they would be neither its encoding nor the one it is shown in.
bool RefusesList(const ImportPlan& plan);

// The refusal of a Windows-1252 list `listName`, with its line end; for a
// file (`isFile`), with the whole command that turns it into UTF-8.
std::string WindowsListRefusal(const std::string& listName, bool isFile);

// What the summary says of the list after the files' lines: that a mixed
// list takes its new lines in its larger kind's encoding, or which command
// lets a code page 437 list hold the names it could not; each line with its
// line end, or nothing.
std::string ListEncodingNotes(const ImportPlan& plan, const std::string& listName);

// "kontakte.vcf: 212 Kontakte, 23 ohne Datum, 187 Einträge übernommen,
// 9 schon vorhanden, 2 ohne lesbares Datum (Zeile 5410: BDAY:0000)", with
// its line end.
std::string ImportSummary(const ContactSource& source, const SourceOutcome& outcome);

}  // namespace tagesblick
