/*
 * Puts together German phrases that tell why a dated line is missing from the listing or where the
 * listing breaks off. Small helpers turn day numbers, list bytes and error numbers into text, and
 * the reason functions join these into whole messages. The functions keep no state, so the caller
 * must pair each day with the holder or failure of the same kind of year.
 */
#include "entries/not_shown.h"

#include <algorithm>

#include "calendar/day_of_year.h"
#include "text/ascii.h"
#include "text/code_page_437.h"
#include "text/coloured_text.h"
#include "text/number_text.h"

namespace tagesblick {
namespace {

// What the number rules refuse in a number: error 6 or error 13.
std::string RefusedNumberText(ErrorNumber number) {
  // Only a type mismatch gets this wording; every other error number falls through to the range
  // text.
  if (number == ErrorNumber::kTypeMismatch) return "Zahl, die nicht zu ihrem Typzeichen % oder & passt";
  return "Zahl au\u00dferhalb von -32768 bis 32767";
}

// "mit Fehler 6 (Überlauf)"
std::string ErrorText(ErrorNumber number) {
  return "mit Fehler " + std::to_string(static_cast<int>(number)) + " (" + ShownAsUtf8(FailureMessage(number)) + ")";
}

// "den 25.12.", "den 1.3. (in Schaltjahren den 29.2.)": the days a line is
// shown on, 0 where it is not.
std::string ShownDays(Int16 commonDay, Int16 leapDay) {
  // At least one of the two days must be nonzero, as leapDay goes into the date here unchecked.
  if (commonDay == 0) return "in Schaltjahren den " + ShownDate(kLeapYear, leapDay);
  std::string days = "den " + ShownDate(kCommonYear, commonDay);
  if (leapDay == 0) return days + " in Nicht-Schaltjahren";
  // The texts are compared, not the day numbers: days 60 and 61 are both 1.3., while day 60 in
  // both years is 1.3. and 29.2.
  if (ShownDate(kLeapYear, leapDay) != ShownDate(kCommonYear, commonDay)) {
    days += " (in Schaltjahren den " + ShownDate(kLeapYear, leapDay) + ")";
  }
  return days;
}

}  // namespace

std::string Quoted(std::string_view bytes) { return "\u201e" + ShownAsUtf8(bytes) + "\u201c"; }

std::string WrittenDate(std::string_view columns) {
  const std::string_view date = columns.substr(0, 6);
  // The size test comes first so that short columns are not indexed past their end. Only the shape
  // counts: 99.99. passes as plain.
  const bool plain = date.size() == 6 && IsAsciiDigit(date[0]) && IsAsciiDigit(date[1]) && date[2] == '.' &&
                     IsAsciiDigit(date[3]) && IsAsciiDigit(date[4]) && date[5] == '.';
  return plain ? std::string(date) : Quoted(date);
}

std::string ShownDate(Int16 year, Int16 dayOfYear) {
  const MonthAndDay date = MonthAndDayFromDayOfYear(year, dayOfYear);
  // No zeros are padded: day 64 of a common year gives 5.3., while WrittenDate keeps 05.03.
  return NumberTextWithoutBlank(date.dayOfMonth) + "." + NumberTextWithoutBlank(date.month) + ".";
}

std::string WhyNotShown(std::string_view columns, Int16 dayOfYear, const NamedLine& holder) {
  // The holder is not used here, so it may be empty for such a day.
  if (dayOfYear < 1) return WrittenDate(columns) + " gibt es nicht";
  return WrittenDate(columns) + " steht nach " + holder.date + " aus Zeile " + std::to_string(holder.line);
}

std::string NeverShownReason(std::string_view columns, Int16 commonDate, Int16 leapDate, const NamedLine& commonHolder,
                             const NamedLine& leapHolder) {
  // The day and its holder switch together: 0 and 60 take the leap pair. With both below 1, the
  // leap day leads to the "gibt es nicht" text.
  return WhyNotShown(columns, commonDate >= 1 ? commonDate : leapDate, commonDate >= 1 ? commonHolder : leapHolder) +
         "; der Eintrag erscheint nie";
}

std::string NeverInLeapYearsReason(std::string_view columns, Int16 leapDate, const NamedLine& leapHolder) {
  return "in Schaltjahren erscheint der Eintrag nie: " + WhyNotShown(columns, leapDate, leapHolder);
}

std::string NeverInCommonYearsReason(std::string_view columns, Int16 commonDate, const NamedLine& commonHolder) {
  return "in Nicht-Schaltjahren erscheint der Eintrag nie: " + WhyNotShown(columns, commonDate, commonHolder);
}

std::string BehindEndMarkReason(const NamedLine& endMark) {
  return "steht hinter der Endmarke " + endMark.date + " aus Zeile " + std::to_string(endMark.line) +
         "; der Eintrag erscheint nie";
}

std::string EndsListingReason(std::string_view columns, const LineFate& fate) {
  std::string when = ShownDate(kCommonYear, fate.commonFailDay);
  if (ShownDate(kLeapYear, fate.leapFailDay) != when) {
    when += " (in Schaltjahren am " + ShownDate(kLeapYear, fate.leapFailDay) + ")";
  }
  // A fate without a failure is reported as an overflow.
  const ErrorNumber number = fate.failure ? fate.failure->number : ErrorNumber::kOverflow;
  return "Datumsspalten " + Quoted(columns) + " ergeben eine " + RefusedNumberText(number) +
         "; die Anzeige bricht am " + when + " " + ErrorText(number) + " ab, von da an erscheint kein Eintrag";
}

std::string ColourEndsListingReason(std::string_view text, const Failure& failure, Int16 commonDay, Int16 leapDay) {
  std::string_view sequence = RefusedColourSequence(text);
  // A code that runs on into the age after the text is refused only there:
  // it is in the sequence left open at the text's end.
  if (sequence.empty()) sequence = text.substr(std::min(text.rfind(kColourEscape), text.size()));
  return "Farbfolge " + Quoted(sequence) + " mit einer " + RefusedNumberText(failure.number) + "; eine Anzeige, die " +
         ShownDays(commonDay, leapDay) + " zeigt, bricht dort " + ErrorText(failure.number) + " ab";
}

}  // namespace tagesblick
