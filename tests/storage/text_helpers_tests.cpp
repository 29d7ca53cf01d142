/*
 * Checks the text helpers on plain values, with no files or application object: picking a field by
 * number, replacing text, and the version texts.
 */
#include "storage/text_helpers.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

TEST(TextHelpers, TakeFieldTable) {
  struct Case {
    const char* text;
    const char* separator;
    int n;
    const char* expected;
  };
  // Fields count from 1, and a number past the last gives an empty text. A separator at the very
  // start opens no empty field, so ";a;" has "a" first, but two together in the middle do: in
  // "a;;c", "c" is the third.
  const Case cases[] = {
      {"a;b;c", ";", 2, "b"},
      {"a;b", ";", 3, ""},
      {"##x##y##", "##", 1, "x"},
      {"##x##y##", "##", 2, "y"},
      {"##a##b##", "##", 2, "b"},
      {"abc", ";", 2, ""},
      {"abc", ";", 1, "abc"},
      {"a;;c", ";", 2, ""},
      {"a;;c", ";", 3, "c"},
      {";a;", ";", 1, "a"},
      {"", ";", 1, ""},
      {"I_P##10.0.0.7##", "##", 2, "10.0.0.7"},
      {"**!!h:1**!!k:2", "**!!", 2, "k:2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TakeField(c.text, c.separator, c.n), c.expected) << c.text << " / " << c.separator << " / " << c.n;
}

TEST(TextHelpers, ReplaceAllIgnoresCase) {
  EXPECT_EQ(ReplaceAll("Jogador Um", " ", "%20"), "Jogador%20Um");
  EXPECT_EQ(ReplaceAll("aXbxc", "x", ";"), "a;b;c");
}

TEST(TextHelpers, VersionIsTheBuildsFourNumbersAndShownAsThree) {
  EXPECT_EQ(FileVersionText(), "5.9.1.0");
  EXPECT_EQ(ShownVersionText(), "5.9.1");
}

}  // namespace
}  // namespace tabulim
