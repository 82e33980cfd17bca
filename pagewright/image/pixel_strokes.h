// Paint and retouch strokes: the Brush, Eraser, Clone Stamp, Spot Healing
// Brush, Dodge and Burn dabs, the walks that fill the way between two mouse
// points with dabs, the spaced walk of large dabs, and the tools' pixel rules.
// All work on 24-bit images of one size and pitch; any other image is left
// alone. Each operation gives the rectangle of the pixels it wrote.
#ifndef PAGEWRIGHT_IMAGE_PIXEL_STROKES_H_
#define PAGEWRIGHT_IMAGE_PIXEL_STROKES_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "pagewright/image/bitmap_view.h"

namespace pagewright {

// A point of a stroke walk: integer pixel and exact position.
struct StrokePoint {
  int32_t x = 0;
  int32_t y = 0;
  double fx = 0.0;
  double fy = 0.0;
};

// What a brush meter gives the strokes, and the running state they keep in
// it between calls (weight scale, last-vertical marker, stroke points and
// offset). The caller copies these from the meter and back.
struct StrokeMeter {
  int32_t width = 0;  // W
  int32_t height = 0;  // H
  const uint8_t* flags = nullptr;  // W x H, 1 = the cell belongs to the dab
  const uint8_t* values = nullptr;  // W x H weights
  int32_t flow = 255;
  int32_t opacity = 255;
  int32_t mode = 0;  // blend code; for the Eraser 0 Block, 1 Pencil, 2 Brush
  double weight_scale = 0.0;
  int32_t last_vertical = 0;
  std::vector<StrokePoint> points;
  double step_spacing = 0.0;
  double stroke_offset = 0.0;
  int32_t tool = 12;  // Dodge and Burn: 12 Dodge, 13 Burn
  int32_t range = 0;  // Dodge and Burn: 0 Shadows, 2 Highlights
  int32_t strength = 17;  // Dodge and Burn
};

enum class StrokeTool { kBrush, kEraser, kClone, kSpotHeal, kDodgeBurn };

// Last-vertical marker value after a vertical segment.
constexpr int32_t kLastVertical = 5;

// The images a stroke reads and writes, and the selection that limits it.
struct StrokeImages {
  BitmapView working;
  BitmapView base;     // the stroke base
  BitmapView buffer;   // the stroke buffer (not for Spot Healing)
  BitmapView history;  // the Eraser's history image
  const SelectionView* selection = nullptr;
};

// Which tool paints and with what: the colour (Brush: paint colour, Eraser:
// background colour, Dodge 0xFFFFFF, Burn 0), the Eraser's history flag, and
// the Clone Stamp and Spot Healing offset from source to destination.
struct StrokeTarget {
  StrokeTool tool = StrokeTool::kBrush;
  uint32_t colour = 0;
  bool history = false;
  int32_t dx = 0;
  int32_t dy = 0;
};

// The dab at the mouse-down point (`BrushDabAt`, `EraserDabAt`,
// `EraserPencilDabAt`, `CloneDabAt`, `SpotHealDabAt`, `DodgeBurnDabAt`).
PixelRect StrokeDabAt(const StrokeImages& images, const StrokeMeter& meter,
                      const StrokeTarget& target, int32_t x, int32_t y);

// The walk from the previous point (x0, y0) to the current one: anti-aliased
// for Brush, Eraser in Brush mode, Clone Stamp and Dodge/Burn (it updates the
// meter's weight scale and last-vertical marker); plain for Eraser in Pencil
// mode and Spot Healing.
PixelRect StrokeTo(const StrokeImages& images, StrokeMeter& meter, const StrokeTarget& target,
                   int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The start of a large-dab stroke: the meter's stroke points become (x, y)
// alone, the offset 0, and the whole dab is stamped there.
PixelRect StrokeStart(const StrokeImages& images, StrokeMeter& meter, const StrokeTarget& target,
                      int32_t x, int32_t y);

// The meter's step walk: the next dab centre from current toward target at
// distance step, or false when the target is nearer than step.
using StepWalk = std::function<bool(const StrokePoint& current, const StrokePoint& target,
                                    double step, StrokePoint* next)>;

// A straight walk: the centre step along the line, its pixel the position
// rounded half up. Stands in for a meter's own walk in tests and benchmarks.
bool StraightStep(const StrokePoint& current, const StrokePoint& target, double step,
                  StrokePoint* next);

// The spaced walk of large dabs toward `current` (`BrushStrokeSpaced`,
// `EraserStrokeSpaced`, `CloneStrokeSpaced`, `DodgeBurnStrokeSpaced`).
// Returns 0 when the meter has no stroke point, else 1; *last receives the
// last dab centre when one was stamped; *changed covers every dab stamped.
int32_t StrokeSpaced(const StrokeImages& images, StrokeMeter& meter, const StrokeTarget& target,
                     StrokePoint* last, const StrokePoint& current, const StepWalk& walk,
                     PixelRect* changed);

// The Eraser's Block mode: the 2h x 2h square at mouse-down, (2h + 1)-wide
// squares along a drag; history pixels with the history flag, else the colour.
PixelRect EraseBlockAt(const StrokeImages& images, uint32_t colour, bool history, int32_t x,
                       int32_t y, int32_t h);
PixelRect EraseBlockStrokeTo(const StrokeImages& images, uint32_t colour, bool history, int32_t x0,
                             int32_t y0, int32_t x1, int32_t y1, int32_t h);

// The pixel rules, p the byte offset of the pixel.
void EraserDabPixel(const StrokeImages& images, const StrokeMeter& meter, uint32_t colour,
                    bool history, ptrdiff_t p, int32_t weight);
void SpotHealPixel(const StrokeImages& images, ptrdiff_t p, ptrdiff_t source, int32_t weight);
void DodgeBurnPixel(const StrokeImages& images, const StrokeMeter& meter, uint32_t colour,
                    ptrdiff_t p, int32_t weight);

}  // namespace pagewright

#endif  // PAGEWRIGHT_IMAGE_PIXEL_STROKES_H_
