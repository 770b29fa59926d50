// Running the built program as a child process, for tests of the whole binary.
#pragma once

#include <string>
#include <vector>

namespace tagesblick::testing {

struct ProcessResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
  long peakResidentKiB = 0;  // the child's peak resident memory
};

// Runs `command` (a program path and its arguments) in `directory`, standard
// input from /dev/null and standard output and error captured in files.
ProcessResult RunCommand(const std::vector<std::string>& command, const std::string& directory,
                         const std::vector<std::string>& environment = {});

// Runs the built tagesblick with `arguments` in `directory`, standard input
// from /dev/null and standard output and error captured in files.
ProcessResult RunTagesblick(const std::vector<std::string>& arguments, const std::string& directory,
                            const std::vector<std::string>& environment = {});

// Runs the built tagesblick with standard output written to `outputPath`
// (a device such as /dev/full); `out` stays empty.
ProcessResult RunTagesblickWritingTo(const std::vector<std::string>& arguments, const std::string& directory,
                                     const std::string& outputPath);

// Runs the built tagesblick with standard output into a pipe, of which only
// the first line is read before the pipe is closed; `out` is that line.
ProcessResult RunTagesblickReadingOneLine(const std::vector<std::string>& arguments, const std::string& directory);

// A fresh temporary folder, removed with its contents by the destructor.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path;
  // Writes `bytes` to the file `name` in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace tagesblick::testing
