// On Windows the extension's texts, images, registry scripts and type
// library are resources of its image (sendpdf.rc); the module is named by
// its instance handle, the address it was loaded at.
#include "sendpdf/resources.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace sendpdf {

platform::ModuleInstance SendpdfInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

bool GetRegistryScript(uint32_t id, platform::LoadedRegistryScript* holder, platform::RegistryScript* script) {
  const void* data = nullptr;
  size_t size = 0;
  if (!platform::FindModuleData(SendpdfInstance(), "REGISTRY", id, &data, &size) || !holder->Parse(data, size)) {
    return false;
  }
  *script = holder->Get();
  return true;
}

}  // namespace sendpdf
