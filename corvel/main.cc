// corvel [-v]: starts the core library and stops it again. With -v each step
// is written to standard output as it completes.
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>

#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "corvel/corvel_app.h"
#include "graphics/graphics_module.h"

namespace {

// Prints at most two lines, the built modules and then the missing ones, each name preceded by a
// space; with only basic and flate built, the first line is "  modules: basic flate" and the
// second lists the other nine.
void PrintModules(const CCodec_ModuleSet* set) {
  const struct {
    const char* name;
    bool present;
  } modules[] = {
      {"basic", set->GetBasicModule() != nullptr}, {"fax", set->GetFaxModule() != nullptr},
      {"jpeg", set->GetJpegModule() != nullptr},   {"jpeg2000", set->GetJpxModule() != nullptr},
      {"jbig2", set->GetJbig2Module() != nullptr}, {"icc", set->GetIccModule() != nullptr},
      {"flate", set->GetFlateModule() != nullptr}, {"png", set->GetPngModule() != nullptr},
      {"gif", set->GetGifModule() != nullptr},     {"bmp", set->GetBmpModule() != nullptr},
      {"tiff", set->GetTiffModule() != nullptr},
  };
  // A list with no module in it is left out.
  for (bool present : {true, false}) {
    std::string names;
    for (const auto& module : modules) {
      if (module.present == present) names += std::string(" ") + module.name;
    }
    if (!names.empty()) std::printf("  %s:%s\n", present ? "modules" : "not built yet", names.c_str());
  }
}

// Observer used with -v, where user_data is the CCorvelApp from main. Each created step is
// reported only after Startup's null check on that object, so the getters below return a live
// object.
void PrintStep(CorvelStep step, void* user_data) {
  const auto* app = static_cast<const CCorvelApp*>(user_data);
  switch (step) {
    case CorvelStep::kCodecModuleSetCreated:
      std::printf("codec module set created\n");
      PrintModules(app->GetCodecModuleSet());
      break;
    case CorvelStep::kGraphicsModuleCreated: {
      const CZV_GraphicsModule* graphics = CZV_GraphicsModule::Get();
      const uint8_t* gamma = graphics->GetTextGammaTable();
      int identity = 1;
      // identity stays 1 only if every one of the 256 entries equals its index; the first mismatch
      // clears it for good.
      for (int i = 0; i < 256; ++i) identity &= gamma[i] == i;
      std::printf("graphics module created: text gamma 2.2 (table %s), codec link %s\n",
                  identity ? "identity" : "not identity", graphics->GetCodecModule() ? "set" : "missing");
      break;
    }
    case CorvelStep::kPdfModuleSetCreated:
      std::printf("PDF module set created: codec link %s\n",
                  CPDF_ModuleSet::Get()->GetCodecModule() ? "set" : "missing");
      break;
    case CorvelStep::kPdfModuleSetDestroyed: std::printf("PDF module set destroyed\n"); break;
    case CorvelStep::kGraphicsModuleDestroyed: std::printf("graphics module destroyed\n"); break;
    case CorvelStep::kCodecModuleSetDestroyed: std::printf("codec module set destroyed\n"); break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] = "usage: corvel [-v]\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Two or more arguments, or a single one other than -v, -h or --help, is a usage error with
  // status 2.
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "-v") != 0)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const bool verbose = argc == 2;
  // The app passes its own address as user_data; the constructor only stores it, and PrintStep
  // reads it once Startup runs.
  CCorvelApp app(verbose ? PrintStep : nullptr, &app);
  const CorvelStartup result = app.Startup();
  if (result != CorvelStartup::kOk) std::fprintf(stderr, "corvel: start-up failed: %s\n", CorvelStartupText(result));
  // Exit runs after a failed start-up too, destroying whatever Startup made before it stopped.
  app.Exit();
  // Status 0 on success, 1 when start-up failed, 2 for bad arguments above.
  return result == CorvelStartup::kOk ? 0 : 1;
}
