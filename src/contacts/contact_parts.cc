/*
 * Chains the vCard layers for one stretch of bytes: decoded lines go to the card reader, and each
 * card that ends goes through AddContact into the reading's source. A stretch is fed, then either
 * finished as the file's end or tested with EndsBetweenCards. Only after that test holds may a
 * later part's results be joined, in file order, since each join moves the line count the next one
 * builds on.
 */
#include "contacts/contact_parts.h"

#include <cstdint>
#include <utility>

namespace tagesblick {
namespace {

constexpr std::string_view kCardStart = "BEGIN:VCARD";

// The sink refers to the reading it was made for, so it is usable only while that reading stays in
// place.
ContactSink ContactsInto(ContactReading& reading) {
  return [&reading](Contact&& contact) { AddContact(reading.source, std::move(contact), reading.currentYear); };
}

VcardLineSink LinesInto(ContactReading& reading) {
  return [&reading](const VcardLine& line) { AddVcardLine(reading.cards, line, ContactsInto(reading)); };
}

// The count covers unnamed problems too: 8 named and 5 more give 10 named and a count of 13.
void JoinProblems(NamedProblems& earlier, NamedProblems&& later, std::size_t linesBefore) {
  for (NamedProblem& problem : later.named) {
    if (earlier.named.size() == kNamedProblems) break;
    problem.line += linesBefore;
    earlier.named.push_back(std::move(problem));
  }
  earlier.count += later.count;
}

}  // namespace

ContactReading ReadingFromStart(int currentYear) {
  ContactReading reading;
  reading.lines.wanted = IsReadPropertyName;
  reading.currentYear = currentYear;
  return reading;
}

ContactReading ReadingFromCardStart(const VcardForm& form, int currentYear) {
  ContactReading reading = ReadingFromStart(currentYear);
  // The form is told at a file's start only.
  reading.lines.startSeen = true;
  reading.lines.decoder.form = form;
  return reading;
}

void FeedContactBytes(ContactReading& reading, std::string_view bytes) {
  FeedVcardBytes(reading.lines, bytes, LinesInto(reading));
}

void FinishContactReading(ContactReading& reading) {
  // Lines finish first, because the last one may be the END:VCARD that closes the open card.
  FinishVcardBytes(reading.lines, LinesInto(reading));
  FinishVcardCards(reading.cards, ContactsInto(reading));
}

std::size_t CardStartIn(std::string_view bytes, const VcardForm& form) {
  const std::string start = TextInForm(std::string(form.crLineEnds ? "\r" : "\n") + std::string(kCardStart), form);
  const std::size_t unit = UnitSize(form);
  // A UTF-16 unit begins at an even place only.
  for (std::size_t at = bytes.find(start); at != std::string_view::npos; at = bytes.find(start, at + 1)) {
    // The unit skipped is the line end: in "END:VCARD\nBEGIN:VCARD" with one-byte units the match
    // is at 9 and the result is 10.
    if (at % unit == 0) return at + unit;
  }
  return std::string_view::npos;
}

bool EndsBetweenCards(ContactReading& reading) {
  const VcardLineReader& lines = reading.lines;
  if (!lines.startSeen || !BetweenCharacters(lines.decoder) || !lines.atLineStart || lines.softBreak) return false;
  // A B neither continues the line before nor folds it: that line is whole.
  FinishVcardBytes(reading.lines, LinesInto(reading));
  // Depth is tested only now, as the line just read may be the END:VCARD that brings it to 0.
  return reading.cards.depth == 0;
}

void JoinLaterPart(ContactReading& earlier, ContactReading&& later) {
  const std::size_t linesBefore = earlier.lines.fileLine;
  ContactSource& to = earlier.source;
  ContactSource& from = later.source;
  to.contacts += from.contacts;
  to.undated += from.undated;
  to.entries.reserve(to.entries.size() + from.entries.size());
  for (ContactEntry& entry : from.entries) {
    // Counted as the reading from the start counts them, in 32 bits.
    entry.line += static_cast<std::uint32_t>(linesBefore);
    entry.nameLine += static_cast<std::uint32_t>(linesBefore);
    to.entries.push_back(std::move(entry));
  }
  JoinProblems(to.unreadDates, std::move(from.unreadDates), linesBefore);
  JoinProblems(to.passedOver, std::move(from.passedOver), linesBefore);
  JoinProblems(to.yearsLeftOut, std::move(from.yearsLeftOut), linesBefore);
  JoinProblems(to.unnamed, std::move(from.unnamed), linesBefore);
  to.unreadCards += from.unreadCards;
  earlier.lines.fileLine += later.lines.fileLine;
}

}  // namespace tagesblick
