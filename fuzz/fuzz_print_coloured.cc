// The colour-sequence renderer over any text, written twice in a row (the
// colour carries over) to a captured console in plain and terminal mode.
// Plain output never holds an escape character and is the text itself when
// the text has none; terminal output holds no escape sequence but SGR
// foreground codes, no control byte but the line feed, and valid UTF-8.
// A plain reading of the rules, every code through NumberFromText, must give
// the same visible characters, the same colour after each line and the same
// failure, and so must the visible bytes that the calendar and the check
// read of the text without a console.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/print_coloured.h"
#include "console/text_console.h"
#include "fuzz_check.h"
#include "text/coloured_text.h"
#include "text/failure.h"
#include "text/number_from_text.h"
#include "text/rounding.h"
#include "text/utf8.h"

namespace tagesblick::fuzz {
namespace {

constexpr char kEscape = '\x1b';

bool IsKnownRenderFailure(const Failure& failure) {
  return (failure.number == ErrorNumber::kOverflow && (failure.place == FailurePlace::kColourCodeRounding ||
                                                       failure.place == FailurePlace::kNumberValueOverflow)) ||
         (failure.number == ErrorNumber::kTypeMismatch &&
          (failure.place == FailurePlace::kNumberIntegerMark || failure.place == FailurePlace::kNumberLongMark));
}

struct Reference {
  std::string visible;             // plain output
  std::vector<Int16> foregrounds;  // after each line
  bool failed = false;
};

// The renderer's steps read one by one, positions from 0.
Reference ReferenceRendering(std::string_view text) {
  Reference reference;
  Int16 foreground = kLightGrey;
  try {
    for (int line = 0; line < 2; ++line) {
      Int16 intensity = 0;
      for (std::size_t p = 0; p < text.size(); ++p) {
        if (text[p] != kEscape) {
          reference.visible += text[p];
          continue;
        }
        p += 2;
        while (p < text.size()) {
          const Int16 code = RoundToInt16(NumberFromText(text.substr(p, 10)), FailurePlace::kColourCodeRounding);
          if (code == 0) intensity = 0;
          if (code == 1) intensity = 8;
          if (code == 31) foreground = static_cast<Int16>(4 + intensity);
          if (code == 32) foreground = static_cast<Int16>(2 + intensity);
          if (code == 36) foreground = static_cast<Int16>(3 + intensity);
          ++p;
          while (p < text.size() && text[p] != ';' && text[p] != 'm') ++p;
          if (p >= text.size() || text[p] == 'm') break;
          ++p;
        }
      }
      reference.visible += "\r\n";
      reference.foregrounds.push_back(foreground);
    }
  } catch (const Failure&) {
    reference.failed = true;
  }
  return reference;
}

// The console's output after the text is printed twice; false when a code
// ended the run.
bool Render(std::string_view text, ConsoleMode mode, std::string& output, std::vector<Int16>& foregrounds) {
  TextConsole console;
  console.mode = mode;
  const ColouredText line(text);
  try {
    for (int i = 0; i < 2; ++i) {
      PrintColoured(console, line);
      foregrounds.push_back(console.foreground);
    }
  } catch (const Failure& failure) {
    Check(IsKnownRenderFailure(failure), "a colour code fails only with error 6 or 13");
    return false;
  }
  ConsoleFinish(console);
  output = console.output.View();
  return true;
}

bool IsSgrForeground(int code) { return code == 0 || (code >= 30 && code <= 37) || (code >= 90 && code <= 97); }

// ESC "[" digits "m", the code one the console uses; returns the position
// after it.
std::size_t SkipSgr(std::string_view output, std::size_t at) {
  Check(at + 1 < output.size() && output[at + 1] == '[', "an escape character begins a CSI sequence");
  std::size_t p = at + 2;
  int code = 0;
  std::size_t digits = 0;
  while (p < output.size() && output[p] >= '0' && output[p] <= '9' && digits < 3) {
    code = code * 10 + (output[p] - '0');
    ++p;
    ++digits;
  }
  Check(digits > 0 && p < output.size() && output[p] == 'm', "the only sequence is an SGR code");
  Check(IsSgrForeground(code), "the SGR code is a foreground colour or the reset");
  return p + 1;
}

void CheckTerminalOutput(std::string_view output) {
  std::size_t at = 0;
  while (at < output.size()) {
    const auto byte = static_cast<unsigned char>(output[at]);
    if (byte == kEscape) {
      at = SkipSgr(output, at);
    } else if (byte < 0x20 || byte == 0x7F) {
      Check(byte == '\n', "no control byte but the line feed");
      ++at;
    } else if (byte < 0x80) {
      ++at;
    } else {
      const std::size_t length = Utf8SequenceLength(output, at);
      Check(length > 0, "terminal output is valid UTF-8");
      Check(!(byte == 0xC2 && static_cast<unsigned char>(output[at + 1]) <= 0x9F), "no C1 control");
      at += length;
    }
  }
}

}  // namespace
}  // namespace tagesblick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tagesblick;
  using namespace tagesblick::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string plain;
  std::vector<Int16> plainColours;
  const bool plainDone = Render(text, ConsoleMode::kPlain, plain, plainColours);
  std::string terminal;
  std::vector<Int16> terminalColours;
  const bool terminalDone = Render(text, ConsoleMode::kTerminal, terminal, terminalColours);
  Check(plainDone == terminalDone, "a text fails in both modes or in neither");
  const Reference reference = ReferenceRendering(text);
  Check(reference.failed == !plainDone, "a text fails as the plain reading of the rules fails");
  std::string visible;
  const bool refused = AppendVisibleBytes(visible, text).has_value();
  Check(refused == reference.failed, "the visible bytes end at a refused code where the rendering fails");
  Check(RefusedColourCode(text).has_value() == reference.failed, "a code is refused where the rendering fails");
  const std::string_view sequence = RefusedColourSequence(text);
  Check(sequence.empty() != reference.failed, "a refused code is named with its sequence");
  Check(sequence.empty() || (sequence[0] == kEscape && RefusedColourCode(sequence).has_value()),
        "the sequence named holds the refused code");
  if (!plainDone) return 0;
  Check(plain == visible + "\r\n" + visible + "\r\n", "plain output is the visible bytes, line by line");
  Check(plain == reference.visible, "the visible characters are those of the plain reading");
  Check(plainColours == reference.foregrounds && terminalColours == reference.foregrounds,
        "each line leaves the colour of the plain reading");

  Check(plain.find(kEscape) == std::string::npos, "plain output holds no escape character");
  Check(plain.ends_with("\r\n"), "the line is ended");
  if (text.find(kEscape) == std::string_view::npos) {
    const std::string once = std::string(text) + "\r\n";
    Check(plain == once + once, "a text without sequences is written unchanged");
  }
  CheckTerminalOutput(terminal);
  Check(terminal.ends_with("\n") || terminal.ends_with("\x1b[0m"), "the terminal line is ended");
  return 0;
}
