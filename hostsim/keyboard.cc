/*
 * Maps script key names to key records and turns a key plus held modifiers into the message flags
 * and the translated character. FindKey searches the fixed table of named keys first, then takes
 * single capital letters and digits from a table built on first use, whose names point into that
 * table's own storage. ModifierKey, KeyFlags and KeyCharacter each work from the KeyInfo that
 * FindKey or ModifierKey returns.
 */
#include "hostsim/keyboard.h"

namespace hostsim {
namespace {

// Searched in order by FindKey with an exact, case-sensitive match; only the navigation block is
// marked extended.
constexpr KeyInfo kNamedKeys[] = {
    {"Backspace", 0x08, 0x0E, false}, {"Tab", 0x09, 0x0F, false},     {"Return", 0x0D, 0x1C, false},
    {"Escape", 0x1B, 0x01, false},    {"Space", 0x20, 0x39, false},   {"PageUp", 0x21, 0x49, true},
    {"PageDown", 0x22, 0x51, true},   {"End", 0x23, 0x4F, true},      {"Home", 0x24, 0x47, true},
    {"Left", 0x25, 0x4B, true},       {"Up", 0x26, 0x48, true},       {"Right", 0x27, 0x4D, true},
    {"Down", 0x28, 0x50, true},       {"Insert", 0x2D, 0x52, true},   {"Delete", 0x2E, 0x53, true},
    {"F1", 0x70, 0x3B, false},        {"F2", 0x71, 0x3C, false},      {"F3", 0x72, 0x3D, false},
    {"F4", 0x73, 0x3E, false},        {"F5", 0x74, 0x3F, false},      {"F6", 0x75, 0x40, false},
    {"F7", 0x76, 0x41, false},        {"F8", 0x77, 0x42, false},      {"F9", 0x78, 0x43, false},
    {"F10", 0x79, 0x44, false},       {"F11", 0x7A, 0x57, false},     {"F12", 0x7B, 0x58, false},
};

// Letters and digits: the virtual-key code is the character itself.
constexpr char kLetterScanOrder[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
// Paired by index with kLetterScanOrder, so letters run along the keyboard rows: 'A', at index 10,
// gets 0x1E.
constexpr uint32_t kLetterScanCodes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                         0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
// Each KeyInfo's name points into this object's own names array, so the pointers stay valid only
// while the object they were built in lives.
struct CharacterKeys {
  KeyInfo letters[26];
  KeyInfo digits[10];
  char names[36][2];
  CharacterKeys() {
    for (int i = 0; i < 26; ++i) {
      const char letter = kLetterScanOrder[i];
      names[letter - 'A'][0] = letter;
      names[letter - 'A'][1] = '\0';
      // Stored by alphabet position, not scan order: at i = 0, 'Q' lands in letters[16] with scan
      // code 0x10.
      letters[letter - 'A'] = KeyInfo{names[letter - 'A'], static_cast<uint32_t>(letter), kLetterScanCodes[i], false};
    }
    for (int d = 0; d < 10; ++d) {
      names[26 + d][0] = static_cast<char>('0' + d);
      names[26 + d][1] = '\0';
      // 1 to 9 are 0x02 to 0x0A, 0 is 0x0B.
      digits[d] = KeyInfo{names[26 + d], static_cast<uint32_t>('0' + d), d == 0 ? 0x0Bu : 0x01u + d, false};
    }
  }
};

const CharacterKeys& Characters() {
  // Built once, on the first lookup of a letter or digit.
  static const CharacterKeys keys;
  return keys;
}

}  // namespace

// A lowercase letter or a longer unknown name finds nothing and gives null.
const KeyInfo* FindKey(const std::string& name) {
  for (const KeyInfo& key : kNamedKeys) {
    if (name == key.name) return &key;
  }
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return &Characters().letters[name[0] - 'A'];
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return &Characters().digits[name[0] - '0'];
  return nullptr;
}

const KeyInfo& ModifierKey(KeyModifiers key) {
  // The left-hand keys' scan codes.
  static constexpr KeyInfo kShift{"Shift", 0x10, 0x2A, false};
  static constexpr KeyInfo kControl{"Ctrl", 0x11, 0x1D, false};
  static constexpr KeyInfo kAlt{"Alt", 0x12, 0x38, false};
  if (key == KeyModifiers::Control) return kControl;
  return key == KeyModifiers::Alt ? kAlt : kShift;
}

// Delete pressed fresh gives 0x53 | 0x0100 = 0x0153; its key-up gives 0x0153 | 0x4000 | 0x8000 =
// 0xC153.
uint32_t KeyFlags(const KeyInfo& key, KeyModifiers held, bool was_down, bool up) {
  uint32_t flags = key.scan_code & 0xFF;
  if (key.extended) flags |= kKeyFlagExtended;
  if (HasModifier(held, KeyModifiers::Alt)) flags |= kKeyFlagAltDown;
  if (was_down || up) flags |= kKeyFlagRepeat;
  if (up) flags |= kKeyFlagUp;
  return flags;
}

uint32_t KeyCharacter(const KeyInfo& key, KeyModifiers held) {
  // Alt makes a system character, which is no character for the window.
  if (HasModifier(held, KeyModifiers::Alt)) return 0;
  const bool control = HasModifier(held, KeyModifiers::Control);
  const bool shift = HasModifier(held, KeyModifiers::Shift);
  const uint32_t vk = key.virtual_key;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+A gives 1 and Ctrl+Z gives 26, whether or not Shift is held.
    if (control) return vk - 'A' + 1;
    return shift ? vk : vk - 'A' + 'a';
  }
  if (vk >= '0' && vk <= '9') {
    if (control) return 0;
    static const char kShifted[] = ")!@#$%^&*(";
    // Shift+2 gives '@'; the symbols are ordered from digit 0 up.
    return shift ? static_cast<uint32_t>(kShifted[vk - '0']) : vk;
  }
  switch (vk) {
    case 0x0D: return control ? 10 : 13;   // Ctrl+Return gives a line feed
    case 0x08: return control ? 127 : 8;   // Ctrl+Backspace gives DEL
    case 0x09: return control ? 0 : 9;
    case 0x1B: return 27;
    case 0x20: return 32;
    // Arrows, function keys and the other named keys give no character.
    default: return 0;
  }
}

}  // namespace hostsim
