/*
 * Checks that list files are split into lines by the same rules whether their bytes come from
 * memory, a pipe, a memory file or the disk, and that rewinding, locking and failing behave as
 * callers expect. Small inputs are compared with tables; large ones with a second way of reading,
 * either the same bytes in memory or ReadListLineBytewise. Reading moves a ListFile forward, so a
 * file drained by TextsOf must be rewound before it gives lines again. Files made from a
 * descriptor are closed through CloseListFile, which also ends the locks taken by OpenListFile.
 */
#include "entries/list_file.h"
#include "entries/list_pass.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>

#include "support/process.h"

namespace tagesblick {
namespace {

using namespace std::string_literals;

// The texts of every line; for lines under 40 bytes without a blank that is
// the whole line.
std::vector<std::string> TextsOf(ListFile& file) {
  std::vector<std::string> texts;
  // The same ListLine is filled again by each read, so its text is copied out before the next one.
  ListLine line;
  while (ReadListLine(file, line)) texts.push_back(line.text);
  return texts;
}

// Takes the bytes by value so that they can be moved into the file, while a caller's table entry
// stays as it was.
std::vector<std::string> TextsOf(std::string bytes) {
  ListFile file = ListFileFromBytes(std::move(bytes));
  return TextsOf(file);
}

struct LinesCase {
  const char* name;
  std::string bytes;
  // An empty vector means that the file has no line at all; a vector holding "" means one empty
  // line. Several cases differ only in this.
  std::vector<std::string> lines;
};

void ExpectLines(const std::vector<LinesCase>& cases) {
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextsOf(c.bytes), c.lines);
  }
}

// The first line end sets the kind of the file, here CR with or without LF. From then on a CR ends
// a line and takes one LF after it; a second LF is text. A CR directly after a lone LF is text
// too: in "x\r\na\n\rb\r\nc" the second line is "a\n\rb". A NUL between the two breaks that pair,
// so the CR ends the line again.
TEST(ReadListLine, DosLineEnds) {
  ExpectLines({
      {"empty file", "", {}},
      {"last line without line end", "ab", {"ab"}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", {"ab", "cd"}},
      {"empty line between", "ab\r\r\ncd", {"ab", "", "cd"}},
      {"CR LF taken as one line end", "ab\r\n\r\ncd", {"ab", "", "cd"}},
      {"lone LF is part of the line", "ab\r\n\ncd\nef\r", {"ab", "\ncd\nef"}},
      {"CR after a lone LF is kept", "x\r\na\n\rb\r\nc", {"x", "a\n\rb", "c"}},
      {"LF CR LF CR kept", "x\r\na\n\r\n\rb\r", {"x", "a\n\r\n\rb"}},
      {"a NUL between LF and CR", "x\r\na\n\0\rb\r"s, {"x", "a\n", "b"}},
  });
}

// When the first line end is LF, only LF ends a line, and one CR directly before it is dropped:
// "ef\r\r\n" leaves "ef\r". A CR followed by a NUL, or by the end of the file, is kept as text.
TEST(ReadListLine, UnixLineEnds) {
  ExpectLines({
      {"LF", "ab\ncd\n", {"ab", "cd"}},
      {"empty line between", "ab\n\ncd", {"ab", "", "cd"}},
      {"CR before LF dropped", "ab\ncd\r\nef", {"ab", "cd", "ef"}},
      {"lone CR is part of the line", "ab\ncd\ref\r\r\n", {"ab", "cd\ref\r"}},
      {"CR at the end kept", "ab\ncd\r", {"ab", "cd\r"}},
      {"CR NUL LF keeps the CR", "ab\ncd\r\0\n"s, {"ab", "cd\r"}},
      {"first line end CR LF makes a DOS file", "ab\r\ncd\nef\r\n", {"ab", "cd\nef"}},
      {"first line end CR alone makes a DOS file", "ab\rcd\nef", {"ab", "cd\nef"}},
  });
}

// A NUL adds nothing to the text but still makes a line begin, so "\0\0" gives one empty line
// where an empty file gives none. Byte 26 ends the file wherever it stands: bytes before it on its
// line are still given, but a line that would begin with it does not exist. The literals with a
// NUL need the s suffix, since a plain C string would stop there.
TEST(ReadListLine, NulAndEndOfFileMark) {
  ExpectLines({
      {"NUL dropped", "a\0b\0\r\n"s, {"ab"}},
      {"only NULs before the end give an empty line", "\0\0"s, {""}},
      {"only NULs before a line end", "ab\r\n\0\0\r\ncd"s, {"ab", "", "cd"}},
      {"NUL line before byte 26", "ab\r\n\0\x1a"s, {"ab", ""}},
      {"byte 26 between lines",
       "ab\r\n\x1a"
       "cd\r\n",
       {"ab"}},
      {"byte 26 inside a line",
       "ab\x1a"
       "cd\r\nef",
       {"ab"}},
      {"byte 26 after CR", "ab\r\x1a\n", {"ab"}},
      {"byte 26 first",
       "\x1a"
       "ab",
       {}},
      {"byte 26 in a Unix file", "ab\ncd\r\x1a\n", {"ab", "cd\r"}},
  });
}

// The mark is skipped only when its three bytes are the very first of the file; even a NUL before
// it turns it into text. Skipping it does not begin a line, so the mark alone gives no line, while
// the mark and a line end give an empty one.
TEST(ReadListLine, ByteOrderMark) {
  ExpectLines({
      {"skipped at the start",
       "\xEF\xBB\xBF"
       "ab\r\ncd",
       {"ab", "cd"}},
      {"alone is an empty file", "\xEF\xBB\xBF", {}},
      {"before a line end", "\xEF\xBB\xBF\r\nab", {"", "ab"}},
      {"part of one is kept",
       "\xEF\xBB"
       "ab",
       {"\xEF\xBB"
        "ab"}},
      {"kept on a later line",
       "ab\r\n\xEF\xBB\xBF"
       "cd",
       {"ab",
        "\xEF\xBB\xBF"
        "cd"}},
      {"after a NUL it is kept", "\0\xEF\xBB\xBF"s, {"\xEF\xBB\xBF"}},
  });
}

// The columns are the first ten bytes of the line, whatever they hold. The text begins after the
// first blank, wherever that is, and takes only that one blank away; without a blank it begins
// with the line. It is cut at forty characters, not bytes.
TEST(ReadListLine, ColumnsTextAndNumber) {
  struct Case {
    const char* name;
    std::string line;
    std::string columns;
    std::string text;
    bool textCut;
  };
  const std::string forty(40, 'a');
  const std::string umlaut = "\xC3\xA4";  // a valid two-byte sequence
  std::string umlauts;
  for (int i = 0; i < 45; ++i) umlauts += umlaut;
  // Without a blank, the 11 bytes of "01.01.1950-" leave room for 29 of the forty that follow. Of
  // 45 two-byte umlauts, forty are kept, which makes 80 bytes. A byte that is no valid UTF-8
  // counts as one character.
  const Case cases[] = {
      {"dated", "01.01.1950 A", "01.01.1950", "A", false},
      {"short line", "1.2", "1.2", "1.2", false},
      {"two blanks", "01.01.1950  A ", "01.01.1950", " A ", false},
      {"forty after the blank", "01.01.1950 " + forty, "01.01.1950", forty, false},
      {"cut to forty", "01.01.1950 " + forty + "bcd", "01.01.1950", forty, true},
      {"no blank: first forty, date included", "01.01.1950-" + forty, "01.01.1950", "01.01.1950-" + forty.substr(0, 29),
       true},
      {"blank for a leading zero", " 5.03.1960 A", " 5.03.1960", "5.03.1960 A", false},
      {"blank in column 7", "05.03. 1960 A", "05.03. 196", "1960 A", false},
      {"UTF-8 not split", "01.01.1950 " + std::string(39, 'x') + umlaut + "b", "01.01.1950",
       std::string(39, 'x') + umlaut, true},
      {"forty two-byte characters", "01.01.1950 " + umlauts, "01.01.1950", umlauts.substr(0, 80), true},
      {"code page 437 bytes one each", "01.01.1950 " + std::string(41, '\x84'), "01.01.1950", std::string(40, '\x84'),
       true},
      {"escape kept", "01.01.1950 \x1b[31mX", "01.01.1950", "\x1b[31mX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line under test comes second, so that "x" and its CR LF have already made this a DOS
    // file and the line number must be 2.
    ListFile file = ListFileFromBytes("x\r\n" + c.line + "\r\n");
    ListLine line;
    ASSERT_TRUE(ReadListLine(file, line));
    ASSERT_TRUE(ReadListLine(file, line));
    EXPECT_EQ(line.columns, c.columns);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.textCut, c.textCut);
    EXPECT_EQ(line.number, 2u);
    EXPECT_FALSE(ReadListLine(file, line));
    EXPECT_EQ(line.text, c.text) << "a read past the end leaves the line alone";
  }
}

// The calendar export asks for the whole text; the listing does not, and
// its lines keep no more than before.
TEST(ReadListLine, WholeTextWhenAsked) {
  struct Case {
    const char* name;
    std::string line;
    std::string wholeText;
  };
  const std::string umlaut = "\xC3\xA4";
  std::string umlauts;
  for (int i = 0; i < 1100; ++i) umlauts += umlaut;
  // The whole text has a bound of its own, a thousand characters: of 1100 two-byte umlauts it
  // keeps 2000 bytes. It begins where the short text begins, so a line without a blank is kept
  // from its first byte.
  const Case cases[] = {
      {"past forty", "01.01.1950 " + std::string(100, 'a'), std::string(100, 'a')},
      {"no blank: the whole line", "01.01.1950-" + std::string(50, 'b'), "01.01.1950-" + std::string(50, 'b')},
      {"cut at a thousand characters", "01.01. " + std::string(1500, 'c'), std::string(1000, 'c')},
      {"a character of two bytes counts once", "01.01. " + umlauts, umlauts.substr(0, 2000)},
      {"NUL dropped", "01.01. ab"s + '\0' + "cd" + std::string(45, 'd'), "abcd" + std::string(45, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Followed by another line and as the last line: the reader's two ways.
    for (const std::string& after : {"\r\n99.12.\r\n"s, ""s}) {
      ListFile file = ListFileFromBytes("x\r\n" + c.line + after);
      // The wish belongs to the file, not to the line, so it is set before the first read.
      file.keepWholeText = true;
      ListLine line;
      ASSERT_TRUE(ReadListLine(file, line));
      ASSERT_TRUE(ReadListLine(file, line));
      EXPECT_EQ(line.wholeText, c.wholeText);
      // The short text must be the beginning of the whole one, and textCut must be true exactly
      // when the whole one goes on after it.
      EXPECT_EQ(line.text, line.wholeText.substr(0, line.text.size()));
      EXPECT_EQ(line.text.size() < line.wholeText.size(), line.textCut);

      // The same bytes without the flag: the whole text stays empty, and the short text does not
      // depend on the flag.
      ListFile listing = ListFileFromBytes("x\r\n" + c.line + after);
      ListLine listed;
      ASSERT_TRUE(ReadListLine(listing, listed));
      ASSERT_TRUE(ReadListLine(listing, listed));
      EXPECT_TRUE(listed.wholeText.empty());
      EXPECT_EQ(listed.text, line.text);
    }
  }
}

TEST(ReadListLine, LongLineKeepsBoundedParts) {
  // The second blank, before the z, lies megabytes behind the first and must not move the start of
  // the text.
  const std::string longLine = "01.01.1950 " + std::string(6 * 1024 * 1024, 'y') + " z";
  ListFile file = ListFileFromBytes(longLine + "\r\n02.01.1990 B");
  ListLine line;
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.columns, "01.01.1950");
  EXPECT_EQ(line.text, std::string(40, 'y'));
  EXPECT_TRUE(line.textCut);
  // Forty characters of at most four bytes each make 160 bytes. Checking the capacity and not the
  // size shows that the long line was not gathered first and cut afterwards.
  EXPECT_LE(line.text.capacity(), 160u);
  EXPECT_LE(line.columns.capacity(), 160u);
  // The rest of the long line has to be skipped up to its line end, or this read would return more
  // of its y bytes.
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.text, "B");
}

TEST(RewindListFile, StartsAgainAtTheTop) {
  ListFile file = ListFileFromBytes(
      "\xEF\xBB\xBF"
      "ab\ncd\n");
  EXPECT_TRUE(file.rewindable);
  EXPECT_EQ(TextsOf(file), (std::vector<std::string>{"ab", "cd"}));
  // The file stands at its end here. Going back to the top must skip the byte order mark a second
  // time and count lines from 1 again.
  ASSERT_TRUE(RewindListFile(file));
  ListLine line;
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.text, "ab");
  EXPECT_EQ(line.number, 1u);
}

TEST(RewindListFile, PipeCannotBeRewound) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(write(ends[1], "ab\r\n", 4), 4);
  // With the writing end closed, the reader meets the end of the file after four bytes; left open,
  // the second read would wait forever.
  close(ends[1]);
  ListFile file = ListFileFromDescriptor(ends[0]);
  EXPECT_FALSE(file.rewindable);
  EXPECT_EQ(TextsOf(file), std::vector<std::string>{"ab"});
  EXPECT_FALSE(RewindListFile(file));
  // A refused rewind leaves the file where it was, at its end, so there is still no line to read.
  ListLine line;
  EXPECT_FALSE(ReadListLine(file, line));
  CloseListFile(file);
  EXPECT_EQ(file.fd, -1);
}

// A kept pipe is read again from its copy after any number of lines, and on
// from the pipe where the copy ends, in reads of any size.
TEST(KeepStreamForRewind, PipeReadsAgainAfterAnyLine) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "01.01.1950 Zeile" + std::to_string(i) + "\r\n";
  const std::vector<std::string> all = TextsOf(bytes);
  for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{100}, kListReadBlock}) {
    // With 40 lines this goes from 0 to 39 in steps of three, so the rewind comes before any read,
    // in the middle, and with one line left.
    for (std::size_t before = 0; before <= all.size(); before += 3) {
      SCOPED_TRACE(std::to_string(blockSize) + " bytes a read, rewound after " + std::to_string(before) + " lines");
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      // The 40 lines make 790 bytes, few enough for the pipe to take at once although nobody reads
      // yet.
      ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(ends[1]);
      ListFile file = ListFileFromDescriptor(ends[0]);
      file.blockSize = blockSize;
      // Must come before the first read, since a stream that has already given a line is not kept.
      KeepStreamForRewind(file);
      ListLine line;
      for (std::size_t i = 0; i < before; ++i) ASSERT_TRUE(ReadListLine(file, line));
      ASSERT_TRUE(RewindListFile(file));
      EXPECT_EQ(TextsOf(file), all);
      // The pipe has been read to its end by now, so this second run can come only from the copy.
      ASSERT_TRUE(RewindListFile(file));
      EXPECT_EQ(TextsOf(file), all);
      EXPECT_FALSE(StreamKeptTooLong(file));
      // Three readings of the start must not store any byte twice: the copy stays within the 790
      // bytes sent.
      EXPECT_LE(file.streamCopy.size, bytes.size());
      CloseListFile(file);
    }
  }
}

// Only a stream is kept, and only from its top.
TEST(KeepStreamForRewind, KeepsNothingOfAFileOrOfAStreamAlreadyRead) {
  ListFile inMemory = ListFileFromBytes("01.01. A\r\n");
  KeepStreamForRewind(inMemory);
  EXPECT_FALSE(inMemory.keepsStream);

  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(write(ends[1], "A\r\nB\r\n", 6), 6);
  close(ends[1]);
  ListFile pipe = ListFileFromDescriptor(ends[0]);
  ListLine line;
  // One line is enough to make the request come too late. The rewind then fails instead of
  // starting again at the second line.
  ASSERT_TRUE(ReadListLine(pipe, line));
  KeepStreamForRewind(pipe);
  EXPECT_FALSE(pipe.keepsStream);
  EXPECT_FALSE(RewindListFile(pipe));
  CloseListFile(pipe);
}

// Bytes fed through a pipe in small odd pieces cross the reader's block
// boundaries at every point of the line rules; they must read as the same
// bytes held in memory.
TEST(ReadListLine, PipeReadsLikeBytesInMemory) {
  // The fixed seed makes a failing run repeat with the same bytes.
  std::mt19937 random(20250101);
  // Holds the bytes that the line rules treat specially, with a few plain ones. Byte 26 among them
  // would end the reading after a few lines and leave the block boundaries untested.
  const char alphabet[] = {'a', ' ', '\r', '\n', '\0', '1', '.', '\xEF', '\xBB', '\xBF'};
  // Both bounds are inclusive, and a list of chars has no closing NUL, so the picks are 0 to 9 for
  // ten bytes.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  for (const bool unixFile : {false, true}) {
    SCOPED_TRACE(unixFile ? "Unix" : "DOS");
    // The fixed first line settles the kind of the file; otherwise the first random CR or LF
    // would.
    std::string bytes = unixFile ? "\xEF\xBB\xBF"
                                   "01.01.1950 a\n"
                                 : "\xEF\xBB\xBF"
                                   "01.01.1950 a\r\n";
    while (bytes.size() < 300 * 1024) bytes += alphabet[pick(random)];
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // The writer needs its own thread: 300 KiB is more than a pipe holds by default, so writing it
    // all before reading would block for good.
    std::thread writer([&bytes, out = ends[1]] {
      std::size_t at = 0;
      std::size_t piece = 1;
      while (at < bytes.size()) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        const ssize_t written = write(out, bytes.data() + at, count);
        if (written <= 0) break;
        // A write may take fewer bytes than offered, so the position moves by what was really
        // written.
        at += static_cast<std::size_t>(written);
        // Gives sizes from 1 to 9973 in no regular step: 1, 11, 81, 571, 4001, 8065 and so on.
        piece = (piece * 7 + 3) % 9973 + 1;
      }
      // Without this close the reader would never see the end of the file, and TextsOf would not
      // return.
      close(out);
    });
    ListFile piped = ListFileFromDescriptor(ends[0]);
    const std::vector<std::string> fromPipe = TextsOf(piped);
    // The thread uses `bytes` by reference and must be joined before either goes out of scope. The
    // reading end is closed only afterwards, so that no write meets a pipe without a reader.
    writer.join();
    CloseListFile(piped);
    const std::vector<std::string> fromMemory = TextsOf(bytes);
    // Two readings that both stopped early would also be equal; this makes sure that there was
    // much to compare.
    EXPECT_GT(fromMemory.size(), 1000u);
    EXPECT_EQ(fromPipe, fromMemory);
  }
}

bool SameLine(const ListLine& a, const ListLine& b) {
  // wholeText is not compared, since the files checked with this do not ask for it.
  return a.columns == b.columns && a.text == b.text && a.textCut == b.textCut && a.number == b.number;
}

// Lines from `make`, each with the line end the file's kind gives it.
template <typename Make>
std::string ListOf(std::size_t lines, const char* lineEnd, Make make) {
  std::string bytes;
  // `make` has to return a std::string: a plain character pointer could not be joined to lineEnd
  // with +. The last line gets a line end as well.
  for (std::size_t i = 0; i < lines; ++i) bytes += make(i) + lineEnd;
  return bytes;
}

// Passes over lines while they do not begin with "S", and keeps each one.
struct KeepLines {
  // A pointer, because the pass takes this object by value: each copy still fills the caller's
  // vector.
  std::vector<std::string>* kept;
  bool operator()(std::string_view bytes) {
    // A refused line is not recorded; the caller must get it from ReadListLine instead.
    if (bytes.starts_with('S')) return false;
    // Copies the bytes, since the view does not own them.
    kept->emplace_back(bytes);
    return true;
  }
};

// A list file held by a memory file, read `blockSize` bytes at a time.
ListFile ListFileInMemoryFile(const std::string& bytes, std::size_t blockSize) {
  const int fd = memfd_create("geb.kal", MFD_CLOEXEC);
  // EXPECT and not ASSERT, because an ASSERT returns without a value and so fits only functions
  // that return void.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Writing has moved the offset to the end, where the first read would find nothing.
  EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
  ListFile file = ListFileFromDescriptor(fd);
  file.blockSize = blockSize;
  return file;
}

// Rewinding after any number of lines gives the whole file again, whether
// the reads had dropped its first bytes or the file stood whole in memory.
TEST(RewindListFile, ReadsTheWholeFileAgainAfterAnyLine) {
  const std::string bytes = ListOf(40, "\r\n", [](std::size_t i) { return "01.01.1950 Zeile" + std::to_string(i); });
  const std::vector<std::string> all = TextsOf(bytes);
  for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{100}, kListReadBlock}) {
    for (std::size_t before = 0; before <= all.size(); before += 3) {
      SCOPED_TRACE(std::to_string(blockSize) + " bytes a read, rewound after " + std::to_string(before) + " lines");
      // A new file for each round, so that nothing buffered by an earlier one can help the rewind.
      ListFile file = ListFileInMemoryFile(bytes, blockSize);
      ListLine line;
      for (std::size_t i = 0; i < before; ++i) ASSERT_TRUE(ReadListLine(file, line));
      ASSERT_TRUE(RewindListFile(file));
      EXPECT_EQ(TextsOf(file), all);
      ASSERT_TRUE(RewindListFile(file));
      EXPECT_EQ(TextsOf(file), all);
      CloseListFile(file);
    }
  }
}

// A file that fits in one read is not asked for again at a rewind; a larger
// one is, and shows what the file holds by then.
TEST(RewindListFile, ReadsAgainFromTheSystemOnlyAFileNotHeldWhole) {
  // 200 lines of five bytes make 1000 bytes: ten reads of 100 bytes, or a single one of
  // kListReadBlock. The return type is spelled out because ListOf needs a std::string.
  const std::string many = ListOf(200, "\r\n", [](std::size_t) -> std::string { return "alt"; });
  for (const std::size_t blockSize : {std::size_t{100}, kListReadBlock}) {
    SCOPED_TRACE(blockSize);
    ListFile file = ListFileInMemoryFile(many, blockSize);
    EXPECT_EQ(TextsOf(file).size(), 200u);
    // Changes the file behind the reader's back. pwrite does not move the offset that the
    // descriptor shares with the reader, and "neu" is as long as "alt", so the line ends stay in
    // place.
    ASSERT_EQ(pwrite(file.fd, "neu", 3, 0), 3);
    ASSERT_TRUE(RewindListFile(file));
    ListLine line;
    ASSERT_TRUE(ReadListLine(file, line));
    // The old text shows that the bytes in memory were used again, the new text that the file was.
    EXPECT_EQ(line.text, blockSize == kListReadBlock ? "alt" : "neu");
    CloseListFile(file);
  }
}

// The pass with either form of the block classing.
using KeepingPass = KeepLines (*)(ListFile&, KeepLines);
// The trace in the test below calls the second entry portable, so the order matters.
constexpr KeepingPass kPasses[] = {PassOverCommonLines<KeepLines>, PassOverCommonLinesWithoutAvx2<KeepLines>};

// Reads `file` to its end, passing over lines between the reads with
// `pass`; each line read or passed over must be the one that reading every
// line by the rules gives at that place, and another must follow each line
// passed over. Returns how many were passed over.
std::size_t ReadWithPasses(ListFile& file, KeepingPass pass, const std::vector<ListLine>& byRules) {
  std::size_t passed = 0;
  std::size_t next = 0;  // index into byRules of the next line
  ListLine line;
  // Each round lets the pass take what it will and then reads one line by the ordinary way. That
  // read moves the file on even when the pass takes nothing, and ends the loop when no line is
  // left.
  for (;;) {
    std::vector<std::string> kept;
    pass(file, KeepLines{&kept});
    for (const std::string& bytes : kept) {
      // The pass hands over bare bytes, so they are read as a small file of their own to get
      // columns, text and cut mark for the comparison.
      ListFile alone = ListFileFromBytes(bytes + "\r\n");
      ListLine read;
      EXPECT_TRUE(ReadListLineBytewise(alone, read));
      // In its own file the line has number 1; it gets the number of its place in the whole file.
      read.number = next + 1;
      // The bound is tested first, so that a line too many is reported and not looked up past the
      // end of byRules.
      EXPECT_TRUE(next < byRules.size() && SameLine(read, byRules[next])) << "passed over as line " << next + 1;
      ++next;
    }
    passed += kept.size();
    EXPECT_EQ(file.lineNumber, next) << "the line number counts the lines passed over";
    if (!kept.empty()) {
      // Strictly less: after a line passed over, `next` must still point at a line. If the pass
      // took the last one, both would be equal.
      EXPECT_LT(next, byRules.size()) << "another line follows each line passed over";
    }
    if (!ReadListLine(file, line)) break;
    EXPECT_TRUE(next < byRules.size() && SameLine(line, byRules[next])) << "read as line " << next + 1;
    ++next;
  }
  // Catches lines lost at the end, which the comparisons above would not notice.
  EXPECT_EQ(next, byRules.size()) << "as many lines as by the rules";
  return passed;
}

// Files of many lines, with the bytes that the line rules look at placed
// around the 64-byte blocks that the pass classes, read from memory and
// through reads of several block sizes, with either form of the classing.
TEST(PassOverCommonLines, LeavesWhatReadingEveryLineLeaves) {
  std::mt19937 random(1960);
  const auto text = [&random](std::size_t shortest, std::size_t longest) {
    // These 11 bytes are filled up with letters to the drawn size, or cut down to it: a size of 4
    // leaves "05.0".
    std::string line = "05.03.1960 ";
    const std::size_t size = shortest + random() % (longest - shortest + 1);
    while (line.size() < size) line += static_cast<char>('a' + random() % 26);
    return line.substr(0, size);
  };
  const auto every = [](std::size_t step, std::string line, std::string other) {
    // The odd line comes last in each group: a step of 3 gives line, line, other. The file
    // therefore begins with the usual line, whose line end settles its kind. The strings are
    // captured by copy because the inner function outlives this call.
    return [=](std::size_t i) { return i % step == step - 1 ? other : line; };
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool mostPassed;  // the file is regular enough that most lines must be passed over
  };
  // Lines of 61 to 67 bytes take 63 to 69 with CR LF, so their ends drift across the 64-byte
  // blocks. "Stop" begins with the S that KeepLines refuses, which makes the pass halt and start
  // again. In the case with byte 26, 1999 lines come before the mark and nothing after it may
  // appear.
  const Case cases[] = {
      {"DOS lines of 20 to 60 bytes", ListOf(3000, "\r\n", [&](std::size_t) { return text(20, 60); }), true},
      {"Unix lines of 20 to 60 bytes", ListOf(3000, "\n", [&](std::size_t) { return text(20, 60); }), true},
      {"lines of 1 to 4 bytes", ListOf(6000, "\r\n", [&](std::size_t) { return text(1, 4); }), true},
      {"lines of 200 to 400 bytes", ListOf(600, "\r\n", [&](std::size_t) { return text(200, 400); }), true},
      {"line ends on every place of a block",
       ListOf(3000, "\r\n", [&](std::size_t i) { return text(61 + i % 7, 61 + i % 7); }), true},
      {"empty Unix lines", ListOf(3000, "\n", every(3, "", "05.03. A")), true},
      {"tabs and control bytes", ListOf(3000, "\r\n", every(2, "05.03.\t\x0c\x1b A", "05.03. B")), true},
      {"a refused line now and then", ListOf(3000, "\r\n", every(97, "05.03.1960 Anna Bernd", "Stop")), true},
      {"a lone CR", ListOf(3000, "\r\n", every(500, "05.03.1960 Anna", "05.03.1960 A\rB")), false},
      {"a lone LF", ListOf(3000, "\r\n", every(500, "05.03.1960 Anna", "05.03.1960 A\nB")), false},
      {"a lone LF first in a line a little after a lone CR",
       ListOf(3000, "\r\n",
              [&](std::size_t i) {
                // The lone CR splits this line in two. Two places on, the leading LF is text,
                // because the CR LF before it has already taken its one LF.
                if (i % 50 == 47) return std::string("05.03. A\rB");
                if (i % 50 == 49) return std::string("\n05.03. C");
                return text(20, 60);
              }),
       false},
      {"a CR in a Unix line", ListOf(3000, "\n", every(500, "05.03.1960 Anna", "05.03.1960 A\rB")), false},
      {"NUL in lines",
       ListOf(3000, "\r\n",
              every(500, "05.03.1960 Anna",
                    "05.0\0"
                    "3.1960 A"s)),
       false},
      {"NUL first",
       ListOf(3000, "\r\n",
              every(500, "05.03.1960 Anna",
                    "\0"
                    "05.03.1960 A"s)),
       false},
      {"byte 26 ends the file", ListOf(3000, "\r\n", every(2000, "05.03.1960 Anna", "\x1a")), false},
      {"a line longer than a read",
       ListOf(300, "\r\n", every(100, "05.03.1960 Anna", "05.03.1960 " + std::string(100000, 'x'))), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFile rules = ListFileFromBytes(c.bytes);
    std::vector<ListLine> byRules;
    // Reading byte by byte gives the lines against which every block size and both passes are
    // measured.
    for (ListLine line; ReadListLineBytewise(rules, line);) byRules.push_back(line);
    // Zero stands for a file made straight from the bytes, with no descriptor to read from.
    for (const std::size_t blockSize : {std::size_t{0}, std::size_t{100}, std::size_t{4096}, kListReadBlock}) {
      for (const KeepingPass pass : kPasses) {
        SCOPED_TRACE(std::to_string(blockSize) + (pass == kPasses[1] ? " bytes a read, portable" : " bytes a read"));
        ListFile file = blockSize == 0 ? ListFileFromBytes(c.bytes) : ListFileInMemoryFile(c.bytes, blockSize);
        const std::size_t passed = ReadWithPasses(file, pass, byRules);
        // Reads of 100 bytes leave few whole lines in the buffer.
        if (c.mostPassed && blockSize != 100) {
          // Of 3000 lines more than 2700 must be passed over. Without this, a pass that never took
          // a line would succeed, since ReadListLine would deliver everything.
          EXPECT_GT(passed, byRules.size() * 9 / 10);
        }
        CloseListFile(file);
      }
    }
  }
}

// Byte 26 ends the file; when it follows a line end near the end of the
// bytes that one call of the pass classes, the line before it is no line
// that another follows. A second line (the first that the pass takes) of
// each length puts the line ends at each place of the blocks.
TEST(PassOverCommonLines, EndOfFileMarkNearTheEndOfABatch) {
  // The pass begins after the first line, "x" and its line end.
  constexpr std::size_t kBatchEnd = 3 + kBatchBlocks * kMaskedBytes;
  // A line has 7 bytes, 0 to 22 more and its line end, 20 on average. A tenth as many lines as
  // kBatchEnd has bytes thus makes about twice kBatchEnd, well past the last place tried for the
  // mark.
  const std::string lines =
      ListOf(kBatchEnd / 10, "\r\n", [](std::size_t i) { return "05.03. " + std::string(i % 23, 'a'); });
  // 64 lengths move all later line ends through each of the 64 places in a block.
  for (std::size_t second = 0; second < 64; ++second) {
    const std::string unmarked = "x\r\n" + std::string(second, 'y') + "\r\n" + lines;
    // Starts behind the first line end found from 30 bytes before the end of the batch and goes
    // from one line end to the next until 70 bytes after it. The mark is therefore always the
    // first byte of a line.
    for (std::size_t at = unmarked.find("\r\n", kBatchEnd - 30) + 2; at < kBatchEnd + 70;
         at = unmarked.find("\r\n", at) + 2) {
      SCOPED_TRACE(std::to_string(second) + " bytes second, byte 26 at " + std::to_string(at));
      // A fresh copy for each place, so that the file holds a single mark.
      std::string bytes = unmarked;
      bytes.insert(at, "\x1a");
      ListFile rules = ListFileFromBytes(bytes);
      std::vector<ListLine> byRules;
      for (ListLine line; ReadListLineBytewise(rules, line);) byRules.push_back(line);
      for (const KeepingPass pass : kPasses) {
        ListFile file = ListFileFromBytes(bytes);
        // The line before the mark is the last in byRules. If the pass takes it, the check in
        // ReadWithPasses that another line follows fails.
        ReadWithPasses(file, pass, byRules);
      }
    }
  }
}

// A folder of the test's own, removed at the end.
class ListFileOnDisk : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) { return temp_.Write(name, bytes); }

  // A lock held through the whole open is waited for only briefly.
  static Failure OpenFailure(const std::string& path) {
    try {
      // The short wait keeps the lock tests quick; the failures to open come through here as well.
      ListFile file = OpenListFile(path, std::chrono::milliseconds{20});
      CloseListFile(file);
    } catch (const Failure& failure) {
      return failure;
    }
    ADD_FAILURE() << path << " opened";
    // Reached only when the file opened. The caller's own checks then run on an empty Failure.
    return {};
  }

  // Declared before folder_, which is initialised from its path; members are initialised in the
  // order of their declaration.
  const testing::TempFolder temp_;
  const std::string folder_ = temp_.path;
};

TEST_F(ListFileOnDisk, OpensReadOnlyAndRewinds) {
  const std::string path = Write("geb.kal", "01.01.1950 A\r\n02.01.1990 B\r\n");
  ListFile file = OpenListFile(path);
  EXPECT_GE(file.fd, 0);
  EXPECT_TRUE(file.rewindable);
  // F_GETFL also returns status flags, so the access mode is masked out before it is compared.
  EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(TextsOf(file), (std::vector<std::string>{"A", "B"}));
  ASSERT_TRUE(RewindListFile(file));
  EXPECT_EQ(TextsOf(file), (std::vector<std::string>{"A", "B"}));
  CloseListFile(file);
  EXPECT_EQ(file.fd, -1);
  CloseListFile(file);  // a second close is harmless
}

TEST_F(ListFileOnDisk, OpenFailures) {
  ASSERT_EQ(mkdir((folder_ + "/geb.kal").c_str(), 0755), 0);
  const std::string plainFile = Write("plain", "x");
  struct Case {
    const char* name;
    std::string path;
    ErrorNumber number;
  };
  // A missing file and a missing folder both give ENOENT, so telling them apart takes a look at
  // the folder. A directory can be opened for reading by open() without an error, so its refusal
  // has to come from a further check.
  const Case cases[] = {
      {"missing file", folder_ + "/missing.kal", ErrorNumber::kFileNotFound},
      {"missing folder", folder_ + "/missing/geb.kal", ErrorNumber::kPathNotFound},
      {"a file where a folder should be", plainFile + "/geb.kal", ErrorNumber::kPathNotFound},
      {"a directory", folder_ + "/geb.kal", ErrorNumber::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Failure failure = OpenFailure(c.path);
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(failure.place, FailurePlace::kOpenListFile);
  }
  EXPECT_FALSE(std::ifstream(folder_ + "/missing.kal")) << "never created";
}

// flock locks belong to an open file description, so a second open() of the
// same file stands for another program.
TEST_F(ListFileOnDisk, ExclusiveLockOfAnotherProgramRefuses) {
  const std::string path = Write("geb.kal", "01.01.1950 A\r\n");
  // Reading is enough here: flock does not ask for write access, even for an exclusive lock.
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const Failure failure = OpenFailure(path);
  EXPECT_EQ(failure.number, ErrorNumber::kPermissionDenied);
  EXPECT_EQ(failure.place, FailurePlace::kLockListFile);
  close(other);
}

// Programs that lock with lockf or fcntl are seen, and see the listing.
TEST_F(ListFileOnDisk, RecordLocksCountBothWays) {
  const std::string path = Write("geb.kal", "01.01.1950 A\r\n");
  // Opened for writing as well, because lockf refuses a descriptor that is read-only.
  const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(lockf(other, F_TLOCK, 0), 0);
  const Failure failure = OpenFailure(path);
  EXPECT_EQ(failure.place, FailurePlace::kLockListFile);
  ASSERT_EQ(lockf(other, F_ULOCK, 0), 0);
  // No waiting time at all: with the other lock gone, the first try must succeed.
  ListFile file = OpenListFile(path, std::chrono::milliseconds{0});
  // Both sides are the same process, and record locks of one process do not clash with each other.
  // A refusal therefore needs a listing lock that belongs to its open file description.
  EXPECT_EQ(lockf(other, F_TLOCK, 0), -1) << "the listing's read lock keeps a writer out";
  CloseListFile(file);
  EXPECT_EQ(lockf(other, F_TLOCK, 0), 0);
  close(other);
}

TEST_F(ListFileOnDisk, SharedLockHeldUntilClosed) {
  const std::string path = Write("geb.kal", "01.01.1950 A\r\n");
  ListFile first = OpenListFile(path);
  ListFile second = OpenListFile(path);  // two readers share the file
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A writer's exclusive lock is refused while a shared one is held; LOCK_NB makes it fail at once
  // where it would otherwise wait.
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  CloseListFile(first);
  CloseListFile(second);
  // Both readers must be closed by now, as a single shared lock left over would still refuse this
  // one.
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST_F(ListFileOnDisk, RefusedReadIsAccessError) {
  // Opening a directory for reading works, but reading from it fails, which brings the error into
  // ReadListLine and not into the opening.
  const int directory = open(folder_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  ListFile file = ListFileFromDescriptor(directory);
  ListLine line;
  try {
    ReadListLine(file, line);
    ADD_FAILURE() << "a directory was read";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, ErrorNumber::kPathFileAccessError);
    EXPECT_EQ(failure.place, FailurePlace::kReadListFile);
  }
  // The failed read has not closed the descriptor for the caller.
  CloseListFile(file);
}

TEST_F(ListFileOnDisk, LongLineReadInBoundedBuffer) {
  const std::string path = Write("geb.kal", "01.01.1950 " + std::string(8 * 1024 * 1024, 'y') + "\r\n02.01.1990 B\r\n");
  ListFile file = OpenListFile(path);
  ListLine line;
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.text, std::string(40, 'y'));
  // The line has 8 MiB, the buffer may grow to 128 KiB: bytes already looked at must be dropped
  // while the rest of the line is skipped.
  EXPECT_LE(file.buffer.capacity(), 2u * 64 * 1024);
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.text, "B");
  CloseListFile(file);
}

// CR and LF on both sides of a 64 KiB block boundary.
TEST_F(ListFileOnDisk, LineEndAcrossBlockBoundary) {
  const std::size_t block = 64 * 1024;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Three bytes of "x\r\n" and 65532 letters put the next byte at offset 65535, the last of the
  // first block, and its partner at 65536. The Unix line start is one byte shorter and has one
  // letter more. In "LF | CR" the CR must still be seen as following an LF; if that were forgotten
  // at the boundary, "b" would appear as a third line.
  const Case cases[] = {
      {"CR | LF", "x\r\n" + std::string(block - 4, 'a') + "\r\nb", {"x", std::string(40, 'a'), "b"}},
      {"LF | CR", "x\r\n" + std::string(block - 4, 'a') + "\n\rb\r", {"x", std::string(40, 'a')}},
      {"Unix CR | LF", "x\n" + std::string(block - 3, 'a') + "\r\nb", {"x", std::string(40, 'a'), "b"}},
      {"shorter than a byte order mark", "\xEF\xBB", {"\xEF\xBB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFile file = OpenListFile(Write("geb.kal", c.bytes));
    EXPECT_EQ(TextsOf(file), c.lines);
    CloseListFile(file);
  }
}

// folderExists separates the two meanings of ENOENT, while ENOTDIR speaks of the path even when it
// is true. EMFILE and EIO, which say nothing about the path, come out as kFileNotFound.
TEST(ListFileOpenError, MapsSystemErrors) {
  struct Case {
    int errnoValue;
    bool folderExists;
    ErrorNumber number;
  };
  const Case cases[] = {
      {ENOENT, true, ErrorNumber::kFileNotFound},       {ENOENT, false, ErrorNumber::kPathNotFound},
      {ENOTDIR, true, ErrorNumber::kPathNotFound},      {EACCES, true, ErrorNumber::kPathFileAccessError},
      {EPERM, true, ErrorNumber::kPathFileAccessError}, {EISDIR, true, ErrorNumber::kPathFileAccessError},
      {ELOOP, true, ErrorNumber::kPathFileAccessError}, {ENXIO, true, ErrorNumber::kPathFileAccessError},
      {EMFILE, true, ErrorNumber::kFileNotFound},       {EIO, true, ErrorNumber::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    EXPECT_EQ(ListFileOpenError(c.errnoValue, c.folderExists), c.number);
  }
}

}  // namespace
}  // namespace tagesblick
