#include "contacts/vcard_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "text/ascii.h"
#include "text/vector_bytes.h"

namespace tagesblick {
namespace {

constexpr std::string_view kQuotedPrintable = "QUOTED-PRINTABLE";

bool ContainsLetters(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    // Most heads hold no letter the word begins with: those are passed over fast.
    const std::size_t left = text.size() - word.size() + 1 - at;
    const auto* upper = static_cast<const char*>(std::memchr(text.data() + at, word[0], left));
    const auto* lower = static_cast<const char*>(std::memchr(text.data() + at, AsciiLower(word[0]), left));
    if (upper == nullptr && lower == nullptr) return false;
    const char* first = upper == nullptr ? lower : lower == nullptr ? upper : std::min(upper, lower);
    at = static_cast<std::size_t>(first - text.data());
    std::size_t i = 0;
    while (i < word.size() && AsciiUpper(text[at + i]) == word[i]) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

void Keep(VcardLine& line, std::string_view bytes) {
  const std::size_t room = kKeptLineBytes - std::min(line.text.size(), kKeptLineBytes);
  line.text.append(bytes.substr(0, room));
  if (bytes.size() > room) line.cut = true;
}

void EmitPending(VcardLineReader& reader, const VcardLineSink& sink) {
  if (!reader.pendingOpen) return;
  if (!reader.unwanted) sink(reader.pending);
  reader.pendingOpen = false;
}

// One byte of a line's head; true when it is the ":" that ends the head.
bool HeadStep(VcardHeadEnds& ends, bool& quoted, char c, std::size_t at) {
  if (c != ';' && c != ':' && c != '"') return false;
  if (c != '"' && ends.name == std::string_view::npos) ends.name = at;
  if (c == '"') {
    quoted = !quoted;
    return false;
  }
  if (c == ':' && !quoted) {
    ends.colon = at;
    return true;
  }
  return false;
}

// A line whose bytes are no longer kept, and whose value has no soft breaks,
// ends only where a line of the file does not continue it.
bool PassesOver(const VcardLineReader& reader) {
  return reader.pendingOpen && (reader.unwanted || reader.pending.cut) && !reader.quotedPrintable && reader.formKnown;
}

// The first byte of a line of the file decides whether it continues the
// line above or begins a new one; true when the byte is a fold's blank,
// which is dropped.
bool BeginFileLine(VcardLineReader& reader, char first, const VcardLineSink& sink) {
  ++reader.fileLine;
  reader.atLineStart = false;
  reader.lastByte = 0;
  if (reader.softBreak && reader.pendingOpen) {
    reader.softBreak = false;
    return false;
  }
  reader.softBreak = false;
  if ((first == ' ' || first == '\t') && reader.pendingOpen) return true;
  EmitPending(reader, sink);
  reader.pendingOpen = true;
  reader.pending.text.clear();
  reader.pending.cut = false;
  reader.pending.number = reader.fileLine;
  reader.quotedPrintable = false;
  reader.formKnown = false;
  reader.unwanted = false;
  return false;
}

// The name and parameters of the pending line, once its ":" is seen in
// `text` (the line as kept, without its CRs): whether its value is
// quoted-printable, and whether its bytes are wanted at all.
void LearnForm(VcardLineReader& reader, std::string_view text) {
  const VcardHeadEnds ends = VcardHeadEndsOf(text);
  reader.formKnown = ends.colon != std::string_view::npos;
  reader.quotedPrintable = reader.formKnown && ContainsLetters(text.substr(0, ends.colon), kQuotedPrintable);
  if (!reader.formKnown || reader.wanted == nullptr) return;
  // The name without its group.
  std::string_view name = text.substr(0, ends.name);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  // The card reader minds quotes where it cuts a name, this reader does not:
  // a name with a quote in it is left for the card reader to judge.
  if (name.find('"') == std::string_view::npos && !reader.wanted(name)) {
    reader.unwanted = true;
    reader.pending.text.clear();
    reader.pending.cut = true;
  }
}

std::string_view WithoutCrs(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  return bytes;
}

// The end of a line of the file: its CRs go, and a quoted-printable value
// that ends in "=" goes on in the next line.
void EndFileLine(VcardLineReader& reader) {
  reader.atLineStart = true;
  std::string& text = reader.pending.text;
  while (!text.empty() && text.back() == '\r' && !reader.pending.cut) text.pop_back();
  if (!reader.formKnown) LearnForm(reader, text);
  if (reader.quotedPrintable && reader.lastByte == '=') {
    if (!reader.pending.cut && !text.empty() && text.back() == '=') text.pop_back();
    reader.softBreak = true;
  }
}

// The bytes of one line of the file, without its LF.
void KeepFileBytes(VcardLineReader& reader, std::string_view bytes) {
  if (bytes.empty()) return;
  if (!reader.pending.cut) Keep(reader.pending, bytes);
  // The line's last byte that is not a CR, for the soft break.
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\r') --end;
  if (end > 0) reader.lastByte = bytes[end - 1];
}

void FeedLines(VcardLineReader& reader, std::string_view bytes, const VcardLineSink& sink) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (reader.atLineStart && BeginFileLine(reader, bytes[at], sink)) ++at;
    if (PassesOver(reader)) {
      // A photo: its folded lines are passed over many bytes at a time.
      std::size_t lineEnds = 0;
      const std::size_t end = at + UnfoldedLineEnd(bytes.substr(at), lineEnds);
      reader.fileLine += lineEnds;
      at = end;
      if (at == bytes.size()) return;
      reader.lastByte = 0;
    }
    const void* found = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    const std::size_t end =
        found == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    const std::string_view piece = bytes.substr(at, end - at);
    if (found != nullptr && !reader.formKnown && reader.pending.text.empty() && !reader.pending.cut &&
        piece.size() <= kKeptLineBytes) {
      // A line of the file whole in this piece, as it would be kept: its
      // name is read in place, so that an unread line is never copied.
      LearnForm(reader, WithoutCrs(piece));
    }
    KeepFileBytes(reader, piece);
    if (found == nullptr) return;
    EndFileLine(reader);
    at = end + 1;
  }
}

bool IsFoldByte(char byte) { return byte == ' ' || byte == '\t'; }

std::size_t UnfoldedLineEndByBytes(std::string_view bytes, std::size_t from, std::size_t& lineEnds) {
  for (std::size_t at = from; at < bytes.size(); ++at) {
    if (bytes[at] != '\n') continue;
    if (at + 1 == bytes.size() || !IsFoldByte(bytes[at + 1])) return at;
    ++lineEnds;
  }
  return bytes.size();
}

#if defined(__SSE2__)
// Sixteen bytes and the byte after each at a time: LFs, and blanks or tabs
// just after them. Stops where fewer than seventeen bytes are left.
std::size_t UnfoldedLineEndBy16(std::string_view bytes, std::size_t& at, std::size_t& lineEnds) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  for (; at + 17 <= bytes.size(); at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
    if (ends == 0) continue;
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at + 1));
    const auto folds =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(next, blank), _mm_cmpeq_epi8(next, tab))));
    const unsigned unfolded = ends & ~folds;
    // LFs are few: counted one by one, with no call for a population count.
    unsigned counted = unfolded != 0 ? ends & ((1U << std::countr_zero(unfolded)) - 1) : ends;
    for (; counted != 0; counted &= counted - 1) ++lineEnds;
    if (unfolded != 0) return at + static_cast<std::size_t>(std::countr_zero(unfolded));
  }
  return std::string_view::npos;
}
#endif

#if defined(TAGESBLICK_AVX2)
__attribute__((target("avx2"))) inline std::uint64_t Mask(__m256i matches) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(matches)));
}

// Sixty-four bytes at a time where the processor has AVX2: a photo's lines
// are 76 bytes, so nearly every step holds an LF, and the LFs before the end
// are counted by one instruction.
__attribute__((target("avx2,popcnt"))) std::size_t UnfoldedLineEndBy64(std::string_view bytes, std::size_t& at,
                                                                       std::size_t& lineEnds) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  for (; at + 65 <= bytes.size(); at += 64) {
    const char* here = bytes.data() + at;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here + 32));
    const std::uint64_t ends = Mask(_mm256_cmpeq_epi8(low, lf)) | (Mask(_mm256_cmpeq_epi8(high, lf)) << 32U);
    if (ends == 0) continue;
    const __m256i nextLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here + 1));
    const __m256i nextHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(here + 33));
    const std::uint64_t folds =
        Mask(_mm256_or_si256(_mm256_cmpeq_epi8(nextLow, blank), _mm256_cmpeq_epi8(nextLow, tab))) |
        (Mask(_mm256_or_si256(_mm256_cmpeq_epi8(nextHigh, blank), _mm256_cmpeq_epi8(nextHigh, tab))) << 32U);
    const std::uint64_t unfolded = ends & ~folds;
    if (unfolded == 0) {
      lineEnds += static_cast<std::size_t>(_mm_popcnt_u64(ends));
      continue;
    }
    const auto first = static_cast<unsigned>(__builtin_ctzll(unfolded));
    lineEnds += static_cast<std::size_t>(_mm_popcnt_u64(ends & ((std::uint64_t{1} << first) - 1)));
    return at + first;
  }
  return std::string_view::npos;
}
#endif

void StartInForm(VcardLineReader& reader, const VcardForm& form) {
  reader.startSeen = true;
  reader.decoder.form = form;
}

// Bytes after the byte order mark, turned into UTF-8 first where the form asks.
void FeedInForm(VcardLineReader& reader, std::string_view bytes, const VcardLineSink& sink) {
  if (IsPlainForm(reader.decoder.form)) {
    FeedLines(reader, bytes, sink);
    return;
  }
  reader.decoded.clear();
  DecodeVcardBytes(reader.decoder, bytes, reader.decoded);
  FeedLines(reader, reader.decoded, sink);
}

}  // namespace

VcardHeadEnds VcardHeadEndsByteByByte(std::string_view line) {
  VcardHeadEnds ends;
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (HeadStep(ends, quoted, line[at], at)) return ends;
  }
  return ends;
}

VcardHeadEnds VcardHeadEndsOf(std::string_view line) {
  VcardHeadEnds ends;
  bool quoted = false;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Only the bytes ";", ":" and '"' matter: sixteen others are passed over in one step.
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i colon = _mm_set1_epi8(':');
  const __m128i quote = _mm_set1_epi8('"');
  for (; at + 16 <= line.size(); at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + at));
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(here, semicolon), _mm_cmpeq_epi8(here, colon)), _mm_cmpeq_epi8(here, quote))));
    for (; marks != 0; marks &= marks - 1) {
      const std::size_t mark = at + static_cast<std::size_t>(std::countr_zero(marks));
      if (HeadStep(ends, quoted, line[mark], mark)) return ends;
    }
  }
#endif
  for (; at < line.size(); ++at) {
    if (HeadStep(ends, quoted, line[at], at)) return ends;
  }
  return ends;
}

std::size_t UnfoldedLineEndByteByByte(std::string_view bytes, std::size_t& lineEnds) {
  lineEnds = 0;
  return UnfoldedLineEndByBytes(bytes, 0, lineEnds);
}

std::size_t UnfoldedLineEnd(std::string_view bytes, std::size_t& lineEnds) {
  lineEnds = 0;
  std::size_t at = 0;
#if defined(TAGESBLICK_AVX2)
  if (HasAvx2()) {
    if (const std::size_t end = UnfoldedLineEndBy64(bytes, at, lineEnds); end != std::string_view::npos) return end;
  }
#endif
#if defined(__SSE2__)
  if (const std::size_t end = UnfoldedLineEndBy16(bytes, at, lineEnds); end != std::string_view::npos) return end;
#endif
  return UnfoldedLineEndByBytes(bytes, at, lineEnds);
}

void FeedVcardBytes(VcardLineReader& reader, std::string_view bytes, const VcardLineSink& sink) {
  if (reader.startSeen) {
    FeedInForm(reader, bytes, sink);
    return;
  }
  // The first piece mostly tells the form alone, and is not copied.
  if (reader.startBytes.empty()) {
    if (const std::optional<VcardForm> form = VcardFormOf(bytes, false)) {
      StartInForm(reader, *form);
      FeedInForm(reader, bytes.substr(form->markSize), sink);
      return;
    }
  }
  reader.startBytes.append(bytes);
  const std::optional<VcardForm> form = VcardFormOf(reader.startBytes, false);
  if (!form) return;
  StartInForm(reader, *form);
  const std::string start = std::move(reader.startBytes);
  reader.startBytes.clear();
  FeedInForm(reader, std::string_view(start).substr(form->markSize), sink);
}

void FinishVcardBytes(VcardLineReader& reader, const VcardLineSink& sink) {
  if (!reader.startSeen) {
    const VcardForm form = VcardFormOf(reader.startBytes, true).value_or(VcardForm{});
    StartInForm(reader, form);
    const std::string start = std::move(reader.startBytes);
    reader.startBytes.clear();
    FeedInForm(reader, std::string_view(start).substr(std::min(form.markSize, start.size())), sink);
  }
  if (!IsPlainForm(reader.decoder.form)) {
    reader.decoded.clear();
    FinishVcardDecoding(reader.decoder, reader.decoded);
    FeedLines(reader, reader.decoded, sink);
  }
  if (!reader.atLineStart) EndFileLine(reader);
  EmitPending(reader, sink);
}

}  // namespace tagesblick
