// The tools' one JSON writer: strings escaped whatever they hold, no number
// JSON has no word for, commas and breaks where they belong.
#include "tools/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using QUILO::tools::Json;

TEST(JsonWriterTest, EscapesEveryStringAndRefusesNumbersThatAreNotFinite) {
  struct Case {
    std::string text, written;
  };
  const Case strings[] = {
      {"Say \"hi\" \\ bye", "\"Say \\\"hi\\\" \\\\ bye\""},
      {"tab\tline\nend\r", "\"tab\\tline\\nend\\r\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"Grüße", "\"Grüße\""},
  };
  for (const Case& c : strings) EXPECT_EQ(Json().Value(c.text).Text(), c.written) << c.text;

  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {std::nan(""), inf, -inf}) {
    Json j;
    // The finite 1 shows that only the bad values become null and the commas stay right; the cast
    // tries each bad value as a float too.
    j.Array().Value(1).Value(bad).Value(static_cast<float>(bad)).End();
    EXPECT_EQ(j.Text(), "[1, null, null]");
    EXPECT_TRUE(j.HadNonFinite());
  }
  Json fine;
  // 3e38f lies just under the float maximum of about 3.4e38 and must still count as finite.
  fine.Array().Value(3e38f).Value(-3e38).Fixed(0.5, 3).End();
  EXPECT_EQ(fine.Text(), "[3.00000001e+38, -3.0000000000000001e+38, 0.500]");
  EXPECT_FALSE(fine.HadNonFinite());
}

TEST(JsonWriterTest, NestsWithCommasAndLineBreaks) {
  Json j;
  // The first End closes the empty inner object and the second the array, so null lands inside the
  // list.
  j.Object().Field("a", 1).Key("list").Array().Value(true).Object().End().Null().End();
  j.NewLine("  ").Field("b", "x").NewLine().End();
  EXPECT_EQ(j.Text(), "{\"a\": 1, \"list\": [true, {}, null],\n  \"b\": \"x\"\n}");
}

}  // namespace
