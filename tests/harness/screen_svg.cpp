#include "harness/screen_svg.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

namespace twtest {
namespace {

// A VGA text cell is 9 x 16 pixels; the screen 720 x 400.
constexpr int kCellW = 9;
constexpr int kCellH = 16;
constexpr double kDoubleGap = 2;  // half the distance between the lines of a double stroke

// The 16 colours of the VGA text palette, in ANSI order (ANSI 3 is brown).
constexpr const char* kVga[16] = {"#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa",
                                  "#00aaaa", "#aaaaaa", "#555555", "#ff5555", "#55ff55", "#ffff55",
                                  "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

std::string Hex(int rgb) {
  char out[8];
  std::snprintf(out, sizeof out, "#%06x", rgb & 0xFFFFFF);
  return out;
}

// An xterm palette index, or 0x1000000 | RGB as the harness reports it.
std::string Colour(int index, bool isFg) {
  if (index == kDefaultColour) return isFg ? kVga[7] : kVga[0];
  if (index & 0x1000000) return Hex(index);
  if (index < 16) return kVga[index];
  if (index >= 232) return Hex((8 + 10 * (index - 232)) * 0x010101);
  const int cube = index - 16;
  auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
  return Hex(level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6));
}

struct Look {
  std::string fg, bg;
};

Look LookOf(const Cell& cell) {
  int fg = cell.fg;
  if (cell.bold && fg >= 0 && fg < 8) fg += 8;
  Look look = {Colour(fg, true), Colour(cell.bg, false)};
  if (cell.reverse) std::swap(look.fg, look.bg);
  return look;
}

uint32_t CodePoint(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
  if (b[0] < 0x80) return b[0];
  if (b[0] < 0xE0 && utf8.size() >= 2) return (b[0] & 0x1F) << 6 | (b[1] & 0x3F);
  if (b[0] < 0xF0 && utf8.size() >= 3)
    return (b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
  return 0xFFFD;
}

// The box-drawing characters of code page 437: the weight of each arm,
// left, right, up and down (0 none, 1 single, 2 double).
struct Box {
  uint32_t cp;
  const char arms[5];
};
constexpr Box kBoxes[] = {
    {0x2500, "1100"}, {0x2502, "0011"}, {0x250C, "0101"}, {0x2510, "1001"}, {0x2514, "0110"},
    {0x2518, "1010"}, {0x251C, "0111"}, {0x2524, "1011"}, {0x252C, "1101"}, {0x2534, "1110"},
    {0x253C, "1111"}, {0x2550, "2200"}, {0x2551, "0022"}, {0x2552, "0201"}, {0x2553, "0102"},
    {0x2554, "0202"}, {0x2555, "2001"}, {0x2556, "1002"}, {0x2557, "2002"}, {0x2558, "0210"},
    {0x2559, "0120"}, {0x255A, "0220"}, {0x255B, "2010"}, {0x255C, "1020"}, {0x255D, "2020"},
    {0x255E, "0211"}, {0x255F, "0122"}, {0x2560, "0222"}, {0x2561, "2011"}, {0x2562, "1022"},
    {0x2563, "2022"}, {0x2564, "2201"}, {0x2565, "1102"}, {0x2566, "2202"}, {0x2567, "2210"},
    {0x2568, "1120"}, {0x2569, "2220"}, {0x256A, "2211"}, {0x256B, "1122"}, {0x256C, "2222"},
};

const Box* BoxOf(uint32_t cp) {
  for (const Box& box : kBoxes) {
    if (box.cp == cp) return &box;
  }
  return nullptr;
}

// Block elements: a rectangle in the foreground colour (x, y, w, h in
// eighths of the cell), at an opacity for the shades.
struct Block {
  uint32_t cp;
  int x, y, w, h;
  double opacity;
};
constexpr Block kBlocks[] = {
    {0x2580, 0, 0, 8, 4, 1},   {0x2584, 0, 4, 8, 4, 1},    {0x2588, 0, 0, 8, 8, 1},
    {0x258C, 0, 0, 4, 8, 1},   {0x2590, 4, 0, 4, 8, 1},    {0x2591, 0, 0, 8, 8, 0.25},
    {0x2592, 0, 0, 8, 8, 0.5}, {0x2593, 0, 0, 8, 8, 0.75},
};

const Block* BlockOf(uint32_t cp) {
  for (const Block& block : kBlocks) {
    if (block.cp == cp) return &block;
  }
  return nullptr;
}

std::string Num(double v) {
  char out[32];
  std::snprintf(out, sizeof out, "%g", v);
  return out;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// Line segments in one stroke colour; horizontal ones that continue each
// other are joined, so a frame's edge is one segment.
class Strokes {
 public:
  void Horizontal(double y, double x1, double x2) {
    if (x1 > x2) std::swap(x1, x2);
    auto it = open_.find(y);
    if (it != open_.end() && it->second.second == x1) {
      it->second.second = x2;
      return;
    }
    if (it != open_.end()) Flush(y, it->second);
    open_[y] = {x1, x2};
  }
  void Vertical(double x, double y1, double y2) {
    if (y1 > y2) std::swap(y1, y2);
    path_ += "M" + Num(x) + " " + Num(y1) + "V" + Num(y2);
  }
  std::string Path() {
    for (const auto& [y, span] : open_) Flush(y, span);
    open_.clear();
    return path_;
  }

 private:
  void Flush(double y, std::pair<double, double> span) {
    path_ += "M" + Num(span.first) + " " + Num(y) + "H" + Num(span.second);
  }
  std::map<double, std::pair<double, double>> open_;  // y -> (x1, x2)
  std::string path_;
};

// One arm of a box character, from the cell's edge towards its centre.
// `along` is the arm's direction (-1 left or up, +1 right or down); the
// perpendicular arms decide where each line ends, so that corners and
// junctions of double lines meet as they do on a VGA screen.
void DrawArm(Strokes& s, bool horizontal, int along, int weight, int perpBefore, int perpAfter,
             double cx, double cy) {
  const double half = horizontal ? kCellW / 2.0 : kCellH / 2.0;
  const double centre = horizontal ? cx : cy;
  const double across = horizontal ? cy : cx;
  const double edge = centre + along * half;
  const int perp = std::max(perpBefore, perpAfter);
  auto line = [&](double at, double end) {
    if (horizontal)
      s.Horizontal(at, edge, end);
    else
      s.Vertical(at, edge, end);
  };
  if (weight == 1) {
    line(across, centre - along * (perp == 2 ? kDoubleGap : 0));
    return;
  }
  for (int side : {-1, 1}) {
    double end = centre;
    if (perp == 2) {
      const bool inner = (side < 0 ? perpBefore : perpAfter) == 2;
      end = centre + (inner ? along : -along) * kDoubleGap;
    } else if (perp == 1) {
      end = centre;
    }
    line(across + side * kDoubleGap, end);
  }
}

void DrawBox(Strokes& s, const Box& box, int row, int col) {
  const double cx = col * kCellW + kCellW / 2.0;
  const double cy = row * kCellH + kCellH / 2.0 + 0.5;
  const int l = box.arms[0] - '0', r = box.arms[1] - '0';
  const int u = box.arms[2] - '0', d = box.arms[3] - '0';
  if (l) DrawArm(s, true, -1, l, u, d, cx, cy);
  if (r) DrawArm(s, true, 1, r, u, d, cx, cy);
  if (u) DrawArm(s, false, -1, u, l, r, cx, cy);
  if (d) DrawArm(s, false, 1, d, l, r, cx, cy);
}

std::string Rect(double x, double y, double w, double h, const std::string& fill,
                 double opacity = 1) {
  std::string out = "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) +
                    "\" height=\"" + Num(h) + "\" fill=\"" + fill + "\"";
  if (opacity != 1) out += " fill-opacity=\"" + Num(opacity) + "\"";
  return out + "/>\n";
}

}  // namespace

CellGrid ScreenCells(const PtySession& session) {
  CellGrid cells(kRows, std::vector<Cell>(kCols));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) cells[r][c] = session.CellAt(r, c);
  return cells;
}

void ReplaceText(CellGrid& cells, const std::string& from, const std::string& to) {
  if (from.empty() || to.size() > from.size()) return;
  for (std::vector<Cell>& row : cells) {
    for (size_t c = 0; c + from.size() <= row.size(); ++c) {
      bool match = true;
      for (size_t i = 0; i < from.size() && match; ++i)
        match = row[c + i].text == from.substr(i, 1);
      if (!match) continue;
      for (size_t i = 0; i < from.size(); ++i)
        row[c + i].text = i < to.size() ? to.substr(i, 1) : " ";
    }
  }
}

std::string ScreenSvg(const CellGrid& cells) {
  const int rows = static_cast<int>(cells.size());
  const int cols = rows > 0 ? static_cast<int>(cells[0].size()) : 0;
  std::string backgrounds, blocks, text;
  std::map<std::string, Strokes> strokes;  // by colour
  for (int r = 0; r < rows; ++r) {
    const double y = r * kCellH;
    // Backgrounds: one rectangle for each run of a colour other than black.
    for (int c = 0; c < cols;) {
      const std::string bg = LookOf(cells[r][c]).bg;
      int end = c + 1;
      while (end < cols && LookOf(cells[r][end]).bg == bg) ++end;
      if (bg != kVga[0]) backgrounds += Rect(c * kCellW, y, (end - c) * kCellW, kCellH, bg);
      c = end;
    }
    // Characters: lines and blocks for the drawing characters, text runs of
    // one colour for the rest.
    for (int c = 0; c < cols;) {
      const Cell& cell = cells[r][c];
      const Look look = LookOf(cell);
      const uint32_t cp = CodePoint(cell.text);
      if (const Box* box = BoxOf(cp); box && !cell.conceal) {
        DrawBox(strokes[look.fg], *box, r, c);
        ++c;
        continue;
      }
      if (const Block* block = BlockOf(cp); block && !cell.conceal) {
        int end = c + 1;  // a run of the same block in the same colour is one rectangle
        while (block->w == 8 && end < cols && cells[r][end].text == cell.text &&
               LookOf(cells[r][end]).fg == look.fg && !cells[r][end].conceal)
          ++end;
        blocks += Rect(c * kCellW + block->x * kCellW / 8.0, y + block->y * kCellH / 8.0,
                       (end - c - 1) * kCellW + block->w * kCellW / 8.0, block->h * kCellH / 8.0,
                       look.fg, block->opacity);
        c = end;
        continue;
      }
      int end = c;
      std::string run;
      while (end < cols) {
        const Cell& next = cells[r][end];
        const uint32_t ncp = CodePoint(next.text);
        if (BoxOf(ncp) || BlockOf(ncp) || LookOf(next).fg != look.fg) break;
        run += next.conceal || next.text.empty() ? " " : next.text;
        ++end;
      }
      const size_t first = run.find_first_not_of(' ');
      if (first != std::string::npos) {
        const size_t last = run.find_last_not_of(' ');
        // Every character here is one cell wide; the run is ASCII or
        // single code points, so cells are counted by code points.
        int lead = 0, width = 0;
        for (size_t i = 0; i < run.size(); ++i) {
          if ((static_cast<unsigned char>(run[i]) & 0xC0) == 0x80) continue;
          if (i < first)
            ++lead;
          else if (i <= last)
            ++width;
        }
        text += "<text x=\"" + Num((c + lead) * kCellW) + "\" y=\"" + Num(y + 12) + "\" fill=\"" +
                look.fg + "\" textLength=\"" + Num(width * kCellW) + "\">" +
                Escaped(run.substr(first, last - first + 1)) + "</text>\n";
      }
      c = end;
    }
  }
  std::string lines;
  for (auto& [colour, s] : strokes) {
    lines += "<path stroke=\"" + colour + "\" d=\"" + s.Path() + "\"/>\n";
  }
  const std::string w = Num(cols * kCellW), h = Num(rows * kCellH);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">\n" +
         Rect(0, 0, cols * kCellW, rows * kCellH, kVga[0]) + backgrounds + blocks +
         "<g fill=\"none\" stroke-width=\"1\">\n" + lines + "</g>\n" +
         "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
         "font-size=\"15\" xml:space=\"preserve\">\n" +
         text + "</g>\n</svg>\n";
}

}  // namespace twtest
