// "Add New Image": the size, resolution, fill colour and compression of a
// blank image to put on the page. Sizes are kept in inches, so a resolution
// changed after the size changes the pixel size at OK.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/image/range_edit.h"
#include "platform/dialogs.h"

namespace pagewright {

// Units of the size fields (the unit lists' item data).
enum : int32_t { kUnitPixels = 0, kUnitInches = 1, kUnitCentimetres = 2, kUnitMillimetres = 3, kUnitPoints = 4 };

inline constexpr uint32_t kNewImageTemplate = 6800;
inline constexpr int32_t kNewImageWidth = 6801;
inline constexpr int32_t kNewImageHeight = 6802;
inline constexpr int32_t kNewImageWidthUnit = 6803;
inline constexpr int32_t kNewImageHeightUnit = 6804;
inline constexpr int32_t kNewImageColourMode = 6810;
inline constexpr int32_t kNewImageResolution = 6812;
inline constexpr int32_t kNewImageCompress = 6813;
inline constexpr int32_t kNewImageFillColour = 1064;
inline constexpr int32_t kNewImageResolutionLabel = 20228;
inline constexpr int32_t kMaxNewImageSide = 480000;

// The dialog templates of the exchange: 6800 and the open dialog's child 6256.
const platform::DialogTemplate& NewImageDialogTemplate();
const platform::DialogTemplate& OpenImageChildTemplate();

class CIE_AddNewImageDlg : public platform::DialogHandler, public IRangeEditOwner {
 public:
  // Runs modal without a parent: IDOK (1) or IDCANCEL (2), -1 when it cannot
  // show.
  intptr_t DoModal();

  // `value` in unit `from` in unit `to` at the resolution.
  double ConvertUnits(double value, int32_t from, int32_t to) const;
  // Holds the value (in `unit`) to 1..480000 pixels; whether it changed by
  // more than 0.000001.
  bool ClampSize(double* value, int32_t unit) const;
  // The stored size at the resolution, rounded, 1..480000.
  int32_t GetPixelWidth() const;
  int32_t GetPixelHeight() const;

  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;
  void OnDrawItem(platform::Dialog& dialog, const platform::DrawItem& item) override;
  // The resolution field reports a value (per centimetre for the languages
  // that read it so).
  void OnResolutionValue(int32_t value);
  void OnRangeEditScrolled(CKMW_virRangeEdit& edit) override;

  // Fields in the order the dialog keeps them.
  int32_t resolution = 96;
  int32_t height_unit = kUnitPixels;
  int32_t width_unit = kUnitPixels;
  int32_t colour_mode = 0;
  uint32_t fill_colour = 0xFFFFFF;  // 0x00BBGGRR
  int32_t accepted = 0;
  double width = 300.0 / 96;  // inches
  double height = 300.0 / 96;
  int32_t compress = 0;

 private:
  void ShowSize(platform::Dialog& dialog, int32_t edit, double inches, int32_t unit);
  void SizeTyped(platform::Dialog& dialog, int32_t edit, double* inches, int32_t unit);
  // The stored size held to 1..480000 pixels, shown again when it changed.
  void HoldSize(platform::Dialog& dialog, int32_t edit, double* inches, int32_t unit);
  void OnOk(platform::Dialog& dialog);

  CKMW_virRangeEdit resolution_edit_;
  bool per_centimetre_ = false;
  int32_t resolution_max_ = 1000;
  bool writing_ = false;  // our own text in an edit notifies as typing does
};

}  // namespace pagewright
