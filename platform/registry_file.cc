/*
 * Reads and writes the .reg text format and keeps FileRegistry's tree in step with its file.
 * Parsing turns a UTF-16LE file into UTF-8 and joins continued hex lines. It then walks the lines:
 * the header, key lines that select or delete a node in the hives, and value lines parsed into the
 * current key. Formatting walks each hive depth-first, writing each value quoted, as a dword or as
 * wrapped hex. FileRegistry loads the file and its stamp; Refresh reloads only when the stamp
 * changed. BeginChange takes the lock and always reloads, and Commit writes the whole text
 * atomically and records the new stamp.
 */
#include "platform/registry_file.h"

#include <cstdio>

#include "platform/case_fold.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace platform {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// The most a registry file may hold; a larger one is refused, not read.
constexpr uint64_t kMaxRegistryFileBytes = 64u << 20;

// One line after continuations are joined; number is what error messages cite.
struct LogicalLine {
  size_t number;  // 1-based, of the first physical line
  std::string text;
};

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Splits into lines and joins hex data continued with a trailing backslash.
std::vector<LogicalLine> SplitLines(std::string_view text) {
  std::vector<LogicalLine> lines;
  size_t number = 0;
  bool continuing = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Dropping trailing blanks and a carriage return makes CRLF files read like LF ones, and lets
    // a trailing backslash be found behind trailing spaces.
    std::string_view line = TrimRight(text.substr(start, end - start));
    ++number;
    start = end + 1;
    // A continuation loses its leading indent and joins the previous logical line, which keeps the
    // number of its first physical line.
    if (continuing) {
      line = TrimLeft(line);
      lines.back().text.append(line);
    } else {
      lines.push_back(LogicalLine{number, std::string(line)});
    }
    const std::string& joined = lines.back().text;
    // Only value lines continue; a quoted text never ends in a bare backslash.
    continuing = !joined.empty() && joined.back() == '\\' && joined.front() != '[' &&
                 joined.find("=hex") != std::string::npos;
    if (continuing) lines.back().text.pop_back();
  }
  return lines;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Reads a quoted text at s[0] == '"'. The escapes are \\, \", and \n and \r
// for the line breaks a name may hold.
bool ReadQuoted(std::string_view* s, std::string* out) {
  out->clear();
  size_t i = 1;
  while (i < s->size()) {
    const char c = (*s)[i];
    if (c == '"') {
      // On success *s is left just past the closing quote; any other escape, or a missing closing
      // quote, fails.
      s->remove_prefix(i + 1);
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= s->size()) return false;
      const char escaped = (*s)[i + 1];
      if (escaped == 'n') {
        out->push_back('\n');
      } else if (escaped == 'r') {
        out->push_back('\r');
      } else if (escaped == '\\' || escaped == '"') {
        out->push_back(escaped);
      } else {
        return false;
      }
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

// Each byte is two hex digits, and bytes are separated by commas with optional blanks. Empty text
// gives zero bytes; a trailing comma or a one-digit byte fails.
bool ReadHexBytes(std::string_view s, std::vector<uint8_t>* out) {
  out->clear();
  s = TrimLeft(s);
  if (s.empty()) return true;
  for (;;) {
    s = TrimLeft(s);
    if (s.size() < 2 || !IsHex(s[0]) || !IsHex(s[1])) return false;
    out->push_back(static_cast<uint8_t>(HexValue(s[0]) * 16 + HexValue(s[1])));
    s.remove_prefix(2);
    s = TrimLeft(s);
    if (s.empty()) return true;
    if (s.front() != ',') return false;
    s.remove_prefix(1);
  }
}

// The path is converted to UTF-16 and split at backslashes. Each name must be 1 to 255 units,
// there may be at most 513 names counting the hive, and the hive name is compared in ASCII upper
// case.
bool SplitKeyPath(std::string_view path, RegHive* hive, std::vector<std::u16string>* parts, std::string* why) {
  parts->clear();
  std::u16string wide;
  if (!Utf8ToUtf16(path, &wide)) {
    *why = "key path is not valid UTF-8";
    return false;
  }
  std::vector<std::u16string> all;
  size_t start = 0;
  for (;;) {
    size_t end = wide.find(u'\\', start);
    if (end == std::u16string::npos) end = wide.size();
    if (end == start || end - start > 255) {
      *why = "bad key name in path";
      return false;
    }
    all.push_back(wide.substr(start, end - start));
    if (end == wide.size()) break;
    start = end + 1;
  }
  if (all.size() > 513) {
    *why = "key path too deep";
    return false;
  }
  const std::u16string root = AsciiUpperCopy(all.front());
  if (root == u"HKEY_LOCAL_MACHINE") {
    *hive = RegHive::LocalMachine;
  } else if (root == u"HKEY_CURRENT_USER") {
    *hive = RegHive::CurrentUser;
  } else if (root == u"HKEY_USERS") {
    *hive = RegHive::Users;
  } else if (root == u"HKEY_CLASSES_ROOT") {
    *hive = RegHive::LocalMachine;
    // HKEY_CLASSES_ROOT is kept under LocalMachine, so [HKEY_CLASSES_ROOT\.txt] lands at
    // LocalMachine, SOFTWARE, Classes, .txt.
    parts->push_back(u"SOFTWARE");
    parts->push_back(u"Classes");
  } else {
    *why = "unknown hive";
    return false;
  }
  parts->insert(parts->end(), all.begin() + 1, all.end());
  return true;
}

// Walks down the names, adding any child that is missing, and returns the deepest node; this is
// how key lines create a key together with its parents.
RegNode* EnsurePath(RegNode* node, const std::vector<std::u16string>& parts) {
  for (const auto& name : parts) {
    RegNode* child = node->Child(name);
    node = child ? child : node->AddChild(name).get();
  }
  return node;
}

// Removes the named key and its whole subtree from its parent. A missing parent or key is ignored,
// and an empty path, which would be the hive itself, removes nothing.
void DeletePath(RegNode* node, const std::vector<std::u16string>& parts) {
  if (parts.empty()) return;
  for (size_t i = 0; node && i + 1 < parts.size(); ++i) node = node->Child(parts[i]);
  if (node) node->children.erase(RegNameKey(parts.back()));
}

// The line starts with @ for the default (empty-named) value or with a quote. name=- deletes a
// value matched without regard to case; any other value replaces an existing one in place, keeping
// its position, or is appended.
bool ParseValue(std::string_view line, RegNode* key, std::string* why) {
  std::u16string name;
  if (line.front() == '@') {
    line.remove_prefix(1);
  } else {
    std::string raw;
    if (!ReadQuoted(&line, &raw)) {
      *why = "bad value name";
      return false;
    }
    if (!Utf8ToUtf16(raw, &name)) {
      *why = "value name is not valid UTF-8";
      return false;
    }
  }
  line = TrimLeft(line);
  if (line.empty() || line.front() != '=') {
    *why = "expected '=' after the value name";
    return false;
  }
  line = TrimLeft(line.substr(1));
  RegValueData value;
  value.name = name;
  if (line == "-") {
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
      if (EqualsIgnoreCase(it->name, name)) {
        key->values.erase(it);
        break;
      }
    }
    return true;
  }
  if (!line.empty() && line.front() == '"') {
    std::string raw;
    std::u16string text;
    if (!ReadQuoted(&line, &raw) || !TrimLeft(line).empty()) {
      *why = "bad quoted text";
      return false;
    }
    if (!Utf8ToUtf16(raw, &text)) {
      *why = "text is not valid UTF-8";
      return false;
    }
    value.type = RegType::Sz;
    // Quoted text is stored as REG_SZ with a terminator, the way the system stores it.
    value.data = RegStringBytes(text, true);
  } else if (line.substr(0, 6) == "dword:") {
    // At most eight hex digits, so the result fits in 32 bits: dword:0000002a gives 42, stored
    // little-endian as 2a 00 00 00.
    std::string_view digits = line.substr(6);
    if (digits.empty() || digits.size() > 8) {
      *why = "bad dword";
      return false;
    }
    uint32_t v = 0;
    for (char c : digits) {
      if (!IsHex(c)) {
        *why = "bad dword";
        return false;
      }
      v = v * 16 + static_cast<uint32_t>(HexValue(c));
    }
    value.type = RegType::Dword;
    value.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  } else if (line.substr(0, 4) == "hex:" || line.substr(0, 4) == "hex(") {
    // rest is never empty here: both prefixes are four characters long, so it starts with ':' or
    // '('.
    std::string_view rest = line.substr(3);
    uint32_t type = static_cast<uint32_t>(RegType::Binary);
    if (rest.front() == '(') {
      const size_t close = rest.find(')');
      // A close between 2 and 9 allows one to eight type digits. hex(7): gives type 7,
      // REG_MULTI_SZ, while a plain hex: means REG_BINARY.
      if (close == std::string_view::npos || close < 2 || close > 9) {
        *why = "bad hex type";
        return false;
      }
      type = 0;
      for (char c : rest.substr(1, close - 1)) {
        if (!IsHex(c)) {
          *why = "bad hex type";
          return false;
        }
        type = type * 16 + static_cast<uint32_t>(HexValue(c));
      }
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':' || !ReadHexBytes(rest.substr(1), &value.data)) {
      *why = "bad hex data";
      return false;
    }
    value.type = static_cast<RegType>(type);
  } else {
    *why = "unknown value form";
    return false;
  }
  if (RegValueData* existing = key->FindValue(name)) {
    existing->type = value.type;
    existing->data = std::move(value.data);
  } else {
    key->values.push_back(std::move(value));
  }
  return true;
}

// A REG_SZ that is exactly one terminated line of valid text can be written quoted.
bool QuotableText(const RegValueData& v, std::u16string* text) {
  // The data needs an even size, a zero last unit and no earlier zero, CR or LF. So 61 00 62 00 00
  // 00 gives "ab", while the same bytes without the final 00 00 are written as hex.
  if (v.type != RegType::Sz || v.data.size() < 2 || v.data.size() % 2) return false;
  const size_t units = v.data.size() / 2;
  text->clear();
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    if (i + 1 == units) return u == 0;
    if (u == 0 || u == u'\r' || u == u'\n') return false;
    text->push_back(u);
  }
  return false;
}

// Converts the text before writing anything, so a false return leaves *out unchanged and
// FormatValue can fall back to hex.
bool AppendQuoted(std::u16string_view text, std::string* out) {
  std::string utf8;
  if (!Utf16ToUtf8(text, &utf8)) return false;
  out->push_back('"');
  for (char c : utf8) {
    if (c == '\r' || c == '\n') {
      out->append(c == '\r' ? "\\r" : "\\n");
      continue;
    }
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
  return true;
}

// column starts at the prefix length, for example 6 for @=hex:. After a comma that takes it past
// 76, the line is broken with a backslash and continued at a two-space indent, which SplitLines
// joins back.
void AppendHex(const std::vector<uint8_t>& data, size_t prefix_length, std::string* out) {
  static const char kDigits[] = "0123456789abcdef";
  size_t column = prefix_length;
  for (size_t i = 0; i < data.size(); ++i) {
    out->push_back(kDigits[data[i] >> 4]);
    out->push_back(kDigits[data[i] & 15]);
    column += 2;
    if (i + 1 < data.size()) {
      out->push_back(',');
      ++column;
      if (column > 76) {
        out->append("\\\n  ");
        column = 2;
      }
    }
  }
}

bool FormatValue(const RegValueData& v, std::string* out) {
  const size_t line_start = out->size();
  if (v.name.empty()) {
    out->push_back('@');
  } else if (!AppendQuoted(v.name, out)) {
    return false;
  }
  out->push_back('=');
  std::u16string text;
  if (QuotableText(v, &text) && AppendQuoted(text, out)) {
    // written as text
  } else if (v.type == RegType::Dword && v.data.size() == 4) {
    char buf[16];
    // The little-endian bytes are rebuilt into the number; a Dword of any other size falls through
    // to hex(4):.
    const uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    out->append(buf);
  } else {
    if (v.type == RegType::Binary) {
      out->append("hex:");
    } else {
      char buf[24];
      std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
      out->append(buf);
    }
    AppendHex(v.data, out->size() - line_start, out);
  }
  out->push_back('\n');
  return true;
}

bool FormatKey(const RegNode& node, const std::string& path, bool is_root, std::string* out) {
  // A hive's own header is written only when it holds values. Every other key gets a header even
  // when it is empty, so EnsurePath recreates it on reading.
  if (!is_root || !node.values.empty()) {
    out->append("[").append(path).append("]\n");
    for (const auto& v : node.values) {
      if (!FormatValue(v, out)) return false;
    }
    out->push_back('\n');
  }
  for (const auto& child : node.children) {
    std::string name;
    // A key line has no escapes: a line feed would end it; a carriage return
    // inside it reads back as it is.
    if (!Utf16ToUtf8(child.second->name, &name) || name.find('\n') != std::string::npos) return false;
    if (!FormatKey(*child.second, path + "\\" + name, false, out)) return false;
  }
  return true;
}

}  // namespace

bool ParseRegText(std::string_view text, RegHives* hives, std::string* error) {
  // What regedit and "reg export" write: UTF-16LE after a byte-order mark.
  std::string converted;
  // A UTF-16LE body of odd length, or one that is not valid UTF-16, is refused; a UTF-8 byte-order
  // mark is simply skipped.
  if (text.substr(0, 2) == "\xFF\xFE") {
    text.remove_prefix(2);
    std::u16string units(text.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(static_cast<uint8_t>(text[2 * i]) | static_cast<uint8_t>(text[2 * i + 1]) << 8);
    }
    if (text.size() % 2 != 0 || !Utf16ToUtf8(units, &converted)) {
      *error = "not valid UTF-16 text";
      return false;
    }
    text = converted;
  } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  const std::vector<LogicalLine> lines = SplitLines(text);
  bool seen_header = false;
  RegNode* current = nullptr;
  for (const auto& line : lines) {
    std::string_view s = line.text;
    // Blank lines and ; comments are skipped anywhere, even before the header; every other line
    // before it must be the header exactly.
    if (s.empty() || s.front() == ';') continue;
    std::string why;
    if (!seen_header) {
      if (s != kHeader) {
        why = "expected \"" + std::string(kHeader) + "\"";
      } else {
        seen_header = true;
        continue;
      }
    } else if (s.front() == '[') {
      if (s.back() != ']' || s.size() < 3) {
        why = "bad key line";
      } else {
        std::string_view inner = s.substr(1, s.size() - 2);
        // A [-path] line deletes the key and leaves no current key, so value lines after it fail
        // until the next key line.
        const bool remove = inner.front() == '-';
        if (remove) inner.remove_prefix(1);
        RegHive hive;
        std::vector<std::u16string> parts;
        if (SplitKeyPath(inner, &hive, &parts, &why)) {
          RegNode* root = hives->roots[static_cast<int>(hive)].get();
          if (remove) {
            DeletePath(root, parts);
            current = nullptr;
          } else {
            current = EnsurePath(root, parts);
          }
        }
      }
    } else if (s.front() == '"' || s.front() == '@') {
      if (!current) {
        why = "value outside a key";
      } else {
        // ParseValue reports failure only through why, which the check below turns into an error.
        ParseValue(s, current, &why);
      }
    } else {
      why = "unrecognised line";
    }
    if (!why.empty()) {
      *error = "line " + std::to_string(line.number) + ": " + why;
      return false;
    }
  }
  // A text with no header is accepted only when it is blank, giving empty hives; a file holding
  // only comments fails.
  if (!seen_header && !TrimLeft(TrimRight(text)).empty()) {
    *error = "line 1: expected \"" + std::string(kHeader) + "\"";
    return false;
  }
  return true;
}

bool FormatRegText(const RegHives& hives, std::string* text) {
  text->assign(kHeader);
  text->append("\n\n");
  for (int i = 0; i < kRegHiveCount; ++i) {
    const RegNode& root = *hives.roots[i];
    if (!FormatKey(root, Utf8FromUtf16(root.name), true, text)) return false;
  }
  return true;
}

std::unique_ptr<FileRegistry> FileRegistry::Open(const std::string& path, std::string* error) {
  std::unique_ptr<FileRegistry> registry(new FileRegistry(path));
  std::string why;
  if (!registry->Load(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return registry;
}

bool FileRegistry::Load(std::string* error) {
  // The stamp is taken before reading, so a change made during the read shows up as a new stamp
  // and makes the next Refresh reload.
  FileStamp before;
  if (!GetFileStamp(path_, &before)) {
    *error = "cannot examine " + path_;
    return false;
  }
  std::string bytes;
  std::string why;
  const ReadResult read = ReadWholeFile(path_, kMaxRegistryFileBytes, &bytes, &why);
  if (read == ReadResult::Failed) {
    *error = why;
    return false;
  }
  RegHives loaded;
  // A result other than Ok or Failed, as for a missing file, leaves the hives empty.
  if (read == ReadResult::Ok && !ParseRegText(bytes, &loaded, &why)) {
    *error = path_ + ": " + why;
    return false;
  }
  // The tree and stamp are replaced only after a fully successful read and parse; on any failure
  // the previous ones stay.
  ReplaceHives(std::move(loaded));
  stamp_ = before;
  return true;
}

RegStatus FileRegistry::Refresh() {
  FileStamp now;
  if (!GetFileStamp(path_, &now)) return RegStatus::BadDatabase;
  // An unchanged stamp keeps the tree as it is; a failed reload gives BadDatabase.
  if (now == stamp_) return RegStatus::Ok;
  std::string error;
  return Load(&error) ? RegStatus::Ok : RegStatus::BadDatabase;
}

RegStatus FileRegistry::BeginChange() {
  // Without a lock file (a folder this process may not write to) no change
  // can be written either; the tree is still read afresh.
  lock_.Acquire(path_);
  // Read under the lock whatever the stamp says: a file replaced twice within
  // the clock's resolution can look unchanged.
  std::string error;
  if (!Load(&error)) {
    // The lock is not kept when the reload fails.
    lock_.Release();
    return RegStatus::BadDatabase;
  }
  return RegStatus::Ok;
}

void FileRegistry::EndChange() { lock_.Release(); }

RegStatus FileRegistry::Commit() {
  // Checked before formatting, so a file this process may not replace is refused with AccessDenied
  // and left as it is.
  if (!MayReplaceFile(path_)) return RegStatus::AccessDenied;
  std::string text;
  if (!FormatRegText(hives(), &text)) return RegStatus::IoFailed;
  if (!WriteFileAtomically(path_, text, nullptr)) return RegStatus::IoFailed;
  // Recording the stamp of the file just written keeps the next Refresh from reading this
  // process's own change back in.
  GetFileStamp(path_, &stamp_);
  return RegStatus::Ok;
}

}  // namespace platform
