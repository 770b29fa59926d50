// What a test does when an outside tool it needs (strace, tmux, setpriv, a
// readable /proc) is missing: at a desk it is skipped with a word on what to
// install; where the environment variable CI is set it fails, since CI
// installs every tool that a test needs (.ci/run).
#pragma once

#include <string_view>

namespace tagesblick::testing {

// True when CI is set and not empty.
bool UnderCi();

// Fails the running test (CI) or marks it skipped, naming `need`; the caller
// returns at once: `if (!found) return ToolMissing("strace (apt-get install
// strace)");`. From SetUp, a failure also keeps the test body from running.
void ToolMissing(std::string_view need);

}  // namespace tagesblick::testing
