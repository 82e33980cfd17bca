// Keys, characters, the context menu, the clipboard and the editing colour
// of the text tool while an edit is open.
#include <algorithm>
#include <memory>
#include <string>

#include "pagewright/shell/host_registry.h"
#include "pagewright/text/ansi_text.h"
#include "pagewright/text/text_module.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/global_memory.h"
#include "platform/popup_menu.h"
#include "platform/user_objects.h"

namespace pagewright {
namespace {

constexpr uint32_t kContextMenu = 1019;

enum : uint32_t {
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyLeft = 0x25,
  kKeyUp = 0x26,
  kKeyRight = 0x27,
  kKeyDown = 0x28,
  kKeyInsert = 0x2D,
  kKeyDelete = 0x2E,
};

platform::WindowHandle AsWindow(ZPD_Window window) { return reinterpret_cast<platform::WindowHandle>(window); }

bool Held(platform::VirtualKey key) { return platform::Desktop::Current().IsKeyDown(key); }

using platform::OpenClipboard;

// Deleter that lets a unique_ptr<void> free a host byte-string array through the host's own
// destroy call.
struct ByteStringArrayDestroy {
  void operator()(void* list) const { HostByteStringArrayDestroy(static_cast<ZPD_ByteStringArray>(list)); }
};

}  // namespace

// ---- Registry

uint32_t ReadRegistryDword(platform::RegKey root, const std::u16string& sub_key, const std::u16string& name) {
  platform::Registry& registry = platform::SystemRegistry();
  platform::RegKey key{};
  // Any failure yields 0, so a stored zero and a missing value look the same to callers.
  if (registry.OpenKey(root, sub_key, platform::RegAccess::QueryValue, &key) != platform::RegStatus::Ok) return 0;
  uint32_t value = 0;
  uint32_t size = sizeof value;
  platform::RegType type = platform::RegType::None;
  const platform::RegStatus status = registry.QueryValue(key, name, &type, &value, &size);
  registry.CloseKey(key);
  // A value counts only when the query succeeded and wrote exactly four bytes; any other size also
  // gives 0.
  return status == platform::RegStatus::Ok && size == sizeof value ? value : 0;
}

int ReadEditingHighlight(int32_t* color) {
  const std::u16string path = HostUserKeyPath(u"\\TouchUp\\Editing");
  // The colour is read and written only when the Check value is nonzero; otherwise *color is left
  // untouched and 0 is returned.
  const uint32_t check = ReadRegistryDword(platform::kCurrentUser, path, u"Check");
  if (check != 0 && color != nullptr) {
    *color = static_cast<int32_t>(ReadRegistryDword(platform::kCurrentUser, path, u"EditingColor"));
  }
  return check != 0 ? 1 : 0;
}

// ---- Clipboard

int SetClipboardUnicodeText(ZPD_Window window, const std::u16string& text) {
  if (window == nullptr) return 0;
  OpenClipboard open(AsWindow(window));
  if (!open.is_open()) return 0;
  platform::Clipboard& clipboard = platform::Clipboard::System();
  // The clipboard is emptied before the block is allocated, so a failed allocation leaves it empty
  // and returns 0.
  clipboard.Empty();
  // Room for every UTF-16 unit plus a terminating zero: "abc" takes 2*3+2 = 8 bytes.
  const size_t bytes = 2 * text.size() + 2;
  platform::com::HGLOBAL block = platform::AllocGlobalMemory(bytes);
  if (block == nullptr) return 0;
  if (auto* units = static_cast<char16_t*>(platform::LockGlobalMemory(block))) {
    // Zeroing text.size()+1 units and then copying the text leaves the last unit as the
    // terminator.
    std::fill(units, units + text.size() + 1, u'\0');
    std::copy(text.begin(), text.end(), units);
    platform::UnlockGlobalMemory(block);
  }
  // On success the block is left with the clipboard and not freed here; only a refused SetData
  // frees it.
  if (clipboard.SetData(platform::kClipboardUnicodeText, block) == nullptr) {
    platform::FreeGlobalMemory(block);
    return 0;
  }
  return 1;
}

std::u16string GetClipboardUnicodeText(ZPD_Window window) {
  // Returns an empty string when there is no window, the clipboard cannot be opened or it holds no
  // Unicode text.
  if (window == nullptr) return std::u16string();
  OpenClipboard open(AsWindow(window));
  if (!open.is_open()) return std::u16string();
  auto* block = static_cast<platform::com::HGLOBAL>(platform::Clipboard::System().GetData(platform::kClipboardUnicodeText));
  // Read within the block: a text whose zero is missing stops at its end.
  return block != nullptr ? platform::GlobalBlockText(block) : std::u16string();
}

void CTEModule::CopyToClipboard() {
  // Copies only the selection's text; without an open edit or a page view nothing happens.
  if (!edit_ || page_view_ == nullptr) return;
  SetClipboardUnicodeText(HostPageViewGetWindow(page_view_), edit_->GetSelText());
}

void CTEModule::PasteFromClipboard() {
  if (!edit_ || page_view_ == nullptr) return;
  std::u16string text = GetClipboardUnicodeText(HostPageViewGetWindow(page_view_));
  if (text.empty()) return;
  // A pasted tab is spacing, written as a space.
  std::replace(text.begin(), text.end(), u'\t', u' ');
  // Clearing first makes the paste replace any selection; the inserted text takes the current
  // typing section and word formats.
  edit_->Clear();
  const CVTSecProps sec_props = GetTypingSecProps();
  const CVTWordProps word_props = GetTypingWordProps();
  edit_->InsertText(text, 1, &sec_props, &word_props, 1);
}

// ---- Keys and characters

namespace {

// Whether a character of the caret's paragraph follows the caret.
bool HasCharacterAfterCaret(IEdit* edit) {
  // The iterator belongs to the edit, so its position is saved and restored around the probe, and
  // callers find it unmoved.
  IEditIterator* it = edit != nullptr ? edit->GetIterator() : nullptr;
  if (it == nullptr) return false;
  const CVTWordPlace caret = edit->GetCaretWordPlace();
  const CVTWordPlace saved = it->GetAt();
  it->SetAt(caret);
  // Stepping to a word in another section means the caret sits at its paragraph's end, so nothing
  // follows it.
  const bool next = it->NextWord() != 0 && it->GetAt().section == caret.section;
  it->SetAt(saved);
  return next;
}

}  // namespace

int CTEModule::OnKeyDown(uint32_t key) {
  // While dragging, every key is swallowed; with no edit open, the key is left to others by
  // returning 0.
  if (dragging_ != 0) return 1;
  if (!edit_) return 0;
  // Shift and Ctrl are sampled once and passed to the edit's handlers; Up and Down always receive
  // 0 for Ctrl.
  const int32_t shift = Held(platform::VirtualKey::Shift) ? 1 : 0;
  const int32_t ctrl = Held(platform::VirtualKey::Control) ? 1 : 0;
  switch (key) {
    case kKeyEnd: edit_->OnVK_END(shift, ctrl); return 1;
    case kKeyHome: edit_->OnVK_HOME(shift, ctrl); return 1;
    case kKeyLeft: edit_->OnVK_LEFT(shift, ctrl); return 1;
    case kKeyRight: edit_->OnVK_RIGHT(shift, ctrl); return 1;
    case kKeyUp: edit_->OnVK_UP(shift, 0); return 1;
    case kKeyDown: edit_->OnVK_DOWN(shift, 0); return 1;
    // Insert pastes only with Shift; alone it is swallowed, and OnChar reads its toggle state for
    // overwrite.
    case kKeyInsert:
      if (shift != 0) PasteFromClipboard();
      return 1;
    case kKeyDelete:
      // With a selection, Delete clears it, copying it first when Shift is held; without one it
      // deletes forward.
      if (edit_->IsSelected() != 0) {
        if (shift != 0) CopyToClipboard();
        edit_->Clear();
      } else {
        edit_->Delete();
      }
      return 1;
    // These codes are reported handled with no action here, even with Ctrl held, so they never
    // reach the default branch.
    case 0x41: case 0x43: case 0x56: case 0x58: case 0x5A:
    case 0x61: case 0x63: case 0x76: case 0x78: case 0x7A:
      return 1;
    // Any other key with Ctrl down returns 0, leaving it to the host; without Ctrl it is
    // swallowed.
    default: return ctrl != 0 ? 0 : 1;
  }
}

int CTEModule::OnChar(uint32_t c) {
  if (dragging_ != 0) return 1;
  // A character beyond the first plane arrives as two units: the first is
  // held until its partner comes, and the pair is typed as one insertion
  // (one undo step). A half without its partner is no character.
  const char16_t high = pending_high_;
  // Cleared on every call, so a stored high half survives only until the very next character;
  // anything else drops it.
  pending_high_ = 0;
  // Tab, like Escape and Ctrl+Enter, is no text: no face shows it.
  if (!edit_ || c == 9 || c == 10 || c == 27) return 0;
  // Only with Ctrl down and Alt up: codes 1, 3, 22, 24 and 26 select all, copy, paste, cut and
  // undo (redo with Shift), and any other code below 32 returns 0.
  if (Held(platform::VirtualKey::Control) && !Held(platform::VirtualKey::Alt)) {
    switch (c) {
      case 1: edit_->SelectAll(); return 1;
      case 3: CopyToClipboard(); return 1;
      case 22: PasteFromClipboard(); return 1;
      case 24:
        CopyToClipboard();
        edit_->Clear();
        return 1;
      case 26:
        UndoInEdit(Held(platform::VirtualKey::Shift));
        return 1;
      default:
        if (c < 32) return 0;
        break;
    }
  }
  // Delete (127, Ctrl+Backspace) is a control character, not text.
  if (c == 127) return 0;
  std::u16string pair;
  // A high half is stored and reported handled; it is typed only when its low half arrives next.
  if (IsHighSurrogate(c)) {
    pending_high_ = static_cast<char16_t>(c);
    return 1;
  }
  if (IsLowSurrogate(c)) {
    // A low half with no stored high half is dropped.
    if (high == 0) return 1;
    pair = {high, static_cast<char16_t>(c)};
  } else if (c > 0xFFFF) {
    if (c > 0x10FFFF) return 1;
    // Splits a code point above U+FFFF into halves: 0x1F600 gives 0xD7C0+0x7D = 0xD83D and
    // 0xDC00|0x200 = 0xDE00.
    pair = {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
  }
  const bool selected = edit_->IsSelected() != 0;
  // Backspace over a selection becomes 0, so the Clear below removes the selection and nothing
  // more is done; code 0 ends the same way.
  const uint32_t a = selected && c == 8 ? 0 : c;
  edit_->Clear();
  if (a == 0) return 1;
  if (a == 8) {
    edit_->Backspace();
  } else if (a == 13) {
    const CVTSecProps sec_props = GetTypingSecProps();
    const CVTWordProps word_props = GetTypingWordProps();
    edit_->InsertReturn(&sec_props, &word_props, 1);
  } else {
    // Overwrite takes the character after the caret, never the paragraph
    // break: at the end of a line the typed one is added. Typing over a
    // selection replaces only what was selected.
    if (!selected && platform::Desktop::Current().IsKeyToggled(platform::VirtualKey::Insert) &&
        HasCharacterAfterCaret(edit_.get())) {
      edit_->Delete();
    }
    const CVTWordProps word_props = GetTypingWordProps();
    // A pair goes in as one text insertion with no section format; a single unit is inserted as
    // one word.
    if (!pair.empty()) {
      edit_->InsertText(pair, 1, nullptr, &word_props, 1);
    } else {
      edit_->InsertWord(static_cast<char16_t>(a), 1, &word_props, 1);
    }
  }
  return 1;
}

// ---- Context menu

CVTPoint GetWordBoxCorner(IEdit* edit, const CVTWordPlace& place) {
  // Stays default-constructed when there is no iterator or no word at the place; the iterator's
  // position is restored either way.
  CVTPoint corner;
  IEditIterator* it = edit != nullptr ? edit->GetIterator() : nullptr;
  if (it == nullptr) return corner;
  const CVTWordPlace saved = it->GetAt();
  it->SetAt(place);
  CVTWord word;
  if (it->GetWord(word) != 0) corner = CVTPoint{word.box.right, word.box.bottom};
  it->SetAt(saved);
  return corner;
}

std::u16string GetSuggestionText(ZPD_ByteStringArray list, int32_t index) {
  std::u16string text;
  HostOwned<HostByteStringDestroy> bytes(HostByteStringNew());
  HostOwned<HostWideStringDestroy> wide(HostWideStringNew());
  // Returns empty when either host string cannot be made or the index has no entry.
  if (!bytes || !wide) return text;
  if (HostByteStringArrayGetAt(list, index, bytes.get()) == 0) return text;
  HostByteStringToWide(bytes.get(), wide.get());
  if (const char16_t* chars = HostWideStringGetText(wide.get())) text = chars;
  return text;
}

int CTEModule::OnContextMenu(ZPD_PageView view, uint32_t /*flags*/, int32_t x, int32_t y) {
  HostDeviceRect rect = GetEditDeviceRect();
  // The edit's device rectangle is widened by 10 on each side and 1 above and below; a click
  // outside it returns 1 with no menu.
  rect.left -= 10;
  rect.right += 10;
  rect.top -= 1;
  rect.bottom += 1;
  if (!edit_ || x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) return 1;
  CVTPoint point;
  if (!DeviceToEdit(x, y, &point)) return 1;
  const CVTWordRange range = edit_->GetWordRangeAtPoint(point);
  const std::u16string word = edit_->GetRangeText(range);

  std::unique_ptr<platform::Menu, void (*)(platform::Menu*)> menu(app_->LoadMenuResource(kContextMenu),
                                                                   &platform::ReleaseMenu);
  platform::Menu* popup = menu ? menu->PopupAt(1) : nullptr;
  // Without the menu resource or its popup, the event is returned unhandled (0).
  if (popup == nullptr) return 0;

  platform::Point at{x, y};
  // Owns the suggestion array so it is destroyed on every return path.
  std::unique_ptr<void, ByteStringArrayDestroy> list;
  // Suggestion texts are kept here because the replacement is chosen after the menu closes and is
  // looked up by index.
  std::vector<std::u16string> suggestions;
  // Without a spell checker nothing is checked.
  ZPD_SpellChecker checker = spell_checker_.get();
  const std::string ansi = WideToAnsi(word);
  // A zero from the checker marks the word as misspelled; only then are suggestions listed and the
  // menu anchored at the word.
  if (checker != nullptr && !word.empty() && HostSpellCheckerCheckWord(checker, ansi.c_str()) == 0) {
    list.reset(HostByteStringArrayNew());
    if (list) {
      auto* handle = static_cast<ZPD_ByteStringArray>(list.get());
      HostSpellCheckerGetSuggestions(checker, ansi.c_str(), handle);
      const int32_t count = HostByteStringArrayGetCount(handle);
      for (int32_t i = 0; i < count; ++i) {
        suggestions.push_back(GetSuggestionText(handle, i));
        platform::MenuItem item;
        // Suggestion i gets command kTextCommandFirstSuggestion+i and sits at position i, above
        // the fixed items, with a separator after the last.
        item.command = kTextCommandFirstSuggestion + static_cast<uint32_t>(i);
        item.text = suggestions.back();
        popup->InsertAt(i, std::move(item));
      }
      if (count > 0) {
        platform::MenuItem separator;
        separator.kind = platform::MenuItemKind::Separator;
        popup->InsertAt(count, std::move(separator));
      }
    }
    const CVTPoint corner = GetWordBoxCorner(edit_.get(), range.end);
    float dx = 0, dy = 0;
    HostMatrixTransformPoint(GetEditMatrix(true), corner.x, corner.y, &dx, &dy);
    // The menu opens at the lower-right corner of the word's box, mapped through the edit matrix,
    // rather than at the click.
    at = platform::Point{static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
  }
  // The clipboard is read here only to enable Paste when it holds text.
  const std::u16string clipboard_text = GetClipboardUnicodeText(HostPageViewGetWindow(page_view_));
  const struct {
    uint32_t command;
    bool enabled;
  } states[] = {
      {kTextCommandUndo, edit_->CanUndo() != 0},     {kTextCommandRedo, edit_->CanRedo() != 0},
      {kTextCommandCut, edit_->IsSelected() != 0},   {kTextCommandCopy, edit_->IsSelected() != 0},
      {kTextCommandPaste, !clipboard_text.empty()},  {kTextCommandDelete, edit_->IsSelected() != 0},
      {kTextCommandSelectAll, edit_->GetTotalWords() != 0},
  };
  for (const auto& state : states) {
    if (platform::MenuItem* item = popup->FindCommand(state.command)) item->grayed = !state.enabled;
  }
  // A null view falls back to the module's page view for the owning window.
  ZPD_Window window = HostPageViewGetWindow(view != nullptr ? view : page_view_);
  platform::Desktop& desktop = platform::Desktop::Current();
  const platform::Point screen = desktop.ClientToScreen(AsWindow(window), at);
  desktop.SetCursor(platform::StockCursor(platform::StockCursorId::Arrow));
  // The chosen command is returned directly and dispatched by the switch below.
  const uint32_t command = platform::TrackPopupMenu(popup, platform::kTrackReturnCommand, screen, AsWindow(window));
  // The edit is checked again once the menu closes, before any command touches it.
  if (!edit_) return 1;
  switch (command) {
    case kTextCommandUndo: UndoInEdit(false); break;
    case kTextCommandRedo: UndoInEdit(true); break;
    case kTextCommandCut:
      CopyToClipboard();
      edit_->Clear();
      break;
    case kTextCommandCopy: CopyToClipboard(); break;
    case kTextCommandPaste: PasteFromClipboard(); break;
    case kTextCommandDelete: edit_->Clear(); break;
    case kTextCommandSelectAll: edit_->SelectAll(); break;
    default:
      // Every suggestion shown replaces the word, the sixth and later too.
      if (command >= kTextCommandFirstSuggestion && command - kTextCommandFirstSuggestion < suggestions.size()) {
        // The misspelled word's range is selected and cleared, so the suggestion replaces exactly
        // that word.
        edit_->SetSel(edit_->WordPlaceToWordIndex(range.begin), edit_->WordPlaceToWordIndex(range.end));
        edit_->Clear();
        const CVTSecProps sec_props = GetTypingSecProps();
        const CVTWordProps word_props = GetTypingWordProps();
        edit_->InsertText(suggestions[command - kTextCommandFirstSuggestion], 1, &sec_props, &word_props, 1);
      }
      break;
  }
  return 1;
}

}  // namespace pagewright
