#include "pagewright/path/page_helpers.h"

#include "pagewright/host/host_calls.h"

namespace pagewright {

int32_t GetObjectIndexInPage(ZPD_Page page, ZPD_PageObject object) {
  if (page == nullptr) return -1;
  int32_t index = 0;
  for (ZPD_Position position = HostPageGetHeadPosition(page); position != nullptr; ++index) {
    if (HostPageGetObjectAt(page, position) == object) return index;
    HostPageGetNextObject(page, &position);
  }
  return -1;
}

}  // namespace pagewright
