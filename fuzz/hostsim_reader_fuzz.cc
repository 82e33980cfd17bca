// The simulated host's readers on arbitrary input: the text is read as a
// script and as a document file. Neither may crash, throw or hang; a document
// that is accepted is written and read back, and must come back the same;
// the font of each text object answers every font question about the codes
// of its items.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/fonts.h"
#include "hostsim/host.h"
#include "hostsim/pdf_fonts.h"
#include "hostsim/script.h"
#include "hostsim/text_objects.h"
#include "platform/unicode.h"

namespace {

using json = nlohmann::ordered_json;

std::string Written(const hostsim::Document& document) {
  return hostsim::DocumentToJson(document).dump(-1, ' ', false, json::error_handler_t::replace);
}

void AskFonts(const hostsim::ObjectList& objects) {
  for (const hostsim::ObjectList::Slot& slot : objects.slots()) {
    if (const auto* form = std::get_if<hostsim::FormData>(&slot.object->data)) AskFonts(*form->objects);
    const auto* text = std::get_if<hostsim::TextData>(&slot.object->data);
    if (text == nullptr) continue;
    const hostsim::HostFont& font = hostsim::TextFont(*text);
    font.Ascent();
    font.BBox();
    hostsim::PlaceGlyphs(*text);
    hostsim::DecodeText(font, text->items);
    for (const hostsim::TextItem& item : text->items) {
      const auto code = static_cast<uint32_t>(item.code);
      for (const uint32_t c : {code, code & 0xFF, code | 0x10000u}) {
        char bytes[2];
        font.MeasureText(bytes, font.Encode(c, bytes));
        font.CharWidth(c);
        font.CharBBox(c);
        font.CharText(c);
        font.CharMapToGlyph(c);
        font.CharMapToUnicode(c);
        font.MapCharCode(c);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::vector<hostsim::ScriptAction> actions;
  hostsim::ParseScript(text, &actions, &error);

  json file;
  if (!hostsim::ParseJsonText(text, &file, &error)) return 0;
  hostsim::HostOptions options;
  if (!hostsim::ReadHostOptions(file, &options, &error)) return 0;
  hostsim::Host host(options);
  if (!hostsim::ApplyHostSettings(file, &host, &error)) return 0;
  hostsim::Document* document = nullptr;
  if (!hostsim::LoadDocument(file, "fuzz", &host, &document, &error)) return 0;

  for (const auto& page : document->pages()) {
    AskFonts(page->objects());
    // The page's font dictionary, and each of its names taken for a system
    // face in a charset of its length.
    host.pdf_fonts().PageDictionary(*page, document->fonts, page->font_names);
    for (const std::string& name : page->font_names) {
      hostsim::FontDesc desc;
      if (hostsim::DescribeWindowsFont(platform::Utf16FromUtf8(name), 700, true, static_cast<int32_t>(name.size() % 256),
                                       name.size() % 2 == 0, &desc)) {
        const hostsim::HostFont font(desc);
        font.Ascent();
        font.CharText(0x41);
        hostsim::FamilyNameOf(desc);
      }
    }
  }

  const std::string written = Written(*document);
  json again;
  hostsim::Document* reread = nullptr;
  if (!hostsim::ParseJsonText(written, &again, &error) || !hostsim::LoadDocument(again, "again", &host, &reread, &error)) {
    std::fprintf(stderr, "written document refused: %s\n%s\n", error.c_str(), written.c_str());
    std::abort();
  }
  if (Written(*reread) != written) {
    std::fprintf(stderr, "read back differently:\n%s\n%s\n", written.c_str(), Written(*reread).c_str());
    std::abort();
  }
  return 0;
}
