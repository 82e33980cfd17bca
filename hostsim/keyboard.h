// The keyboard as the script names it: keys by name with their virtual-key
// codes and scan codes, the key-message flags the system gives with each
// key event, and the character a key translates to.
#pragma once

#include <cstdint>
#include <string>

namespace hostsim {

// Keys held with another key.
enum class KeyModifiers : uint32_t { None = 0, Shift = 1, Control = 2, Alt = 4 };
constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
  return static_cast<KeyModifiers>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr KeyModifiers Without(KeyModifiers set, KeyModifiers key) {
  return static_cast<KeyModifiers>(static_cast<uint32_t>(set) & ~static_cast<uint32_t>(key));
}
constexpr bool HasModifier(KeyModifiers set, KeyModifiers key) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(key)) != 0;
}

struct KeyInfo {
  const char* name;
  uint32_t virtual_key;
  uint32_t scan_code;  // set 1, as the system reports it
  bool extended;       // an extended key (arrows, Insert, Delete, Home, End, PageUp, PageDown)
};

// The key of a script name (Left, Delete, F5, A, 7...); null for none.
const KeyInfo* FindKey(const std::string& name);

// The key of one modifier (Shift, Control or Alt), pressed by itself.
const KeyInfo& ModifierKey(KeyModifiers key);

// The flags word of a key event, as the high word of the message's lParam:
// the scan code in the low byte, 0x0100 an extended key, 0x2000 Alt held,
// 0x4000 the key was down before (an auto-repeated key-down, and every
// key-up), 0x8000 a key-up.
enum : uint32_t {
  kKeyFlagExtended = 0x0100,
  kKeyFlagAltDown = 0x2000,
  kKeyFlagRepeat = 0x4000,
  kKeyFlagUp = 0x8000,
};
uint32_t KeyFlags(const KeyInfo& key, KeyModifiers held, bool was_down, bool up);

// The character the key-down translates to with those keys held (US
// layout): Return 13, Backspace 8, Tab 9, Escape 27, Space 32, a letter as
// itself with Shift applied, a digit as itself (with Shift its symbol),
// Ctrl with a letter 1 to 26; 0 when it gives none (Alt held, or a key
// without a character).
uint32_t KeyCharacter(const KeyInfo& key, KeyModifiers held);

}  // namespace hostsim
