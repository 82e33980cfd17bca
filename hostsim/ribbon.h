// The host's ribbon: the ribbon bar with its categories, their panels and
// elements (ui_model.h) and the category shown in front, and the format bar,
// whose contextual category the plug-in brings forward for a selected object.
// Without a ribbon (the classic user interface) there is no ribbon bar, but
// the format bar stays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/handles.h"
#include "hostsim/ui_model.h"
#include "pagewright/host/host_records.h"

namespace hostsim {

struct RibbonCategory {
  std::string name;
  uintptr_t handle = 0;
  std::vector<std::unique_ptr<RibbonPanel>> panels;
  bool shown = true;
  bool added_by_plugin = false;
  // A context category of the plug-in's: its number, title, caption, key tip.
  int32_t context = 0;
  std::u16string title, caption;
  std::string key_tip;

  RibbonPanel* FindPanel(const std::string& panel_name) const;
};

struct FormatBar {
  // Items 1 to 22 (hostsim/README.md); index 0 is not used.
  static constexpr int32_t kItems = 22;

  uintptr_t handle = 0;
  std::u16string title;
  bool shown = false;
  // The bar as a whole, and each item, take the person's use while enabled.
  bool enabled = true;
  std::array<bool, kItems + 1> item_enabled = MakeAllEnabled();
  // The client registered last (size 0: none), and the font names handed back.
  FormatBarCallbacks client{};
  std::vector<std::u16string> font_list;
  // What the controls show. Colours are 0x00BBGGRR; a "none" flag shows that
  // the selection has no common colour.
  std::u16string font_name;
  float font_size = 0;  // 0: none shown yet
  uint32_t text_color = 0, fill_color = 0, stroke_color = 0;
  bool fill_none = false, stroke_none = false;
  bool bold = false, italic = false, bold_enabled = true, italic_enabled = true;
  int32_t alignment = 0;
  float char_space = 0;
  int32_t horz_scale = 100;
  float line_spacing = 0;
  bool underline = false, strike_out = false, superscript = false, subscript = false;
  float word_space = 0;

  static std::array<bool, kItems + 1> MakeAllEnabled() {
    std::array<bool, kItems + 1> all{};
    all.fill(true);
    return all;
  }
};

// The opacity control beside the format bar.
struct OpacityControl {
  uintptr_t handle = 0;
  OpacityControlCallbacks client{};  // size 0: none registered
  int32_t percent = 100;
  bool enabled = true;
};

class Ribbon {
 public:
  // The format bar's own category, in front while the bar is brought forward.
  static constexpr char kFormatCategory[] = "Ribbon_Category_Format";

  Ribbon(HandleTable* handles, bool has_ribbon_bar);
  ~Ribbon();
  Ribbon(const Ribbon&) = delete;
  Ribbon& operator=(const Ribbon&) = delete;

  // 0 without a ribbon.
  uintptr_t bar_handle() const { return bar_handle_; }
  const std::vector<std::unique_ptr<RibbonCategory>>& categories() const { return categories_; }
  RibbonCategory* FindCategory(const std::string& name) const;
  RibbonCategory* active_category() const { return active_; }
  void SetActiveCategory(RibbonCategory* category) { active_ = category; }

  // The host's own categories and their panels, as a document declares
  // them, in place of the default ones (the format bar's category stays,
  // last, when the list leaves it out). Only with a ribbon bar.
  using CategoryList = std::vector<std::pair<std::string, std::vector<std::string>>>;
  void SetCategories(const CategoryList& categories);
  // A context category of the plug-in's, hidden; null when the name is taken.
  RibbonCategory* AddContextCategory(const std::string& name, int32_t context);
  // Hiding the category in front brings the first one forward.
  void SetCategoryShown(RibbonCategory* category, bool shown);
  RibbonPanel* AddPanel(RibbonCategory* category, const std::string& name, std::u16string title);
  // Inserts at the position (-1 or past the end: last); null for an
  // unknown kind.
  RibbonElement* AddElement(RibbonPanel* panel, int32_t kind, const std::string& name, std::u16string label,
                            int32_t position);
  // A child appended to the element; null for an unknown kind.
  RibbonElement* AddChild(RibbonElement* parent, int32_t kind, const std::string& name, std::u16string label);
  // A copy of the element with its children, appended to the panel; the
  // copies share the client data.
  RibbonElement* AddCopy(RibbonPanel* panel, const RibbonElement& element);
  // Elements by name: "NAME" anywhere, or "CATEGORY/PANEL/NAME". Every
  // element of that name, in ribbon order.
  std::vector<RibbonElement*> FindElements(const std::string& path) const;
  // Lets go of the client data of every element (the host closing).
  void DropAllClientData(Host& host);

  FormatBar& format_bar() { return format_bar_; }
  OpacityControl& opacity_control() { return opacity_control_; }
  // Hiding the bar while its category is in front shows the first category.
  void ShowFormatBar(bool show);
  // Brings the format bar's category forward (only with a ribbon).
  void ActivateFormatBar();

 private:
  void DestroyHandles(RibbonCategory* category);
  std::unique_ptr<RibbonElement> NewElement(int32_t kind, const std::string& name, std::u16string label,
                                            RibbonPanel* panel, RibbonElement* parent);
  std::unique_ptr<RibbonElement> CopyOf(const RibbonElement& element, RibbonPanel* panel, RibbonElement* parent);
  RibbonCategory* AddCategory(const std::string& name);

  HandleTable* handles_;
  uintptr_t bar_handle_ = 0;
  std::vector<std::unique_ptr<RibbonCategory>> categories_;
  RibbonCategory* active_ = nullptr;
  FormatBar format_bar_;
  OpacityControl opacity_control_;
};

}  // namespace hostsim
