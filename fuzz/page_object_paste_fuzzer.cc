// Paste of exchange data that any program could have put on the clipboard:
// the bytes go on the clipboard under the exchange format's name and the
// plug-in, bound to the simulated host, pastes them into a page with
// objects, then the paste is undone and redone. Nothing may crash or hang,
// the plug-in may commit no fault the host sees (a destroyed handle used, a
// handle or object left behind), and undo must give the page back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "pagewright/shell/clipboard_exchange.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/plugin_entry.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"

namespace {

std::unique_ptr<hostsim::PageObject> PathObject(const std::string& d) {
  auto object = std::make_unique<hostsim::PageObject>();
  hostsim::PathData path;
  std::string error;
  hostsim::ParsePathData(d, &path.points, &error);
  object->data = path;
  return object;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Ten times the largest copy of a busy page; more only buys time.
  if (size > (1u << 20)) return 0;
  platform::Clipboard& clipboard = platform::Clipboard::System();
  clipboard.Reset();
  {
    hostsim::Host host;
    hostsim::Document* document = host.NewDocument("fuzz");
    hostsim::Page* page = document->AddPage(400, 300, 0);
    page->InsertAfter(page->TailPosition(), PathObject("M 10 10 L 50 10 L 50 40 Z"));
    document->AddPage(300, 400, 90);
    document->AddView(1.5f, 0);
    host.SetActiveDocument(document);
    if (!host.LoadPlugIn(&PlugInMain)) Fail("the plug-in did not load");
    const std::string before = hostsim::DocumentToJson(*document)["pages"].dump();

    clipboard.Open(nullptr);
    clipboard.SetData(pagewright::ExchangeFormat(), platform::GlobalBlockOf(data, size));
    clipboard.Close();
    pagewright::PasteFromClipboard(&pagewright::App(), reinterpret_cast<ZPD_Document>(document->handle()));
    if (!document->undo.steps().empty()) {
      host.Undo(document);
      if (hostsim::DocumentToJson(*document)["pages"].dump() != before) Fail("undo did not give the page back");
      host.Redo(document);
    }
    host.UnloadPlugIn();
    for (const std::string& error : host.errors()) Fail("plug-in fault: " + error);
    if (host.loose_object_count() != 0) Fail("objects left in no page");
  }
  clipboard.Reset();
  return 0;
}
