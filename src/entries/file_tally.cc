#include "entries/file_tally.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "entries/line_scan.h"
#include "text/byte_words.h"
#include "text/utf8.h"
#include "text/vector_bytes.h"

namespace tagesblick {
namespace {

constexpr std::size_t kBlock = 64;

void TakeAfterByte26(FileTally& tally, std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      if (tally.pieceHeld) ++tally.lostLines;
      tally.pieceHeld = false;
    } else if (!IsBlankByte(c) && static_cast<unsigned char>(c) != kEndOfFileMark) {
      tally.pieceHeld = true;
    }
  }
}

// A line's bytes, the first line's byte order mark left out.
void Judge(FileTally& tally, std::string_view line, bool first) {
  if (first && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  tally.encoding.Take(line);
}

// A line's judgement where its first byte above 127 is known: only such
// bytes and their neighbours decide, so the ASCII before it, but for the
// byte next to it, is left out; and a line without a byte from 0xC0 on holds
// no Windows-1252 umlaut.
void JudgeFrom(FileTally& tally, std::string_view line, std::size_t firstHigh) {
  line.remove_prefix(firstHigh == 0 ? 0 : firstHigh - 1);
  switch (LineKindOf(line)) {
    case LineKind::kAscii: return;
    case LineKind::kUtf8: ++tally.encoding.utf8Lines; return;
    case LineKind::kOther: break;
  }
  ++tally.encoding.otherLines;
  std::uint64_t fromC0 = 0;
  const auto take = [&fromC0](std::uint64_t word) { fromC0 |= word & (word << 1); };
  if (line.size() >= 8) {
    for (std::size_t at = 0; at + 8 < line.size(); at += 8) take(LoadWord(line.data() + at));
    take(LoadWord(line.data() + line.size() - 8));  // overlapping the one before
  } else {
    for (const char c : line) take(static_cast<unsigned char>(c));
  }
  if ((fromC0 & kHighBits) != 0 && LooksLikeWindows1252(line)) ++tally.encoding.windowsLines;
}

// The first marked byte of a block of 64 at `at` by its marks (bytes above
// 127 and bytes 26), its LFs and whether it holds a byte 26; `counted`: the
// LFs of the blocks before.
inline std::size_t WhereMarked(std::size_t at, std::uint64_t marks, std::uint64_t feeds, bool endMarks,
                               std::uint64_t counted, std::size_t& lineEnds, std::size_t& feed, std::size_t& nextFeed) {
  const auto first = static_cast<unsigned>(std::countr_zero(marks));
  const std::uint64_t before = feeds & ((std::uint64_t{1} << first) - 1);
  if (before != 0) feed = at + kBlock - 1 - static_cast<std::size_t>(std::countl_zero(before));
  if (const std::uint64_t after = feeds >> first; after != 0 && !endMarks) {
    nextFeed = at + first + static_cast<std::size_t>(std::countr_zero(after));
  }
  lineEnds += static_cast<std::size_t>(std::popcount(before)) + static_cast<std::size_t>(counted);
  return at + first;
}

// NextMarkedByte for the bytes after the last whole block.
inline std::size_t NextMarkedByteOneByOne(std::string_view bytes, std::size_t at, std::size_t& lineEnds,
                                          std::size_t& feed) {
  for (; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte > 127 || byte == kEndOfFileMark) return at;
    if (byte == '\n') {
      ++lineEnds;
      feed = at;
    }
  }
  return at;
}

// The first byte above 127 or byte 26 from `at` on, 64 at a time, and the
// LFs before it added to `lineEnds`; the piece's size when there is none.
// `feed`: the last LF before it, where one stands in its block of 64;
// `nextFeed`: the first after it there, where the block holds no byte 26.
std::size_t NextMarkedByte(std::string_view bytes, std::size_t at, std::size_t& lineEnds, std::size_t& feed,
                           std::size_t& nextFeed) {
  feed = std::string_view::npos;
  nextFeed = std::string_view::npos;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i endMark = _mm_set1_epi8(static_cast<char>(kEndOfFileMark));
  __m128i counts = _mm_setzero_si128();  // two sums of LFs
  const char* const data = bytes.data();
  for (; at + kBlock <= bytes.size(); at += kBlock) {
    const auto load = [data, at](std::size_t part) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * part));
    };
    const __m128i a = load(0);
    const __m128i b = load(1);
    const __m128i c = load(2);
    const __m128i d = load(3);
    const __m128i marked =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, endMark), _mm_cmpeq_epi8(b, endMark)),
                                  _mm_or_si128(_mm_cmpeq_epi8(c, endMark), _mm_cmpeq_epi8(d, endMark))));
    if (_mm_movemask_epi8(marked) != 0) {
      const auto bits = [](__m128i first, __m128i second, __m128i third, __m128i fourth) {
        const auto part = [](__m128i compared, int shift) {
          return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(compared))} << shift;
        };
        return part(first, 0) | part(second, 16) | part(third, 32) | part(fourth, 48);
      };
      const auto markedIn = [endMark](__m128i part) { return _mm_or_si128(part, _mm_cmpeq_epi8(part, endMark)); };
      const std::uint64_t marks = bits(markedIn(a), markedIn(b), markedIn(c), markedIn(d));
      const std::uint64_t feeds = bits(_mm_cmpeq_epi8(a, lineFeed), _mm_cmpeq_epi8(b, lineFeed),
                                       _mm_cmpeq_epi8(c, lineFeed), _mm_cmpeq_epi8(d, lineFeed));
      const bool endMarks =
          _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, endMark), _mm_cmpeq_epi8(b, endMark)),
                                         _mm_or_si128(_mm_cmpeq_epi8(c, endMark), _mm_cmpeq_epi8(d, endMark)))) != 0;
      return WhereMarked(at, marks, feeds, endMarks,
                         static_cast<std::uint64_t>(_mm_cvtsi128_si64(counts)) +
                             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(counts, counts))),
                         lineEnds, feed, nextFeed);
    }
    // Each compare gives 0 or -1 a byte: four of them, negated, 0 to 4.
    const __m128i feeds = _mm_sub_epi8(
        _mm_setzero_si128(), _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(a, lineFeed), _mm_cmpeq_epi8(b, lineFeed)),
                                          _mm_add_epi8(_mm_cmpeq_epi8(c, lineFeed), _mm_cmpeq_epi8(d, lineFeed))));
    counts = _mm_add_epi64(counts, _mm_sad_epu8(feeds, _mm_setzero_si128()));
  }
  lineEnds += static_cast<std::size_t>(_mm_cvtsi128_si64(counts)) +
              static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(counts, counts)));
#else
  for (; at + 8 <= bytes.size(); at += 8) {
    const std::uint64_t word = LoadWord(bytes.data() + at);
    if (((word & kHighBits) | BytesEqualTo(word, kEndOfFileMark)) != 0) break;
    lineEnds += static_cast<std::size_t>(std::popcount(BytesEqualTo(word, '\n')));
  }
#endif
  return NextMarkedByteOneByOne(bytes, at, lineEnds, feed);
}

#if defined(TAGESBLICK_AVX2)
// The four sums of psadbw added.
__attribute__((target("avx2"))) std::uint64_t SumOf(__m256i sums) {
  const __m128i two = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(two)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(two, two)));
}

// The high bits of 64 bytes.
__attribute__((target("avx2"))) std::uint64_t BitsOf(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// NextMarkedByte 32 bytes at a time.
__attribute__((target("avx2,bmi,popcnt"))) std::size_t NextMarkedByteAvx2(std::string_view bytes, std::size_t at,
                                                                          std::size_t& lineEnds, std::size_t& feed,
                                                                          std::size_t& nextFeed) {
  feed = std::string_view::npos;
  nextFeed = std::string_view::npos;
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i endMark = _mm256_set1_epi8(static_cast<char>(kEndOfFileMark));
  __m256i counts = _mm256_setzero_si256();  // four sums of LFs
  const char* const data = bytes.data();
  for (; at + kBlock <= bytes.size(); at += kBlock) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32));
    const __m256i aMarks = _mm256_cmpeq_epi8(a, endMark);
    const __m256i bMarks = _mm256_cmpeq_epi8(b, endMark);
    const __m256i aFeeds = _mm256_cmpeq_epi8(a, lineFeed);
    const __m256i bFeeds = _mm256_cmpeq_epi8(b, lineFeed);
    const __m256i marked = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(aMarks, bMarks));
    if (_mm256_movemask_epi8(marked) != 0) {
      const __m256i endMarks = _mm256_or_si256(aMarks, bMarks);
      return WhereMarked(at, BitsOf(_mm256_or_si256(a, aMarks), _mm256_or_si256(b, bMarks)), BitsOf(aFeeds, bFeeds),
                         _mm256_testz_si256(endMarks, endMarks) == 0, SumOf(counts), lineEnds, feed, nextFeed);
    }
    const __m256i feeds = _mm256_sub_epi8(_mm256_setzero_si256(), _mm256_add_epi8(aFeeds, bFeeds));
    counts = _mm256_add_epi64(counts, _mm256_sad_epu8(feeds, _mm256_setzero_si256()));
  }
  lineEnds += static_cast<std::size_t>(SumOf(counts));
  return NextMarkedByteOneByOne(bytes, at, lineEnds, feed);
}
#endif

// A byte 26 in the rest of a line from `from` up to `end` (npos: the
// piece's end), which holds no LF; the tally of what follows it begins.
void FindByte26InLine(FileTally& tally, std::string_view bytes, std::size_t from, std::size_t end) {
  if (tally.byte26Line) return;
  const std::size_t mark = bytes.substr(0, end).find(static_cast<char>(kEndOfFileMark), from);
  if (mark == std::string_view::npos) return;
  tally.byte26Line = 1 + tally.lineEnds;
  TakeAfterByte26(tally, bytes.substr(mark + 1));
}

// The last LF from `from` up to `to`, sixteen bytes at a time from the back;
// npos where there is none.
std::size_t LastFeedBetween(std::string_view bytes, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (; to >= from + 16; to -= 16) {
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + to - 16));
    if (const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(loaded, lineFeed))); feeds != 0) {
      return to - 16 + 31 - static_cast<std::size_t>(std::countl_zero(feeds));
    }
  }
#endif
  const std::size_t feed = bytes.substr(from, to - from).rfind('\n');
  return feed == std::string_view::npos ? feed : from + feed;
}

std::size_t LineFeedsIn(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

using NextMarked = std::size_t (*)(std::string_view, std::size_t, std::size_t&, std::size_t&, std::size_t&);

template <NextMarked kNextMarkedByte>
void TallyWith(FileTally& tally, std::string_view bytes) {
  if (bytes.empty()) return;
  const bool after26 = tally.byte26Line.has_value();
  tally.size += bytes.size();
  tally.lastByte = bytes.back();
  bool fromCarry = true;  // the line met next began before this piece, in tally.line
  const bool carriedFirst = tally.lineEnds == 0;
  std::size_t lineStart = 0;  // else here
  std::size_t at = 0;         // LFs before it counted
  if (tally.lineHoldsHigh) {
    const std::size_t end = bytes.find('\n');
    FindByte26InLine(tally, bytes, 0, end);
    if (end == std::string_view::npos) {
      tally.line.append(bytes);
      if (after26) TakeAfterByte26(tally, bytes);
      return;
    }
    tally.line.append(bytes.substr(0, end));
    Judge(tally, tally.line, carriedFirst);
    ++tally.lineEnds;
    fromCarry = false;
    lineStart = at = end + 1;
  }
  tally.lineHoldsHigh = false;
  for (;;) {
    std::size_t feed = 0;
    std::size_t nextFeed = 0;
    const std::size_t marked = kNextMarkedByte(bytes, at, tally.lineEnds, feed, nextFeed);
    if (marked == bytes.size()) break;
    // The line that holds it: from the LF before it, up to the next.
    if (feed == std::string_view::npos || feed < lineStart) feed = LastFeedBetween(bytes, lineStart, marked);
    if (feed != std::string_view::npos && feed >= lineStart) {
      lineStart = feed + 1;
      fromCarry = false;
    }
    if (static_cast<unsigned char>(bytes[marked]) == kEndOfFileMark) {
      if (!tally.byte26Line) {
        tally.byte26Line = 1 + tally.lineEnds;
        TakeAfterByte26(tally, bytes.substr(marked + 1));
      }
      at = marked + 1;
      continue;
    }
    std::size_t end = nextFeed;
    if (end == std::string_view::npos) {
      end = bytes.find('\n', marked);
      FindByte26InLine(tally, bytes, marked, end);
    }
    if (end == std::string_view::npos) {
      tally.lineHoldsHigh = true;
      break;
    }
    if (fromCarry) {
      tally.line.append(bytes.substr(0, end));
      Judge(tally, tally.line, carriedFirst);
    } else {
      JudgeFrom(tally, bytes.substr(lineStart, end - lineStart), marked - lineStart);
    }
    ++tally.lineEnds;
    fromCarry = false;
    lineStart = at = end + 1;
  }
  if (after26) TakeAfterByte26(tally, bytes);
  if (!tally.lineHoldsHigh) {
    if (const std::size_t feed = LastFeedBetween(bytes, lineStart, bytes.size()); feed != std::string_view::npos) {
      lineStart = feed + 1;
      fromCarry = false;
    }
  }
  if (fromCarry) {
    tally.line.append(bytes);
  } else {
    tally.line.assign(bytes.substr(lineStart));
  }
}

}  // namespace

void TallyBytes(FileTally& tally, std::string_view bytes) {
#if defined(TAGESBLICK_AVX2)
  if (HasAvx2()) return TallyWith<NextMarkedByteAvx2>(tally, bytes);
#endif
  TallyWith<NextMarkedByte>(tally, bytes);
}

void TallyBytesWithoutAvx2(FileTally& tally, std::string_view bytes) { TallyWith<NextMarkedByte>(tally, bytes); }

void TallyBytesByLines(FileTally& tally, std::string_view bytes) {
  if (bytes.empty()) return;
  bool first = tally.lineEnds == 0;
  tally.size += bytes.size();
  tally.lastByte = bytes.back();
  if (tally.byte26Line) {
    TakeAfterByte26(tally, bytes);
  } else if (const std::size_t mark = bytes.find(static_cast<char>(kEndOfFileMark)); mark != std::string_view::npos) {
    tally.byte26Line =
        1 + tally.lineEnds +
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mark), '\n'));
    TakeAfterByte26(tally, bytes.substr(mark + 1));
  }
  tally.lineEnds += LineFeedsIn(bytes);
  for (;;) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      tally.line.append(bytes);
      return;
    }
    tally.line.append(bytes.substr(0, end));
    Judge(tally, tally.line, first);
    first = false;
    tally.line.clear();
    bytes.remove_prefix(end + 1);
  }
}

void FinishTally(FileTally& tally) {
  if (!tally.line.empty()) Judge(tally, tally.line, tally.lineEnds == 0);
  tally.line.clear();
  tally.lineHoldsHigh = false;
  if (tally.pieceHeld) ++tally.lostLines;
  tally.pieceHeld = false;
}

}  // namespace tagesblick
