/*
 * Checks an Int16 written as decimal text, with a blank or a minus in front, or with the minus
 * alone.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

namespace tagesblick {
namespace {

TEST(NumberText, BlankOrMinusInFront) {
  struct Case {
    Int16 number;
    const char* withBlank;
    const char* withoutBlank;
  };
  // -32768 is included because its positive counterpart does not fit in Int16.
  const Case cases[] = {
      {75, " 75", "75"}, {0, " 0", "0"}, {-3, "-3", "-3"}, {32767, " 32767", "32767"}, {-32768, "-32768", "-32768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(NumberText(c.number), c.withBlank);
    EXPECT_EQ(NumberTextWithoutBlank(c.number), c.withoutBlank);
  }
}

}  // namespace
}  // namespace tagesblick
