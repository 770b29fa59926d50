/*
 * Feeds AppendShownText a table of byte strings and compares the text it appends, from plain ASCII
 * through code page 437 bytes and control glyphs to colour sequences, whole and cut short.
 */
#include "ical/shown_text.h"

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

TEST(AppendShownText, AsTheTerminalShowsIt) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"ASCII", "Anna", "Anna"},
      {"code page 437", "J\x81rgen Maa\xE1", "J\u00fcrgen Maa\u00df"},
      {"UTF-8 stays", "J\u00fcrgen \U0001F382", "J\u00fcrgen \U0001F382"},
      {"control bytes as glyphs", "a\tb\x01", "a\u25cbb\u263a"},
      {"colour sequences left out", "\x1b[1;31mrot\x1b[0m und \x1b[32mgr\x81n", "rot und gr\u00fcn"},
      {"a UTF-8 character around a sequence is one", "gr\xC3\x1b[32m\xBCn", "gr\u00fcn"},
      {"an unfinished sequence takes the rest", "Anna\x1b[3", "Anna"},
      {"a refused colour code ends the text", "Anna\x1b[99999mBerta", "Anna"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts out non-empty, so that a call which overwrote the string instead of adding to it
    // would fail.
    std::string shown = "<";
    AppendShownText(shown, c.bytes);
    EXPECT_EQ(shown, std::string("<") + c.shown);
  }
}

}  // namespace
}  // namespace tagesblick
