/*
 * Picks between failing and skipping the test by CI, read afresh at each call; either macro
 * returns from ToolMissing only.
 */
#include "support/outside_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tagesblick::testing {

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

void ToolMissing(std::string_view need) {
  if (UnderCi()) {
    FAIL() << need << " is needed, and CI is set";
  } else {
    GTEST_SKIP() << need << " is needed";
  }
}

}  // namespace tagesblick::testing
