// What the JPEG 2000 kit reads itself, before OpenJPEG does: the boxes of a
// JP2 header that OpenJPEG does not report (the enumerated colour space, the
// resolution boxes) or that decide how channels are mapped, and the
// code-stream's size marker, whose sizes are checked against the limits.
#pragma once

#include <cstdint>

#include "platform/jpx/jpx_kit.h"

// The 12-byte JP2 signature box.
extern const uint8_t kJpx_Jp2Signature[12];

// Reads the boxes of the source from its start up to the contiguous
// code-stream box. False when the data ends first; throws JpxKitError when a
// box is malformed or the code-stream comes without a JP2 header box.
bool Jpx_ReadJp2Boxes(kdu_compressed_source* source, JpxHeaderInfo* info);

// Reads and checks the start of the code-stream at `offset` (SOC, then SIZ),
// and checks its sizes against the limits; throws JpxKitError otherwise.
JpxCodestreamInfo Jpx_ReadSizeMarker(kdu_compressed_source* source, int64_t offset, const JpxLimits& limits);

// Reads the coding styles of the main header and of every tile-part header
// of the code-stream at `offset`, and checks the code-blocks, precincts and
// packets they divide the tiles into against the limits; throws JpxKitError
// otherwise, or when a header is malformed.
void Jpx_CheckCodingStyles(kdu_compressed_source* source, int64_t offset, const JpxCodestreamInfo& info,
                           const JpxLimits& limits);
