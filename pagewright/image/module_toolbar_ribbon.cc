// The image editor's ribbon category and its "Add Images" button.
#include "pagewright/image/module_toolbar.h"

namespace pagewright {

int CIEModuleToolbar::BuildRibbon() { return 1; }

ZPD_RibbonElement CIEModuleToolbar::FindRibbonElement(const char* /*panel*/, const char* /*element*/) const {
  return nullptr;
}

}  // namespace pagewright
