// Icons and cursors from their resources: the group directory that lists a
// picture's images (RT_GROUP_ICON, RT_GROUP_CURSOR), the choice of the image
// for the standard size and the screen's depth, and the images themselves
// (RT_ICON, RT_CURSOR): a BITMAPINFOHEADER of double height with the colour
// bits and then the 1-bit AND mask, or a PNG picture; a cursor's image starts
// with its hot spot (two 16-bit words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/resources.h"
#include "platform/user_objects.h"

namespace platform {

enum class IconKind { Icon, Cursor };

struct IconDirectoryEntry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bit_count = 0;
  uint32_t bytes = 0;
  uint16_t id = 0;
};

// The entries of a group directory: a 6-byte header (reserved, type, count)
// and 14 bytes per entry. Icon entries hold width and height as bytes (0 for
// 256) and colour count; cursor entries hold 16-bit sizes, the height doubled
// for the mask. False when the block is shorter than its count says.
bool ReadIconDirectory(const uint8_t* data, size_t size, IconKind kind, std::vector<IconDirectoryEntry>* entries);

// The standard size and the screen's depth the choice aims at.
inline constexpr int32_t kStandardIconSide = 32;
inline constexpr int32_t kScreenBitCount = 32;

// The identifier of the image to load: the entry nearest the standard size
// (sum of width and height distances; ties to the larger), then of that size
// the deepest image the screen shows, else the shallowest. 0 for a malformed
// or empty directory.
uint16_t LookupIconIdFromDirectory(const uint8_t* data, size_t size, IconKind kind);

// Pictures of icon and cursor images are capped at this side (a PNG header
// could otherwise ask for gigabytes).
inline constexpr int32_t kMaxIconSide = 1024;

// The picture of an image resource and, for a cursor, its hot spot. Pixels
// the mask (or alpha) makes clear are 0. False for anything malformed.
bool ReadIconImage(const uint8_t* data, size_t size, IconKind kind, Picture* picture, Point* hot_spot);

// New icon and cursor objects from image resources; null when malformed.
// Released with ReleaseIcon and ReleaseCursor.
IconHandle CreateIconFromResource(const uint8_t* data, size_t size);
CursorHandle CreateCursorFromResource(const uint8_t* data, size_t size);
// A new icon of the picture, released with ReleaseIcon.
IconHandle CreateIconFromPicture(Picture picture);
// An icon of the module's resources (null when it has none of that id);
// released with ReleaseIcon.
IconHandle LoadIconResource(ModuleHandle module, uint32_t id);
// Frees an icon made above; the stock icon and null are left alone.
void ReleaseIcon(IconHandle icon);
size_t LiveIconCount();

}  // namespace platform
