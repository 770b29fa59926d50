// A stream that a mode run in-process writes to, read back by the test.
#pragma once

#include <string>

namespace tagesblick::testing {

// A file without a name, for a mode's output stream.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  int Fd() const { return fd; }
  // Everything written to it so far.
  std::string Bytes() const;

 private:
  int fd;
};

}  // namespace tagesblick::testing
