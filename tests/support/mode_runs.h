// A mode run twice over the same files, once by the program and once
// in-process with its streams handed in, so that a test holds the two to
// the same status, messages, output bytes and files left behind.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/mode_run.h"

namespace tagesblick::testing {

// The folder a run works in stands as this word in arguments and messages.
inline constexpr char kRunFolder[] = "ORDNER";

// What a run left.
struct ModeTrace {
  int exitStatus = -1;
  std::string message;                       // standard error, the folder's path as kRunFolder
  std::string output;                        // standard output
  std::map<std::string, std::string> files;  // the folder's, by name; a folder as "NAME/"
};

// A fresh folder holding `files` ("NAME/" makes a folder), with `input` as standard input: the
// program run with `arguments` (kRunFolder in them becomes the folder's
// path), or `mode` called with the folder's path and the streams.
ModeTrace ProgramTrace(const std::map<std::string, std::string>& files, const std::string& input,
                       const std::vector<std::string>& arguments);
ModeTrace InProcessTrace(const std::map<std::string, std::string>& files, const std::string& input,
                         const std::function<ModeResult(const std::string& folder, const ModeStreams& streams)>& mode);

// Expects the in-process run `got` to have left what the program left.
void ExpectSameTrace(const ModeTrace& got, const ModeTrace& want);

}  // namespace tagesblick::testing
