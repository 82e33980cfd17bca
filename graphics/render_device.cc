/*
 * Keeps a render device's driver and caches the size, depth, capability and clip values it
 * reports, and picks a driver for a GDI context. SetDriver takes ownership, deleting the earlier
 * driver, and refreshes the cache through ReadDeviceInfo; the destructor deletes the last driver.
 * The Windows device builds the PostScript driver directly or lets CreateDriver choose by the
 * context's technology and type, probing the level through printer escapes. The level found is
 * also stored process-wide.
 */
#include "graphics/render_device.h"

#include <algorithm>

#include "graphics/gdi_driver.h"
#include "graphics/graphics_module.h"
#include "graphics/printer_driver.h"
#include "platform/gdi.h"

namespace {
// Written by the Windows device constructor, by CreateDriver whenever it builds a PostScript
// driver, and by ZV_SetPostScriptLevel.
int32_t g_postscript_level = 0;

// Saturates rather than wraps: 2147483000 plus 1000 gives INT32_MAX.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}
}  // namespace

int32_t ZV_GetPostScriptLevel() { return g_postscript_level; }
void ZV_SetPostScriptLevel(int32_t level) { g_postscript_level = level; }

CZV_RenderDevice::~CZV_RenderDevice() { delete driver_; }

void CZV_RenderDevice::ReleaseDriverCache() {
  if (driver_) driver_->ReleaseCache();
}

// The driver already held must not be passed again, since it is deleted before being stored.
void CZV_RenderDevice::SetDriver(IZV_RenderDeviceDriver* driver) {
  delete driver_;
  driver_ = driver;
  ReadDeviceInfo();
}

void CZV_RenderDevice::ReadDeviceInfo() {
  if (!driver_) {
    width_ = height_ = bpp_ = render_caps_ = device_class_ = 0;
    clip_box_ = CZV_IntRect{};
    return;
  }
  width_ = driver_->QueryCapability(ZV_CAP_WIDTH);
  height_ = driver_->QueryCapability(ZV_CAP_HEIGHT);
  bpp_ = driver_->QueryCapability(ZV_CAP_BPP);
  render_caps_ = driver_->QueryCapability(ZV_CAP_RENDER_CAPS);
  device_class_ = driver_->QueryCapability(ZV_CAP_DEVICE_CLASS);
  // A zero answer from GetClipBounds leaves the whole device as the clip box.
  if (driver_->GetClipBounds(&clip_box_) == 0) clip_box_ = CZV_IntRect{0, 0, width_, height_};
}

bool CZV_RenderDevice::StretchBitmap(const CZV_DIBSource* bitmap, int32_t left, int32_t top, int32_t width,
                                     int32_t height, uint32_t flags, IccTransform* icc, int32_t blend_type) {
  if (!driver_) return false;
  // Positions and sizes add in 64 bits; the sum is held to the int range.
  CZV_IntRect dest{left, top, Clamp32(int64_t{left} + width), Clamp32(int64_t{top} + height)};
  // For example left -10 and width 50 against a 0..100 clip box give a destination of 0..40.
  dest.Intersect(clip_box_);
  if (dest.right <= dest.left || dest.bottom <= dest.top) return true;
  // The driver still gets the unclipped position and size, with the clipped rectangle bounding
  // what it draws; colour and alpha flag are 0.
  return driver_->PutStretchedBitmap(bitmap, 0, left, top, width, height, &dest, flags, 0, icc, blend_type);
}

CZV_WindowsDevice::CZV_WindowsDevice(platform::GdiContext* dc, bool cmyk_output, bool postscript,
                                     int32_t postscript_level)
    : postscript_(postscript) {
  // Stored even when no PostScript driver results.
  g_postscript_level = postscript_level;
  IZV_RenderDeviceDriver* driver = nullptr;
  // A PostScript request without a context goes to CreateDriver, which returns null, leaving a
  // device with no driver and all-zero info.
  if (postscript && dc) {
    auto* ps = new CPSPrinterDriver;
    ps->Init(dc, postscript_level, cmyk_output);
    driver = ps;
  } else {
    driver = CreateDriver(dc, cmyk_output);
  }
  SetDriver(driver);
}

IZV_RenderDeviceDriver* CZV_WindowsDevice::CreateDriver(platform::GdiContext* dc, bool cmyk_output) {
  if (!dc) return nullptr;
  const auto technology = static_cast<platform::GdiTechnology>(dc->GetDeviceCaps(platform::GdiCap::Technology));
  const platform::GdiContextType type = dc->ObjectType();
  // Any context that is not a raster printer, a plotter or an enhanced metafile gets the display
  // driver.
  if (technology != platform::GdiTechnology::RasterPrinter && technology != platform::GdiTechnology::Plotter &&
      type != platform::GdiContextType::EnhancedMetafile)
    return new CGdiDisplayDriver(dc);
  const int32_t level = QueryPostScriptLevel(dc);
  if (level == 0) return new CGdiPrinterDriver(dc);
  g_postscript_level = level;
  auto* ps = new CPSPrinterDriver;
  ps->Init(dc, level, cmyk_output);
  return ps;
}

int32_t QueryPostScriptLevel(platform::GdiContext* dc) {
  // Only raster printers are probed; plotters and metafiles report 0.
  if (static_cast<platform::GdiTechnology>(dc->GetDeviceCaps(platform::GdiCap::Technology)) !=
      platform::GdiTechnology::RasterPrinter)
    return 0;
  auto supported = [dc](int32_t escape) {
    return dc->ExtEscape(platform::kEscQuerySupport, &escape, 4, nullptr, 0) > 0;
  };
  auto feature_level = [dc](int32_t& level) {
    const int32_t feature = 2;  // FEATURESETTING_PSLEVEL
    level = 0;
    return dc->ExtEscape(platform::kEscGetPsFeatureSetting, &feature, 4, &level, 4) > 0;
  };
  int32_t level = 0;
  // The feature-setting escape comes first, and its reported level is returned as is.
  if (supported(platform::kEscGetPsFeatureSetting) && feature_level(level)) return level;
  // Without the identify escape, support for the PostScript data escape alone counts as level 2.
  if (!supported(platform::kEscPostScriptIdentify)) return supported(platform::kEscPostScriptData) ? 2 : 0;
  const int32_t gdi_centric = 0;
  // The identify escape is sent with argument 0; if it fails, level 2 is assumed.
  if (dc->ExtEscape(platform::kEscPostScriptIdentify, &gdi_centric, 4, nullptr, 0) <= 0) return 2;
  // Once identify succeeds the feature-setting query is tried again, falling back to 2.
  if (feature_level(level)) return level;
  return 2;
}
