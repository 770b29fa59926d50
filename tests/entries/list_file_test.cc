#include "entries/list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

using namespace std::string_literals;

// The texts of every line; for lines under 40 bytes without a blank that is
// the whole line.
std::vector<std::string> TextsOf(ListFile& file) {
  std::vector<std::string> texts;
  ListLine line;
  while (ReadListLine(file, line)) texts.push_back(line.text);
  return texts;
}

std::vector<std::string> TextsOf(std::string bytes) {
  ListFile file = ListFileFromBytes(std::move(bytes));
  return TextsOf(file);
}

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void ExpectLines(const std::vector<LinesCase>& cases) {
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextsOf(c.bytes), c.lines);
  }
}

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

TEST(ReadListLine, LongLineKeepsBoundedParts) {
  const std::string longLine = "01.01.1950 " + std::string(6 * 1024 * 1024, 'y') + " z";
  ListFile file = ListFileFromBytes(longLine + "\r\n02.01.1990 B");
  ListLine line;
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.columns, "01.01.1950");
  EXPECT_EQ(line.text, std::string(40, 'y'));
  EXPECT_TRUE(line.textCut);
  EXPECT_LE(line.text.capacity(), 160u);
  EXPECT_LE(line.columns.capacity(), 160u);
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.text, "B");
}

TEST(RewindListFile, StartsAgainAtTheTop) {
  ListFile file = ListFileFromBytes(
      "\xEF\xBB\xBF"
      "ab\ncd\n");
  EXPECT_TRUE(file.rewindable);
  EXPECT_EQ(TextsOf(file), (std::vector<std::string>{"ab", "cd"}));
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
  close(ends[1]);
  ListFile file = ListFileFromDescriptor(ends[0]);
  EXPECT_FALSE(file.rewindable);
  EXPECT_EQ(TextsOf(file), std::vector<std::string>{"ab"});
  EXPECT_FALSE(RewindListFile(file));
  ListLine line;
  EXPECT_FALSE(ReadListLine(file, line));
  CloseListFile(file);
  EXPECT_EQ(file.fd, -1);
}

// Bytes fed through a pipe in small odd pieces cross the reader's block
// boundaries at every point of the line rules; they must read as the same
// bytes held in memory.
TEST(ReadListLine, PipeReadsLikeBytesInMemory) {
  std::mt19937 random(20250101);
  const char alphabet[] = {'a', ' ', '\r', '\n', '\0', '1', '.', '\xEF', '\xBB', '\xBF'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  for (const bool unixFile : {false, true}) {
    SCOPED_TRACE(unixFile ? "Unix" : "DOS");
    std::string bytes = unixFile ? "\xEF\xBB\xBF"
                                   "01.01.1950 a\n"
                                 : "\xEF\xBB\xBF"
                                   "01.01.1950 a\r\n";
    while (bytes.size() < 300 * 1024) bytes += alphabet[pick(random)];
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    std::thread writer([&bytes, out = ends[1]] {
      std::size_t at = 0;
      std::size_t piece = 1;
      while (at < bytes.size()) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        const ssize_t written = write(out, bytes.data() + at, count);
        if (written <= 0) break;
        at += static_cast<std::size_t>(written);
        piece = (piece * 7 + 3) % 9973 + 1;
      }
      close(out);
    });
    ListFile piped = ListFileFromDescriptor(ends[0]);
    const std::vector<std::string> fromPipe = TextsOf(piped);
    writer.join();
    CloseListFile(piped);
    const std::vector<std::string> fromMemory = TextsOf(bytes);
    EXPECT_GT(fromMemory.size(), 1000u);
    EXPECT_EQ(fromPipe, fromMemory);
  }
}

// A folder under the test's temporary directory, removed at the end.
class ListFileOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "listfileXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static Failure OpenFailure(const std::string& path) {
    try {
      ListFile file = OpenListFile(path);
      CloseListFile(file);
    } catch (const Failure& failure) {
      return failure;
    }
    ADD_FAILURE() << path << " opened";
    return {};
  }

  std::string folder_;
};

TEST_F(ListFileOnDisk, OpensReadOnlyAndRewinds) {
  const std::string path = Write("geb.kal", "01.01.1950 A\r\n02.01.1990 B\r\n");
  ListFile file = OpenListFile(path);
  EXPECT_GE(file.fd, 0);
  EXPECT_TRUE(file.rewindable);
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
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const Failure failure = OpenFailure(path);
  EXPECT_EQ(failure.number, ErrorNumber::kPermissionDenied);
  EXPECT_EQ(failure.place, FailurePlace::kLockListFile);
  close(other);
}

TEST_F(ListFileOnDisk, SharedLockHeldUntilClosed) {
  const std::string path = Write("geb.kal", "01.01.1950 A\r\n");
  ListFile first = OpenListFile(path);
  ListFile second = OpenListFile(path);  // two readers share the file
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  CloseListFile(first);
  CloseListFile(second);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST_F(ListFileOnDisk, RefusedReadIsAccessError) {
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
  CloseListFile(file);
}

TEST_F(ListFileOnDisk, LongLineReadInBoundedBuffer) {
  const std::string path = Write("geb.kal", "01.01.1950 " + std::string(8 * 1024 * 1024, 'y') + "\r\n02.01.1990 B\r\n");
  ListFile file = OpenListFile(path);
  ListLine line;
  ASSERT_TRUE(ReadListLine(file, line));
  EXPECT_EQ(line.text, std::string(40, 'y'));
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
