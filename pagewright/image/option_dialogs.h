// The tool option dialogs: one child dialog per tool in the side panel's
// tool section, and the brush-attribute dialog the ribbon opens. Each numeric
// setting is a trackbar paired with a range edit; every change is stored in
// the tool options at once, an entered meter input rebuilds the meter, and
// the keyboard focus goes back to the image view.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "pagewright/image/option_values.h"
#include "pagewright/image/range_edit.h"
#include "platform/dialogs.h"

namespace pagewright {

class CIE_ImageToolOption;

// What every dialog of the image editor takes from the module.
struct ImageDialogContext {
  CIE_ImageToolOption* options = nullptr;
  IImageEditorLink* editor = nullptr;
  const IImageStrings* strings = nullptr;  // null: no translation service
};

// A child dialog of the side panel: a handler that owns its dialog.
class ImageSectionDialog : public platform::DialogHandler {
 public:
  virtual platform::Dialog& dialog() = 0;
};

class ImageOptionDialog : public ImageSectionDialog, public IRangeEditOwner {
 public:
  // Null for a template that is not one of the image editor's.
  static std::unique_ptr<ImageOptionDialog> Create(uint32_t template_id, const ImageDialogContext& context);
  ~ImageOptionDialog() override;

  platform::Dialog& dialog() override { return *dialog_; }
  uint32_t template_id() const { return dialog_->template_id(); }
  int32_t tool() const { return tool_; }
  CKMW_virRangeEdit* RangeEdit(int32_t id);

  // ---- platform::DialogHandler
  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;
  void OnHScroll(platform::Dialog& dialog, platform::Control& track, uint32_t code, int32_t position) override;
  // ---- IRangeEditOwner
  void OnRangeEditScrolled(CKMW_virRangeEdit& edit) override;

 protected:
  // A trackbar and its range edit. `percent` shows a byte setting as a
  // percentage; `meter` rebuilds the tool's meter when a value is entered.
  struct Pair {
    int32_t track = 0;
    int32_t edit = 0;
    int32_t minimum = 0;
    int32_t maximum = 100;
    bool percent = false;
    bool meter = false;
    std::function<int32_t()> get;
    std::function<void(int32_t)> set;
  };

  ImageOptionDialog(uint32_t template_id, int32_t tool, const ImageDialogContext& context);
  CIE_ImageToolOption& options() { return *context_.options; }
  const IImageStrings* strings() const { return context_.strings; }
  platform::Control* Find(int32_t id) { return dialog_->Find(id); }
  void AddPair(Pair pair) { pairs_.push_back(std::move(pair)); }
  // Shows the pair's stored value on both controls with the range.
  void ShowPair(const Pair& pair, int32_t minimum, int32_t maximum, int32_t shown);
  void EnablePair(int32_t track, bool enabled);
  // Fills a drop-down list with strings by id and selects one position.
  void FillList(int32_t combo, std::initializer_list<int32_t> string_ids, int32_t selected);
  void FocusView();

  // Opening code, after the pairs are shown.
  virtual void OnOpen() {}
  virtual void OnEntered(const Pair& pair, int32_t value);
  virtual void OnMoved(const Pair& pair, int32_t position);
  virtual void OnChosen(int32_t /*combo*/, int32_t /*position*/) {}
  virtual void OnChecked(int32_t /*check*/, bool /*on*/) {}

  ImageDialogContext context_;
  int32_t tool_;
  std::vector<Pair> pairs_;

 private:
  const Pair* PairOf(int32_t id) const;

  std::unique_ptr<platform::Dialog> dialog_;
  std::map<int32_t, CKMW_virRangeEdit> edits_;
};

// The brush attributes ("Master Diameter:" and "Hardness:") of whatever tool
// is current; created once by the ribbon and shown again when asked.
class CIE_ImageDiameterHardnessDlg : public ImageOptionDialog {
 public:
  explicit CIE_ImageDiameterHardnessDlg(const ImageDialogContext& context);
  // The ribbon shows the dialog again: the controls take the current tool's
  // values, the diameter edit now from 0.
  void ShowAgain();
  void OnActivateLost(platform::Dialog& dialog) override;

 protected:
  void OnOpen() override;
  void OnEntered(const Pair& pair, int32_t value) override;
  void OnMoved(const Pair& pair, int32_t position) override;
};

// The Spot Healing Brush keeps its mask's width and height itself.
class CIE_ImageSpotHealingDlg : public ImageOptionDialog {
 public:
  explicit CIE_ImageSpotHealingDlg(const ImageDialogContext& context);
  int32_t mask_width() const { return width_; }
  int32_t mask_height() const { return height_; }

 protected:
  void OnOpen() override;
  void OnEntered(const Pair& pair, int32_t value) override;
  void OnMoved(const Pair& pair, int32_t position) override;
  void OnChecked(int32_t check, bool on) override;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace pagewright

namespace pagewright {

// The Layer section: fill, opacity and blend mode of the floating selection,
// which the view composes again on every change.
class CIE_ImageLayerDlg : public ImageOptionDialog {
 public:
  explicit CIE_ImageLayerDlg(const ImageDialogContext& context);

 protected:
  void OnOpen() override;
  void OnEntered(const Pair& pair, int32_t value) override;
  void OnChosen(int32_t combo, int32_t position) override;

 private:
  void Recompose();
};

}  // namespace pagewright
