/*
 * Brings up the codec module set, the graphics module and the PDF module set in that order,
 * linking the latter two to the codec set, and tears them down in reverse, reporting each
 * completed step to the observer. Startup returns at the first null global and keeps whatever it
 * already made, so Exit must follow every Startup, successful or not.
 */
#include "corvel/corvel_app.h"

#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "graphics/graphics_module.h"

CorvelStartup CCorvelApp::Startup() {
  codec_set_ = CCodec_ModuleSet::Create();
  if (!codec_set_) return CorvelStartup::kNoCodecModuleSet;
  Report(CorvelStep::kCodecModuleSetCreated);

  // Create's result is not used; the following Get is what tells whether the global now exists.
  CZV_GraphicsModule::Create();
  CZV_GraphicsModule* graphics = CZV_GraphicsModule::Get();
  if (!graphics) return CorvelStartup::kNoGraphicsModule;
  graphics->SetCodecModule(codec_set_);
  Report(CorvelStep::kGraphicsModuleCreated);

  CPDF_ModuleSet::CreateGlobal();
  CPDF_ModuleSet* pdf = CPDF_ModuleSet::Get();
  if (!pdf) return CorvelStartup::kNoPdfModuleSet;
  pdf->SetCodecModule(codec_set_);
  // pdf_set_ is assigned only after the null check, so Exit destroys the PDF global only when this
  // Startup got that far.
  pdf_set_ = pdf;
  Report(CorvelStep::kPdfModuleSetCreated);
  return CorvelStartup::kOk;
}

void CCorvelApp::Exit() {
  if (pdf_set_) {
    CPDF_ModuleSet::DestroyGlobal();
    pdf_set_ = nullptr;
    Report(CorvelStep::kPdfModuleSetDestroyed);
  }
  // The graphics module goes before the codec set it links to; nothing uses
  // it in between.
  const bool had_graphics = CZV_GraphicsModule::Get() != nullptr;
  // Destroy runs even when Get returned null, and it also ends a graphics module created outside
  // this object; only an existing one is reported.
  CZV_GraphicsModule::Destroy();
  if (had_graphics) Report(CorvelStep::kGraphicsModuleDestroyed);
  if (codec_set_) {
    CCodec_ModuleSet::Destroy(codec_set_);
    codec_set_ = nullptr;
    Report(CorvelStep::kCodecModuleSetDestroyed);
  }
}

const char* CorvelStartupText(CorvelStartup result) {
  switch (result) {
    case CorvelStartup::kOk: return "started";
    case CorvelStartup::kNoCodecModuleSet: return "the codec module set could not be created";
    case CorvelStartup::kNoGraphicsModule: return "the graphics module could not be created";
    case CorvelStartup::kNoPdfModuleSet: return "the PDF module set could not be created";
  }
  // Reached only for a value outside the four enumerators, such as one cast from an integer.
  return "unknown result";
}
