// Corvel's start-up and exit: the core library's three global objects,
// created in a fixed order and linked, then destroyed in reverse dependency
// order.
#pragma once

class CCodec_ModuleSet;
class CPDF_ModuleSet;

enum class CorvelStep {
  kCodecModuleSetCreated,
  kGraphicsModuleCreated,
  kPdfModuleSetCreated,
  kPdfModuleSetDestroyed,
  kGraphicsModuleDestroyed,
  kCodecModuleSetDestroyed,
};

enum class CorvelStartup {
  kOk,
  kNoCodecModuleSet,   // the codec module set could not be created
  kNoGraphicsModule,   // the graphics module could not be created
  kNoPdfModuleSet,     // the PDF module set could not be created
};

// Told of each step as it completes.
using CorvelStepObserver = void (*)(CorvelStep step, void* user_data);

class CCorvelApp {
 public:
  explicit CCorvelApp(CorvelStepObserver observer = nullptr, void* user_data = nullptr)
      : observer_(observer), user_data_(user_data) {}
  CCorvelApp(const CCorvelApp&) = delete;
  CCorvelApp& operator=(const CCorvelApp&) = delete;

  // The codec module set, the graphics module (text gamma 2.2) given the set,
  // the PDF module set given it too. Stops at the first object that cannot be
  // made; Exit then destroys what was made.
  CorvelStartup Startup();
  // The PDF module set (when held), the graphics module, the codec module set
  // (when held), in this order.
  void Exit();

  CCodec_ModuleSet* GetCodecModuleSet() const { return codec_set_; }
  CPDF_ModuleSet* GetPdfModuleSet() const { return pdf_set_; }

 private:
  void Report(CorvelStep step) {
    if (observer_) observer_(step, user_data_);
  }

  CorvelStepObserver observer_;
  void* user_data_;
  CCodec_ModuleSet* codec_set_ = nullptr;
  CPDF_ModuleSet* pdf_set_ = nullptr;
};

// A short English text for a start-up result.
const char* CorvelStartupText(CorvelStartup result);
