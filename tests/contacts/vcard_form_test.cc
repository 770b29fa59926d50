// The form of a vCard file told by its first bytes, and its bytes turned
// into UTF-8 with LF line ends, in pieces of any size.
#include "contacts/vcard_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/recoded_text.h"

namespace tagesblick {
namespace {

using testing::Utf16WithMark;

// Checks the two stages that come before a vCard file is split into lines. VcardFormOf looks at
// the first bytes and gives the encoding, whether a CR alone ends lines, and the length of the
// byte order mark. A VcardDecoder holding that form then takes the bytes after the mark piece by
// piece and appends UTF-8 to a string. Between calls it remembers a character that was cut, so one
// decoder must see the pieces in order, with FinishVcardDecoding called last.
constexpr VcardEncoding kUtf8 = VcardEncoding::kUtf8;
constexpr VcardEncoding kLe = VcardEncoding::kUtf16Le;
constexpr VcardEncoding kBe = VcardEncoding::kUtf16Be;

// The first line end alone settles whether CR is the line end: "\r\n" and "\r\r\n" say no, a CR
// followed by something other than CRs and an LF says yes.
TEST(VcardFormOf, ByteOrderMarkAndFirstLineEnd) {
  struct Case {
    const char* name;
    std::string start;
    // True when start is all there is. "BEGIN:VCARD" then gives a form at once, while with false
    // the answer is still nullopt.
    bool wholeFile;
    // nullopt asks for more bytes; it does not mean that the file is bad.
    std::optional<VcardForm> form;
  };
  // Fills the kFormBytes window without a line end. The CR placed just after it in the last case
  // comes too late to count, so the form says that CR alone is no line end.
  const std::string longLine(kFormBytes, 'x');
  const Case cases[] = {
      {"CR LF", "BEGIN:VCARD\r\nVERSION:3.0", false, VcardForm{kUtf8, false, 0}},
      {"LF after a byte order mark",
       "\xEF\xBB\xBF"
       "BEGIN:VCARD\nV",
       false, VcardForm{kUtf8, false, 3}},
      {"CR CR LF", "BEGIN:VCARD\r\r\nV", false, VcardForm{kUtf8, false, 0}},
      {"CR alone", "BEGIN:VCARD\rVERSION:3.0\r", false, VcardForm{kUtf8, true, 0}},
      {"CR alone, an empty line after it", "BEGIN:VCARD\r\rV", false, VcardForm{kUtf8, true, 0}},
      {"UTF-16 LE, CR LF", Utf16WithMark("BEGIN:VCARD\r\nV", true), false, VcardForm{kLe, false, 2}},
      {"UTF-16 BE, CR alone", Utf16WithMark("BEGIN:VCARD\rV", false), false, VcardForm{kBe, true, 2}},
      {"UTF-16 LE, CR alone", Utf16WithMark("BEGIN:VCARD\rV", true), false, VcardForm{kLe, true, 2}},
      // Until what follows the first CRs is seen, the form is not known.
      {"CRs at the end of what came", "BEGIN:VCARD\r\r", false, std::nullopt},
      {"CRs at the end of the file", "BEGIN:VCARD\r", true, VcardForm{kUtf8, true, 0}},
      {"no line end yet", "BEGIN:VCARD", false, std::nullopt},
      {"no line end in the file", "BEGIN:VCARD", true, VcardForm{kUtf8, false, 0}},
      {"half a byte order mark", "\xEF\xBB", false, std::nullopt},
      {"an empty file", "", true, VcardForm{kUtf8, false, 0}},
      {"no line end in what tells", longLine + "\r" + "V", false, VcardForm{kUtf8, false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VcardFormOf(c.start, c.wholeFile), c.form);
    // What tells the form tells it however much more follows.
    if (c.form && !c.wholeFile) {
      // The added text starts with an LF on purpose: a start that ends in CR, as in the "CR alone"
      // case, must not turn into a CR LF file once its first line end has been judged.
      EXPECT_EQ(VcardFormOf(c.start + "\n" + longLine, false), c.form);
    }
  }
}

// Turned into UTF-8 in two pieces split at every place: the same as whole.
std::string DecodedInTwoPieces(const VcardForm& form, const std::string& bytes, std::size_t split) {
  // One decoder serves both pieces, because the half character at the split is kept in it.
  VcardDecoder decoder;
  decoder.form = form;
  std::string utf8;
  DecodeVcardBytes(decoder, std::string_view(bytes).substr(0, split), utf8);
  DecodeVcardBytes(decoder, std::string_view(bytes).substr(split), utf8);
  // Only the end of the input shows that a kept half will never be completed; here it becomes
  // U+FFFD. For "A\0B" in UTF-16 LE the single byte B is left over and the result is "A" and
  // U+FFFD.
  FinishVcardDecoding(decoder, utf8);
  return utf8;
}

// Broken input is replaced, not dropped, and decoding goes on behind it: after a high surrogate
// without its partner, the "A" that follows still comes out.
TEST(DecodeVcardBytes, ThePiecesOfEveryFormAsUtf8WithLf) {
  struct Case {
    const char* name;
    VcardForm form;
    std::string bytes;  // after the byte order mark
    std::string utf8;
  };
  // Has characters of one, two, three and four UTF-8 bytes; the last needs a surrogate pair in
  // UTF-16. The CR LF line ends are expected back unchanged, since just the CR-alone forms have
  // their CRs turned into LF.
  const std::string text = "FN:Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80\r\nBDAY:1990-03-04\r\n";
  // Byte strings with NULs need their length given, or they would end at the first NUL.
  const Case cases[] = {
      {"UTF-16 LE", VcardForm{kLe, false, 2}, Utf16WithMark(text, true).substr(2), text},
      {"UTF-16 BE", VcardForm{kBe, false, 2}, Utf16WithMark(text, false).substr(2), text},
      {"UTF-16 LE, CR alone", VcardForm{kLe, true, 2}, Utf16WithMark("A\rB\r", true).substr(2), "A\nB\n"},
      {"UTF-8, CR alone", VcardForm{kUtf8, true, 0}, "A\rB\r\rC", "A\nB\n\nC"},
      {"a lone low surrogate", VcardForm{kLe, false, 2},
       std::string("A\0\x00\xDC"
                   "B\0",
                   6),
       "A\xEF\xBF\xBD"
       "B"},
      {"a high surrogate without its low half", VcardForm{kBe, false, 2}, std::string("\xD8\x3D\0A", 4),
       "\xEF\xBF\xBD"
       "A"},
      {"a file cut inside a pair", VcardForm{kBe, false, 2}, std::string("\0A\xD8\x3D", 4), "A\xEF\xBF\xBD"},
      {"a file cut inside a unit", VcardForm{kLe, false, 2}, std::string("A\0B", 3), "A\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Both ends are included, so an empty first piece and an empty second piece are tried as well.
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      SCOPED_TRACE(std::string(c.name) + ", split at " + std::to_string(split));
      EXPECT_EQ(DecodedInTwoPieces(c.form, c.bytes, split), c.utf8);
    }
  }
}

TEST(DecodeVcardBytes, BetweenCharactersOnlyWhereNoneIsCut) {
  VcardDecoder decoder;
  decoder.form = VcardForm{kLe, false, 2};
  std::string utf8;
  // "=" is the byte 3D, so these four bytes are "A" and the high surrogate D83D. The bytes 00 and
  // DE then follow one by one and make DE00, which completes U+1F600. Until that last byte the
  // decoder is inside a character, first between two units and then within one.
  DecodeVcardBytes(decoder, std::string("A\0=\xD8", 4), utf8);
  EXPECT_FALSE(BetweenCharacters(decoder));
  DecodeVcardBytes(decoder, std::string("\x00", 1), utf8);
  EXPECT_FALSE(BetweenCharacters(decoder));
  DecodeVcardBytes(decoder, std::string("\xDE", 1), utf8);
  EXPECT_TRUE(BetweenCharacters(decoder));
  EXPECT_EQ(utf8, "A\xF0\x9F\x98\x80");
}

// No byte order mark is written, even when the form has a mark length of 2. The LF is widened to
// two bytes like any other character.
TEST(TextInForm, AsciiAsEachFormWritesIt) {
  EXPECT_EQ(TextInForm("\nB", VcardForm{kUtf8, false, 0}), "\nB");
  EXPECT_EQ(TextInForm("\nB", VcardForm{kLe, false, 2}), std::string("\n\0B\0", 4));
  EXPECT_EQ(TextInForm("\nB", VcardForm{kBe, false, 2}), std::string("\0\n\0B", 4));
}

}  // namespace
}  // namespace tagesblick
