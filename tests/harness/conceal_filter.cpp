/*
 * Rewrites SGR sequences in a byte stream that may arrive split anywhere. Feed joins the tail held
 * in pending_ to the new bytes, copies ordinary bytes through and hands the parameters of a
 * complete plain SGR to RewriteSgrParams. Because that tail carries over, one filter must get the
 * chunks of one stream, in order.
 */
#include "harness/conceal_filter.h"

#include <cstddef>
#include <vector>

namespace twtest {
namespace {

constexpr char kEsc = '\x1B';
constexpr size_t kMaxPending = 256;  // a longer "sequence" is garbage: pass it on

struct SgrSwap {
  std::string_view from;
  std::string_view to;
};
constexpr SgrSwap kSwaps[] = {{"8", "9"}, {"28", "29"}, {"9", "3"}, {"29", "23"}};

std::vector<std::string_view> SplitParams(std::string_view params) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t semi = params.find(';', start);
    // At the last argument semi is npos, and substr clamps the huge count to the end. An empty
    // list gives one empty argument.
    out.push_back(params.substr(start, semi - start));
    if (semi == std::string_view::npos) return out;
    start = semi + 1;
  }
}

// Number of arguments that follow an extended colour selector (38, 48, 58).
size_t ColourArgCount(std::string_view kind) {
  if (kind == "5") return 2;  // 5;N
  if (kind == "2") return 4;  // 2;R;G;B
  return 0;
}

bool IsFinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}

bool IsPlainSgr(std::string_view params) {
  for (char c : params) {
    if (c != ';' && c != ':' && (c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace

std::string RewriteSgrParams(std::string_view params) {
  std::vector<std::string_view> args = SplitParams(params);
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ';';
    std::string_view arg = args[i];
    if (arg == "38" || arg == "48" || arg == "58") {
      out += arg;
      size_t extra = i + 1 < args.size() ? ColourArgCount(args[i + 1]) : 0;
      // A selector may be cut short, hence the bound. In 38;5;8;8 the 5 and first 8 are copied,
      // and the last 8 becomes 9.
      for (size_t k = 0; k < extra && i + 1 < args.size(); ++k) {
        out += ';';
        out += args[++i];
      }
      continue;
    }
    std::string_view replaced = arg;
    // Compares with arg, not replaced; otherwise 8 would become 9 and then 3.
    for (const SgrSwap& swap : kSwaps) {
      if (arg == swap.from) replaced = swap.to;
    }
    out += replaced;
  }
  return out;
}

std::string ConcealFilter::Feed(std::string_view bytes) {
  std::string data = pending_;
  data.append(bytes);
  pending_.clear();
  std::string out;
  size_t i = 0;
  while (i < data.size()) {
    if (data[i] != kEsc) {
      out += data[i++];
      continue;
    }
    if (i + 1 == data.size()) {
      pending_ = data.substr(i);
      break;
    }
    if (data[i + 1] != '[') {
      // Copies the ESC alone, so in ESC ESC [ the second still starts a sequence.
      out += data[i++];
      continue;
    }
    size_t j = i + 2;
    while (j < data.size() && !IsFinalByte(data[j])) ++j;
    if (j == data.size()) {
      pending_ = data.substr(i);
      break;
    }
    std::string_view params = std::string_view(data).substr(i + 2, j - i - 2);
    if (data[j] == 'm' && IsPlainSgr(params)) {
      out += "\x1B[";
      out += RewriteSgrParams(params);
      out += 'm';
    } else {
      out.append(data, i, j + 1 - i);
    }
    i = j + 1;
  }
  // A CSI that never meets a final byte would otherwise be held and rescanned without limit.
  if (pending_.size() > kMaxPending) {
    out += pending_;
    pending_.clear();
  }
  return out;
}

}  // namespace twtest
