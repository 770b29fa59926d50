#include "entries/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tagesblick {
namespace {

std::uint64_t LowByteMaskOneByOne(const char* bytes) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kMaskedBytes; ++i) {
    if (static_cast<unsigned char>(bytes[i]) <= kEndOfFileMark) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Windows of bytes near the limit (25 to 28), of high bytes and of text,
// at every offset from an aligned start.
TEST(LowByteMask, BothFormsMarkExactlyTheBytesBelow27) {
  std::mt19937 random(26);
  const std::string pool = std::string("\x19\x1a\x1b\x1c\r\n\t ", 8) + "\x7f\x80\x9a\xe1\xff" + "01.09.1950 Anna";
  std::string bytes(4096 + kMaskedBytes, ' ');
  for (char& byte : bytes) byte = pool[random() % pool.size()];
  for (std::size_t at = 0; at < 4096; ++at) {
    const std::uint64_t expected = LowByteMaskOneByOne(bytes.data() + at);
    ASSERT_EQ(LowByteMask(bytes.data() + at), expected) << "at " << at;
    ASSERT_EQ(LowByteMaskByWords(bytes.data() + at), expected) << "at " << at;
  }
}

TEST(FirstLineRuleByte, FindsTheFirstOfCrLfNulAnd26Only) {
  struct Case {
    std::string bytes;
    std::size_t first;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\tabc\x1b\x19\x1b\r", 7},                 // tab, ESC and 25 are text
      {std::string("0123456789ab\0cd", 15), 12},  // NUL past the first word
      {"01234567\n", 8},                          // the first byte of a word
      {"0123456\x1a", 7},                         // the last byte of a word
      {std::string(40, 'x') + "\t\t\r\n", 42},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLineRuleByte(c.bytes), c.first) << c.bytes;
}

BlockClasses ClassesOneByOne(const char* bytes) {
  BlockClasses classes;
  for (std::size_t i = 0; i < kMaskedBytes; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (byte == '\r') classes.cr |= bit;
    if (byte == '\n') classes.lf |= bit;
    if (byte == 0 || byte == kEndOfFileMark) classes.rare |= bit;
  }
  return classes;
}

TEST(ClassesOfBlock, BothFormsMarkCrLfNulAnd26) {
  std::mt19937 random(64);
  const std::string pool = std::string("\r\n\0\x1a\x1b\x19\x0c\x8d\x8a\t ", 11) + "01.09.1950 Anna";
  std::string bytes(4096 + kMaskedBytes, ' ');
  for (char& byte : bytes) byte = pool[random() % pool.size()];
  for (std::size_t at = 0; at < 4096; ++at) {
    const BlockClasses expected = ClassesOneByOne(bytes.data() + at);
    for (const BlockClasses got : {ClassesOfBlock(bytes.data() + at), ClassesOfBlockByWords(bytes.data() + at)}) {
      ASSERT_EQ(got.cr, expected.cr) << "at " << at;
      ASSERT_EQ(got.lf, expected.lf) << "at " << at;
      ASSERT_EQ(got.rare, expected.rare) << "at " << at;
    }
  }
}

TEST(WriteBitPlaces, EveryBitInOrder) {
  const std::uint64_t cases[] = {
      0,
      1,
      std::uint64_t{1} << 63,
      0x8000000000000001,
      0x0000010000100000,  // two, as in most blocks of a list
      0x8000000100000001,  // three
      0x5555555555555555,
      ~std::uint64_t{0},
  };
  for (const std::uint64_t bits : cases) {
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < 64; ++i) {
      if ((bits >> i) & 1) expected.push_back(1000 + i);
    }
    std::vector<std::uint32_t> places(66, 0);
    const std::size_t count = WriteBitPlaces(bits, 1000, places.data());
    places.resize(count);
    EXPECT_EQ(places, expected) << std::hex << bits;
  }
}

// The block rules byte by byte: what LineEndsOfBlocks must find.
BatchEnds LineEndsOneByOne(const std::string& bytes, std::size_t at, bool dos, std::uint64_t& crBefore,
                           std::vector<std::uint32_t>& ends) {
  BatchEnds batch;
  bool cr = crBefore != 0;  // the byte before the one looked at is a CR
  std::vector<std::size_t> blockStarts;
  std::vector<bool> crBefores;
  while (batch.blocks < kBatchBlocks && at + (batch.blocks + 1) * kMaskedBytes + 2 <= bytes.size()) {
    const std::size_t block = at + batch.blocks * kMaskedBytes;
    bool regular = true;
    bool crSeen = cr;
    for (std::size_t i = block; i < block + kMaskedBytes; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0 || byte == kEndOfFileMark || (!dos && byte == '\r')) regular = false;
      if (dos && (byte == '\n') != crSeen) regular = false;
      crSeen = byte == '\r';
    }
    if (!regular) break;
    blockStarts.push_back(ends.size());
    crBefores.push_back(cr);
    for (std::size_t i = block; i < block + kMaskedBytes; ++i) {
      if (bytes[i] == (dos ? '\r' : '\n')) ends.push_back(static_cast<std::uint32_t>(i - at));
    }
    cr = crSeen && dos;
    ++batch.blocks;
  }
  if (batch.blocks > 0) {
    const std::size_t after = at + batch.blocks * kMaskedBytes;
    const auto first = static_cast<unsigned char>(bytes[after]);
    if (first == kEndOfFileMark || static_cast<unsigned char>(bytes[after + 1]) == kEndOfFileMark ||
        (cr && first != '\n')) {
      --batch.blocks;
      ends.resize(blockStarts.back());
      cr = crBefores.back();
    }
  }
  batch.count = ends.size();
  crBefore = cr ? 1 : 0;
  return batch;
}

std::string Repeated(const std::string& line, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += line;
  return bytes.substr(0, size);
}

TEST(LineEndsOfBlocks, FormsFindWhatTheBlockRulesSay) {
  const std::string dosLines = Repeated("05.03.1960 Anna Bernd Clara\r\n", 1500);
  const std::string unixLines = Repeated("05.03.1960 Anna Bernd Clara\n", 1500);
  const auto with = [](std::string bytes, std::size_t at, std::string_view put) {
    bytes.replace(at, put.size(), put);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool dos;
    std::uint64_t crBefore;
  };
  const Case cases[] = {
      {"DOS lines across blocks", dosLines, true, 0},
      {"Unix lines across blocks", unixLines, false, 0},
      {"CR ends a block, LF begins the next", with(Repeated("x", 1500), 62, "a\r\nb"), true, 0},
      {"CR LF ends a block", with(Repeated("x", 1500), 62, "\r\n"), true, 0},
      {"LF first after a CR before", with(Repeated("x", 1500), 0, "\n"), true, 1},
      {"LF first with no CR before", with(Repeated("x", 1500), 0, "\n"), true, 0},
      {"CR first with a CR before", with(Repeated("x", 1500), 0, "\r\n"), true, 1},
      {"NUL in the middle of a block", with(dosLines, 100, std::string(1, '\0')), true, 0},
      {"byte 26 in the middle of a block", with(dosLines, 700, "\x1a"), true, 0},
      {"lone LF in a DOS file", with(dosLines, 300, "\n"), true, 0},
      {"lone CR in a DOS file", with(dosLines, 302, "\r"), true, 0},
      {"CR in a Unix file", with(unixLines, 500, "\r"), false, 0},
      {"short lines, many to a block", Repeated("1\r\n", 1500), true, 0},
      {"empty lines", Repeated("\n", 1500), false, 0},
      {"a long line", Repeated("y", 1500), true, 0},
      {"tabs and control bytes are text", Repeated("05.03. \t\x0c\x1b\x19 A\r\n", 1500), true, 0},
      {"byte 26 after the batch", with(Repeated("x", 1500), 1024, "\x1a"), true, 0},
      {"byte 26 right after a line end that ends the batch", with(Repeated("x", 1500), 1021, "\r\n\x1a"), true, 0},
      {"CR ends the batch, no LF after", with(Repeated("x", 1500), 1023, "\rx"), true, 0},
      {"CR ends the batch, LF after", with(Repeated("x", 1500), 1023, "\r\n"), true, 0},
      {"buffer ends within the batch", dosLines.substr(0, 500), true, 0},
      {"buffer ends two bytes after a block", dosLines.substr(0, 130), true, 0},
      {"buffer ends one byte short of that", dosLines.substr(0, 129), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{37}}) {
      if (at >= c.bytes.size()) continue;
      std::uint64_t expectedCr = c.crBefore;
      std::vector<std::uint32_t> expected;
      const BatchEnds want = LineEndsOneByOne(c.bytes, at, c.dos, expectedCr, expected);
      for (const BlockForm form : {BlockForm::kBest, BlockForm::kPortable}) {
        SCOPED_TRACE(form == BlockForm::kBest ? "best form" : "portable form");
        std::uint64_t crBefore = c.crBefore;
        std::vector<std::uint32_t> ends(kBatchLineEnds);
        const BatchEnds got = LineEndsOfBlocks(c.bytes.data(), at, c.bytes.size(), c.dos, crBefore, ends.data(), form);
        ends.resize(got.count);
        EXPECT_EQ(got.blocks, want.blocks) << "at " << at;
        EXPECT_EQ(ends, expected) << "at " << at;
        EXPECT_EQ(crBefore, expectedCr) << "at " << at;
      }
    }
  }
}

// Bytes that are mostly regular lines, with the odd byte the rules look at.
TEST(LineEndsOfBlocks, FormsAgreeOnNearlyRegularBytes) {
  std::mt19937 random(26);
  const std::string odd = std::string("\r\n\0\x1a", 4);
  for (int round = 0; round < 300; ++round) {
    const bool dos = round % 2 == 0;
    std::string bytes;
    while (bytes.size() < 2200) {
      bytes += std::string(random() % 70, 'a');
      bytes += dos ? "\r\n" : "\n";
    }
    if (round % 3 != 0) bytes[random() % bytes.size()] = odd[random() % odd.size()];
    const std::size_t at = random() % 100;
    std::uint64_t expectedCr = 0;
    std::vector<std::uint32_t> expected;
    const BatchEnds want = LineEndsOneByOne(bytes, at, dos, expectedCr, expected);
    for (const BlockForm form : {BlockForm::kBest, BlockForm::kPortable}) {
      std::uint64_t crBefore = 0;
      std::vector<std::uint32_t> ends(kBatchLineEnds);
      const BatchEnds got = LineEndsOfBlocks(bytes.data(), at, bytes.size(), dos, crBefore, ends.data(), form);
      ends.resize(got.count);
      ASSERT_EQ(got.blocks, want.blocks) << "round " << round;
      ASSERT_EQ(ends, expected) << "round " << round;
      ASSERT_EQ(crBefore, expectedCr) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace tagesblick
