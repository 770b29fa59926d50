// A vCard file as the lines its format defines: its form told by its first
// bytes and turned into UTF-8 (a byte order mark dropped, UTF-16 decoded);
// LF, CR LF and CR CR LF as line ends, and CR alone in a file whose first
// line ends so; a line beginning with a blank or tab continued onto the one
// above (the one blank dropped); and a quoted-printable value continued
// across its "=" soft line breaks.
// The bytes may come in pieces of any size; only the first kKeptLineBytes of
// a line are kept, so a photo of any size costs no memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/vcard_form.h"

namespace tagesblick {

inline constexpr std::size_t kKeptLineBytes = 2048;

struct VcardLine {
  std::string text;        // unfolded, without its line end; at most kKeptLineBytes
  bool cut = false;        // the line went on past kKeptLineBytes
  std::size_t number = 0;  // of the file's line where it begins, from 1
};

// Whether the lines of a property name (upper or lower case, without its
// group) are wanted; the others are passed over without being kept.
using VcardNameFilter = bool (*)(std::string_view name);

// The reader's state from one piece of bytes to the next.
struct VcardLineReader {
  VcardNameFilter wanted = nullptr;  // nullptr: every line
  bool startSeen = false;            // the file's form is known
  std::string startBytes;            // the first bytes, until they tell the form
  VcardDecoder decoder;              // the form, and a character that a piece's end cut
  std::string decoded;               // a piece turned into UTF-8, where the form is not that
  bool atLineStart = true;           // the next byte begins a line of the file
  std::size_t fileLine = 0;
  bool pendingOpen = false;  // `pending` holds a line begun
  VcardLine pending;
  bool quotedPrintable = false;  // the pending line's value is quoted-printable
  bool formKnown = false;        // ... and its name and parameters have been seen
  bool softBreak = false;        // the file's line before ended in a soft break
  bool unwanted = false;         // the pending line's name is not wanted: it is passed over
  char lastByte = 0;             // the last byte of the file's line, not a CR
};

using VcardLineSink = std::function<void(const VcardLine&)>;

// Where the line of the format that `bytes` is in ends: the first LF not
// followed by a blank or tab, or an LF that is the last byte (what follows
// it is still to come); bytes.size() when there is none. `lineEnds` counts
// the LFs before that place.
// Many bytes at a time, as far as the processor allows.
std::size_t UnfoldedLineEnd(std::string_view bytes, std::size_t& lineEnds);

// The same, one byte at a time: what the wide forms are held to.
std::size_t UnfoldedLineEndByteByByte(std::string_view bytes, std::size_t& lineEnds);

// Feeds the next piece of the file; `sink` gets each line that is complete.
void FeedVcardBytes(VcardLineReader& reader, std::string_view bytes, const VcardLineSink& sink);

// The end of the file: gives the last line.
void FinishVcardBytes(VcardLineReader& reader, const VcardLineSink& sink);

// Where a line's head ends, found in one pass: its name (up to the first
// ";" or ":") and its name and parameters (up to the first ":" outside
// quotes); npos while there is no such ":".
struct VcardHeadEnds {
  std::size_t name = std::string_view::npos;
  std::size_t colon = std::string_view::npos;
  bool operator==(const VcardHeadEnds&) const = default;
};

// Sixteen bytes at a time where the processor allows.
VcardHeadEnds VcardHeadEndsOf(std::string_view line);

// The same, one byte at a time: what the wide form is held to.
VcardHeadEnds VcardHeadEndsByteByByte(std::string_view line);

}  // namespace tagesblick
