// The image view's commands: filters, flips, clipboard, cut out, replace,
// save, channel adjustment and the floating selection's re-composition.
#include "pagewright/image/image_view.h"

namespace pagewright {

void CIE_ImageView::ApplyFilter(int32_t /*index*/) {}
void CIE_ImageView::FlipVertical() {}
void CIE_ImageView::FlipHorizontal() {}
void CIE_ImageView::CopySelection() {}
void CIE_ImageView::PasteImage() {}
void CIE_ImageView::CutOutSelection(int /*copy_first*/, int /*use_background*/, int /*quiet*/) {}
void CIE_ImageView::ReplaceImage() {}
void CIE_ImageView::SaveToFile() {}
void CIE_ImageView::AdjustColorChannel(int32_t /*channel*/, int32_t /*amount*/) {}
void CIE_ImageView::RecompositeFloating(int32_t /*opacity*/, int32_t /*fill*/, int32_t /*blend_code*/) {}

}  // namespace pagewright
