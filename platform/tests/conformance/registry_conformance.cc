/*
 * Runs a fixed sequence of registry operations inside one scratch key of any Registry and records
 * each call as a line with its status code and, where useful, what it returned, so the output of
 * two implementations can be compared as text. Transcript::Run clears the scratch key, runs the
 * sections one after another, each in its own subkeys, and ends by deleting the scratch tree and
 * checking that it cannot be opened. Where implementations may list values in different orders,
 * the lines are sorted before they are logged. RegistryDump separately writes out a key tree with
 * its values for comparing registry contents.
 */
#include "platform/tests/conformance/registry_conformance.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/unicode.h"

namespace platform {
namespace {

// Two lower-case digits per byte; empty data is shown as "-" so a blank value still leaves a
// visible field.
std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out.empty() ? "-" : out;
}

// Keeps the low eight bits of each int.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

class Transcript {
 public:
  // Holds a reference, so the registry must outlive the transcript.
  Transcript(Registry& registry, RegKey hive, std::u16string_view scratch)
      : reg_(registry), hive_(hive), scratch_(scratch) {}

  std::string Run() {
    // Clears leftovers of an earlier run so dispositions and listings start from an empty scratch
    // key; this status is not logged because the key may or may not exist.
    reg_.DeleteTree(hive_, scratch_);
    Paths();
    Values();
    Names();
    SizeProtocol();
    SingleByteForms();
    Rights();
    Deletion();
    Enumeration();
    Log("DeleteTree scratch", reg_.DeleteTree(hive_, scratch_));
    RegKey gone;
    Log("OpenKey scratch after DeleteTree", reg_.OpenKey(hive_, scratch_, RegAccess::Read, &gone));
    return out_;
  }

 private:
  // An empty sub names the scratch key itself.
  std::u16string Path(std::u16string_view sub) const {
    std::u16string p(scratch_);
    if (!sub.empty()) p += u"\\" + std::u16string(sub);
    return p;
  }

  void Log(const std::string& what, RegStatus status, const std::string& detail = "") {
    // The status is written as its integer value, so any difference in the code shows.
    out_ += what + " -> " + std::to_string(static_cast<int32_t>(status));
    if (!detail.empty()) out_ += " " + detail;
    out_ += "\n";
  }

  RegKey Create(const std::string& what, std::u16string_view sub, RegAccess access = RegAccess::AllAccess) {
    RegKey key{};
    RegDisposition disposition{};
    const RegStatus status = reg_.CreateKey(hive_, Path(sub), access, &key, &disposition);
    // The disposition is logged only on success; on failure the zero-initialised key is returned,
    // and later calls log what they make of it.
    Log("CreateKey " + what, status,
        status == RegStatus::Ok ? "disposition " + std::to_string(static_cast<uint32_t>(disposition)) : "");
    return key;
  }

  RegKey Open(const std::string& what, RegKey parent, std::u16string_view sub, RegAccess access) {
    RegKey key{};
    Log("OpenKey " + what, reg_.OpenKey(parent, sub, access, &key));
    return key;
  }

  void Close(RegKey key) { reg_.CloseKey(key); }

  void Set(const std::string& what, RegKey key, std::u16string_view name, RegType type,
           const std::vector<uint8_t>& data) {
    Log("SetValue " + what, reg_.SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())));
  }

  void Query(const std::string& what, RegKey key, std::u16string_view name) {
    RegType type = RegType::None;
    std::vector<uint8_t> data;
    const RegStatus status = reg_.QueryValueBytes(key, name, &type, &data);
    Log("QueryValue " + what, status,
        status == RegStatus::Ok
            ? "type " + std::to_string(static_cast<uint32_t>(type)) + " " + Hex(data.data(), data.size())
            : "");
  }

  void ListKeys(const std::string& what, RegKey key) {
    std::string names;
    std::u16string name;
    RegStatus status;
    uint32_t i = 0;
    // Listing stops at the first status that is not Ok, and that status is logged too, so the code
    // marking the end is compared as well.
    while ((status = reg_.EnumKey(key, i, &name)) == RegStatus::Ok) {
      names += (i++ ? "|" : "") + Utf8FromUtf16(name);
    }
    Log("EnumKey " + what, status, "[" + names + "]");
  }

  // Key paths: case, separators, disposition.
  void Paths() {
    RegKey mixed = Create("Mixed\\Case", u"Mixed\\Case");
    // This create differs in case and ends in a separator; its disposition tells whether it found
    // the first key, and the lower-case open and listing that follow show which spelling is
    // stored.
    Close(Create("MIXED\\case\\ (trailing separator)", u"MIXED\\case\\"));
    RegKey parent = Open("mixed", hive_, Path(u"mixed"), RegAccess::Read);
    ListKeys("mixed", parent);
    Close(parent);
    RegKey other;
    // A relative path starting with a separator, then a missing child, then the empty path, which
    // opens the key itself.
    Log("OpenKey \\lead", reg_.OpenKey(mixed, u"\\lead", RegAccess::Read, &other));
    Log("OpenKey missing", reg_.OpenKey(mixed, u"missing", RegAccess::Read, &other));
    RegKey self = Open("\"\" (the key itself)", mixed, u"", RegAccess::Read);
    ListKeys("Case", self);
    Close(self);
    Close(mixed);
  }

  // Every type keeps its exact bytes, whatever they hold.
  void Values() {
    struct Value {
      const char* what;
      const char16_t* name;
      RegType type;
      std::vector<uint8_t> data;
    };
    // Data must come back byte for byte even where it does not fit its type: unterminated and
    // odd-length strings, embedded zeros, empty data, a three-byte dword and an unknown type
    // number.
    const Value values[] = {
        {"default", u"", RegType::Sz, RegStringBytes(u"default text")},
        {"sz terminated", u"terminated", RegType::Sz, RegStringBytes(u"C:\\x \u00e9\u4e2d")},
        {"sz unterminated", u"unterminated", RegType::Sz, RegStringBytes(u"{987f8d1a}", false)},
        {"sz odd length", u"odd", RegType::Sz, Bytes({0x41, 0x00, 0x42})},
        {"sz one byte", u"one", RegType::Sz, Bytes({0x41})},
        {"sz embedded zero", u"embedded", RegType::Sz, Bytes({0x41, 0, 0, 0, 0x42, 0})},
        {"sz empty", u"empty sz", RegType::Sz, {}},
        {"expand_sz", u"expand", RegType::ExpandSz, RegStringBytes(u"%TEMP%\\x", false)},
        {"multi_sz", u"multi", RegType::MultiSz, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
        {"dword", u"dword", RegType::Dword, Bytes({1, 0, 0, 0})},
        {"dword short", u"short", RegType::Dword, Bytes({1, 2, 3})},
        {"binary", u"binary", RegType::Binary, Bytes({0, 0xFF, 0x80, 0x7F})},
        {"binary empty", u"empty binary", RegType::Binary, {}},
        {"qword", u"qword", RegType::Qword, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"type 0x12345", u"odd type", static_cast<RegType>(0x12345), Bytes({9})},
    };
    RegKey key = Create("Values", u"Values");
    for (const auto& v : values) Set(v.what, key, v.name, v.type, v.data);
    for (const auto& v : values) Query(v.what, key, v.name);
    // Setting "DWORD" replaces the value named "dword", type and data included, and "Dword" must
    // find it.
    Set("dword replaced", key, u"DWORD", RegType::Binary, Bytes({7}));
    Query("DWORD (any case)", key, u"Dword");
    // Values come in no set order: the system keeps creation order, Wine's
    // sorts them.
    std::vector<std::string> listed;
    std::u16string name;
    RegType type;
    std::vector<uint8_t> data;
    RegStatus status;
    for (uint32_t i = 0; (status = reg_.EnumValue(key, i, &name, &type, &data)) == RegStatus::Ok; ++i) {
      listed.push_back(Utf8FromUtf16(name) + ":" + std::to_string(static_cast<uint32_t>(type)) + ":" +
                       Hex(data.data(), data.size()));
    }
    std::sort(listed.begin(), listed.end());
    std::string names;
    for (const auto& entry : listed) names += (names.empty() ? "" : "|") + entry;
    Log("EnumValue", status, "[" + names + "]");
    // Deleting by a name in other case removes the value; the second delete records the status for
    // a missing one.
    Log("DeleteValue odd type", reg_.DeleteValue(key, u"ODD TYPE"));
    Log("DeleteValue odd type again", reg_.DeleteValue(key, u"odd type"));
    Close(key);
  }

  // Case folds beyond ASCII within the first plane, in key and value names;
  // a value name may hold line breaks, a key name a carriage return.
  void Names() {
    Close(Create("Caf\\u00e9", u"Caf\u00e9"));
    RegKey key = Open("CAF\\u00c9", hive_, Path(u"CAF\u00c9"), RegAccess::AllAccess);
    // Without the accent the name must not match.
    Close(Open("cafe", hive_, Path(u"cafe"), RegAccess::Read));
    Close(Create("Cyrillic \\u043a\\u043b\\u044e\\u0447", u"\u043a\u043b\u044e\u0447"));
    Close(Open("Cyrillic \\u041a\\u041b\\u042e\\u0427", hive_, Path(u"\u041a\u041b\u042e\u0427"), RegAccess::Read));
    Close(Create("Greek \\u03a3\\u03b1", u"\u03a3\u03b1"));
    Close(Open("Greek \\u03c3\\u0391", hive_, Path(u"\u03c3\u0391"), RegAccess::Read));
    // A pair outside the first plane, beyond the folding described above; the open's status is
    // what gets compared.
    Close(Create("Deseret \\U00010400", u"\U00010400"));
    Close(Open("Deseret \\U00010428", hive_, Path(u"\U00010428"), RegAccess::Read));
    Set("\\u00dcber", key, u"\u00dcber", RegType::Dword, Bytes({1, 0, 0, 0}));
    Query("\\u00fcBER", key, u"\u00fcBER");
    Set("two\\nlines", key, u"two\nlines", RegType::Sz, RegStringBytes(u"x"));
    Set("\\r\\n", key, u"\r\n", RegType::Dword, Bytes({2, 0, 0, 0}));
    Query("two\\nlines", key, u"two\nlines");
    Query("\\r\\n", key, u"\r\n");
    // "two\n" is a prefix of a stored name and must not find it.
    Query("two\\n", key, u"two\n");
    Close(Create("Caf\\u00e9\\carriage\\rreturn", u"Caf\u00e9\\carriage\rreturn"));
    // Opened through the handle to CAFÉ, with the name in upper case.
    Close(Open("CARRIAGE\\rRETURN", key, u"CARRIAGE\rRETURN", RegAccess::Read));
    Close(key);
  }

  void SizeProtocol() {
    RegKey key = Create("Size", u"Size");
    Set("s", key, u"s", RegType::Sz, RegStringBytes(u"hello"));
    uint32_t size = 0;
    RegType type = RegType::None;
    // A null buffer asks only for type and size; "hello" with its terminator is six UTF-16 units,
    // twelve bytes, so the 4-byte buffer is too small and the 12-byte one fits exactly.
    RegStatus status = reg_.QueryValue(key, u"s", &type, nullptr, &size);
    Log("QueryValue s, size only", status,
        "type " + std::to_string(static_cast<uint32_t>(type)) + " size " + std::to_string(size));
    uint8_t small[4] = {};
    size = sizeof small;
    status = reg_.QueryValue(key, u"s", nullptr, small, &size);
    Log("QueryValue s, 4-byte buffer", status, "size " + std::to_string(size));
    uint8_t exact[12] = {};
    size = sizeof exact;
    status = reg_.QueryValue(key, u"s", nullptr, exact, &size);
    Log("QueryValue s, 12-byte buffer", status, "size " + std::to_string(size) + " " + Hex(exact, size));
    size = 7;
    Log("QueryValue missing", reg_.QueryValue(key, u"missing", nullptr, nullptr, &size));
    Close(key);
  }

  // Text through the ANSI code page, stored as UTF-16.
  void SingleByteForms() {
    RegKey key = Create("Ansi", u"Ansi");
    // Four bytes with no terminator, the last one outside ASCII; the next call passes five bytes,
    // terminator included, and the dword passes bytes that are not text.
    Log("SetValueA caf\\xe9 (4 bytes)", reg_.SetValueA(key, "a", RegType::Sz, "caf\xE9", 4));
    Log("SetValueA .pdf with terminator", reg_.SetValueA(key, "b", RegType::Sz, ".pdf", 5));
    const uint32_t one = 1;
    Log("SetValueA dword", reg_.SetValueA(key, "c", RegType::Dword, &one, sizeof one));
    Query("a", key, u"a");
    Query("b", key, u"b");
    Query("c", key, u"c");
    char back[16] = {};
    uint32_t size = sizeof back;
    RegType type = RegType::None;
    // Read back by the upper-case name "A" through the single-byte form.
    const RegStatus status = reg_.QueryValueA(key, "A", &type, back, &size);
    Log("QueryValueA A", status, "type " + std::to_string(static_cast<uint32_t>(type)) + " " + Hex(back, size));
    Close(key);
    RegKey again{};
    Log("OpenKeyA ANSI", reg_.OpenKeyA(hive_, Utf8FromUtf16(Path(u"ANSI")), RegAccess::Read, &again));
    Close(again);
  }

  void Rights() {
    Close(Create("Rights", u"Rights"));
    const uint32_t one = 1;
    RegKey read = Open("Rights for reading", hive_, Path(u"Rights"), RegAccess::Read);
    // A handle opened for reading is tried for setting and deleting, then a set-value handle for
    // setting and for reading back.
    Log("SetValue through a read handle", reg_.SetValue(read, u"v", RegType::Dword, &one, 4));
    Log("DeleteValue through a read handle", reg_.DeleteValue(read, u"v"));
    Close(read);
    RegKey write = Open("Rights for setting values", hive_, Path(u"Rights"), RegAccess::SetValue);
    Log("SetValue through a set-value handle", reg_.SetValue(write, u"v", RegType::Dword, &one, 4));
    uint32_t size = 4;
    uint32_t value = 0;
    Log("QueryValue through a set-value handle", reg_.QueryValue(write, u"v", nullptr, &value, &size));
    Close(write);
  }

  void Deletion() {
    Close(Create("Del\\Sub", u"Del\\Sub"));
    // Del still holds Sub at this point.
    Log("DeleteKey Del (has a subkey)", reg_.DeleteKey(hive_, Path(u"Del")));
    // Sub is kept open across its own deletion, so the later SetValue shows how a handle to a
    // deleted key behaves.
    RegKey sub = Open("Del\\Sub", hive_, Path(u"Del\\Sub"), RegAccess::AllAccess);
    Log("DeleteKey Del\\Sub", reg_.DeleteKey(hive_, Path(u"Del\\Sub")));
    Log("DeleteKey Del", reg_.DeleteKey(hive_, Path(u"Del")));
    Log("DeleteKey Del again", reg_.DeleteKey(hive_, Path(u"Del")));
    const uint32_t one = 1;
    Log("SetValue through a handle to a deleted key", reg_.SetValue(sub, u"v", RegType::Dword, &one, 4));
    Close(sub);
    RegKey self = Create("Self", u"Self");
    // An empty path names the handle's own key; opening Self afterwards shows whether it went.
    Log("DeleteKey \"\" (the key itself)", reg_.DeleteKey(self, u""));
    Close(self);
    RegKey check{};
    Log("OpenKey Self", reg_.OpenKey(hive_, Path(u"Self"), RegAccess::Read, &check));

    RegKey deep = Create("Tree\\x\\y", u"Tree\\x\\y");
    Set("y v", deep, u"v", RegType::Dword, Bytes({1, 0, 0, 0}));
    Close(deep);
    RegKey tree = Create("Tree", u"Tree");
    Set("Tree w", tree, u"w", RegType::Dword, Bytes({1, 0, 0, 0}));
    // With an empty path DeleteTree works on the key the handle names; the listings after it show
    // what is left of its subkeys and values.
    Log("DeleteTree Tree, \"\"", reg_.DeleteTree(tree, u""));
    ListKeys("Tree after emptying", tree);
    std::u16string name;
    Log("EnumValue Tree after emptying", reg_.EnumValue(tree, 0, &name, nullptr, nullptr));
    Close(tree);
    // The whole tree removed by path, then opened and removed again to record the statuses for a
    // missing key.
    Log("DeleteTree Tree", reg_.DeleteTree(hive_, Path(u"Tree")));
    Log("OpenKey Tree", reg_.OpenKey(hive_, Path(u"Tree"), RegAccess::Read, &check));
    Log("DeleteTree Tree again", reg_.DeleteTree(hive_, Path(u"Tree")));
  }

  // Subkeys come back in order of their names without regard to case. (The
  // system folds to upper case, Wine to lower; names whose order would
  // differ, such as "_" against letters, are left out.)
  void Enumeration() {
    // Digits and letters only, so folding to either case lists them as 0, A, a1, b, Z, z0.
    for (const char16_t* name : {u"b", u"A", u"a1", u"Z", u"0", u"z0"}) {
      Close(Create("Order\\" + Utf8FromUtf16(name), std::u16string(u"Order\\") + name));
    }
    RegKey order = Open("Order", hive_, Path(u"Order"), RegAccess::Read);
    ListKeys("Order", order);
    Close(order);
  }

  Registry& reg_;
  RegKey hive_;
  std::u16string scratch_;
  // Collects every logged line; Run returns it.
  std::string out_;
};

// Pre-order like the transcript: the key's path, its values sorted and each prefixed with that
// path, then each subkey in listing order. A key that cannot be opened adds nothing, and each key
// is closed before recursing into its children.
void Dump(Registry& registry, RegKey hive, const std::u16string& path, std::string* out) {
  RegKey key;
  if (registry.OpenKey(hive, path, RegAccess::Read, &key) != RegStatus::Ok) return;
  const std::string name = Utf8FromUtf16(path);
  *out += name + "\n";
  std::vector<std::string> values;
  std::u16string value_name;
  RegType type;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; registry.EnumValue(key, i, &value_name, &type, &data) == RegStatus::Ok; ++i) {
    values.push_back(name + "|" + Utf8FromUtf16(value_name) + ":" + std::to_string(static_cast<uint32_t>(type)) +
                     ":" + Hex(data.data(), data.size()));
  }
  std::sort(values.begin(), values.end());
  for (const auto& line : values) *out += line + "\n";
  std::vector<std::u16string> children;
  std::u16string child;
  for (uint32_t i = 0; registry.EnumKey(key, i, &child) == RegStatus::Ok; ++i) children.push_back(child);
  registry.CloseKey(key);
  for (const auto& c : children) Dump(registry, hive, path + u"\\" + c, out);
}

}  // namespace

std::string RegistryDump(Registry& registry, RegKey hive, std::u16string_view path) {
  std::string out;
  Dump(registry, hive, std::u16string(path), &out);
  return out;
}

std::string RegistryTranscript(Registry& registry, RegKey hive, std::u16string_view scratch) {
  // A fresh Transcript for each call, so its text starts empty.
  return Transcript(registry, hive, scratch).Run();
}

}  // namespace platform
