// The image editor's classic toolbar "EditorImage", its Edit > TouchUp items
// and the "AddNewImage" button on the host's "Edit" toolbar.
#include "pagewright/image/module_toolbar.h"

namespace pagewright {

int CIEModuleToolbar::BuildClassicUI() { return 1; }

void CIEModuleToolbar::ReleaseClassicUI() {}

}  // namespace pagewright
