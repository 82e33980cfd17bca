// Host operations of the spell checker and of the byte-string arrays the
// plug-in makes to receive its suggestions.
#include <climits>
#include <memory>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/spell_checking.h"

namespace hostsim::ops {
namespace {

// Owns the checker; the handle's target is the checker itself, so Resolve gives a SpellChecker
// directly.
struct FreeSpellChecker : PlugInObject {
  std::unique_ptr<SpellChecker> checker;
};
// Wraps a byte-string array as a plug-in-made object for DestroyMade; handles resolve to the inner
// array.
struct FreeByteStringArray : PlugInObject {
  ByteStringArrayObject array;
};

// The checker behind a handle; null for the checker 0, which the plug-in
// passes on when it got none, and for a bad handle (a fault).
SpellChecker* ResolveChecker(ZPD_SpellChecker handle, const char* op) {
  // Returning before Resolve keeps a null handle from being logged.
  if (handle == nullptr) return nullptr;
  return CurrentHost().Resolve<SpellChecker>(handle, HandleKind::SpellChecker, op);
}

// A null word is logged under op as a fault.
bool CheckWordPointer(const char* word, const char* op) {
  if (word != nullptr) return true;
  CurrentHost().Error(std::string(op) + ": no word");
  return false;
}

}  // namespace

// ---- Spell checkers

ZPD_SpellChecker HostSpellCheckerGet(const char* name) {
  Host& host = CurrentHost();
  if (!CheckName(name, "HostSpellCheckerGet")) return nullptr;
  // Only the host's one checker name is offered; any other is logged as an event, not a fault, and
  // gives the checker 0.
  if (std::string(name) != kSpellCheckerName) {
    host.Event("spell checker " + Quote(name) + ": the host has none of that name");
    return nullptr;
  }
  std::string why;
  // On failure Open explains in why, which goes into the event log.
  std::unique_ptr<SpellChecker> checker = SpellChecker::Open(kSpellingDictionary, host.spelling_words(), &why);
  if (checker == nullptr) {
    host.Event("spell checker " + Quote(name) + ": " + why);
    return nullptr;
  }
  auto object = std::make_unique<FreeSpellChecker>();
  // Taken before the move; moving the unique_ptr hands over ownership without moving the checker,
  // so target stays valid.
  SpellChecker* target = checker.get();
  object->checker = std::move(checker);
  return ToHandle<ZPD_SpellChecker>(
      host.AddPlugInObject(HandleKind::SpellChecker, std::move(object), target, "spell checker"));
}

void HostSpellCheckerRelease(ZPD_SpellChecker checker) {
  // The checker 0 from HostSpellCheckerGet is released quietly.
  if (checker == nullptr) return;
  DestroyMade<FreeSpellChecker>(checker, HandleKind::SpellChecker, "HostSpellCheckerRelease");
}

int HostSpellCheckerCheckWord(ZPD_SpellChecker checker_handle, const char* word) {
  // A null word or no checker answers 1, so every word counts as correct and nothing is flagged.
  if (!CheckWordPointer(word, "HostSpellCheckerCheckWord")) return 1;
  SpellChecker* checker = ResolveChecker(checker_handle, "HostSpellCheckerCheckWord");
  if (checker == nullptr) return 1;
  return checker->Check(word) ? 1 : 0;
}

int32_t HostSpellCheckerGetSuggestions(ZPD_SpellChecker checker_handle, const char* word,
                                       ZPD_ByteStringArray list_handle) {
  Host& host = CurrentHost();
  auto* list = host.Resolve<ByteStringArrayObject>(list_handle, HandleKind::ByteStringArray,
                                                   "HostSpellCheckerGetSuggestions");
  if (list == nullptr || !CheckWordPointer(word, "HostSpellCheckerGetSuggestions")) return 0;
  // Cleared before the checker is looked up, so with the checker 0 the list ends empty and the
  // result is 0; a bad list or word returns 0 and leaves the list as it was.
  list->items.clear();
  SpellChecker* checker = ResolveChecker(checker_handle, "HostSpellCheckerGetSuggestions");
  if (checker == nullptr) return 0;
  list->items = checker->Suggest(word);
  return static_cast<int32_t>(list->items.size());
}

// ---- Byte-string arrays

ZPD_ByteStringArray HostByteStringArrayNew() {
  auto array = std::make_unique<FreeByteStringArray>();
  ByteStringArrayObject* target = &array->array;
  return ToHandle<ZPD_ByteStringArray>(CurrentHost().AddPlugInObject(HandleKind::ByteStringArray, std::move(array),
                                                                     target, "byte-string array"));
}

void HostByteStringArrayDestroy(ZPD_ByteStringArray array) {
  DestroyMade<FreeByteStringArray>(array, HandleKind::ByteStringArray, "HostByteStringArrayDestroy");
}

int32_t HostByteStringArrayGetCount(ZPD_ByteStringArray array_handle) {
  auto* array = CurrentHost().Resolve<ByteStringArrayObject>(array_handle, HandleKind::ByteStringArray,
                                                             "HostByteStringArrayGetCount");
  if (array == nullptr) return 0;
  // Capped at INT32_MAX so the size fits the result type.
  return array->items.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(array->items.size());
}

int HostByteStringArrayGetAt(ZPD_ByteStringArray array_handle, int32_t index, ZPD_ByteString out) {
  Host& host = CurrentHost();
  auto* array =
      host.Resolve<ByteStringArrayObject>(array_handle, HandleKind::ByteStringArray, "HostByteStringArrayGetAt");
  // Both handles are resolved before either is checked, so each bad one is logged.
  auto* string = host.Resolve<std::string>(out, HandleKind::ByteString, "HostByteStringArrayGetAt");
  if (array == nullptr || string == nullptr) return 0;
  // Cleared before the index check, so an index out of range leaves the out string empty and
  // returns 0.
  string->clear();
  if (index < 0 || static_cast<size_t>(index) >= array->items.size()) return 0;
  *string = array->items[static_cast<size_t>(index)];
  return 1;
}

}  // namespace hostsim::ops
