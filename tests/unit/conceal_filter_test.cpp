// The harness's SGR rewriting: conceal must survive libvterm, colours must not
// be mistaken for it, and sequences split across reads must still be seen.
#include "harness/conceal_filter.h"

#include <gtest/gtest.h>

namespace twtest {
namespace {

TEST(ConcealFilter, RewritesOnlyConcealAndStrikeArguments) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"8", "9"},
      {"0;28", "0;29"},
      {"9;29", "3;23"},
      {"38;5;8", "38;5;8"},
      {"48;2;8;8;8;8", "48;2;8;8;8;9"},
      {"", ""},
      {"1;38:5:8;8", "1;38:5:8;9"},
  };
  for (const Row& r : rows) EXPECT_EQ(RewriteSgrParams(r.in), r.out) << r.in;
}

TEST(ConcealFilter, HoldsBackSplitSequences) {
  ConcealFilter f;
  EXPECT_EQ(f.Feed("a\x1B"), "a");
  EXPECT_EQ(f.Feed("[2"), "");
  EXPECT_EQ(f.Feed("8mb\x1B[?25l"), "\x1B[29mb\x1B[?25l");
  EXPECT_EQ(f.Feed("\x1B[8;1H\x1B"
                   "7"),
            "\x1B[8;1H\x1B"
            "7");  // not SGR: untouched
}

}  // namespace
}  // namespace twtest
