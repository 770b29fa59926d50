#include "text/output_bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace tagesblick {
namespace {

// Every operation done on the buffer is done on a std::string as well; after
// each, both must hold the same bytes. The sizes cross many growths, and
// bytes are dropped from the front and cut from the end in between.
TEST(OutputBytes, KeepsWhatAStringWouldKeep) {
  OutputBytes output;
  std::string model;
  std::size_t step = 0;
  const auto check = [&](const char* what) {
    ASSERT_EQ(output.Size(), model.size()) << what << " at step " << step;
    ASSERT_EQ(output.View(), model) << what << " at step " << step;
  };
  check("fresh");
  for (step = 0; step < 400; ++step) {
    const std::string part(step % 97 + (step % 13 == 0 ? 3000 : 0), static_cast<char>('a' + step % 26));
    output.Append(part);
    model += part;
    check("append");

    output += static_cast<char>('A' + step % 26);
    model += static_cast<char>('A' + step % 26);
    check("append a byte");

    // Room taken through the pointer, of which only some is kept.
    const std::size_t room = step % 40 + 1;
    const std::size_t kept = step % (room + 1);
    const std::size_t before = output.Size();
    char* const at = output.Extend(room);
    for (std::size_t i = 0; i < room; ++i) at[i] = static_cast<char>('0' + (step + i) % 10);
    for (std::size_t i = 0; i < kept; ++i) model += static_cast<char>('0' + (step + i) % 10);
    output.KeepFirst(before + kept);
    check("extend");

    if (step % 7 == 0) {
      const std::size_t dropped = model.size() / 3;
      output.DropFirst(dropped);
      model.erase(0, dropped);
      check("drop");
    }
    if (step % 50 == 49) {
      output.Clear();
      model.clear();
      check("clear");
    }
  }
}

TEST(OutputBytes, DropsEverythingOrNothing) {
  OutputBytes output;
  output.DropFirst(0);
  EXPECT_TRUE(output.Empty());
  output.Append("abc");
  output.DropFirst(0);
  EXPECT_EQ(output.View(), "abc");
  output.DropFirst(3);
  EXPECT_TRUE(output.Empty());
  output.Append("");
  EXPECT_TRUE(output.Empty());
}

}  // namespace
}  // namespace tagesblick
