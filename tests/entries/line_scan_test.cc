/*
 * Checks the block scanners against slow forms that look at one byte at a time. The masks and the
 * first-byte search are tested first, then LineEndsOfBlocks, which finds the line ends of a run of
 * 64-byte blocks and stops before a block that breaks the rules. The vector forms and the forms
 * without them get the same bytes and must give the same result. Offsets are varied so that a byte
 * of interest falls on different places in a word or block.
 */
#include "entries/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tagesblick {
namespace {

// Bit i stands for byte i. The cast to unsigned char matters where char is signed: 0xE1 would
// otherwise be negative and count as low. The 1 is 64 bits wide because shifting an int by 32 or
// more is undefined.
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
  // The length 8 covers the control bytes, the tab and the blank.
  const std::string pool = std::string("\x19\x1a\x1b\x1c\r\n\t ", 8) + "\x7f\x80\x9a\xe1\xff" + "01.09.1950 Anna";
  // The extra kMaskedBytes let the last window, at offset 4095, stay inside the string.
  std::string bytes(4096 + kMaskedBytes, ' ');
  for (char& byte : bytes) byte = pool[random() % pool.size()];
  for (std::size_t at = 0; at < 4096; ++at) {
    const std::uint64_t expected = LowByteMaskOneByOne(bytes.data() + at);
    ASSERT_EQ(LowByteMask(bytes.data() + at), expected) << "at " << at;
    ASSERT_EQ(LowByteMaskByWords(bytes.data() + at), expected) << "at " << at;
  }
}

// Without a match the result is the length of the input, so "" gives 0 and "abc" gives 3. The row
// with a NUL states its length of 15, since a plain literal would end at the NUL.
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

// The masks are built with |=, so a new BlockClasses has to start with zero in cr, lf and rare.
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

TEST(ClassesOfBlock, MarksCrLfNulAnd26) {
  std::mt19937 random(64);
  // 0x8D and 0x8A are CR and LF with the top bit set, so a comparison that drops that bit would be
  // caught. The explicit 11 keeps the NUL and what follows it in the pool.
  const std::string pool = std::string("\r\n\0\x1a\x1b\x19\x0c\x8d\x8a\t ", 11) + "01.09.1950 Anna";
  std::string bytes(4096 + kMaskedBytes, ' ');
  for (char& byte : bytes) byte = pool[random() % pool.size()];
  for (std::size_t at = 0; at < 4096; ++at) {
    const BlockClasses expected = ClassesOneByOne(bytes.data() + at);
    const BlockClasses got = ClassesOfBlock(bytes.data() + at);
    ASSERT_EQ(got.cr, expected.cr) << "at " << at;
    ASSERT_EQ(got.lf, expected.lf) << "at " << at;
    ASSERT_EQ(got.rare, expected.rare) << "at " << at;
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
    // Up to 64 places can be written into the 66 slots. The resize afterwards drops what lies past
    // the returned count, so those slots are not compared.
    std::vector<std::uint32_t> places(66, 0);
    const std::size_t count = WriteBitPlaces(bits, 1000, places.data());
    places.resize(count);
    EXPECT_EQ(places, expected) << std::hex << bits;
  }
}

// The block rules byte by byte: what LineEndsOfBlocks must find.
BatchEnds LineEndsOneByOne(const std::string& bytes, std::size_t at, bool dos, std::vector<std::uint32_t>& ends) {
  BatchEnds batch;
  // The first byte is judged by the one before it, which does not exist at offset 0; the batch is
  // then empty.
  if (at == 0) return batch;
  bool cr = bytes[at - 1] == '\r';  // the byte before the one looked at is a CR
  std::vector<std::size_t> blockStarts;
  // A block is taken only if two more bytes follow it in the buffer. From offset 1, 131 bytes
  // allow two blocks (1 + 128 + 2), while 130 allow one.
  while (batch.blocks < kBatchBlocks && at + (batch.blocks + 1) * kMaskedBytes + 2 <= bytes.size()) {
    const std::size_t block = at + batch.blocks * kMaskedBytes;
    bool regular = true;
    for (std::size_t i = block; i < block + kMaskedBytes; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0 || byte == kEndOfFileMark || (!dos && byte == '\r')) regular = false;
      // In a DOS file an LF must follow a CR and a CR must be followed by an LF; this one
      // comparison catches both. `cr` is carried over from block to block, so a pair split between
      // two blocks passes.
      if (dos && (byte == '\n') != cr) regular = false;
      cr = byte == '\r';
    }
    if (!regular) break;
    // Remembers where this block's entries begin in `ends`, so that the block can be taken back
    // below.
    blockStarts.push_back(ends.size());
    for (std::size_t i = block; i < block + kMaskedBytes; ++i) {
      if (bytes[i] == (dos ? '\r' : '\n')) ends.push_back(static_cast<std::uint32_t>(i - at));
    }
    ++batch.blocks;
  }
  // The last block is given up if byte 26 is one of the two bytes after it, or if it ends in a CR
  // with no LF behind. Dropping one block is enough: the bytes behind the block before it lie in a
  // block already found regular.
  if (batch.blocks > 0) {
    const std::size_t after = at + batch.blocks * kMaskedBytes;
    const auto first = static_cast<unsigned char>(bytes[after]);
    if (first == kEndOfFileMark || static_cast<unsigned char>(bytes[after + 1]) == kEndOfFileMark ||
        (dos && bytes[after - 1] == '\r' && first != '\n')) {
      --batch.blocks;
      ends.resize(blockStarts.back());
    }
  }
  batch.count = ends.size();
  return batch;
}

std::string Repeated(const std::string& line, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += line;
  return bytes.substr(0, size);
}

void ExpectFormsFind(const std::string& bytes, std::size_t at, bool dos) {
  std::vector<std::uint32_t> expected;
  const BatchEnds want = LineEndsOneByOne(bytes, at, dos, expected);
  struct Form {
    const char* name;
    BatchEnds (*find)(const char*, std::size_t, std::size_t, bool, std::uint32_t*);
  };
  for (const Form form : {Form{"best form", LineEndsOfBlocks}, Form{"without AVX2", LineEndsOfBlocksWithoutAvx2}}) {
    SCOPED_TRACE(form.name);
    // Each form gets a fresh buffer of kBatchLineEnds entries and the resize cuts it to the count
    // it reported, so a wrong count shows up as a different list.
    std::vector<std::uint32_t> ends(kBatchLineEnds);
    const BatchEnds got = form.find(bytes.data(), at, bytes.size(), dos, ends.data());
    ends.resize(got.count);
    EXPECT_EQ(got.blocks, want.blocks);
    EXPECT_EQ(ends, expected);
  }
}

TEST(LineEndsOfBlocks, FormsFindWhatTheBlockRulesSay) {
  constexpr std::size_t kBatch = kBatchBlocks * kMaskedBytes;  // from byte 1 on
  constexpr std::size_t kSize = kBatch + 500;
  const std::string dosLines = Repeated("05.03.1960 Anna Bernd Clara\r\n", kSize);
  const std::string unixLines = Repeated("05.03.1960 Anna Bernd Clara\n", kSize);
  const std::string xs = Repeated("x", kSize);
  // Overwrites without changing the length and works on a copy, so the base strings stay as they
  // are. With xs and place 63, "a\r\nb" puts the CR on byte 64, the last of the block from 1 to
  // 64, and the LF on byte 65.
  const auto with = [](std::string bytes, std::size_t at, std::string_view put) {
    bytes.replace(at, put.size(), put);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool dos;
  };
  // Blocks are classed from byte 1, 2 or 37 on.
  const Case cases[] = {
      {"DOS lines across blocks", dosLines, true},
      {"Unix lines across blocks", unixLines, false},
      {"CR ends a block, LF begins the next", with(xs, 63, "a\r\nb"), true},
      {"CR LF ends a block", with(xs, 63, "\r\n"), true},
      {"LF first after a CR before", with(xs, 0, "\r\r\n"), true},
      {"LF first with no CR before", with(xs, 1, "\n\n"), true},
      {"NUL in the middle of a block", with(dosLines, 100, std::string(1, '\0')), true},
      {"byte 26 in the middle of a block", with(dosLines, 700, "\x1a"), true},
      {"lone LF in a DOS file", with(dosLines, 300, "\n"), true},
      {"lone CR in a DOS file", with(dosLines, 302, "\r"), true},
      {"CR in a Unix file", with(unixLines, 500, "\r"), false},
      {"short lines, many to a block", Repeated("1\r\n", kSize), true},
      {"empty lines", Repeated("\n", kSize), false},
      {"a long line", xs, true},
      {"tabs and control bytes are text", Repeated("05.03. \t\x0c\x1b\x19 A\r\n", kSize), true},
      {"byte 26 after the batch", with(xs, kBatch + 1, "\x1a"), true},
      {"byte 26 right after a line end that ends the batch", with(xs, kBatch - 2, "\r\n\x1a"), true},
      {"CR ends the batch, no LF after", with(xs, kBatch, "\rx"), true},
      {"CR ends the batch, LF after", with(xs, kBatch, "\r\n"), true},
      {"buffer ends within the batch", dosLines.substr(0, 500), true},
      {"buffer ends two bytes after a block", dosLines.substr(0, 131), true},
      {"buffer ends one byte short of that", dosLines.substr(0, 130), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{37}}) {
      SCOPED_TRACE("from " + std::to_string(at));
      ExpectFormsFind(c.bytes, at, c.dos);
    }
  }
}

// Bytes that are mostly regular lines, with the odd byte the rules look at.
TEST(LineEndsOfBlocks, FormsAgreeOnNearlyRegularBytes) {
  std::mt19937 random(26);
  const std::string odd = std::string("\r\n\0\x1a", 4);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const bool dos = round % 2 == 0;
    std::string bytes;
    // The 200 bytes past a full batch cover the largest start offset, 100, and the two bytes
    // needed behind the last block, so the buffer's end never shortens a batch here.
    while (bytes.size() < kBatchBlocks * kMaskedBytes + 200) {
      bytes += std::string(random() % 70, 'a');
      bytes += dos ? "\r\n" : "\n";
    }
    // Two rounds in three get one byte overwritten; the rest stay regular throughout.
    if (round % 3 != 0) bytes[random() % bytes.size()] = odd[random() % odd.size()];
    ExpectFormsFind(bytes, 1 + random() % 100, dos);
  }
}

}  // namespace
}  // namespace tagesblick
