/*
 * Checks how text values become iCalendar lines and back: escaped, ended by CR LF and folded at 75
 * octets. Text goes through Begin, AppendText and End into a buffer, and the tests look at those
 * bytes. The fold test cuts them into physical lines to check each one, then unfolds and unescapes
 * them to see that the text returns unchanged.
 */
#include "ical/content_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace tagesblick {
namespace {

std::string TextLine(std::string_view head, std::string_view text) {
  OutputBytes out;
  ContentLines lines(out);
  lines.Begin(head);
  lines.AppendText(text);
  lines.End();
  return std::string(out.View());
}

std::vector<std::string> PhysicalLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    // Not an assertion, since those cannot stand in a function that returns a value. The break
    // below is needed: going on from npos would wrap `at` round to 1 and never end.
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Steps over ASCII bytes singly and over longer characters whole. A length of 0 means no valid
// sequence starts here, as at the start of a line whose first character was split.
bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

TEST(ContentLines, EscapesTextValues) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"Onkel J\u00fcrgen", "SUMMARY:Onkel J\u00fcrgen\r\n"},
      {"a\\b;c,d", "SUMMARY:a\\\\b\\;c\\,d\r\n"},
      {"erste\nzweite", "SUMMARY:erste\\nzweite\r\n"},
      {"", "SUMMARY:\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextLine("SUMMARY:", c.text), c.line);
    // EscapedText gives the value alone, so the 8 characters of "SUMMARY:" are taken off.
    EXPECT_EQ(EscapedText(c.text) + "\r\n", std::string(c.line).substr(8));
  }
}

TEST(ContentLines, FoldsAtSeventyFiveOctets) {
  const std::string folded = TextLine("SUMMARY:", std::string(100, 'x'));
  // 8 octets of name and 67 of text make 75; CR LF does not count towards them. The other 33
  // follow after the fold's space.
  EXPECT_EQ(folded, "SUMMARY:" + std::string(67, 'x') + "\r\n " + std::string(33, 'x') + "\r\n");
}

// A fold never splits a character, nor an escape from its backslash.
TEST(ContentLines, NeverFoldsInsideACharacterOrAnEscape) {
  struct Case {
    const char* name;
    std::string text;
    std::string unit;  // what repeats in the text
  };
  // "DESCRIPTION:" takes 12 octets. With escapes of two, 31 of them fill the first line to 74, as
  // another would make 76; a later line holds its space and 37, exactly 75.
  const Case cases[] = {
      {"two-byte characters after one ASCII byte", "x" + std::string(60, ' ') + "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc",
       "\u00fc"},
      {"three-byte characters", std::string(100 / 3 * 3, ' ') + "\u263a\u263a\u263a\u263a\u263a\u263a\u263a", "\u263a"},
      {"four-byte characters",
       "\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382"
       "\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382"
       "\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382\U0001F382",
       "\U0001F382"},
      {"escapes", std::string(200, ';'), "\\;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = TextLine("DESCRIPTION:", c.text);
    const std::vector<std::string> lines = PhysicalLines(written);
    ASSERT_GT(lines.size(), 1U);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_LE(lines[i].size(), kContentLineOctets);
      EXPECT_TRUE(IsValidUtf8(lines[i]));
      if (i > 0) {
        ASSERT_EQ(lines[i].front(), ' ');
        // The first space belongs to the fold. After it comes a whole unit or, where the fold fell
        // in the run of blanks, a space of the text.
        const std::string_view rest = std::string_view(lines[i]).substr(1);
        EXPECT_TRUE(rest.starts_with(c.unit) || rest.starts_with(' ')) << lines[i];
      }
    }
    // Each line is filled as far as the next unit allows.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_GT(lines[i].size() + c.unit.size(), kContentLineOctets);
    std::string text;
    // 12 is the length of "DESCRIPTION:". The line's own CR LF is left on and passes through
    // unescaping, hence its place in the expected text.
    ASSERT_TRUE(UnescapedIcalText(UnfoldedLines(written).substr(12), text));
    EXPECT_EQ(text, c.text + "\r\n");
  }
}

TEST(UnescapedIcalText, RefusesUnknownEscapes) {
  std::string text;
  // A capital N after the backslash is a line break too.
  EXPECT_TRUE(UnescapedIcalText("a\\Nb\\,", text));
  EXPECT_EQ(text, "a\nb,");
  EXPECT_FALSE(UnescapedIcalText("a\\x", text));
  // A backslash at the very end escapes nothing and is refused as well.
  EXPECT_FALSE(UnescapedIcalText("a\\", text));
}

}  // namespace
}  // namespace tagesblick
