/*
 * Draws the track once and then shows progress by recolouring its cells, so DrawProgressTrack must
 * come first. A later call with a smaller count does not restore cells already painted.
 */
#include "screen/progress_bar.h"

#include "platform/kit.h"
#include "screen/attributes.h"
#include "screen/cells.h"
#include "screen/text.h"

namespace {
constexpr int kTrackRow = 15;
constexpr int kScaleRow = 14;
constexpr int kBarCol = 12;
constexpr char kMark = '\xFE';  // small square
constexpr char kDot = '\xF9';   // small middle dot
}  // namespace

void DrawProgressTrack() {
  WriteAt("0%           25%           50%           75%         100%", kScaleRow, kBarCol,
          kAttrFrame);
  // One mark plus four groups of 13 dots and a mark makes 57 cells, which must match
  // kProgressCells.
  PString track;
  track.Append(kMark);
  for (int quarter = 0; quarter < 4; ++quarter) {
    track.Append(RepeatChar(kDot, 13));
    track.Append(kMark);
  }
  WriteAt(track, kTrackRow, kBarCol, kAttrHighlight);
}

// The division rounds down: 50 of 200 gives 14 cells, ending just before the 25% mark.
void AdvanceProgressBar(int32_t done, int32_t total) {
  // 64-bit, so that no header value can overflow the product.
  int64_t cells = total > 0 ? static_cast<int64_t>(done) * kProgressCells / total : 0;
  if (cells < 0) cells = 0;
  if (cells > kProgressCells) cells = kProgressCells;
  PaintAttr(static_cast<int>(cells), kTrackRow, kBarCol, kAttrEditing);
  KitPresent();
}
