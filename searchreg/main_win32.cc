// The Windows program's entry: the runtime hands over the command line
// without the program name, as the tool expects it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "searchreg/registration_tool.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line, int /*show*/) {
  return searchreg::RegistrationToolMain(instance, previous_instance, command_line);
}
