// The vector instructions have one header: no other file of the program
// includes the intrinsics or asks the processor what it has, and the list
// file's header, which nearly every room includes, does not reach them.
#include "text/vector_bytes.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/source_code.h"

namespace tagesblick {
namespace {

constexpr char kOneHeader[] = "text/vector_bytes.h";

std::vector<std::string> ProjectIncludes(const std::string& file) {
  static const std::regex kInclude(R"re(#include "([^"]+)")re");
  const std::string text = testing::SourceText(file);
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kInclude); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

TEST(VectorBytes, OneHeaderHoldsTheIntrinsicsAndTheProbe) {
  static const std::regex kIntrinsics(R"(#include <\w*intrin\.h>|__builtin_cpu_)");
  const std::vector<std::string> files = testing::SourceFiles();
  ASSERT_GT(files.size(), 50U);
  for (const std::string& file : files) {
    if (file == kOneHeader) continue;
    const std::string text = testing::SourceText(file);
    EXPECT_FALSE(std::regex_search(text, kIntrinsics)) << file;
  }
}

TEST(VectorBytes, ListFileHeaderDoesNotReachThem) {
  std::set<std::string> seen;
  std::vector<std::string> open = {"entries/list_file.h"};
  while (!open.empty()) {
    const std::string file = open.back();
    open.pop_back();
    if (!seen.insert(file).second) continue;
    for (const std::string& name : ProjectIncludes(file)) open.push_back(name);
  }
  EXPECT_EQ(seen.count(kOneHeader), 0U);
  EXPECT_GT(seen.size(), 1U) << "the walk follows the includes";
}

}  // namespace
}  // namespace tagesblick
