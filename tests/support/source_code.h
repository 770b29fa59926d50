// The program's source files as the structure tests read them: each file
// under src/, and its code without the comments, with or without the text of
// its string literals.
#pragma once

#include <string>
#include <vector>

namespace tagesblick::testing {

// Each .h and .cc file one folder below src/, as "room/name.cc".
std::vector<std::string> SourceFiles();

// The text of a file returned by SourceFiles.
std::string SourceText(const std::string& file);

// The code without its comments: a word in a comment is not taken for code.
std::string WithoutComments(const std::string& text);

// WithoutComments, and the text of each string and character literal left
// out too, so that a word in a message is not taken for a call.
std::string CodeOnly(const std::string& text);

}  // namespace tagesblick::testing
