// A small tool for the Windows stage's checks of searchreg.exe, doing what
// "reg" cannot: showing a value's stored bytes whole (so a text's
// terminating zero shows) and taking write access to a key away.
//
//   registry_probe bytes KEY NAME   prints "TYPE SIZE HEX" (HEX "-" when
//                                   empty), or "missing"; NAME "" is the
//                                   default value
//   registry_probe access KEY read  leaves everyone reading the key only
//   registry_probe access KEY all   gives everyone every right again
//   registry_probe exists KEY...    prints a word of y (the key opens) and
//                                   n (it does not exist), one letter a key
// KEY is below HKEY_LOCAL_MACHINE. Exit code 0, or 1 when a call failed
// (its code on the standard error), 2 on misuse.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <aclapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A call that did not succeed: a missing key or value is an answer, any
// other result an error.
int NotDone(LONG code, const char* call) {
  if (code == ERROR_FILE_NOT_FOUND) {
    std::printf("missing\n");
    return 0;
  }
  std::fprintf(stderr, "%s: %ld\n", call, code);
  return 1;
}

int Bytes(const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  LONG code = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key);
  if (code != ERROR_SUCCESS) return NotDone(code, "RegOpenKeyExW");
  DWORD type = 0;
  DWORD size = 0;
  code = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  std::vector<BYTE> data(size + 1);
  if (code == ERROR_SUCCESS) code = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (code != ERROR_SUCCESS) return NotDone(code, "RegQueryValueExW");
  std::printf("%lu %lu ", static_cast<unsigned long>(type), static_cast<unsigned long>(size));
  for (DWORD i = 0; i < size; ++i) std::printf("%02x", data[i]);
  std::printf("%s\n", size ? "" : "-");
  return 0;
}

// A DACL granting everyone the rights given, and no one any other.
int SetAccess(const wchar_t* path, REGSAM rights) {
  HKEY key = nullptr;
  LONG code = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | WRITE_DAC, &key);
  if (code != ERROR_SUCCESS) {
    std::fprintf(stderr, "RegOpenKeyExW: %ld\n", code);
    return 1;
  }
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  PACL acl = nullptr;
  EXPLICIT_ACCESSW entry = {};
  SECURITY_DESCRIPTOR descriptor;
  bool ok = AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  if (ok) {
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    ok = SetEntriesInAclW(1, &entry, nullptr, &acl) == ERROR_SUCCESS &&
         InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  }
  if (ok) {
    code = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    ok = code == ERROR_SUCCESS;
    if (!ok) std::fprintf(stderr, "RegSetKeySecurity: %ld\n", code);
  }
  if (acl) LocalFree(acl);
  if (everyone) FreeSid(everyone);
  RegCloseKey(key);
  return ok ? 0 : 1;
}

// One process for all the keys, and only RegOpenKeyExW's own answer: a
// missing key is n, any other failure an error with its code.
int Exists(int count, wchar_t** paths) {
  std::string word;
  for (int i = 0; i < count; ++i) {
    HKEY key = nullptr;
    const LONG code = RegOpenKeyExW(HKEY_LOCAL_MACHINE, paths[i], 0, KEY_QUERY_VALUE, &key);
    if (code == ERROR_SUCCESS) {
      RegCloseKey(key);
      word += 'y';
    } else if (code == ERROR_FILE_NOT_FOUND) {
      word += 'n';
    } else {
      std::fprintf(stderr, "RegOpenKeyExW of key %d: %ld\n", i + 1, code);
      return 1;
    }
  }
  std::printf("%s\n", word.c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"bytes") == 0) return Bytes(argv[2], argv[3]);
  if (argc >= 3 && std::wcscmp(argv[1], L"exists") == 0) return Exists(argc - 2, argv + 2);
  if (argc == 4 && std::wcscmp(argv[1], L"access") == 0) {
    if (std::wcscmp(argv[3], L"read") == 0) return SetAccess(argv[2], KEY_READ);
    if (std::wcscmp(argv[3], L"all") == 0) return SetAccess(argv[2], KEY_ALL_ACCESS);
  }
  return 2;
}
