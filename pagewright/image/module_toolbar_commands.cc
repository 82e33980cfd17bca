// The procedures behind every element, button and menu item of the image
// editor, the paint colour and the brush attributes.
#include "pagewright/image/module_toolbar.h"

namespace pagewright {

void ImageButtonExecuteProc(void* /*record*/) {}
int ImageButtonEnabledProc(void* /*record*/) { return 0; }
int ImageButtonCheckedProc(void* /*record*/) { return 0; }
int ImageButtonDropDownProc(void* /*record*/, int32_t /*x*/, int32_t /*y*/) { return 0; }
int BrushDropDownProc(void* /*record*/, int32_t /*x*/, int32_t /*y*/) { return 0; }
void FreeImageCommandRecord(void* record) { delete static_cast<ImageCommandRecord*>(record); }

int CIEModuleToolbar::SetPaintColor(platform::ColorRef /*colour*/) { return 0; }

void CIEModuleToolbar::ShowBrushAttributes(int32_t /*x*/, int32_t /*y*/) {}

}  // namespace pagewright
