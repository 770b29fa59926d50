/*
 * Feeds byte strings to the tally functions in pieces and compares the finished counts, first with
 * numbers written by hand, then with those of a line-by-line form on random bytes. Each tally
 * starts empty, takes its pieces in order and is closed by FinishTally before a count is read. The
 * piece size varies because a line, a CR LF pair or a UTF-8 sequence may be cut between two calls,
 * and the counts must not depend on where.
 */
#include "entries/file_tally.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tagesblick {
namespace {

using TallyPiece = void (*)(FileTally&, std::string_view);

// pieceSize must not be 0, or the loop would never advance. substr shortens the last piece to what
// is left. Empty input makes no call of `take` at all, so FinishTally alone decides its counts.
FileTally TallyInPieces(std::string_view bytes, std::size_t pieceSize, TallyPiece take) {
  FileTally tally;
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize) take(tally, bytes.substr(at, pieceSize));
  FinishTally(tally);
  return tally;
}

// EditorLines() also counts a last line that has no LF: "A\n" and a rest without one are two lines
// with a single LF.
void ExpectSameTally(const FileTally& fast, const FileTally& plain) {
  EXPECT_EQ(fast.encoding.utf8Lines, plain.encoding.utf8Lines);
  EXPECT_EQ(fast.encoding.otherLines, plain.encoding.otherLines);
  EXPECT_EQ(fast.encoding.windowsLines, plain.encoding.windowsLines);
  EXPECT_EQ(fast.lineEnds, plain.lineEnds);
  EXPECT_EQ(fast.EditorLines(), plain.EditorLines());
  EXPECT_EQ(fast.byte26Line, plain.byte26Line);
  EXPECT_EQ(fast.lostLines, plain.lostLines);
}

TEST(TallyBytes, CountsWhatTheWholeFileTells) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t utf8Lines, otherLines, windowsLines, editorLines;
    std::optional<std::size_t> byte26Line;
    std::size_t lostLines;
  };
  const std::string plain(100, 'x');  // more than a block of 64 between the lines that count
  // otherLines includes windowsLines: in the row with one of each kind, the 0x84 line and the 0xE4
  // line make 2 others, and the second is also the 1 Windows line. lostLines leaves out blank
  // lines but takes in text on the line of byte 26 itself, so "\xE4\x1a X\nY\n" loses 2.
  const Case cases[] = {
      {"ASCII", "01.01. A\r\n" + plain + "\r\n99.12.", 0, 0, 0, 3, std::nullopt, 0},
      {"a byte order mark is no line's byte",
       "\xEF\xBB\xBF"
       "01.01. A\r\n",
       0, 0, 0, 1, std::nullopt, 0},
      {"one of each kind, far apart",
       plain + "J\xC3\xBCrgen\n" + plain + "\nK\x84the\n" + plain + "\nK\xE4the\n" + plain, 1, 2, 1, 6, std::nullopt,
       0},
      {"a line of several kinds is not UTF-8", "\xC3\xBC \x84 \xC3\xBC\n", 0, 1, 0, 1, std::nullopt, 0},
      {"the last line without its LF", "A\n" + plain + "\xC3\xBC", 1, 0, 0, 2, std::nullopt, 0},
      {"byte 26 with two lines after it, one of them blank", "01.01. A\r\n\x1a\r\n \t\r\nB\xE4r\r\n", 0, 1, 1, 4, 2, 1},
      {"byte 26 as the last byte", plain + "\r\n\x1a", 0, 0, 0, 2, 2, 0},
      {"byte 26 inside a line with a byte above 127", "\xE4\x1a X\nY\n", 0, 1, 0, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Size 1 cuts inside each CR LF and UTF-8 sequence, while 65536 is longer than any of these
    // texts and hands each over whole.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{65536}}) {
      SCOPED_TRACE(pieceSize);
      const FileTally tally = TallyInPieces(c.bytes, pieceSize, TallyBytes);
      EXPECT_EQ(tally.encoding.utf8Lines, c.utf8Lines);
      EXPECT_EQ(tally.encoding.otherLines, c.otherLines);
      EXPECT_EQ(tally.encoding.windowsLines, c.windowsLines);
      EXPECT_EQ(tally.EditorLines(), c.editorLines);
      EXPECT_EQ(tally.byte26Line, c.byte26Line);
      EXPECT_EQ(tally.lostLines, c.lostLines);
    }
  }
}

// The 64-byte blocks, the lines that hold bytes above 127 and the pieces'
// ends fall anywhere: the tally is that of each line judged by itself.
TEST(TallyBytes, GivesWhatItsPlainTwinGives) {
  std::mt19937 random(7);
  // Parts that are broken alone can become whole beside a neighbour: "\xE4" followed by "\x81\x94"
  // is a valid three-byte UTF-8 sequence.
  const std::string parts[] = {"01.01.1960 Anna Bernd",
                               "\r\n",
                               "\n",
                               "\r",
                               "J\xC3\xBCrgen",
                               "K\x84the",
                               "K\xE4the",
                               "Gro\xDF",
                               "\xDF",
                               "\xE2\x82\xAC",
                               "\xF0\x9F\x8E\x82",
                               "\xC3",
                               "\x1a",
                               "\xEF\xBB\xBF",
                               std::string(70, 'x'),
                               "\xE4",
                               " ",
                               "\x81\x94"};
  for (int list = 0; list < 400; ++list) {
    std::string bytes;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) bytes += parts[random() % std::size(parts)];
    SCOPED_TRACE(::testing::PrintToString(bytes));
    // The reference is the line-by-line form given everything in one piece. Adding 1 to the size
    // keeps the piece size above 0 when no parts were drawn.
    const FileTally whole = TallyInPieces(bytes, bytes.size() + 1, TallyBytesByLines);
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{2}, std::size_t{13}, std::size_t{64}, std::size_t{100}, bytes.size() + 1}) {
      SCOPED_TRACE(pieceSize);
      ExpectSameTally(TallyInPieces(bytes, pieceSize, TallyBytes), whole);
      ExpectSameTally(TallyInPieces(bytes, pieceSize, TallyBytesWithoutAvx2), whole);
      ExpectSameTally(TallyInPieces(bytes, pieceSize, TallyBytesByLines), whole);
    }
  }
}

}  // namespace
}  // namespace tagesblick
