#include "console/print_coloured.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_words.h"
#include "text/coloured_text.h"
#include "text/int16.h"

namespace tagesblick {
namespace {

// The palette colour that a colour code selects at normal intensity, or -1
// for a code without one.
constexpr Int16 ColourOfCode(Int16 code) {
  switch (code) {
    case 31: return 4;
    case 32: return 2;
    case 36: return 3;
    default: return -1;
  }
}

// Where the visible characters go: room for a word is asked for at the end,
// of which the first `used` bytes are kept.
//
// On a terminal they are gathered for as long as the colour stays the same
// and then handed on as one run: a line costs the console a run or two, not
// one for every stretch between sequences.
class GatheredRuns {
 public:
  explicit GatheredRuns(TextConsole& target) : console(target) {}

  char* Place(std::size_t used) {
    if (size > kRoom) HandOn();
    char* const at = bytes.data() + size;
    size += used;
    return at;
  }

  // What is gathered was written in the colour before.
  void ColourChanging() { HandOn(); }

  void HandOn() {
    if (size == 0) return;
    ConsoleWriteRun(console, std::string_view(bytes.data(), size));
    size = 0;
  }

 private:
  static constexpr std::size_t kRoom = 256;
  TextConsole& console;
  std::array<char, kRoom + sizeof(std::uint64_t)> bytes;
  std::size_t size = 0;
};

// Plain output shows no colour, so the visible characters go straight onto
// the console's output, with room made once for the whole line and its end.
// No more characters are placed than the text holds, each with at most a
// word stored from it, so that room needs no check. Whatever was placed
// stays written, also when a code fails.
class PlainLine {
 public:
  PlainLine(TextConsole& console, std::size_t textSize) : output(console.output), start(output.Size()) {
    next = output.Extend(textSize + sizeof(std::uint64_t) + kPlainLineEnd.size());
    first = next;
  }
  PlainLine(const PlainLine&) = delete;
  PlainLine& operator=(const PlainLine&) = delete;
  ~PlainLine() { output.KeepFirst(start + static_cast<std::size_t>(next - first)); }

  char* Place(std::size_t used) {
    char* const at = next;
    next += used;
    return at;
  }

  void ColourChanging() {}

  void End() { std::memcpy(Place(kPlainLineEnd.size()), kPlainLineEnd.data(), kPlainLineEnd.size()); }

 private:
  OutputBytes& output;
  std::size_t start;  // the output's size before the line
  char* first;        // where the line begins
  char* next;
};

// Selects a palette colour (at normal intensity) at `intensity`. This and
// the other helpers marked inline are called from both renderers for every
// sequence, where a call would cost more than they do.
template <typename Sink>
inline void SelectColour(TextConsole& console, Int16 colour, Int16 intensity, Sink& sink) {
  const Int16 selected = Wrap16(colour + intensity);
  if (selected != console.foreground) sink.ColourChanging();
  ConsoleSetForeground(console, selected);
}

constexpr bool SetsIntensity(Int16 code) { return code == 0 || code == 1; }

// Without a jump per code: the codes of a line change from one sequence to
// the next, and a jump through a table would often be mispredicted.
template <typename Sink>
inline void ApplyCode(TextConsole& console, Int16 code, Int16& intensity, Sink& sink) {
  if (SetsIntensity(code)) intensity = static_cast<Int16>(8 * code);
  const Int16 colour = ColourOfCode(code);
  if (colour >= 0) SelectColour(console, colour, intensity, sink);
}

constexpr std::size_t kWord = sizeof(std::uint64_t);

// The eight bytes of `text` from `at` on, those past its end as zeros. The
// text holds a word at least.
std::uint64_t WordFrom(std::string_view text, std::size_t at) {
  if (at + kWord <= text.size()) return LoadWord(text.data() + at);
  // The word that ends with the text, moved down so that its bytes from
  // `at` come first.
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  return LoadWord(text.data() + text.size() - kWord) >> (8 * (kWord - (text.size() - at)));
}

// A sequence that the program's own lines use, known whole: it is told
// from one word instead of code by code. Each is an optional intensity code
// and a colour code, read from it by the rules when the program is built,
// and does what those codes do; any other sequence is read by the rules.
struct KnownSequence {
  std::uint64_t bytes = 0;  // in memory order, the rest of the word 0
  std::uint64_t mask = 0;
  std::size_t length = 0;  // through the closing "m"
  Int16 intensity = -1;    // set by its first code; -1 when it has none
  Int16 colour = -1;       // ColourOfCode of its last code

  constexpr explicit KnownSequence(std::string_view sequence) : length(sequence.size()) {
    if (sequence.size() > kWord) throw "longer than a word";
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      bytes |= std::uint64_t{static_cast<unsigned char>(sequence[i])} << (8 * i);
      mask |= std::uint64_t{0xFF} << (8 * i);
    }
    std::array<Int16, 2> codes{};
    std::size_t count = 0;
    const std::size_t close = ReadColourSequence(sequence, 0, [&](Int16 code) {
      if (count == codes.size()) throw "more than two codes";
      codes[count++] = code;
    });
    if (sequence[0] != kColourEscape || close + 1 != sequence.size() || sequence[close] != 'm') {
      throw "not one whole sequence";
    }
    if (count == 2) {
      if (!SetsIntensity(codes[0])) throw "the first code sets no intensity";
      intensity = static_cast<Int16>(8 * codes[0]);
    }
    colour = ColourOfCode(codes[count - 1]);
    if (colour < 0) throw "the last code selects no colour";
  }

  template <typename Sink>
  void Apply(TextConsole& console, Int16& currentIntensity, Sink& sink) const {
    if (intensity >= 0) currentIntensity = intensity;
    SelectColour(console, colour, currentIntensity, sink);
  }
};

// The most frequent first: the entries' colour ends every line.
constexpr std::array kKnownSequences = {
    KnownSequence("\x1b[32m"),   KnownSequence("\x1b[0;32m"), KnownSequence("\x1b[36m"),
    KnownSequence("\x1b[0;31m"), KnownSequence("\x1b[1;32m"), KnownSequence("\x1b[1;31m"),
};

inline const KnownSequence* KnownSequenceAt(std::string_view text, std::size_t at) {
  if (text.size() < kWord) return nullptr;
  const std::uint64_t word = WordFrom(text, at);
  for (const KnownSequence& known : kKnownSequences) {
    if ((word & known.mask) == known.bytes) return &known;
  }
  return nullptr;
}

// Consumes the sequence whose escape character stands at `at`. Returns the
// position of its closing "m", or the text's length when the text ends first.
template <typename Sink>
std::size_t ConsumeSequence(TextConsole& console, std::string_view text, std::size_t at, Int16& intensity, Sink& sink) {
  if (const KnownSequence* known = KnownSequenceAt(text, at)) {
    known->Apply(console, intensity, sink);
    return at + known->length - 1;
  }
  return ReadColourSequence(text, at, [&](Int16 code) { ApplyCode(console, code, intensity, sink); });
}

// Places the characters from `from` up to the next escape character and
// gives its position, or the text's size. Eight bytes are copied and looked
// at together; the copy may run past the escape, as the room allows.
template <typename Sink>
std::size_t PlaceUpToEscape(std::string_view text, std::size_t from, Sink& sink) {
  std::size_t p = from;
  for (; p + kWord <= text.size(); p += kWord) {
    const std::uint64_t word = LoadWord(text.data() + p);
    const std::uint64_t escapes = BytesEqualTo(word, kColourEscape);
    const std::size_t used = escapes != 0 ? FirstMarkedByte(escapes) : kWord;
    std::memcpy(sink.Place(used), &word, kWord);
    if (escapes != 0) return p + used;
  }
  const std::size_t left = text.size() - p;
  if (left == 0) return p;
  if (text.size() >= kWord) {
    // The last few bytes. The zeros after them are no escape characters.
    const std::uint64_t word = WordFrom(text, p);
    const std::uint64_t escapes = BytesEqualTo(word, kColourEscape);
    const std::size_t used = escapes != 0 ? FirstMarkedByte(escapes) : left;
    std::memcpy(sink.Place(used), &word, kWord);
    return p + used;
  }
  for (; p < text.size() && text[p] != kColourEscape; ++p) *sink.Place(1) = text[p];
  return p;
}

template <typename Sink>
void PrintTo(TextConsole& console, std::string_view text, Sink& sink) {
  Int16 intensity = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t escape = PlaceUpToEscape(text, p, sink);
    if (escape == text.size()) break;
    p = ConsumeSequence(console, text, escape, intensity, sink) + 1;
  }
}

void PrintPlain(TextConsole& console, std::string_view text) {
  {
    PlainLine line(console, text.size());
    PrintTo(console, text, line);
    line.End();
  }
  ConsoleFlushWhenFull(console);
}

void PrintGathered(TextConsole& console, std::string_view text) {
  GatheredRuns runs(console);
  try {
    PrintTo(console, text, runs);
  } catch (...) {
    // The characters ahead of a failing code count as written.
    runs.HandOn();
    throw;
  }
  runs.HandOn();
  ConsoleEndLine(console);
}

}  // namespace

void PrintColoured(TextConsole& console, const ColouredText& text) {
  if (console.mode == ConsoleMode::kPlain) {
    PrintPlain(console, text);
  } else {
    PrintGathered(console, text);
  }
}

}  // namespace tagesblick
