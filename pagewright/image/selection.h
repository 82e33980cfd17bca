// The image editor's selection: the shape drawn with the selection tools, an
// image-sized 8-bit mask the pixel operations consult, the mask cut to the
// selection box (the floating mask) and the outline points of the border.
#pragma once

#include <cstdint>
#include <memory>

#include "pagewright/image/image_object.h"
#include "pagewright/image/selection_kind.h"
#include "pagewright/image/selection_shapes.h"

namespace pagewright {

// A shape handed to SetFromShape: the member of its kind.
struct SelectionShape {
  const CIE_SelectionPolygon* polygon = nullptr;  // kinds 0 and 5
  const SelectionBox* rectangle = nullptr;        // kind 1
  const CIE_SelectionRegion* region = nullptr;    // kind 4
};

class CIE_ImageSelection {
 public:
  CIE_ImageSelection() { Init(); }
  ~CIE_ImageSelection() { Destroy(); }
  CIE_ImageSelection(const CIE_ImageSelection&) = delete;
  CIE_ImageSelection& operator=(const CIE_ImageSelection&) = delete;

  void Init();
  void CreateParts();
  // The selection mask: 8-bit, all 0. 0 when it cannot be made.
  int CreateMask(int32_t width, int32_t height);
  void Destroy();

  // The selection mask's byte; 0 without a mask or outside it.
  uint8_t MaskValue(int32_t x, int32_t y) const;

  // Make a selection of a finished shape; an empty box leaves the selection
  // as it was.
  void SetRectangle();
  void SetLasso(std::unique_ptr<CIE_SelectionPolygon> shape);
  void SetPolygon(std::unique_ptr<CIE_SelectionPolygon> shape);
  void SetRegion(std::unique_ptr<CIE_SelectionRegion> region, int32_t dx, int32_t dy);

  // Renews the floating mask; with `draw`, first draws the shape into the
  // selection mask.
  void RebuildMask(int draw);
  // The selection mask all 0 with the floating mask copied in at (x, y).
  void PlaceMask(int32_t x, int32_t y);
  void Offset(int32_t dx, int32_t dy, int quarter);
  void FlipVertical();
  void FlipHorizontal();
  void ClipToImage(int32_t width, int32_t height, int32_t dx, int32_t dy, int quarter);
  // A pasted or restored selection (kinds 0, 1, 4 and 5).
  void SetFromShape(const CIE_ImageObject& mask, int32_t kind, int32_t x, int32_t y, int32_t dx, int32_t dy,
                    const SelectionShape& shape, int quarter);
  void Clear();
  // Zero bytes in every pixel of the selection mask (nothing selected).
  void ZeroMask();

  int32_t origin_x = 0;
  int32_t origin_y = 0;
  int32_t active = 0;
  int32_t kind = kSelectionNone;
  std::unique_ptr<CIE_SelectionRect> rectangle;
  std::unique_ptr<CIE_SelectionPolygon> lasso;
  std::unique_ptr<CIE_SelectionRegion> region;
  std::unique_ptr<CIE_SelectionOutline> outline;
  std::unique_ptr<CIE_SelectionPolygon> polygon;
  SelectionBox box{};
  std::unique_ptr<CIE_ImageObject> selection_mask;
  std::unique_ptr<CIE_ImageObject> floating_mask;

 private:
  CIE_SelectionPolygon* CurrentPolygon() const;
  void TakeBox(const SelectionBox& new_box);
  void FillPathIntoMask(const CIE_SelectionPolygon& shape);
  // Rows of an 8-bit mask, read and written whole.
  static void MirrorMask(CIE_ImageObject* mask, bool vertical);
};

}  // namespace pagewright
