// The contacts' birthdays and anniversaries in the listing: read before the
// first day, sorted once, and shown on each day after the list's entries,
// each text once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "contacts/contact_import.h"
#include "entries/entries_for_day.h"
#include "entries/list_encoding.h"
#include "entries/list_file.h"
#include "text/int16.h"

namespace tagesblick {

// One date of one contact.
struct ContactDay {
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::int16_t year = 0;    // 0: not known
  std::string text;         // UTF-8, whole: a name, or "Jahrestag " and the name
  std::uint32_t file = 0;   // in ContactDates::files
  std::uint32_t line = 0;   // of the card in its file
  std::uint32_t order = 0;  // in its file: a card's birthday comes before its other dates
};

// The dates of all contacts; once sorted, ordered by month and day, then by
// text, then by file name, and within one card in the card's order (the
// birthday first), and of the dates with the same month, day and first 40
// characters of text only the first is kept.
struct ContactDates {
  std::vector<std::string> files;  // the names; once sorted, in order
  std::vector<ContactDay> dates;
};

// Adds the entries of a file read to `dates`; they are taken.
void AddContactDates(ContactDates& dates, ContactSource& source);

// Orders the dates added, whatever order their files were read in.
void SortContactDates(ContactDates& dates);

// The dates shown on `day` of `year` (29 February on 1 March in a common
// year), from `next` on, where the walk over the days stands; `next` then
// stands after them. Days are asked for in ascending order; at a new year
// `next` starts again from 0.
std::span<const ContactDay> ContactDaysOn(const ContactDates& dates, std::size_t& next, Int16 year, Int16 day);

// Appends the pieces of `shown`, the dates of the listed day: each text (its
// first 40 characters) with its age in `year` and a blank, ordered by text
// and file. A text that the list's `listPieces` of the day already show is
// left out, and where such a piece's year differs from a contact's known
// year, its age is made the contact's. Names are written as UTF-8, or in
// code page 437 where `encoding` says so and it holds them.
void AppendContactPieces(std::span<const ContactDay> shown, Int16 year, const std::vector<EntryPiece>& listPieces,
                         ListEncoding encoding, ColouredText& line);

// A list line that a contact gives another year, for the check.
struct YearDiffers {
  std::size_t listLine = 0;
  int listYear = 0;  // 0: none
  const ContactDay* contact = nullptr;
};

// The contact that gives the list's `line` another year: one of the same
// day, month and first 40 characters of text, with another year that it
// knows; nothing for an undated line or one whose date does not read.
std::optional<YearDiffers> ContactWithOtherYear(const ContactDates& dates, const ListLine& line);

// The check's hint at the list's line that a contact gives another year.
std::string ContactYearHint(const ContactDates& dates, const YearDiffers& differs);

// The dated lines of the list `listBytes` that a contact gives another
// year, all at once: the twin of ContactWithOtherYear asked line by line as
// the check reads.
std::vector<YearDiffers> ListLinesWithOtherYears(const ContactDates& dates, std::string listBytes);

}  // namespace tagesblick
