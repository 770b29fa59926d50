/*
 * Lists the sources one folder below src/ and cuts comments, and on request the text of literals,
 * out of them with a small scanner that knows no other syntax. The names from SourceFiles are
 * relative to kSource, which SourceText puts in front again.
 */
#include "support/source_code.h"

#include <dirent.h>

#include "support/process.h"

namespace tagesblick::testing {
namespace {

const std::string kSource = TAGESBLICK_SOURCE_DIR "/src";

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir((kSource + "/" + folder).c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.ends_with(".cc") || name.ends_with(".h")) names.push_back(folder + "/" + name);
  }
  closedir(listing);
  return names;
}

// Each branch leaves i on the last character it used up, and the loop steps past it. A line
// comment leaves its line end, a block comment nothing.
std::string Stripped(const std::string& text, bool literalsToo) {
  std::string code;
  code.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      code += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (text[i] == '"' || text[i] == '\'') {
      // A literal is passed over whole, so that "//" inside it is no comment.
      const char quote = text[i];
      const std::size_t start = i;
      for (++i; i < text.size() && text[i] != quote; ++i) {
        // Stepping over the character after a backslash keeps an escaped quote from ending the
        // literal.
        if (text[i] == '\\') ++i;
      }
      // Both quotes stay, so f("x") becomes f("") and still reads as a call with an argument.
      if (literalsToo) {
        code += quote;
        code += quote;
      } else {
        code += text.substr(start, i - start + 1);
      }
    } else {
      code += text[i];
    }
  }
  return code;
}

}  // namespace

std::vector<std::string> SourceFiles() {
  std::vector<std::string> files;
  DIR* rooms = opendir(kSource.c_str());
  if (rooms == nullptr) return files;
  // A plain file directly in src/ adds nothing, because FilesIn cannot open it as a folder. The
  // order is that of readdir, not sorted.
  while (const dirent* entry = readdir(rooms)) {
    const std::string room = entry->d_name;
    if (room == "." || room == "..") continue;
    for (const std::string& file : FilesIn(room)) files.push_back(file);
  }
  closedir(rooms);
  return files;
}

std::string SourceText(const std::string& file) { return ReadWholeFile(kSource + "/" + file); }

std::string WithoutComments(const std::string& text) { return Stripped(text, false); }

std::string CodeOnly(const std::string& text) { return Stripped(text, true); }

}  // namespace tagesblick::testing
