/*
 * Runs a mode over equal fresh folders, as the built program or as a direct call, and reduces each
 * run to a ModeTrace for comparison. Input and captured output lie in a second folder, so they do
 * not turn up among the files left behind. The random folder path in messages is replaced by
 * kRunFolder, since two runs never share a path.
 */
#include "support/mode_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace tagesblick::testing {
namespace {

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, as it would match without end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = ReadWholeFile(entry.path());
    }
  }
  return files;
}

// The map's order puts "a/" before "a/b", so a folder exists before a file is written into it.
void Fill(const TempFolder& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    if (name.ends_with('/')) {
      std::filesystem::create_directory(folder.path + "/" + name);
    } else {
      folder.Write(name, bytes);
    }
  }
}

}  // namespace

ModeTrace ProgramTrace(const std::map<std::string, std::string>& files, const std::string& input,
                       const std::vector<std::string>& arguments) {
  TempFolder folder;
  TempFolder outside;
  Fill(folder, files);
  // The shell gets the program as $0 and the input's path as $1. After the shift, "$@" holds the
  // mode's arguments alone, and the redirection takes the place of the /dev/null that RunCommand
  // sets up.
  std::vector<std::string> command{"/bin/sh", "-c", "input=$1; shift; exec \"$0\" \"$@\" < \"$input\"",
                                   TAGESBLICK_BINARY, outside.Write("eingabe", input)};
  for (const std::string& argument : arguments) command.push_back(Replaced(argument, kRunFolder, folder.path));
  const ProcessResult result = RunCommand(command, folder.path);
  return {result.exitStatus, Replaced(result.err, folder.path, kRunFolder), result.out, FilesOf(folder.path)};
}

ModeTrace InProcessTrace(const std::map<std::string, std::string>& files, const std::string& input,
                         const std::function<ModeResult(const std::string& folder, const ModeStreams& streams)>& mode) {
  TempFolder folder;
  TempFolder outside;
  Fill(folder, files);
  const std::string outputPath = outside.path + "/ausgabe";
  ModeStreams streams;
  streams.input = open(outside.Write("eingabe", input).c_str(), O_RDONLY | O_CLOEXEC);
  streams.output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const ModeResult result = mode(folder.path, streams);
  close(streams.input);
  close(streams.output);
  return {result.exitStatus, Replaced(result.message, folder.path, kRunFolder), ReadWholeFile(outputPath),
          FilesOf(folder.path)};
}

void ExpectSameTrace(const ModeTrace& got, const ModeTrace& want) {
  EXPECT_EQ(got.exitStatus, want.exitStatus);
  EXPECT_EQ(got.message, want.message);
  EXPECT_EQ(got.output, want.output);
  EXPECT_EQ(got.files, want.files);
}

}  // namespace tagesblick::testing
