#include "contacts/vcard_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tagesblick {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kQuotedPrintable = "QUOTED-PRINTABLE";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool ContainsLetters(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < word.size() && Upper(text[at + i]) == word[i]) ++i;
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

// The property name of a line whose ":" has been seen: up to the first ";"
// or ":", without a group.
std::string_view PropertyName(std::string_view line) {
  const std::size_t end = line.find_first_of(";:");
  std::string_view name = line.substr(0, end);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return name;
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

// The end of a line of the file: its CRs go, and a quoted-printable value
// that ends in "=" goes on in the next line.
void EndFileLine(VcardLineReader& reader) {
  reader.atLineStart = true;
  std::string& text = reader.pending.text;
  while (!text.empty() && text.back() == '\r' && !reader.pending.cut) text.pop_back();
  if (!reader.formKnown) {
    bool colonSeen = false;
    reader.quotedPrintable = SaysQuotedPrintable(text, colonSeen);
    reader.formKnown = colonSeen;
    if (colonSeen && reader.wanted != nullptr && !reader.wanted(PropertyName(text))) {
      reader.unwanted = true;
      text.clear();
      reader.pending.cut = true;
    }
  }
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
    KeepFileBytes(reader, bytes.substr(at, end - at));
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

}  // namespace

std::size_t UnfoldedLineEnd(std::string_view bytes, std::size_t& lineEnds) {
  lineEnds = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes and the byte after each at a time: LFs, and blanks or tabs
  // just after them.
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
#endif
  return UnfoldedLineEndByBytes(bytes, at, lineEnds);
}

bool SaysQuotedPrintable(std::string_view line, bool& colonSeen) {
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ':' && !quoted) {
      colonSeen = true;
      return ContainsLetters(line.substr(0, at), kQuotedPrintable);
    }
  }
  colonSeen = false;
  return false;
}

void FeedVcardBytes(VcardLineReader& reader, std::string_view bytes, const VcardLineSink& sink) {
  if (!reader.startSeen) {
    const std::size_t wanted = kByteOrderMark.size() - reader.startBytes.size();
    reader.startBytes.append(bytes.substr(0, wanted));
    bytes.remove_prefix(std::min(wanted, bytes.size()));
    if (reader.startBytes.size() < kByteOrderMark.size()) return;
    reader.startSeen = true;
    if (reader.startBytes != kByteOrderMark) FeedLines(reader, reader.startBytes, sink);
    reader.startBytes.clear();
  }
  FeedLines(reader, bytes, sink);
}

void FinishVcardBytes(VcardLineReader& reader, const VcardLineSink& sink) {
  if (!reader.startSeen) {
    reader.startSeen = true;
    FeedLines(reader, reader.startBytes, sink);
  }
  if (!reader.atLineStart) EndFileLine(reader);
  EmitPending(reader, sink);
}

std::vector<VcardLine> VcardLines(std::string_view bytes) {
  std::vector<VcardLine> lines;
  VcardLineReader reader;
  const VcardLineSink sink = [&lines](const VcardLine& line) { lines.push_back(line); };
  FeedVcardBytes(reader, bytes, sink);
  FinishVcardBytes(reader, sink);
  return lines;
}

}  // namespace tagesblick
