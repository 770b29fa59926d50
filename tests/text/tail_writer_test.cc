#include "text/tail_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "text/short_text.h"

namespace tagesblick {
namespace {

TEST(TailWriter, KeepsWhatWasWrittenAfterTheTextBefore) {
  ShortText<8> piece;
  piece.Add("ab");
  std::string text = "head:";
  {
    TailWriter writer(text, 20);
    writer.Put('<');
    writer.PutWhole(piece);  // all eight bytes copied, two kept
    char* const at = writer.Place(4, 3);
    at[0] = 'x';
    at[1] = 'y';
    at[2] = 'z';
    at[3] = '!';  // beyond what is kept
    writer.Put(">");
  }
  EXPECT_EQ(text, "head:<abxyz>");
}

TEST(TailWriter, RefusesMoreThanItsRoomAndKeepsWhatCameBefore) {
  std::string text = "A";
  try {
    TailWriter writer(text, 3);
    writer.Put("BC");
    writer.Put("DE");
    ADD_FAILURE() << "no refusal";
  } catch (const std::length_error&) {
  }
  EXPECT_EQ(text, "ABC");
  // A whole piece needs room for its array, not only for its used bytes.
  std::string other;
  ShortText<8> piece;
  piece.Add('x');
  EXPECT_THROW(
      {
        TailWriter writer(other, 7);
        writer.PutWhole(piece);
      },
      std::length_error);
  EXPECT_EQ(other, "");
}

}  // namespace
}  // namespace tagesblick
