#include "contacts/contact_parts.h"

#include <cstdint>
#include <utility>

namespace tagesblick {
namespace {

constexpr std::string_view kCardStart = "\nBEGIN:VCARD";

VcardLineSink LinesInto(ContactReading& reading) {
  return [&reading](const VcardLine& line) {
    AddVcardLine(reading.cards, line,
                 [&reading](Contact&& contact) { AddContact(reading.source, std::move(contact)); });
  };
}

void JoinProblems(NamedProblems& earlier, NamedProblems&& later, std::size_t linesBefore) {
  for (NamedProblem& problem : later.named) {
    if (earlier.named.size() == kNamedProblems) break;
    problem.line += linesBefore;
    earlier.named.push_back(std::move(problem));
  }
  earlier.count += later.count;
}

}  // namespace

ContactReading ReadingFromStart() {
  ContactReading reading;
  reading.lines.wanted = IsReadPropertyName;
  return reading;
}

ContactReading ReadingFromCardStart() {
  ContactReading reading = ReadingFromStart();
  // A byte order mark stands only at a file's start.
  reading.lines.startSeen = true;
  return reading;
}

void FeedContactBytes(ContactReading& reading, std::string_view bytes) {
  FeedVcardBytes(reading.lines, bytes, LinesInto(reading));
}

void FinishContactReading(ContactReading& reading) {
  FinishVcardBytes(reading.lines, LinesInto(reading));
  FinishVcardCards(reading.cards, [&reading](Contact&& contact) { AddContact(reading.source, std::move(contact)); });
}

std::size_t CardStartIn(std::string_view bytes) {
  const std::size_t at = bytes.find(kCardStart);
  return at == std::string_view::npos ? at : at + 1;
}

bool EndsBetweenCards(ContactReading& reading) {
  const VcardLineReader& lines = reading.lines;
  if (!lines.startSeen || !lines.atLineStart || lines.softBreak) return false;
  // A B neither continues the line before nor folds it: that line is whole.
  FinishVcardBytes(reading.lines, LinesInto(reading));
  return reading.cards.depth == 0;
}

void JoinLaterPart(ContactReading& earlier, ContactReading&& later) {
  const std::size_t linesBefore = earlier.lines.fileLine;
  ContactSource& to = earlier.source;
  ContactSource& from = later.source;
  to.contacts += from.contacts;
  to.entries.reserve(to.entries.size() + from.entries.size());
  for (ContactEntry& entry : from.entries) {
    // Counted as the reading from the start counts them, in 32 bits.
    entry.line += static_cast<std::uint32_t>(linesBefore);
    entry.nameLine += static_cast<std::uint32_t>(linesBefore);
    to.entries.push_back(std::move(entry));
  }
  JoinProblems(to.unreadDates, std::move(from.unreadDates), linesBefore);
  JoinProblems(to.unnamed, std::move(from.unnamed), linesBefore);
  to.unreadCards += from.unreadCards;
  earlier.lines.fileLine += later.lines.fileLine;
}

}  // namespace tagesblick
