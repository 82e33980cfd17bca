// Whether the active document may be edited, as the editing tools' availability
// word asks it.
#pragma once

namespace pagewright {

// Tool callback: 1 when there is an active document that is not read-only and
// grants the modify-contents permission, else 0. The owner is not used.
int CanEditActiveDocument(void* owner);

}  // namespace pagewright
