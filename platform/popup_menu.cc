/*
 * Lays out, paints and tracks popup menus. TrackPopupMenu builds a ShownPopupMenu, opens its
 * outermost Level at the requested point and lets the desktop's responder choose. Highlight
 * follows the index path that FindChoosable finds and opens a Level for each submenu on the way.
 * Each Level is the WindowHandler of its own window and paints from the item tops that Layout
 * computed. Levels are kept outermost first, and dropping one from the end destroys its window.
 */
#include "platform/popup_menu.h"

#include <algorithm>

#include "platform/device_context.h"

namespace platform {
namespace {

constexpr int32_t kItemHeight = 20;
constexpr int32_t kSeparatorHeight = 8;
constexpr int32_t kCheckGutter = 22;   // left of the text: the check mark
constexpr int32_t kArrowGutter = 22;   // right of the text: a submenu's arrow
constexpr int32_t kAcceleratorGap = 24;
constexpr int32_t kMinimumWidth = 80;
constexpr ColorRef kBackground = MakeColorRef(0xF0, 0xF0, 0xF0);
constexpr ColorRef kFrame = MakeColorRef(0x80, 0x80, 0x80);
constexpr ColorRef kHighlight = MakeColorRef(0x00, 0x78, 0xD7);
constexpr ColorRef kText = MakeColorRef(0x00, 0x00, 0x00);
constexpr ColorRef kHighlightText = MakeColorRef(0xFF, 0xFF, 0xFF);
constexpr ColorRef kGreyText = MakeColorRef(0x6D, 0x6D, 0x6D);
constexpr ColorRef kSeparator = MakeColorRef(0xC0, 0xC0, 0xC0);

int32_t ItemHeight(const MenuItem& item) {
  return item.kind == MenuItemKind::Separator ? kSeparatorHeight : kItemHeight;
}

// The index path to the first choosable item with the command; empty when
// there is none.
bool FindChoosable(const Menu& menu, uint32_t command, std::vector<size_t>* path) {
  // Searches depth first in item order: a popup's index is pushed before descending and popped
  // when nothing under it matches, so a failed search leaves the path as it was. Greyed items are
  // skipped before either test, so a greyed submenu is never searched.
  const auto& items = menu.items();
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    if (item.grayed) continue;
    if (item.kind == MenuItemKind::Command && item.command == command) {
      path->push_back(i);
      return true;
    }
    if (item.kind == MenuItemKind::Popup && item.popup != nullptr) {
      path->push_back(i);
      if (FindChoosable(*item.popup, command, path)) return true;
      path->pop_back();
    }
  }
  return false;
}

}  // namespace

std::u16string MenuItemLabel(const std::u16string& text, std::u16string* accelerator) {
  const size_t tab = text.find(u'\t');
  if (accelerator != nullptr) *accelerator = tab == std::u16string::npos ? u"" : text.substr(tab + 1);
  std::u16string label;
  const size_t end = tab == std::u16string::npos ? text.size() : tab;
  for (size_t i = 0; i < end; ++i) {
    // "&x" shows x (underlined by the system), "&&" shows '&'.
    if (text[i] == u'&' && ++i == end) break;
    label += text[i];
  }
  return label;
}

bool IsChoosableCommand(const Menu& menu, uint32_t command) {
  std::vector<size_t> path;
  return FindChoosable(menu, command, &path);
}

// One open menu: its window, the items' places and the highlighted item.
struct ShownPopupMenu::Level : WindowHandler {
  const Menu* menu = nullptr;
  const Font* font = nullptr;
  WindowHandle window = nullptr;
  Rect rect;  // on the screen
  std::vector<int32_t> tops;
  int32_t text_width = 0;
  int64_t highlighted = -1;

  // OnDestroyed clears window when the desktop destroys the window first, so the window is not
  // destroyed twice.
  ~Level() override {
    if (window != nullptr) Desktop::Current().Destroy(window);
  }
  void OnDestroyed() override { window = nullptr; }

  // Appends to tops, so it runs once per level and before painting. Label and accelerator widths
  // are taken separately: a widest label of 60 and a widest accelerator of 40 give a text column
  // of 124 and a window 168 wide. With no font only the item heights count, and the width is
  // kMinimumWidth.
  void Layout(const Font* item_font) {
    font = item_font;
    int32_t label_width = 0;
    int32_t accelerator_width = 0;
    int32_t y = 2;
    for (const MenuItem& item : menu->items()) {
      tops.push_back(y);
      y += ItemHeight(item);
      if (item.kind == MenuItemKind::Separator || font == nullptr) continue;
      std::u16string accelerator;
      label_width = std::max(label_width, font->Measure(MenuItemLabel(item.text, &accelerator)).width);
      if (!accelerator.empty()) accelerator_width = std::max(accelerator_width, font->Measure(accelerator).width);
    }
    text_width = label_width + (accelerator_width > 0 ? kAcceleratorGap + accelerator_width : 0);
    rect.right = rect.left + std::max(kMinimumWidth, kCheckGutter + text_width + kArrowGutter);
    rect.bottom = rect.top + y + 2;
  }

  void OnPaint(DeviceContext& dc) override {
    const Rect client{0, 0, rect.Width(), rect.Height()};
    dc.FillSolidRect(client, kBackground);
    dc.FrameRect(client, kFrame);
    dc.SelectFont(font);
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    const auto& items = menu->items();
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuItem& item = items[i];
      const int32_t top = tops[i];
      if (item.kind == MenuItemKind::Separator) {
        dc.FillSolidRect(Rect{4, top + kSeparatorHeight / 2, client.right - 4, top + kSeparatorHeight / 2 + 1},
                         kSeparator);
        continue;
      }
      const bool lit = static_cast<int64_t>(i) == highlighted;
      if (lit) dc.FillSolidRect(Rect{2, top, client.right - 2, top + kItemHeight}, kHighlight);
      // A greyed item keeps its grey text even when it is highlighted.
      const ColorRef color = item.grayed ? kGreyText : lit ? kHighlightText : kText;
      std::u16string accelerator;
      const std::u16string label = MenuItemLabel(item.text, &accelerator);
      // Centres the text in its row: a font 15 high starts 2 pixels below the item's top.
      const int32_t text_top = top + (kItemHeight - (font != nullptr ? font->height() : 0)) / 2;
      dc.SetTextColor(color);
      dc.DrawTextAt(Point{kCheckGutter, text_top}, label);
      if (!accelerator.empty() && font != nullptr) {
        // Accelerators are right-aligned to the end of the text column, which all items share.
        dc.DrawTextAt(Point{kCheckGutter + text_width - font->Measure(accelerator).width, text_top}, accelerator);
      }
      if (item.checked) {
        // A tick in the gutter.
        dc.SelectPen(PenStyle::Solid, 2, color);
        dc.MoveTo(Point{6, top + 10});
        dc.LineTo(Point{9, top + 14});
        dc.LineTo(Point{16, top + 6});
      }
      if (item.kind == MenuItemKind::Popup) {
        // An arrow pointing to where the submenu opens.
        const float x = static_cast<float>(client.right - 14);
        const float y = static_cast<float>(top + kItemHeight / 2);
        PathPaint paint;
        // The arrow is filled in the text colour, made into opaque ARGB from the ColorRef's
        // channels.
        paint.fill_argb = 0xFF000000u | (static_cast<uint32_t>(RedOf(color)) << 16) |
                          (static_cast<uint32_t>(GreenOf(color)) << 8) | BlueOf(color);
        dc.DrawPath({{x, y - 4, PathVerb::MoveTo, false}, {x + 4, y, PathVerb::LineTo, false},
                     {x, y + 4, PathVerb::LineTo, true}},
                    paint);
      }
    }
  }
};

ShownPopupMenu::ShownPopupMenu(const Menu& menu, Point position, WindowHandle owner)
    : menu_(menu), position_(position), owner_(owner) {
  FontRequest request;
  request.face_name = "Arial";
  request.height = 15;
  request.family = FontFamilyKind::Swiss;
  font_ = Font::Create(request);
}

// Levels are popped innermost first, and each one destroys its window.
ShownPopupMenu::~ShownPopupMenu() { CloseFrom(0); }

std::vector<WindowHandle> ShownPopupMenu::windows() const {
  std::vector<WindowHandle> out;
  for (const auto& level : levels_) {
    if (level->window != nullptr) out.push_back(level->window);
  }
  return out;
}

bool ShownPopupMenu::Open(const Menu& menu, Point screen) {
  Desktop& desktop = Desktop::Current();
  auto level = std::make_unique<Level>();
  level->menu = &menu;
  // Starts as a zero-size rectangle at the point; Layout sets its right and bottom.
  level->rect = Rect{screen.x, screen.y, screen.x, screen.y};
  level->Layout(font_.get());
  WindowCreateParams params;
  params.class_name = desktop.RegisterWindowClass(WindowClass{ClassStyle::None, StockCursor(StockCursorId::Arrow),
                                                              ClassBackground::None, 0, nullptr});
  params.title = u"popup menu";
  params.kind = WindowKind::TopLevel;
  params.visibility = Visibility::Shown;
  params.rect = level->rect;
  params.owner = owner_;
  // The Level is the window's handler; it lives on the heap, so moving the unique_ptr into levels_
  // keeps this pointer valid. If creation fails, the level is dropped with no window to destroy.
  level->window = desktop.Create(params, level.get());
  if (level->window == nullptr) return false;
  levels_.push_back(std::move(level));
  return true;
}

void ShownPopupMenu::CloseFrom(size_t keep) {
  while (levels_.size() > keep) levels_.pop_back();
}

bool ShownPopupMenu::Highlight(uint32_t command) {
  std::vector<size_t> path;
  if (levels_.empty() || !FindChoosable(menu_, command, &path)) return false;
  // Only the outermost level stays, so submenus reopen along the new path with fresh highlights.
  CloseFrom(1);
  Desktop& desktop = Desktop::Current();
  for (size_t depth = 0; depth < path.size(); ++depth) {
    Level& level = *levels_[depth];
    level.highlighted = static_cast<int64_t>(path[depth]);
    if (level.window != nullptr) desktop.Invalidate(level.window, nullptr, EraseMode::Erase);
    // The submenu overlaps its parent by 2 pixels and its top sits 2 pixels above the item, so its
    // first item, drawn 2 pixels down, lines up with the parent item. FindChoosable only steps
    // into popups whose popup is non-null. If Open fails, the deeper steps are skipped, but
    // Highlight still returns true.
    const MenuItem& item = level.menu->items()[path[depth]];
    // A submenu opens beside its item.
    if (item.kind == MenuItemKind::Popup &&
        !Open(*item.popup, Point{level.rect.right - 2, level.rect.top + level.tops[path[depth]] - 2})) {
      break;
    }
  }
  return true;
}

uint32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, Point screen, WindowHandle owner) {
  if (menu == nullptr || menu->Count() == 0) return 0;
  Desktop& desktop = Desktop::Current();
  uint32_t command = 0;
  {
    // The block ends before the command is sent, so every menu window is destroyed before the
    // owner handles the command.
    ShownPopupMenu shown(*menu, screen, owner);
    if (!shown.Open(*menu, screen)) return 0;
    if (PopupMenuResponder* responder = desktop.popup_menu_responder()) command = responder->Choose(shown);
    // A responder may answer any number, and one that cannot be chosen from this menu becomes 0.
    if (command != 0 && !IsChoosableCommand(*menu, command)) command = 0;
  }
  if ((flags & kTrackReturnCommand) != 0) return command;
  if (command == 0) return 0;
  if ((flags & kTrackNoNotify) == 0) desktop.SendCommand(owner, command);
  return 1;
}

}  // namespace platform
