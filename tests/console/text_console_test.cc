/*
 * Checks how a console's mode is chosen, what bytes each mode produces and when they leave for the
 * file descriptor. In the output tests a captured console takes colours, single bytes and line
 * ends, and its collected output is compared. A colour is sent only with the next character and a
 * UTF-8 lead byte waits for what follows, so the order of calls matters in many cases. The last
 * tests put a real descriptor into the console and watch the collected bytes being handed on.
 */
#include "console/text_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/cells.h"
#include "text/code_page_437.h"

namespace tagesblick {
namespace {

// Hands over one byte per call, so a UTF-8 character arrives in pieces and the console has to keep
// a started one between calls.
void WriteAll(TextConsole& console, std::string_view bytes) {
  for (const char byte : bytes) ConsoleWrite(console, byte);
}

TEST(ChooseConsoleMode, FromTerminalTermAndNoColor) {
  struct Case {
    bool terminal;
    const char* term;
    const char* noColor;
    ConsoleMode mode;
  };
  // Without a terminal the other two values do not matter. On one, "dumb" wins over noColor and
  // must match whole, so "dumber" counts as an ordinary terminal, as does an unset TERM.
  const Case cases[] = {
      {false, "xterm", nullptr, ConsoleMode::kPlain},
      {false, "dumb", "1", ConsoleMode::kPlain},
      {true, "xterm-256color", nullptr, ConsoleMode::kTerminal},
      {true, nullptr, nullptr, ConsoleMode::kTerminal},
      {true, "xterm", "", ConsoleMode::kTerminal},  // set but empty counts as unset
      {true, "xterm", "1", ConsoleMode::kTerminalNoColour},
      {true, nullptr, "yes", ConsoleMode::kTerminalNoColour},
      {true, "dumb", nullptr, ConsoleMode::kDumbTerminal},
      {true, "dumb", "1", ConsoleMode::kDumbTerminal},
      {true, "dumber", nullptr, ConsoleMode::kTerminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " / " + (c.noColor ? c.noColor : "(unset)"));
    EXPECT_EQ(ChooseConsoleMode(c.terminal, c.term, c.noColor), c.mode);
    // --utf8 changes nothing on a terminal, and makes redirected output text.
    EXPECT_EQ(ChooseConsoleMode(c.terminal, c.term, c.noColor, true), c.terminal ? c.mode : ConsoleMode::kUtf8Text);
  }
}

TEST(TextConsole, Utf8TextIsWhatATerminalShowsWithoutTrailingBlanks) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::string_view text;
  };
  // Bytes that form no UTF-8 character are read as code page 437: \x81 is ü there, and a \xc3 with
  // nothing after it is ├. Blanks are dropped at the end of a line only, so the two between A and
  // B stay.
  const Case cases[] = {
      {"code page 437", "J\x81rgen", "J\u00fcrgen"},
      {"UTF-8", "J\xc3\xbcrgen", "J\u00fcrgen"},
      {"control bytes as glyphs", "\x01\x7f\t", "\u263a\u2302\u25cb"},
      {"a lone lead byte at the end", "\xc3", "\u251c"},
      {"trailing blanks dropped", "A  B   ", "A  B"},
      {"a NUL shows as a blank", "A\x00", "A"},
      {"blanks only", "   ", ""},
      {"a no-break space stays", "A\xff", "A\u00a0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextConsole console = CapturedConsole(ConsoleMode::kUtf8Text);
    ConsoleClear(console);
    ConsoleSetForeground(console, 12);
    WriteAll(console, c.bytes);
    ConsoleEndLine(console);
    ConsoleSetForeground(console, 2);
    // A second line shows that nothing held back from the first, blanks or a lead byte, slips into
    // the next one.
    WriteAll(console, "Z ");
    ConsoleEndLine(console);
    ConsoleFinish(console);
    EXPECT_EQ(console.output.View(), std::string(c.text) + "\nZ\n");
  }
}

TEST(TextConsole, PlainOutputIsTheBytesUnchangedWithCrLf) {
  TextConsole console = CapturedConsole(ConsoleMode::kPlain);
  std::string allBytes;
  for (int byte = 0; byte < 256; ++byte) allBytes += static_cast<char>(byte);
  ConsoleClear(console);
  ConsoleSetForeground(console, 12);
  WriteAll(console, allBytes);
  ConsoleEndLine(console);
  ConsoleSetForeground(console, 2);
  WriteAll(console,
           "\x9A"
           "berlauf");
  ConsoleEndLine(console);
  ConsoleFinish(console);
  EXPECT_EQ(console.output.View(), allBytes +
                                       "\r\n\x9A"
                                       "berlauf\r\n");
}

TEST(TextConsole, EachModeWritesItsOwnSequences) {
  struct Case {
    ConsoleMode mode;
    std::string_view bytes;
  };
  // Where no colour is sent there is no closing \x1b[0m either, and the dumb terminal does without
  // the clearing sequence as well. Of these modes only kPlain ends its lines with CR LF.
  const Case cases[] = {
      {ConsoleMode::kPlain, "S\r\nM\r\n"},
      {ConsoleMode::kTerminal, "\x1b[H\x1b[2J\x1b[91mS\n\x1b[32mM\n\x1b[0m"},
      {ConsoleMode::kTerminalNoColour, "\x1b[H\x1b[2JS\nM\n"},
      {ConsoleMode::kDumbTerminal, "S\nM\n"},
      {ConsoleMode::kUtf8Text, "S\nM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TextConsole console = CapturedConsole(c.mode);
    ConsoleClear(console);
    ConsoleSetForeground(console, 12);
    ConsoleWrite(console, 'S');
    ConsoleEndLine(console);
    ConsoleSetForeground(console, 2);
    ConsoleWrite(console, 'M');
    ConsoleEndLine(console);
    ConsoleFinish(console);
    EXPECT_EQ(console.output.View(), c.bytes);
  }
}

TEST(TextConsole, PaletteAsSgrForegroundCodesNeverBold) {
  // The palette has blue at 1 and red at 4, SGR the other way round, so 1 gives 34, 4 gives 31, 3
  // gives 36 and 6 gives 33. The upper eight add 60 in place of a bold code: 10 gives 32 + 60 =
  // 92. The empty entry for 7 is not used below.
  const std::string_view codes[16] = {"30", "34", "32", "36", "31", "35", "33", "",
                                      "90", "94", "92", "96", "91", "95", "93", "97"};
  for (Int16 colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
    ConsoleSetForeground(console, colour);
    ConsoleWrite(console, 'x');
    // Light grey is what the terminal shows at the start: nothing to send.
    const std::string expected = colour == kLightGrey ? "x" : "\x1b[" + std::string(codes[colour]) + "mx";
    EXPECT_EQ(console.output.View(), expected);
  }
}

// The 2 is replaced by 4 before anything is written, so only 31 goes out, and B needs no second
// one. The line end leaves red in force for C. Going back to 7 must then be sent as 37, since the
// terminal no longer shows its starting colour. The final 3 meets only a line end and is not sent.
TEST(TextConsole, ColourIsSentOnlyWhenACharacterNeedsIt) {
  TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
  ConsoleSetForeground(console, 2);
  ConsoleSetForeground(console, 4);
  ConsoleWrite(console, 'A');
  ConsoleSetForeground(console, 4);
  ConsoleWrite(console, 'B');
  ConsoleEndLine(console);
  ConsoleWrite(console, 'C');
  ConsoleSetForeground(console, 7);
  ConsoleWrite(console, 'D');
  ConsoleSetForeground(console, 3);
  ConsoleEndLine(console);
  EXPECT_EQ(console.output.View(), "\x1b[31mAB\nC\x1b[37mD\n");
}

TEST(ConsoleFinish, ResetsOnlyWhenAColourWasSent) {
  TextConsole selectedOnly = CapturedConsole(ConsoleMode::kTerminal);
  ConsoleSetForeground(selectedOnly, 2);  // selected, but nothing written in it
  ConsoleWrite(selectedOnly, 'x');
  // This 4 never reaches the output; the reset is due because of the 32 sent before it.
  ConsoleSetForeground(selectedOnly, 4);
  ConsoleFinish(selectedOnly);
  EXPECT_EQ(selectedOnly.output.View(), "\x1b[32mx\x1b[0m");

  TextConsole neverColoured = CapturedConsole(ConsoleMode::kTerminal);
  ConsoleSetForeground(neverColoured, 4);
  ConsoleSetForeground(neverColoured, 7);
  ConsoleWrite(neverColoured, 'x');
  ConsoleFinish(neverColoured);
  EXPECT_EQ(neverColoured.output.View(), "x");
}

TEST(TextConsole, TerminalShowsBytesAsCodePage437OrUtf8) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
  };
  // Bytes that break the UTF-8 rules show as one glyph each. In C3 C3 BC the second byte cannot
  // continue the first, so the first becomes ├ and the second makes ü with BC. ED A0 80 would be
  // U+D800, and C0 AF is an overlong "/".
  const Case cases[] = {
      {std::string_view("\x00", 1), " "},
      {"\x01\x02\x03\x07\x08\x09\x0a\x0d\x1b\x1f", "☺☻♥•◘○◙♪←▼"},
      {"\x7f", "⌂"},
      {"\x9A\x81\x84\x94\xE1\xE6", "Üüäößµ"},
      {"\xFF", "\u00A0"},
      {"\xC3\xBC", "ü"},  // UTF-8 passes as its character
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "€😀"},
      {"\xC2\x85", "┬à"},                // C1 control: two glyphs, never U+0085
      {"\xC2\x9F\xC2\xA0", "┬ƒ\u00A0"},  // U+00A0 is the first past the C1 range
      {"\xC3\x41", "├A"},                // broken sequence
      {"\xC3\xC3\xBC", "├ü"},            // the byte that breaks one begins the next
      {"\xE2\x82", "Γé"},                // cut short by the line end
      {"\xED\xA0\x80", "φáÇ"},           // surrogate
      {"\xC0\xAF\xF5\x80", "└»⌡Ç"},      // overlong, past U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
    WriteAll(console, c.bytes);
    ConsoleEndLine(console);
    EXPECT_EQ(console.output.View(), std::string(c.shown) + "\n");
  }
}

TEST(TextConsole, ColourChangeOrFlushEndsAStartedSequence) {
  TextConsole changed = CapturedConsole(ConsoleMode::kTerminal);
  ConsoleWrite(changed, '\xC3');
  // The new colour has to go out between the two bytes, so the character can no longer be
  // completed and each byte becomes its own glyph.
  ConsoleSetForeground(changed, 2);
  ConsoleWrite(changed, '\xBC');
  EXPECT_EQ(changed.output.View(), "├\x1b[32m╝");

  TextConsole unchanged = CapturedConsole(ConsoleMode::kTerminal);
  ConsoleWrite(unchanged, '\xC3');
  // Light grey is already selected, so nothing changes and the character stays open for its second
  // byte.
  ConsoleSetForeground(unchanged, kLightGrey);
  ConsoleWrite(unchanged, '\xBC');
  EXPECT_EQ(unchanged.output.View(), "ü");

  TextConsole flushed = CapturedConsole(ConsoleMode::kTerminal);
  ConsoleWrite(flushed, '\xC3');
  ConsoleFlush(flushed);
  EXPECT_EQ(flushed.output.View(), "├");
}

TEST(TextConsole, EveryByteReachesTheTerminalAsItsGlyph) {
  TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
  ScreenRow expected;
  for (int byte = 0; byte < 256; ++byte) {
    // Neighbouring bytes get different colours, so each needs a sequence of its own and the
    // decoded cells check glyph and colour together.
    const int colour = byte % 16;
    ConsoleSetForeground(console, static_cast<Int16>(colour));
    ConsoleWrite(console, static_cast<char>(byte));
    expected.push_back(Cell{std::string(Cp437Glyph(static_cast<unsigned char>(byte))), colour});
  }
  ConsoleEndLine(console);
  // DecodeScreen rejects any control byte other than "\n" and the SGR escape.
  EXPECT_EQ(DecodeScreen(console.output.View()), (std::vector<ScreenRow>{expected, {}}));
}

TEST(TextConsole, NoPairOfBytesActsAsAControl) {
  TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      ConsoleWrite(console, static_cast<char>(first));
      ConsoleWrite(console, static_cast<char>(second));
      ConsoleEndLine(console);
    }
  }
  const std::vector<ScreenRow> rows = DecodeScreen(console.output.View());
  // The 65536 pairs and the empty row after the last line end; asserted because the rows are
  // indexed below.
  ASSERT_EQ(rows.size(), 65537u);
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      // The valid two-byte characters: C0 and C1 would be overlong, and C2 80 to C2 9F are the C1
      // controls, which must show as two glyphs.
      const bool character =
          first >= 0xC2 && first <= 0xDF && second >= 0x80 && second <= 0xBF && !(first == 0xC2 && second <= 0x9F);
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      const std::string shown = character ? pair
                                          : std::string(Cp437Glyph(static_cast<unsigned char>(first))) +
                                                std::string(Cp437Glyph(static_cast<unsigned char>(second)));
      const ScreenRow& row = rows[static_cast<std::size_t>(first * 256 + second)];
      ASSERT_EQ(GlyphsOf(row), shown) << first << " " << second;
    }
  }
}

// A file in the temporary directory, removed at the end of the test.
struct TemporaryFile {
  // Must stay declared before fd: members are initialised in this order, and mkstemp writes the
  // name it made over the X's in path.
  std::string path = (std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")) + "/console_XXXXXX";
  int fd = mkstemp(path.data());
  ~TemporaryFile() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  long long Size() const {
    struct stat status {};
    fstat(fd, &status);
    return static_cast<long long>(status.st_size);
  }
};

TEST(ConsoleFlush, WritesTheCollectedBytesToItsFileDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  TextConsole console = CapturedConsole(ConsoleMode::kTerminal);
  console.fd = ends[1];
  ConsoleSetForeground(console, 10);
  WriteAll(console, "Montag\xC3");
  ConsoleEndLine(console);
  ConsoleFinish(console);
  EXPECT_TRUE(console.output.Empty());
  // The reader sees the end of the data only once no writing end is open; otherwise the loop below
  // would wait for ever.
  close(ends[1]);
  std::string received;
  char buffer[256];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  EXPECT_EQ(received, "\x1b[92mMontag├\n\x1b[0m");
}

TEST(ConsoleEndLine, HandsOnTheOutputIn64KiBPieces) {
  TemporaryFile file;
  ASSERT_GE(file.fd, 0);
  TextConsole console = CapturedConsole(ConsoleMode::kPlain);
  console.fd = file.fd;
  const std::string line(100, 'x');  // 102 bytes with its line end
  // These lines make 642 * 102 = 65484 bytes, 52 short of a piece, so the next line is the first
  // to fill one.
  for (int i = 0; i < 642; ++i) {
    WriteAll(console, line);
    ConsoleEndLine(console);
  }
  EXPECT_EQ(file.Size(), 0);  // 65484 bytes collected
  WriteAll(console, line);
  ConsoleEndLine(console);
  // Only the whole piece has gone: 643 * 102 = 65586, less 65536, leaves 50 bytes in the console.
  EXPECT_EQ(file.Size(), 65536);
  EXPECT_EQ(console.output.Size(), 643u * 102 - 65536);
  for (int i = 643; i < 1300; ++i) {
    WriteAll(console, line);
    ConsoleEndLine(console);
  }
  EXPECT_EQ(file.Size(), 2 * 65536);
  // A line of more than a piece leaves less than one behind.
  WriteAll(console, std::string(3 * 65536, 'y'));
  // The 1528 bytes left from 1300 lines and the new 196610 make 198138, which is three pieces and
  // 1530 bytes, so one line end has to hand on all three.
  ConsoleEndLine(console);
  EXPECT_EQ(file.Size(), 5 * 65536);
  EXPECT_EQ(console.output.Size(), 1300u * 102 + 3 * 65536 + 2 - 5 * 65536);
  ConsoleFinish(console);
  EXPECT_EQ(file.Size(), 1300 * 102 + 3 * 65536 + 2);
  EXPECT_TRUE(console.output.Empty());
}

TEST(ConsoleFlush, FullDeviceThrowsSystemError) {
  // On Linux this device opens normally, but a write to it fails with ENOSPC.
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  TextConsole console = CapturedConsole(ConsoleMode::kPlain);
  console.fd = fd;
  WriteAll(console, "Sonntag");
  // Nine bytes are far from a full piece, so nothing is written here and the error arises in the
  // flush inside the try block.
  ConsoleEndLine(console);
  try {
    ConsoleFlush(console);
    ADD_FAILURE() << "no SystemError";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.error, ENOSPC);
    EXPECT_EQ(error.step, SystemStep::kWrite);
  }
  close(fd);
}

}  // namespace
}  // namespace tagesblick
