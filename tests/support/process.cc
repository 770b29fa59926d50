/*
 * Runs commands as forked children and gathers exit status, signal, peak memory and output into a
 * ProcessResult. The functions that start a child open the descriptors first, close their own
 * copies after the fork, wait, and read the capture files back before the temporary folder holding
 * them goes. They differ in where standard output leads: a capture file, a path of the caller's,
 * or a pipe read up to its first line.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tagesblick::testing {

TempFolder::TempFolder() {
  // mkdtemp overwrites the X's in place, so the string has to be writable and afterwards holds the
  // folder's real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "tagesblick-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempFolder::~TempFolder() {
  // With an error code handed in, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = path + "/" + name;
  // The temporary stream is flushed and closed at the end of this statement, before a caller can
  // use the path.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

// A file that cannot be opened reads as empty, just like one without bytes.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

// The pointers lead into `command`, which must outlive the result unchanged. execvp finds the end
// of the arguments by the null.
std::vector<char*> ArgumentVector(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Starts `command` in `directory`: standard input from /dev/null, output and
// error onto the given descriptors (the child's copies only).
// fork, not posix_spawn: a child that shares the test program's memory
// until exec would carry the test program's peak into its own.
pid_t StartChild(const std::vector<std::string>& command, const std::string& directory,
                 const std::vector<std::string>& environment, int out, int err) {
  std::vector<char*> argv = ArgumentVector(command);
  const pid_t child = fork();
  if (child == 0) {
    // 127 is what a shell reports for a command it cannot find. _exit keeps the child from
    // flushing buffers and running exit handlers copied from the test program.
    if (chdir(directory.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    // The copies made by dup2 lack close-on-exec, so they survive execvp while the originals
    // opened with O_CLOEXEC are closed by it.
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

ProcessResult WaitForChild(pid_t child) {
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child, where getrusage would mix in children reaped
  // earlier.
  wait4(child, &status, 0, &usage);
  ProcessResult result;
  result.peakResidentKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::vector<std::string> TagesblickCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{TAGESBLICK_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace

ProcessResult RunCommand(const std::vector<std::string>& command, const std::string& directory,
                         const std::vector<std::string>& environment) {
  TempFolder capture;
  const std::string outPath = capture.path + "/out";
  const std::string errPath = capture.path + "/err";
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t child = StartChild(command, directory, environment, out, err);
  close(out);
  close(err);
  ProcessResult result = WaitForChild(child);
  result.out = ReadWholeFile(outPath);
  result.err = ReadWholeFile(errPath);
  return result;
}

ProcessResult RunTagesblickWritingTo(const std::vector<std::string>& arguments, const std::string& directory,
                                     const std::string& outputPath) {
  TempFolder capture;
  const std::string errPath = capture.path + "/err";
  // Without O_CREAT the path has to exist already, so a mistyped device name is an error and not a
  // new file.
  const int out = open(outputPath.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) throw std::runtime_error("cannot open " + outputPath);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t child = StartChild(TagesblickCommand(arguments), directory, {}, out, err);
  close(out);
  close(err);
  ProcessResult result = WaitForChild(child);
  result.err = ReadWholeFile(errPath);
  return result;
}

ProcessResult RunTagesblickReadingOneLine(const std::vector<std::string>& arguments, const std::string& directory) {
  TempFolder capture;
  const std::string errPath = capture.path + "/err";
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t child = StartChild(TagesblickCommand(arguments), directory, {}, ends[1], err);
  // If the parent kept its write end, a child that ends without a line end would leave the read
  // below waiting forever.
  close(ends[1]);
  close(err);
  std::string line;
  char byte = 0;
  while (line.find('\n') == std::string::npos && read(ends[0], &byte, 1) == 1) line += byte;
  close(ends[0]);  // as `head -1` does once it has its line
  // Waiting before the pipe was closed could hang: a child with more output than the pipe holds
  // would block in its write and never exit.
  ProcessResult result = WaitForChild(child);
  result.out = line;
  result.err = ReadWholeFile(errPath);
  return result;
}

ProcessResult RunTagesblick(const std::vector<std::string>& arguments, const std::string& directory,
                            const std::vector<std::string>& environment) {
  return RunCommand(TagesblickCommand(arguments), directory, environment);
}

}  // namespace tagesblick::testing
