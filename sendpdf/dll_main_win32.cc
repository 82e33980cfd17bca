// The DLL's entry. The module needs no set-up that can fail, so every
// process attach is accepted; the server has no use for thread notices.
#include "platform/com.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
