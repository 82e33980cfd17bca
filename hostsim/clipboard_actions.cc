/*
 * Carries out the script's clipboard lines by acting on the system clipboard as another program
 * would. "text" empties the clipboard and puts Unicode text. "put" adds a file's bytes under a
 * named format, decoding a PNG for the bitmap format. "get" writes a format's data to a file, and
 * "clear" empties the clipboard. Each action opens the clipboard with no owner window, does one
 * thing and closes it again. ClipboardToJson lists the formats present with their sizes, and the
 * Unicode text.
 */
#include "hostsim/clipboard_actions.h"

#include <cstring>
#include <vector>

#include "hostsim/png_decode.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/global_memory.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// Files put on the clipboard; one past this is refused, not read.
constexpr uint64_t kMostClipboardFile = 64u << 20;

// "CF_..." or a registered name: the rest of the line after FILE.
std::string FormatNameOf(const ScriptAction& action) {
  std::string name;
  // args[0] is the verb and args[1] the file, so "put a.bin My Format" gives the name "My Format".
  for (size_t i = 2; i < action.args.size(); ++i) name += (i > 2 ? " " : "") + action.args[i];
  return name;
}

uint32_t FormatOf(const std::string& name) {
  platform::Clipboard& clipboard = platform::Clipboard::System();
  const std::u16string wide = platform::Utf16FromUtf8(name);
  // Names starting with CF_ are looked up as standard formats, and any other name is registered; 0
  // means unknown.
  if (name.rfind("CF_", 0) == 0) return clipboard.FormatByName(wide);
  return clipboard.RegisterFormat(wide);
}

// `\n` in the text is a line break (CR LF, as programs put text).
std::u16string ScriptText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a backslash followed by n is translated, so "a\nb" becomes a, CR LF, b, and any other
    // backslash stays as written.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return platform::Utf16FromUtf8(out);
}

// Puts the data as another program does, without a window of its own.
bool Put(uint32_t format, void* data, bool empty_first, std::string* why) {
  platform::Clipboard& clipboard = platform::Clipboard::System();
  if (!clipboard.Open(nullptr)) {
    *why = "the clipboard cannot be opened";
    return false;
  }
  // Only text empties first; "put" adds its format beside what is already there.
  if (empty_first) clipboard.Empty();
  // Callers free the data only when this fails, so success hands it to the clipboard.
  const bool put = clipboard.SetData(format, data) != nullptr;
  clipboard.Close();
  if (!put) *why = "the clipboard refused the data";
  return put;
}

bool RunPut(const ScriptAction& action, Host* /*host*/, std::string* why) {
  const uint32_t format = FormatOf(FormatNameOf(action));
  if (format == 0) {
    *why = "unknown clipboard format \"" + FormatNameOf(action) + "\"";
    return false;
  }
  std::string bytes, error;
  // A file larger than kMostClipboardFile is refused by the read, not loaded.
  if (platform::ReadWholeFile(action.args[1], kMostClipboardFile, &bytes, &error) != platform::ReadResult::Ok) {
    *why = "cannot read " + action.args[1] + (error.empty() ? "" : ": " + error);
    return false;
  }
  if (format == platform::kClipboardBitmap) {
    HostBitmap decoded;
    if (!ops::DecodePng(std::vector<unsigned char>(bytes.begin(), bytes.end()), &decoded)) {
      *why = action.args[1] + " is not a PNG image the host reads";
      return false;
    }
    platform::Picture picture;
    picture.width = decoded.width;
    picture.height = decoded.height;
    // The decoded pixels are four bytes each (blue, green, red, alpha), packed here into
    // 0xAARRGGBB words.
    picture.pixels.resize(decoded.pixels.size() / 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      const uint8_t* p = &decoded.pixels[i * 4];  // blue, green, red, alpha
      picture.pixels[i] = uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    auto* bitmap = new platform::Bitmap(std::move(picture));
    // The bitmap is released here only when Put fails.
    if (!Put(format, bitmap, false, why)) {
      platform::ReleaseBitmap(bitmap);
      return false;
    }
    return true;
  }
  platform::com::HGLOBAL block = platform::GlobalBlockOf(bytes.data(), bytes.size());
  if (block == nullptr || !Put(format, block, false, why)) {
    platform::FreeGlobalMemory(block);
    // If Put left no reason, the block itself could not be made.
    if (why->empty()) *why = "no memory for the clipboard data";
    return false;
  }
  return true;
}

bool RunGet(const ScriptAction& action, const Host& host, std::string* why) {
  // The output path is checked with the host's inputs before the clipboard is touched.
  if (!host.inputs().MayWrite(action.args[1], why)) return false;
  const uint32_t format = FormatOf(FormatNameOf(action));
  platform::Clipboard& clipboard = platform::Clipboard::System();
  if (format == 0 || !clipboard.Open(nullptr)) {
    *why = format == 0 ? "unknown clipboard format \"" + FormatNameOf(action) + "\"" : "the clipboard cannot be opened";
    return false;
  }
  std::string bytes;
  void* data = clipboard.GetData(format);
  // A bitmap is written out as DIB bytes; any other format as its global block's bytes, copied
  // while the block is locked.
  if (format == platform::kClipboardBitmap && data != nullptr) {
    const std::vector<uint8_t> dib = platform::BitmapToDib(*static_cast<platform::BitmapHandle>(data));
    bytes.assign(dib.begin(), dib.end());
  } else if (const auto* p = static_cast<const char*>(platform::LockGlobalMemory(static_cast<platform::com::HGLOBAL>(data)))) {
    bytes.assign(p, platform::GlobalMemorySize(static_cast<platform::com::HGLOBAL>(data)));
    platform::UnlockGlobalMemory(static_cast<platform::com::HGLOBAL>(data));
  }
  // The clipboard is closed before the absence test and the file write, so it is not held open
  // across the write.
  clipboard.Close();
  if (data == nullptr) {
    *why = "the clipboard holds no " + FormatNameOf(action);
    return false;
  }
  std::string error;
  if (!platform::WriteFileAtomically(action.args[1], bytes, &error)) {
    *why = "cannot write " + action.args[1] + ": " + error;
    return false;
  }
  return true;
}

std::string TextAfterWord(const std::string& text) {
  // Skips the first word and every blank after it: "text  a b" gives "a b", and a one-word line
  // gives an empty string.
  size_t i = text.find_first_of(" \t");
  i = text.find_first_not_of(" \t", i);
  return i == std::string::npos ? std::string() : text.substr(i);
}

}  // namespace

bool CheckClipboardAction(const ScriptAction& action, std::string* why) {
  const std::string& what = action.args[0];
  // Word counts per verb: "clear" alone, "text" with at least one word, and "put" and "get" with a
  // file and at least one format word.
  if (what == "clear" && action.args.size() == 1) return true;
  if (what == "text" && action.args.size() >= 2) return true;
  if ((what == "put" || what == "get") && action.args.size() >= 3) return true;
  *why = "usage: clipboard text TEXT|put FILE FORMAT|get FILE FORMAT|clear";
  return false;
}

bool RunClipboardAction(const ScriptAction& action, Host* host, std::string* why) {
  const std::string& what = action.args[0];
  if (what == "clear") {
    platform::Clipboard& clipboard = platform::Clipboard::System();
    if (!clipboard.Open(nullptr)) {
      *why = "the clipboard cannot be opened";
      return false;
    }
    clipboard.Empty();
    clipboard.Close();
    return true;
  }
  if (what == "text") {
    // The text is taken from the raw line, not from args, so the spacing inside it is kept.
    const std::u16string text = ScriptText(TextAfterWord(action.text));
    // The size includes the terminating zero that Unicode clipboard text carries.
    platform::com::HGLOBAL block = platform::GlobalBlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
    if (block == nullptr || !Put(platform::kClipboardUnicodeText, block, true, why)) {
      platform::FreeGlobalMemory(block);
      if (why->empty()) *why = "no memory for the clipboard text";
      return false;
    }
    return true;
  }
  if (what == "put") return RunPut(action, host, why);
  // This relies on CheckClipboardAction having admitted only the four verbs, so anything left is
  // "get".
  return RunGet(action, *host, why);
}

json ClipboardToJson() {
  platform::Clipboard& clipboard = platform::Clipboard::System();
  json formats = json::array();
  for (uint32_t format : clipboard.Formats()) {
    std::u16string name = clipboard.FormatName(format);
    switch (format) {
      // The standard formats are reported under their CF_ spellings; others keep the name the
      // clipboard gives.
      case platform::kClipboardText: name = u"CF_TEXT"; break;
      case platform::kClipboardBitmap: name = u"CF_BITMAP"; break;
      case platform::kClipboardDib: name = u"CF_DIB"; break;
      case platform::kClipboardUnicodeText: name = u"CF_UNICODETEXT"; break;
      default: break;
    }
    formats.push_back({{"name", platform::Utf8FromUtf16(name)}, {"id", format}, {"size", clipboard.DataSize(format)}});
  }
  json text = nullptr;
  // Formats are listed without opening the clipboard. The text needs it open, and stays null when
  // the clipboard cannot be opened.
  if (clipboard.IsFormatAvailable(platform::kClipboardUnicodeText) && clipboard.Open(nullptr)) {
    text = platform::Utf8FromUtf16(
        platform::GlobalBlockText(static_cast<platform::com::HGLOBAL>(clipboard.GetData(platform::kClipboardUnicodeText))));
    clipboard.Close();
  }
  return {{"formats", std::move(formats)}, {"text", std::move(text)}};
}

}  // namespace hostsim
