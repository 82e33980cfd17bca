// The image editor's classic toolbar "EditorImage", its Edit > TouchUp items
// and the "AddNewImage" button on the host's "Edit" toolbar.
#include "pagewright/image/module_toolbar.h"

namespace pagewright {

int CIEModuleToolbar::BuildClassicUI() { return 1; }

void CIEModuleToolbar::ReleaseClassicUI() {}

void CIEModuleToolbar::BuildAllowListClassic() {}

void CIEModuleToolbar::UpdatePanelToggleClassic(int32_t /*shown*/) {}

void CIEModuleToolbar::ShowImageCategoryClassic(int32_t /*show*/) {}

}  // namespace pagewright
