#include "pagewright/path/document_access.h"

#include "pagewright/host/host_calls.h"

namespace pagewright {

int CanEditActiveDocument(void* /*owner*/) {
  ZPD_Document document = HostAppGetActiveDocument();
  if (document == nullptr) return 0;
  if (HostDocIsReadOnly(document) != 0) return 0;
  return HostDocCheckPermission(document, kPermissionModifyContents) != 0 ? 1 : 0;
}

}  // namespace pagewright
