// The lines of a vCard file as its format defines them.
#include "contacts/vcard_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vcard_file_lines.h"

namespace tagesblick {
namespace {

using testing::VcardLines;

// Checks how vCard bytes become logical lines, and the fast scans that look for line ends and for
// the head of a line. Bytes go into a VcardLineReader in pieces, and a sink gets each finished
// line with its text, its number in the file and a flag telling whether the text was cut. Folds
// and quoted-printable soft breaks are joined on the way, so one logical line can span many file
// lines. The scans that work in wide steps are compared with plain byte-by-byte versions, which
// serve as the reference.
std::vector<std::string> Texts(const std::vector<VcardLine>& lines) {
  std::vector<std::string> texts;
  for (const VcardLine& line : lines) texts.push_back(line.text);
  return texts;
}

// A fold loses its line end and exactly one blank or tab, so "\r\n  c" adds " c". A soft break
// loses the "=" and the line end but keeps a blank that follows. It counts only if
// QUOTED-PRINTABLE stands among the parameters, before the first colon outside quotes.
TEST(VcardLines, LineEndsFoldsAndSoftBreaks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"LF", "A:1\nB:2\n", {"A:1", "B:2"}},
      {"CR LF", "A:1\r\nB:2\r\n", {"A:1", "B:2"}},
      {"CR CR LF", "A:1\r\r\nB:2\r\r\n", {"A:1", "B:2"}},
      {"no line end at the end", "A:1\r\nB:2", {"A:1", "B:2"}},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "A:1\r\n",
       {"A:1"}},
      {"byte order mark only at the start", "A:\xEF\xBB\xBF\r\n", {"A:\xEF\xBB\xBF"}},
      {"folded with a blank", "FN:Hans M\r\n \xC3\xBCller\r\n", {"FN:Hans M\xC3\xBCller"}},
      {"folded with a tab", "FN:Hans\n\t M\n", {"FN:Hans M"}},
      {"folded twice", "NOTE:a\r\n b\r\n  c\r\n", {"NOTE:ab c"}},
      {"quoted-printable soft break",
       "FN;ENCODING=QUOTED-PRINTABLE:M=C3=BC=\r\nller\r\nX:1\r\n",
       {"FN;ENCODING=QUOTED-PRINTABLE:M=C3=BCller", "X:1"}},
      {"value begins on the next line",
       "FN;CHARSET=UTF-8;QUOTED-PRINTABLE:=\r\n=4D=C3=BC=\r\nller\r\n",
       {"FN;CHARSET=UTF-8;QUOTED-PRINTABLE:=4D=C3=BCller"}},
      {"soft break keeps a leading blank", "N;QUOTED-PRINTABLE:a=\r\n b\r\n", {"N;QUOTED-PRINTABLE:a b"}},
      {"no soft break without quoted-printable", "NOTE:a=\r\nB:2\r\n", {"NOTE:a=", "B:2"}},
      {"a quoted colon is no end of the parameters",
       "X;P=\"a:b\";QUOTED-PRINTABLE:v=\r\nw\r\n",
       {"X;P=\"a:b\";QUOTED-PRINTABLE:vw"}},
      {"quoted-printable in the value only", "NOTE:QUOTED-PRINTABLE=\r\nB:2\r\n", {"NOTE:QUOTED-PRINTABLE=", "B:2"}},
      {"empty lines stay lines", "A:1\r\n\r\nB:2\r\n", {"A:1", "", "B:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(VcardLines(c.bytes)), c.lines);
  }
}

TEST(VcardLines, NumbersAreThoseOfTheFirstFileLine) {
  const std::vector<VcardLine> lines = VcardLines("A:1\r\nB:2\r\n 3\r\n 4\r\nC:5\r\n");
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].number, 1U);
  EXPECT_EQ(lines[1].number, 2U);
  EXPECT_EQ(lines[2].number, 5U);
}

// Every cut of the bytes into pieces gives the same lines.
TEST(VcardLines, PiecesOfAnySize) {
  // Puts a byte order mark, a soft break, CR CR LF, a fold and a last line without a line end into
  // one text, so that small pieces cut through each of them.
  const std::string bytes =
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\r\nFN;QUOTED-PRINTABLE:a=\r\n=3Db\r\r\nNOTE:x\r\n y\nEND:VCARD";
  const std::vector<std::string> whole = Texts(VcardLines(bytes));
  for (std::size_t size = 1; size <= bytes.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<std::string> texts;
    // A new reader for each size, since it carries unfinished lines from one piece to the next.
    VcardLineReader reader;
    const VcardLineSink sink = [&texts](const VcardLine& line) { texts.push_back(line.text); };
    for (std::size_t at = 0; at < bytes.size(); at += size)
      FeedVcardBytes(reader, std::string_view(bytes).substr(at, size), sink);
    // "END:VCARD" has no line end and reaches the sink only through this call.
    FinishVcardBytes(reader, sink);
    EXPECT_EQ(texts, whole);
  }
}

TEST(VcardLines, LongLineKeepsItsStartOnly) {
  // These are 17 bytes, the length used below to insert the first line end.
  std::string bytes = "PHOTO;ENCODING=b:";
  // Each round adds one fold with 75 value bytes, so the unfolded line would be 17 + 75000 bytes
  // long.
  for (int i = 0; i < 1000; ++i) bytes += std::string(" ") + std::string(75, 'A') + "\r\n";
  bytes = bytes.substr(0, 17) + "\r\n" + bytes.substr(17) + "FN:X\r\n";
  const std::vector<VcardLine> lines = VcardLines(bytes);
  ASSERT_EQ(lines.size(), 2U);
  // The text stops at the limit and the cut flag is set, but reading goes on to the true end of
  // the line, so FN is still found whole.
  EXPECT_EQ(lines[0].text.size(), kKeptLineBytes);
  EXPECT_TRUE(lines[0].cut);
  EXPECT_EQ(lines[1].text, "FN:X");
  EXPECT_FALSE(lines[1].cut);
}

TEST(UnfoldedLineEnd, FindsTheLfThatNoFoldFollows) {
  // Two folds, one after CR LF with a blank and one after a bare LF with a tab.
  const std::string photo = std::string(70, 'A') + "\r\n " + std::string(70, 'B') + "\n\t" + std::string(20, 'C');
  struct Case {
    const char* name;
    std::string bytes;
    // The index of the LF, not of a CR before it, hence photo.size() + 1 where CR LF follows.
    // Without an end it is the size of the bytes.
    std::size_t end;
    // Counts the folded line ends passed on the way; the LF that ends the line is not among them.
    std::size_t lineEnds;
  };
  // In the last case the LF at index 15 is a fold. The blank is at 16, the 20 "y" fill 17 to 36,
  // and the real end is at 37 with one line end passed.
  const Case cases[] = {
      {"folded lines, then the next property", photo + "\r\nEND:VCARD\r\n", photo.size() + 1, 2},
      {"an LF as the last byte: what follows is to come", photo + "\r\n", photo.size() + 1, 2},
      {"no end in the bytes", photo, photo.size(), 2},
      {"a short line", "ab\ncd", 2, 0},
      {"an LF just past sixteen bytes", std::string(16, 'x') + "\nY", 16, 0},
      {"an LF at the sixteenth byte, a fold after it", std::string(15, 'x') + "\n " + std::string(20, 'y') + "\nZ", 37,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A start value that no case expects, which shows that the function sets the count and does
    // not add to it.
    std::size_t lineEnds = 99;
    EXPECT_EQ(UnfoldedLineEnd(c.bytes, lineEnds), c.end);
    EXPECT_EQ(lineEnds, c.lineEnds);
  }
}

// The wide steps (64 and 16 bytes) against one byte at a time: every place of
// an LF across the steps' edges, with and without a fold after it, and bytes
// that end just after an LF.
TEST(UnfoldedLineEnd, WideStepsFindWhatOneByteAtATimeFinds) {
  for (std::size_t size = 0; size <= 200; ++size) {
    // Steps of 3 save time and still reach every offset within a 64-byte step at the larger sizes,
    // as 3 and 64 share no factor.
    for (std::size_t lf = 0; lf < size; lf += 3) {
      for (const char after : {' ', '\t', 'X'}) {
        std::string bytes(size, 'a');
        // Folds every 7 bytes up to the LF looked at, then the LF.
        for (std::size_t fold = 5; fold + 1 < lf; fold += 7) {
          // The loop stops early enough that neither a fold nor its blank overwrites the LF under
          // test.
          bytes[fold] = '\n';
          bytes[fold + 1] = ' ';
        }
        bytes[lf] = '\n';
        // With the LF as the last byte there is nothing to set, and the three rounds are the same.
        if (lf + 1 < size) bytes[lf + 1] = after;
        SCOPED_TRACE("size " + std::to_string(size) + ", LF at " + std::to_string(lf) + ", then " + after);
        std::size_t wideEnds = 0;
        std::size_t plainEnds = 0;
        EXPECT_EQ(UnfoldedLineEnd(bytes, wideEnds), UnfoldedLineEndByteByByte(bytes, plainEnds));
        EXPECT_EQ(wideEnds, plainEnds);
      }
    }
  }
}

// The head's sixteen-byte steps against one byte at a time: each of ";",
// ":" and '"' at every place across the steps' edges, behind quotes that open
// and close in one step or across two, and lines with no ":" at all.
TEST(VcardHeadEnds, SixteenByteStepsFindWhatOneByteAtATimeFinds) {
  // The quoted front with 20 "q" is 24 bytes long, so its quotes open in the first sixteen-byte
  // step and close in the second. "N;" has its name end before the mark is reached.
  const std::string fronts[] = {"", "item1.X-ABDATE", "A\"B:C\"", "\"" + std::string(20, 'q') + ":;\"", "N;", "qUOTED"};
  for (const std::string& front : fronts) {
    for (std::size_t size = 0; size <= 70; ++size) {
      for (std::size_t mark = 0; mark < size; ++mark) {
        for (const char c : {';', ':', '"'}) {
          std::string line = front + std::string(size, 'x');
          line[front.size() + mark] = c;
          SCOPED_TRACE("front " + front + ", size " + std::to_string(size) + ", " + c + " at " + std::to_string(mark));
          EXPECT_EQ(VcardHeadEndsOf(line), VcardHeadEndsByteByByte(line));
        }
      }
    }
  }
}

// The name ends at the first ";" or ":" even inside quotes, while the colon must be outside them.
// In "\"a:b\".FN:Eva" this gives 2 for the name and 8 for the colon.
TEST(VcardHeadEnds, NameAndColonOutsideQuotes) {
  struct Case {
    const char* name;
    std::string line;
    std::size_t nameEnd;
    std::size_t colon;
  };
  constexpr std::size_t kNone = std::string_view::npos;
  const Case cases[] = {
      {"a bare name", "FN:Eva", 2, 2},
      {"parameters", "PHOTO;ENCODING=b;TYPE=JPEG:abc", 5, 26},
      {"a colon in a quoted parameter", "X;LABEL=\"a:b\":c", 1, 13},
      {"a group in quotes: the name ends at its colon, the head past it", "\"a:b\".FN:Eva", 2, 8},
      {"no colon", "just text; and more text past sixteen", 9, kNone},
      {"a long name", std::string(40, 'N') + ":v", 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VcardHeadEnds ends = VcardHeadEndsOf(c.line);
    EXPECT_EQ(ends.name, c.nameEnd);
    EXPECT_EQ(ends.colon, c.colon);
  }
}

}  // namespace
}  // namespace tagesblick
