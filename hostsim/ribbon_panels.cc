// The ribbon's categories, panels and elements, and the commands that
// ribbon elements, menu items and toolbar buttons share.
#include "hostsim/host.h"
#include "hostsim/ribbon.h"
#include "hostsim/ui_model.h"

namespace hostsim {
namespace {

// Procedures of the user interface run while the plug-in is loaded and
// running, never during or after its exit: by then the modules they belong
// to may be gone.
bool MayCallProcedure(Host& host) {
  // Only the Initialised state allows the call; any other state is reported as an error, and
  // callers then treat the command as disabled, unchecked or not run.
  if (host.plugin_state() == PlugInState::Initialised) return true;
  host.Error("the host was about to call a user-interface procedure of the plug-in outside its run");
  return false;
}

// Pre-order walk: each element comes before its children, so [A{B, C}, D] gives A, B, C, D.
void Collect(const std::vector<std::unique_ptr<RibbonElement>>& elements, std::vector<RibbonElement*>* out) {
  for (const auto& element : elements) {
    out->push_back(element.get());
    Collect(element->children, out);
  }
}

// Children's handles are destroyed before their parent's.
void DestroyElementHandles(HandleTable* handles, const std::vector<std::unique_ptr<RibbonElement>>& elements) {
  for (const auto& element : elements) {
    DestroyElementHandles(handles, element->children);
    handles->Destroy(element->handle);
  }
}

}  // namespace

// Copies made by AddCopy share the client data, so the plug-in's free runs only when this is the
// last reference. The reference is always reset, and an empty one is left alone.
void DropClientData(Host& host, ClientDataRef* data) {
  if (!*data) return;
  if (data->use_count() == 1 && (*data)->free != nullptr) {
    host.Event("client data freed");
    host.CallPlugIn((*data)->free, (*data)->data);
  }
  data->reset();
}

// No enabled procedure means enabled; outside the plug-in's run the command counts as disabled.
bool IsCommandEnabled(Host& host, const UiCommand& command) {
  if (command.enabled == nullptr) return true;
  return MayCallProcedure(host) && host.CallPlugIn(command.enabled, command.data()) != 0;
}

bool IsCommandChecked(Host& host, const UiCommand& command) {
  if (command.checked == nullptr) return false;
  return MayCallProcedure(host) && host.CallPlugIn(command.checked, command.data()) != 0;
}

// Runs nothing without an execute procedure or outside the plug-in's run.
void RunCommand(Host& host, const UiCommand& command) {
  if (command.execute != nullptr && MayCallProcedure(host)) host.CallPlugIn(command.execute, command.data());
}

std::vector<RibbonElement*> AllElements(const RibbonPanel& panel) {
  std::vector<RibbonElement*> out;
  Collect(panel.elements, &out);
  return out;
}

RibbonPanel* RibbonCategory::FindPanel(const std::string& panel_name) const {
  for (const auto& panel : panels) {
    if (panel->name == panel_name) return panel.get();
  }
  return nullptr;
}

// Appends without checking the name; callers check for duplicates.
RibbonCategory* Ribbon::AddCategory(const std::string& name) {
  auto category = std::make_unique<RibbonCategory>();
  category->name = name;
  category->handle =
      handles_->Add(HandleKind::RibbonCategory, category.get(), HandleOwner::Host, "ribbon category " + name);
  categories_.push_back(std::move(category));
  return categories_.back().get();
}

void Ribbon::DestroyHandles(RibbonCategory* category) {
  for (const auto& panel : category->panels) {
    DestroyElementHandles(handles_, panel->elements);
    handles_->Destroy(panel->handle);
  }
  handles_->Destroy(category->handle);
}

// Does nothing without a ribbon bar. Otherwise it drops every category with its handles, context
// categories included, and rebuilds from the list. Repeated category names merge and repeated
// panel names are skipped.
void Ribbon::SetCategories(const CategoryList& categories) {
  if (bar_handle_ == 0) return;
  for (const auto& category : categories_) DestroyHandles(category.get());
  categories_.clear();
  for (const auto& [name, panels] : categories) {
    RibbonCategory* category = FindCategory(name);
    if (category == nullptr) category = AddCategory(name);
    for (const std::string& panel : panels) {
      if (category->FindPanel(panel) == nullptr) AddPanel(category, panel, u"");
    }
  }
  // This guarantees at least one category, so taking front() below is valid even for an empty
  // list.
  if (FindCategory(kFormatCategory) == nullptr) AddCategory(kFormatCategory);
  active_ = categories_.front().get();
}

// No duplicate check; SetCategories checks before calling.
RibbonPanel* Ribbon::AddPanel(RibbonCategory* category, const std::string& name, std::u16string title) {
  auto panel = std::make_unique<RibbonPanel>();
  panel->name = name;
  panel->title = std::move(title);
  panel->category = category;
  panel->handle = handles_->Add(HandleKind::RibbonPanel, panel.get(), HandleOwner::Host, "ribbon panel " + name);
  category->panels.push_back(std::move(panel));
  return category->panels.back().get();
}

namespace {

bool IsElementKind(int32_t kind) {
  switch (kind) {
    case kRibbonElementButton:
    case kRibbonElementGallery:
    case kRibbonElementList:
    case kRibbonElementColorButton:
    case kRibbonElementSeparator: return true;
    default: return false;
  }
}

}  // namespace

// Every element, copies included, gets a handle of its own.
std::unique_ptr<RibbonElement> Ribbon::NewElement(int32_t kind, const std::string& name, std::u16string label,
                                                  RibbonPanel* panel, RibbonElement* parent) {
  auto element = std::make_unique<RibbonElement>();
  element->kind = kind;
  element->name = name;
  element->label = std::move(label);
  element->panel = panel;
  element->parent = parent;
  element->handle =
      handles_->Add(HandleKind::RibbonElement, element.get(), HandleOwner::Host, "ribbon element " + name);
  return element;
}

RibbonElement* Ribbon::AddElement(RibbonPanel* panel, int32_t kind, const std::string& name, std::u16string label,
                                  int32_t position) {
  if (!IsElementKind(kind)) return nullptr;
  std::unique_ptr<RibbonElement> element = NewElement(kind, name, std::move(label), panel, nullptr);
  RibbonElement* added = element.get();
  auto& list = panel->elements;
  // With three elements, position 1 inserts before the second; position 3 or -1 appends.
  const auto at = position < 0 || static_cast<size_t>(position) >= list.size() ? list.end() : list.begin() + position;
  list.insert(at, std::move(element));
  return added;
}

RibbonElement* Ribbon::AddChild(RibbonElement* parent, int32_t kind, const std::string& name, std::u16string label) {
  if (!IsElementKind(kind)) return nullptr;
  // A child lives in its parent's panel.
  parent->children.push_back(NewElement(kind, name, std::move(label), parent->panel, parent));
  return parent->children.back().get();
}

std::unique_ptr<RibbonElement> Ribbon::CopyOf(const RibbonElement& element, RibbonPanel* panel,
                                              RibbonElement* parent) {
  std::unique_ptr<RibbonElement> copy = NewElement(element.kind, element.name, element.label, panel, parent);
  copy->title = element.title;
  copy->tooltip = element.tooltip;
  copy->key_tip = element.key_tip;
  copy->description = element.description;
  copy->style = element.style;
  copy->large = element.large;
  copy->large_image = element.large_image;
  copy->small_image = element.small_image;
  copy->command = element.command;  // shares the client data
  copy->mode = element.mode;
  copy->columns = element.columns;
  copy->groups = element.groups;
  copy->selected_group = element.selected_group;
  copy->selected_item = element.selected_item;
  copy->color = element.color;
  copy->color_setup = element.color_setup;
  copy->style_words[0] = element.style_words[0];
  copy->style_words[1] = element.style_words[1];
  copy->second_image = element.second_image;
  copy->drop_down_window = element.drop_down_window;
  // Children are copied recursively, each pointing at the new copy as parent and getting its own
  // handle.
  for (const auto& child : element.children) copy->children.push_back(CopyOf(*child, panel, copy.get()));
  return copy;
}

RibbonElement* Ribbon::AddCopy(RibbonPanel* panel, const RibbonElement& element) {
  panel->elements.push_back(CopyOf(element, panel, nullptr));
  return panel->elements.back().get();
}

// "A/B/C" searches category A, panel B, name C; an empty part such as "A//C" matches any panel. A
// path with a single slash finds nothing, and further slashes stay in the name, so "A/B/C/D" looks
// for "C/D".
std::vector<RibbonElement*> Ribbon::FindElements(const std::string& path) const {
  std::string category_name, panel_name, name = path;
  const size_t first = path.find('/');
  if (first != std::string::npos) {
    const size_t second = path.find('/', first + 1);
    if (second == std::string::npos) return {};
    category_name = path.substr(0, first);
    panel_name = path.substr(first + 1, second - first - 1);
    name = path.substr(second + 1);
  }
  std::vector<RibbonElement*> found;
  for (const auto& category : categories_) {
    if (!category_name.empty() && category->name != category_name) continue;
    for (const auto& panel : category->panels) {
      if (!panel_name.empty() && panel->name != panel_name) continue;
      for (RibbonElement* element : AllElements(*panel)) {
        if (element->name == name) found.push_back(element);
      }
    }
  }
  return found;
}

// Each element drops its own reference; data shared by copies is freed when the last copy lets go.
void Ribbon::DropAllClientData(Host& host) {
  for (const auto& category : categories_) {
    for (const auto& panel : category->panels) {
      for (RibbonElement* element : AllElements(*panel)) DropClientData(host, &element->command.client_data);
    }
  }
}

}  // namespace hostsim
