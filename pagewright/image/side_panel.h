// The image editor's side panel: three collapsible sections stacked from top
// to bottom (the current tool's option dialog, the Levels histogram, the
// floating selection's Layer settings), scrolled when the host makes the
// panel smaller than its content.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "pagewright/image/option_dialogs.h"
#include "pagewright/image/range_edit.h"
#include "platform/dialogs.h"

namespace pagewright {

// The view tells the Levels section that its image changed.
inline constexpr uint32_t kMessageHistogram = 3059;

class CIE_ImageHistogramDlg : public ImageSectionDialog, public IRangeEditOwner {
 public:
  explicit CIE_ImageHistogramDlg(const ImageDialogContext& context);
  ~CIE_ImageHistogramDlg() override;

  platform::Dialog& dialog() override { return *dialog_; }
  CKMW_virRangeEdit* RangeEdit(int32_t id);

  // Message 3059: counts the view's working image (nothing without a view,
  // image or bitmap) and redraws the histogram area.
  void Recompute(IImageEditorLink* view);
  // Counts of channel 0 red, 1 green, 2 blue.
  const std::array<int64_t, 256>& histogram(int32_t channel) const { return histograms_[channel]; }
  int64_t largest(int32_t channel) const { return largest_[channel]; }
  int64_t largest_overall() const { return largest_overall_; }
  bool changed(int32_t channel) const { return changed_[channel] != 0; }
  // The y of a count on the curve of a client area h pixels high.
  int32_t CurveY(int64_t count, int32_t client_height) const;

  // ---- platform::DialogHandler
  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;
  void OnPaint(platform::Dialog& dialog, platform::DeviceContext& dc) override;
  // ---- IRangeEditOwner
  void OnRangeEditScrolled(CKMW_virRangeEdit& edit) override;

 private:
  ImageDialogContext context_;
  IImageEditorLink* view_ = nullptr;
  bool has_image_ = false;
  std::unique_ptr<platform::Dialog> dialog_;
  std::map<int32_t, CKMW_virRangeEdit> edits_;
  // Counts are 64-bit: a large image holds more pixels of one value than an
  // int counts.
  std::array<std::array<int64_t, 256>, 3> histograms_{};
  std::array<int64_t, 3> largest_{-1, -1, -1};
  int64_t largest_overall_ = -1;
  std::array<int32_t, 3> changed_{};
};

class CIE_ImageDlgBar : public platform::DialogHandler, public platform::ControlHandler {
 public:
  using SectionMap = std::map<uint32_t, std::unique_ptr<ImageSectionDialog>>;
  enum : int32_t { kSectionLayer = 0, kSectionLevels = 1, kSectionTool = 2 };

  explicit CIE_ImageDlgBar(const ImageDialogContext& context);
  ~CIE_ImageDlgBar() override;
  CIE_ImageDlgBar(const CIE_ImageDlgBar&) = delete;
  CIE_ImageDlgBar& operator=(const CIE_ImageDlgBar&) = delete;

  // The panel as the module's first CreateSidePanel makes it: a child of the
  // host window fitted to its client area, with the Layer, Levels and tool
  // sections; the tool section shows the Brush's dialog.
  bool CreatePanel(platform::WindowHandle host_window);
  platform::Dialog& dialog() { return *dialog_; }

  void AddSectionDialogs(int32_t section, SectionMap map, const platform::Rect& placeholder);
  void ShowSectionDialog(uint32_t template_id, int32_t show, int32_t section_hint);
  // The dialog of the template from any section, null when none.
  ImageSectionDialog* FindDialog(uint32_t template_id);
  void SetToolTitle(int32_t what);
  int32_t shown(int32_t section) const { return shown_[section]; }
  bool expanded(int32_t section) const { return expanded_[section] != 0; }
  // A click on a section icon (1009, 1010, 1011).
  void ClickSectionIcon(int32_t icon);
  // The host resized the panel.
  void OnSize(int32_t width, int32_t height);
  // A scroll message: vertical or horizontal, its code and thumb position.
  void OnScroll(bool vertical, uint32_t code, int32_t thumb);
  // The client size when the panel opened: what scrolls.
  int32_t content_width() const { return content_width_; }
  int32_t content_height() const { return content_height_; }
  int32_t scroll_x() const { return scroll_x_; }
  int32_t scroll_y() const { return scroll_y_; }
  // Destroys the sections' dialogs.
  void DestroySections();

  // ---- platform::DialogHandler
  void OnInitDialog(platform::Dialog& dialog) override;
  void OnLButtonDown(platform::Dialog& dialog, platform::Point client) override;
  // ---- platform::ControlHandler (the section icons)
  bool OnLButtonDown(platform::Control& control, platform::Point client) override;

 private:
  // Moves a section's separator, icon, title and placeholder, and its dialog
  // onto the moved placeholder.
  void MoveSection(int32_t section, int32_t dy);
  void Place(ImageSectionDialog& child, const platform::Rect& rect);
  static bool IsShown(ImageSectionDialog& child);
  static void ShowChild(ImageSectionDialog& child, bool shown);
  void ReleaseSectionIcon();

  ImageDialogContext context_;
  std::unique_ptr<platform::Dialog> dialog_;
  std::array<SectionMap, 3> sections_;
  std::array<int32_t, 3> shown_{};
  std::array<int32_t, 3> expanded_{1, 1, 1};
  int32_t content_width_ = 0;
  int32_t content_height_ = 0;
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
  platform::IconHandle section_icon_ = nullptr;
};

// The template of the current tool's option dialog, 0 for a tool without one.
uint32_t OptionTemplateOfTool(int32_t tool);

}  // namespace pagewright
