// A vCard file read in parts side by side: each later part from a place
// where a card begins, read as if the file began there. It is joined to the
// part before only where that part really ends between two cards at that
// place, so the contacts are those of one reading from the start; elsewhere
// the part before reads on and the later one is let go.
#pragma once

#include <cstddef>
#include <string_view>

#include "contacts/contact_import.h"
#include "contacts/vcard_cards.h"
#include "contacts/vcard_form.h"
#include "contacts/vcard_lines.h"

namespace tagesblick {

// Both layers of the vCard reader and what they have given so far.
struct ContactReading {
  VcardLineReader lines;
  VcardCardReader cards;
  ContactSource source;
  int currentYear = 0;  // what the years of entries are held to (AddContact)
};

// A reading of a file from its first byte.
ContactReading ReadingFromStart(int currentYear);

// A reading of the part of a file of that form from a place that
// CardStartIn found.
ContactReading ReadingFromCardStart(const VcardForm& form, int currentYear);

// Reads the next bytes.
void FeedContactBytes(ContactReading& reading, std::string_view bytes);

// The end of the file: the last line and a card cut off are read.
void FinishContactReading(ContactReading& reading);

// Where in `bytes` of a file of this form a later part may begin: the place
// just after a line end that "BEGIN:VCARD" follows, both as the form writes
// them; npos when there is none. `bytes` begin at a character's start.
std::size_t CardStartIn(std::string_view bytes, const VcardForm& form);

// Whether the bytes read so far, which end just before a place that
// CardStartIn found, end between two cards: no line goes on there and no card
// is open. Then the line before is read, as that place's B would have it read;
// the reading may go on from that place either way.
bool EndsBetweenCards(ContactReading& reading);

// Adds the contacts of `later`, read from the place where `earlier` ends
// between cards, to those of `earlier`, their lines counted on from there.
void JoinLaterPart(ContactReading& earlier, ContactReading&& later);

}  // namespace tagesblick
