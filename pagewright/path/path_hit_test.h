// What lies under a device point of the edited path: a handle, a sub-path's
// mark, a segment's outline or a filled sub-path, first match winning.
#pragma once

#include <cstdint>

#include "pagewright/path/path_module.h"

namespace pagewright {

// Kind 3 for a handle whose device square, grown by 1, holds the point; kind
// 1 for a sub-path whose mark square, grown by 1, holds it; kind 2 for a
// segment whose outline passes near it; kind 1 for a sub-path whose filled
// outline touches it; else kind 0. Without a path, kind 0.
PathHitRecord HitTestEditedPath(const CPA_Path* path, const HostMatrixRecord& matrix, int32_t x, int32_t y);

// The handle step alone, passing over handles of the given segment.
PathHitRecord HitTestHandleExcept(const CPA_Path* path, const HostMatrixRecord& matrix, int32_t x, int32_t y,
                                  const CPA_Line* segment);

}  // namespace pagewright
