/*
 * Creates and releases the ribbon's host-owned handles. The format bar and opacity control always
 * get handles. The ribbon bar and its four default categories exist only with a ribbon, the first
 * one in front. Plug-in context categories start hidden. Hiding the category in front, or the
 * format bar while its category is in front, moves the front back to the first category.
 */
#include "hostsim/ribbon.h"

namespace hostsim {

Ribbon::Ribbon(HandleTable* handles, bool has_ribbon_bar) : handles_(handles) {
  format_bar_.handle = handles_->Add(HandleKind::FormatBar, &format_bar_, HandleOwner::Host, "format bar");
  opacity_control_.handle =
      handles_->Add(HandleKind::OpacityControl, &opacity_control_, HandleOwner::Host, "opacity control");
  // Without a ribbon, bar_handle_ stays 0, there are no categories and nothing is in front.
  if (!has_ribbon_bar) return;
  bar_handle_ = handles_->Add(HandleKind::RibbonBar, this, HandleOwner::Host, "ribbon bar");
  for (const char* name :
       {"Ribbon_Category_Home", "Ribbon_Category_Edit", "Ribbon_Category_ObjectFormat", kFormatCategory}) {
    AddCategory(name);
  }
  active_ = categories_.front().get();
}

Ribbon::~Ribbon() {
  // Element and panel handles go with their categories before the bar's own handle.
  for (const auto& category : categories_) DestroyHandles(category.get());
  if (bar_handle_ != 0) handles_->Destroy(bar_handle_);
  handles_->Destroy(format_bar_.handle);
  handles_->Destroy(opacity_control_.handle);
}

RibbonCategory* Ribbon::AddContextCategory(const std::string& name, int32_t context) {
  // Refused without a ribbon bar or when a category of that name already exists.
  if (bar_handle_ == 0 || FindCategory(name) != nullptr) return nullptr;
  RibbonCategory* category = AddCategory(name);
  category->added_by_plugin = true;
  category->context = context;
  category->shown = false;
  return category;
}

void Ribbon::SetCategoryShown(RibbonCategory* category, bool shown) {
  category->shown = shown;
  if (!shown && active_ == category) active_ = categories_.front().get();
}

RibbonCategory* Ribbon::FindCategory(const std::string& name) const {
  for (const auto& category : categories_) {
    if (category->name == name) return category.get();
  }
  return nullptr;
}

void Ribbon::ShowFormatBar(bool show) {
  format_bar_.shown = show;
  // active_ is null in the classic interface, hence the check.
  if (!show && active_ != nullptr && active_->name == kFormatCategory) active_ = categories_.front().get();
}

void Ribbon::ActivateFormatBar() {
  if (!format_bar_.shown) return;
  // Without a ribbon no format category exists, so the front stays as it was.
  if (RibbonCategory* category = FindCategory(kFormatCategory)) active_ = category;
}

}  // namespace hostsim
