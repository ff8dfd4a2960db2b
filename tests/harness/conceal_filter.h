// libvterm 0.1.4 drops SGR 8 (conceal), so a concealed cell would look like
// any other. This filter sits between the pty and libvterm and rewrites the
// SGR parameters so conceal travels as strike-through, which libvterm keeps:
//   8 -> 9 (conceal on -> strike on)    28 -> 29 (conceal off -> strike off)
//   9 -> 3 (strike on -> italic on)     29 -> 23 (strike off -> italic off)
// A cell's strike bit therefore means "concealed". Colour arguments
// (38;5;N, 38;2;R;G;B and the 48/58 forms) are skipped, so 38;5;8 stays a
// colour. A CSI split across reads is held back until it is complete.
#pragma once

#include <string>
#include <string_view>

namespace twtest {

class ConcealFilter {
 public:
  // Returns the bytes to hand to libvterm now.
  std::string Feed(std::string_view bytes);

 private:
  std::string pending_;  // an unfinished escape sequence from the last read
};

// Rewrites the parameter list of one SGR sequence (the text between
// "\x1B[" and "m"). Exposed for testing.
std::string RewriteSgrParams(std::string_view params);

}  // namespace twtest
