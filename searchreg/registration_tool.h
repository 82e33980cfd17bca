// Registers the PDF search filter with server-search installations (12.0 and
// 14.0) in HKEY_LOCAL_MACHINE, or removes it again.
#pragma once

#include <string>

namespace searchreg {

// The filter's class identifier, as registered.
inline constexpr char kFilterClassId[] = "{987f8d1a-26e6-4554-b007-6b20e2680632}";

// Exit codes: 0 when every attempted registry step succeeded (or none applied),
// 1 when one failed, -1 without a valid switch.
inline constexpr int kExitDone = 0;
inline constexpr int kExitStepFailed = 1;
inline constexpr int kExitNoSwitch = -1;

// The program's entry, given the command line without the program name.
int RegistrationToolMain(void* instance, void* previous_instance, const char* command_line);
// The same for a program with a console to tell: each registry step that
// failed is added to *report as a line naming the key and the cause.
int RunRegistrationTool(const char* command_line, std::string* report);

// Both return false when a registry step they attempted failed, each failure
// described in *report when given.
bool InstallSearchFilter(std::string* report = nullptr);
bool RemoveSearchFilter(std::string* report = nullptr);

}  // namespace searchreg
