// Arranging the selected objects relative to each other and to the page:
// align, centre on the page, distribute, same size, and the top or bottom of
// the stacking order. Edges are the ones shown on screen: each command looks
// up the current view's rotation and picks the page-space edge shown there.
#pragma once

#include <cstdint>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

// Command numbers of the context menu and the ribbon's galleries.
enum : int32_t {
  kAlignLeft = 32775,
  kAlignRight = 32776,
  kAlignTop = 32777,
  kAlignBottom = 32778,
  kAlignVertically = 32779,
  kAlignHorizontally = 32780,
  kCenterVertically = 32781,
  kCenterHorizontally = 32782,
  kCenterBoth = 32783,
  kDistributeVertically = 32784,
  kDistributeHorizontally = 32785,
  kSizeHeight = 32786,
  kSizeWidth = 32787,
  kSizeBoth = 32788,
  kSendToBack = 32789,
  kBringToFront = 32790,
};

// Two or more objects to the focus object's page box, else to the union of
// the selected objects' boxes.
void AlignSelection(CPagewrightApp* app, int32_t command);
// The selection, as one block, to the middle of the page.
void CenterSelectionOnPage(CPagewrightApp* app, int32_t command);
// Three or more objects: the first and last by centre stay, the others get
// evenly spaced centres between them.
void DistributeSelection(CPagewrightApp* app, int32_t command);
// Two or more objects take the height, width or both of the focus object
// (else of the last selected one), keeping their top-left corner on screen.
void SizeSelection(CPagewrightApp* app, int32_t command);
void SendSelectionToBack(CPagewrightApp* app);
void BringSelectionToFront(CPagewrightApp* app);
int32_t CanSendSelectionBack(CPagewrightApp* app);
int32_t CanBringSelectionForward(CPagewrightApp* app);

// The box rules for one object at a view rotation of 0, 90, 180 or 270;
// other rotations and commands give the box unchanged.
HostPageRect AlignPageBox(const HostPageRect& box, const HostPageRect& reference, int32_t command, int32_t rotation);
HostPageRect CenterPageBox(const HostPageRect& box, float dx, float dy, int32_t command, int32_t rotation);
HostPageRect SizePageBox(const HostPageRect& box, float width, float height, int32_t command, int32_t rotation);

}  // namespace pagewright
