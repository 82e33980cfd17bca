/*
 * Serves the host's property panel: a table of callbacks receives the app as its owner word and
 * answers from the app's selection and the host's active document. SelectionTypeName and
 * PanelTitleStringId map the same selection type codes to the panel's type name and title string,
 * each falling back to the generic page-object entry for any other code. FillPropertyProvider must
 * run before the host is given the table, since every callback relies on the owner it sets.
 * RefreshPropertyPanel asks for a refresh only when the host has a panel and it is visible.
 */
#include "pagewright/shell/property_provider.h"

#include <cstring>
#include <new>
#include <string>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_stubs.h"

namespace pagewright {
namespace {

// The owner word is the one FillPropertyProvider stores, which is the app in every record it
// fills.
CPagewrightApp* AppOf(void* owner) { return static_cast<CPagewrightApp*>(owner); }

ZPD_Document Provider_GetDocument(void* /*owner*/) { return HostAppGetActiveDocument(); }

int32_t Provider_CountObjects(void* owner) { return AppOf(owner)->GetSelectionCount(); }

ZPD_PageObject Provider_GetObject(void* owner, int32_t index) { return AppOf(owner)->GetSelectedObject(index); }

// The whole selection is named by a single type name; strlen gives the host the length without the
// terminator, and the answer is 1 in every case.
int Provider_GetTypeNames(void* owner, ZPD_ByteStringArray names) {
  const char* name = SelectionTypeName(AppOf(owner)->GetSelectionType());
  HostByteStringArrayAdd(names, name, static_cast<int32_t>(std::strlen(name)));
  return 1;
}

// The checks run in order, so the document is tested for null before any call receives it; editing
// is offered only for exactly one selected object in a writable document that grants
// modify-contents permission, and any failed check answers 0.
int Provider_CanEdit(void* owner) {
  ZPD_Document document = HostAppGetActiveDocument();
  if (document == nullptr) return 0;
  if (HostDocIsReadOnly(document) != 0) return 0;
  if (HostDocCheckPermission(document, kPermissionModifyContents) == 0) return 0;
  return AppOf(owner)->GetSelectionCount() == 1 ? 1 : 0;
}

// A failed allocation while loading or converting the title answers 0, so no exception leaves the
// callback into the host.
int Provider_GetTitle(void* owner, ZPD_WideString title) {
  try {
    const std::u16string text = AppOf(owner)->LoadResourceString(PanelTitleStringId(AppOf(owner)->GetSelectionType()));
    return HostWideStringSet(title, text.c_str());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// Nothing to free here: the owner is the app, which this table does not allocate.
void Provider_Release(void* /*owner*/) {}

}  // namespace

void RefreshPropertyPanel() {
  if (ZPD_PropertyPanel panel = HostPropertyPanelGet()) {
    if (HostPropertyPanelIsVisible(panel) != 0) HostPropertyPanelRefresh(panel, kPropertyProviderId);
  }
}

// Any type code not listed, such as a selection of mixed types, gets "PageObject".
const char* SelectionTypeName(int32_t selection_type) {
  switch (selection_type) {
    case kPageObjectText: return "TextObject";
    case kPageObjectPath: return "PathObject";
    case kPageObjectImage: return "ImageObject";
    case kPageObjectShading: return "ShadingObject";
    case kPageObjectForm: return "FormObject";
    default: return "PageObject";
  }
}

uint32_t PanelTitleStringId(int32_t selection_type) {
  switch (selection_type) {
    case kPageObjectText: return 49010;     // "Text Object Properties"
    case kPageObjectPath: return 49009;     // "Shape Object Properties"
    case kPageObjectImage: return 49011;    // "Image Object Properties"
    case kPageObjectShading: return 49012;  // "Shading Object Properties"
    case kPageObjectForm: return 49013;     // "Form Object Properties"
    default: return 49008;                  // "Object Properties"
  }
}

void FillPropertyProvider(CPagewrightApp* app, PropertyProviderCallbacks* provider, PropertyProviderRelease* release) {
  *provider = PropertyProviderCallbacks{};
  provider->size = sizeof *provider;
  provider->owner = app;
  provider->GetDocument = &Provider_GetDocument;
  provider->CountObjects = &Provider_CountObjects;
  provider->GetObject = &Provider_GetObject;
  provider->GetTypeNames = &Provider_GetTypeNames;
  // The reserved slots get the shared stub procedures from host_stubs rather than staying null.
  provider->Reserved6 = kStubReturns0;
  provider->Reserved7 = kStubReturns0;
  provider->CanEdit = &Provider_CanEdit;
  provider->GetTitle = &Provider_GetTitle;
  provider->Reserved10 = kStubReturns0;
  provider->Reserved11 = kStubDoesNothing;

  *release = PropertyProviderRelease{};
  release->size = sizeof *release;
  release->owner = app;
  release->Release = &Provider_Release;
}

}  // namespace pagewright
