/*
 * Checks PrintColoured, which writes one line of text and turns its escape sequences into colours,
 * with tables and generated texts. A test prints to a captured console and reads its collected
 * output back: terminal output is decoded into rows of cells, plain output is compared byte for
 * byte. The selected colour lives in the console and carries from call to call, so a case that
 * counts on the starting light grey needs a new console. Both tables serve again at the end, where
 * AppendVisibleBytes has to agree with plain output.
 */
#include "console/print_coloured.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/cells.h"
#include "console/text_console.h"
#include "text/coloured_text.h"
#include "text/failure.h"

namespace tagesblick {
namespace {

// Runs are only a short notation that RowOf turns into single cells, so "BC" in colour 4 may stand
// for two characters that a sequence separates in the text.
struct ColourRun {
  std::string glyphs;
  int colour;
};

ScreenRow RowOf(const std::vector<ColourRun>& runs) {
  ScreenRow row;
  for (const ColourRun& run : runs) {
    const ScreenRow cells = CellsOf(run.glyphs, run.colour);
    row.insert(row.end(), cells.begin(), cells.end());
  }
  return row;
}

// A case needs as many rows as lines, because a call ends one row; the empty row behind the last
// line end is added by the test.
struct RenderCase {
  const char* what;
  std::vector<std::string> lines;            // one PrintColoured call each, in a fresh run
  std::vector<std::vector<ColourRun>> rows;  // what the screen shows, one row per line
};

const std::string kLongLine = std::string(150, 'x') + "\x1b[32m" + std::string(150, 'y');

// Codes 31, 32 and 36 select 4, 2 and 3, plus 8 once a 1 has come in the same call. In "32;1" the
// 32 is done as 2 before the 1 arrives; the later 36 gives 3 + 8 = 11. Codes are rounded before
// use: 31.5 becomes 32 and 35.5 becomes 36, but 30.5 becomes 30, which selects nothing, so C keeps
// 3. Of nine zeros and 32 the first ten characters make 3, so the red stays.
const RenderCase kRenderCases[] = {
    {"empty text is an empty line", {""}, {{}}},
    {"text without escape is written unchanged", {"Hallo, Welt 1.2"}, {{{"Hallo, Welt 1.2", 7}}}},
    {"Sunday label: blanks in light grey, name red", {"   \x1b[0;31mSonntag"}, {{{"   ", 7}, {"Sonntag", 4}}}},
    {"today's Sunday is light red", {"   \x1b[1;31mSonntag"}, {{{"   ", 7}, {"Sonntag", 12}}}},
    {"1 before 32 gives light green", {"\x1b[1;32mA"}, {{{"A", 10}}}},
    {"32 before 1 gives green; only later codes are bright", {"\x1b[32;1mA\x1b[36mB"}, {{{"A", 2}, {"B", 11}}}},
    {"a code 0 or 1 alone keeps the colour", {"\x1b[31mA", "\x1b[1mB\x1b[0mC"}, {{{"A", 4}}, {{"BC", 4}}}},
    {"code 40 has no effect", {"\x1b[0;32;40mA\x1b[40mB"}, {{{"AB", 2}}}},
    {"intensity starts normal in each call, colour carries over",
     {"\x1b[1;32mA", "B\x1b[31mC"},
     {{{"A", 10}}, {{"B", 10}, {"C", 4}}}},
    {"closing m as last character", {"A\x1b[36m", "B"}, {{{"A", 7}}, {{"B", 3}}}},
    {"the character after escape is passed over, even m, ; or escape",
     {"\x1bm32mA", "\x1b;36mB",
      "\x1b\x1b"
      "31mC"},
     {{{"A", 2}}, {{"B", 3}}, {{"C", 4}}}},
    {"a code of ten characters is read whole", {"\x1b[0000000032mA"}, {{{"A", 2}}}},
    {"a code is read from its first ten characters only", {"\x1b[31mA\x1b[00000000032mB"}, {{{"AB", 4}}}},
    {"1;;32 selects no colour", {"\x1b[31mA", "\x1b[1;;32mB"}, {{{"A", 4}}, {{"B", 4}}}},
    {"an m right after the passed-over character does not end the code", {"\x1b[mXYmA"}, {{{"A", 7}}}},
    {"characters after a code's number are neither written nor read", {"\x1b[32xyz;zz36mA"}, {{{"A", 2}}}},
    {"a code is read as a number: blanks skipped, hexadecimal", {"\x1b[3 2mA\x1b[&H24mB"}, {{{"A", 2}, {"B", 3}}}},
    {"a code is rounded half to even", {"\x1b[31.5mA\x1b[35.5mB\x1b[30.5mC"}, {{{"A", 2}, {"BC", 3}}}},
    {"-32768.5 rounds into range and is ignored", {"\x1b[-32768.5mA"}, {{{"A", 7}}}},
    {"unclosed sequence: codes before the end take effect, nothing after escape is written",
     {"A\x1b[1;32;7", "B"},
     {{{"A", 7}}, {{"B", 10}}}},
    {"escape as last or second-to-last character, code before a last \";\"",
     {"A\x1b", "B\x1b[", "C\x1b[31;", "D"},
     {{{"A", 7}}, {{"B", 7}}, {{"C", 7}}, {{"D", 4}}}},
    {"a line longer than the screen is ended once",
     {kLongLine},
     {{{std::string(150, 'x'), 7}, {std::string(150, 'y'), 2}}}},
};

TEST(PrintColoured, WritesCellsAndEndsEachLineOnce) {
  for (const RenderCase& c : kRenderCases) {
    SCOPED_TRACE(c.what);
    // One console serves all lines of a case and is replaced for the next, so a colour passes
    // between lines but not between cases.
    TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
    for (const std::string& line : c.lines) PrintColoured(console, line);
    std::vector<ScreenRow> expected;
    for (const std::vector<ColourRun>& runs : c.rows) expected.push_back(RowOf(runs));
    expected.emplace_back();  // after the last line end
    EXPECT_EQ(DecodeScreen(console.output.View()), expected);

    // Plain output: the same characters, no colour, and the same colour
    // selected in the end.
    TextConsole plain = CapturedConsole(ConsoleMode::kPlain);
    for (const std::string& line : c.lines) PrintColoured(plain, line);
    std::string visible;
    for (const std::vector<ColourRun>& runs : c.rows) {
      for (const ColourRun& run : runs) visible += run.glyphs;
      visible += "\r\n";
    }
    EXPECT_EQ(plain.output.View(), visible);
    // Plain output holds no trace of colours, so the console's field has to show that the codes
    // were read all the same.
    EXPECT_EQ(plain.foreground, console.foreground);
  }
}

TEST(PrintColoured, LeavesTheCallersTextUnchanged) {
  TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
  const ColouredText text = "\x1b[1;32mA";
  const ColouredText copy = text;
  PrintColoured(console, text);
  EXPECT_EQ(text, copy);
}

TEST(PrintColoured, PlainOutputKeepsOnlyTheVisibleBytes) {
  TextConsole console = CapturedConsole(ConsoleMode::kPlain);
  // The literal is split after \x9A because a hexadecimal escape takes in every hex digit that
  // follows, and the b and e of "ber" are such digits.
  PrintColoured(console,
                "   \x1b[1;31mSonntag 7. 4.2024\x1b[36m KW 14\x1b[32m \x9A"
                "ber");
  PrintColoured(console, "");
  EXPECT_EQ(console.output.View(),
            "   Sonntag 7. 4.2024 KW 14 \x9A"
            "ber\r\n\r\n");
}

TEST(PrintColoured, FindsASequenceAtAnyPlaceOfTextsOfAnyLength) {
  // Around and across the widths in which the text is searched.
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      const std::string before(at, 'a');
      const std::string after(size - at, 'b');
      TextConsole console = CapturedConsole(ConsoleMode::kPlain);
      // The closing sequence leaves 2 where the first alone would leave 3, so missing it shows in
      // the foreground; missing the first would leave its bytes in the output.
      PrintColoured(console, before + "\x1b[36m" + after + "\x1b[32m");
      EXPECT_EQ(console.output.View(), before + after + "\r\n") << "size " << size << ", sequence at " << at;
      EXPECT_EQ(console.foreground, 2);
    }
  }
}

// With 255 letters in front, the two bytes of the ü are visible bytes 255 and 256, counted from 0,
// so a cut at 256 would part them; the other lengths move the character across that place.
TEST(PrintColoured, LongTextsInOneColourComeOutWhole) {
  // Hundreds of characters between sequences that keep the colour, with a
  // UTF-8 character at every place across the stretches handed on at once.
  for (std::size_t before = 250; before <= 262; ++before) {
    const std::string head(before, 'a');
    const std::string tail(300, 'b');
    const std::string text = "\x1b[32m" + head + "\xC3\xBC" + "\x1b[32m" + tail + "\x1b[32m" + head;
    TextConsole terminal = CapturedConsole(ConsoleMode::kTerminal);
    PrintColoured(terminal, text);
    const std::vector<ScreenRow> expected = {RowOf({{head + "\xC3\xBC" + tail + head, 2}}), {}};
    EXPECT_EQ(DecodeScreen(terminal.output.View()), expected) << before;
    TextConsole plain = CapturedConsole(ConsoleMode::kPlain);
    PrintColoured(plain, text);
    EXPECT_EQ(plain.output.View(), head + "\xC3\xBC" + tail + head + "\r\n") << before;
  }
}

// The sequences of the program's own lines are read by a shortcut; any
// character may stand after the escape character, so the same sequence with
// another one there is read by the rules and must do the same.
TEST(PrintColoured, OwnSequencesDoWhatTheRulesSay) {
  const std::string sequences[] = {"\x1b[32m",   "\x1b[36m",   "\x1b[0;32m",    "\x1b[1;32m",    "\x1b[0;31m",
                                   "\x1b[1;31m", "\x1b[0;36m", "\x1b[0;32;40m", "\x1b[1;32;40m", "\x1b[31m"};
  const std::string before[] = {"", "ab", "\x1b[1m", "\x1b[1;36m", "\x1b[0;31mxy"};
  // The tail with 36 makes the brightness left behind visible: after "1;32" its K comes out in 11,
  // after 32 alone without a head in 3.
  const std::string after[] = {"", "Z", "Zwanzig Zeichen lang", "\x1b[36mK"};
  for (const std::string& sequence : sequences) {
    std::string byRules = sequence;
    // Index 0 is the escape, index 1 the "[". Head and tail stay the same on both sides, so a
    // difference can come only from this sequence.
    byRules[1] = '?';
    for (const std::string& head : before) {
      for (const std::string& tail : after) {
        SCOPED_TRACE(head + sequence + tail);
        for (const ConsoleMode mode : {ConsoleMode::kTerminal, ConsoleMode::kPlain}) {
          TextConsole shortcut = CapturedConsole(mode);
          TextConsole rules = CapturedConsole(mode);
          PrintColoured(shortcut, head + sequence + tail);
          PrintColoured(rules, head + byRules + tail);
          EXPECT_EQ(shortcut.output.View(), rules.output.View());
          EXPECT_EQ(shortcut.foreground, rules.foreground);
        }
      }
    }
  }
}

struct FailureCase {
  const char* text;
  ErrorNumber number;
  FailurePlace place;
  std::vector<ColourRun> writtenBefore;
};

// Codes must fit 16 bits after rounding: 40000 and -32769 lie outside, and 32767.5 goes half to
// even to 32768, one too many. By the same rule -32768.5 among the good cases becomes -32768 and
// fits. The last case fails on the % behind a number with a fraction.
const FailureCase kFailureCases[] = {
    {"AB\x1b[40000mC", ErrorNumber::kOverflow, FailurePlace::kColourCodeRounding, {{"AB", 7}}},
    {"\x1b[32mA\x1b[1;-32769mB", ErrorNumber::kOverflow, FailurePlace::kColourCodeRounding, {{"A", 2}}},
    {"X\x1b[32767.5m", ErrorNumber::kOverflow, FailurePlace::kColourCodeRounding, {{"X", 7}}},
    {"Y\x1b[1.5%m", ErrorNumber::kTypeMismatch, FailurePlace::kNumberIntegerMark, {{"Y", 7}}},
};

TEST(PrintColoured, CodeOutOfRangeFailsAfterTheCharactersBeforeIt) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.text);
    TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
    // Only Failure is caught; an exception of another type leaves the test body and is reported by
    // GoogleTest.
    try {
      PrintColoured(console, c.text);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, c.number);
      EXPECT_EQ(failure.place, c.place);
    }
    // The characters before the code are on the screen; the line is not ended.
    EXPECT_EQ(DecodeScreen(console.output.View()), std::vector<ScreenRow>{RowOf(c.writtenBefore)});

    TextConsole plain = CapturedConsole(ConsoleMode::kPlain);
    EXPECT_THROW(PrintColoured(plain, c.text), Failure);
    std::string before;
    for (const ColourRun& run : c.writtenBefore) before += run.glyphs;
    EXPECT_EQ(plain.output.View(), before);
  }
}

// What the calendar and the check read of a text is what plain output
// writes of it.
TEST(PrintColoured, PlainOutputIsTheVisibleBytes) {
  std::vector<std::string> texts;
  for (const RenderCase& c : kRenderCases) texts.insert(texts.end(), c.lines.begin(), c.lines.end());
  for (const FailureCase& c : kFailureCases) texts.emplace_back(c.text);
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    std::string visible;
    // AppendVisibleBytes hands its failure back as a value where PrintColoured throws, so the
    // outcomes are matched: a normal return needs an empty optional, an exception the same number
    // and place.
    const std::optional<Failure> refused = AppendVisibleBytes(visible, text);
    TextConsole plain = CapturedConsole(ConsoleMode::kPlain);
    try {
      PrintColoured(plain, text);
      EXPECT_FALSE(refused.has_value());
      EXPECT_EQ(plain.output.View(), visible + "\r\n");
    } catch (const Failure& failure) {
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(failure.number, refused->number);
      EXPECT_EQ(failure.place, refused->place);
      // After a failure both hold just the bytes before the bad code, without a line end.
      EXPECT_EQ(plain.output.View(), visible);
    }
  }
}

}  // namespace
}  // namespace tagesblick
