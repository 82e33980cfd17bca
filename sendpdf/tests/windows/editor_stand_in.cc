// Stands in for the host editor's executable, "Zelvo KestravPDF.exe": records
// how it was started and the list file it was given, in the folder named by
// ZV_EDITOR_RECORD: command-line.txt (the command line as the system passed
// it, UTF-8), arguments.txt (the arguments as the runtime splits them, one a
// line, UTF-8) and list.bin (the bytes of the file its last argument names).
// It writes "done" last, so a reader knows the others are complete.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes, nullptr, nullptr);
  return out;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

std::string ReadWhole(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD units = GetEnvironmentVariableW(L"ZV_EDITOR_RECORD", folder, MAX_PATH);
  if (units == 0 || units >= MAX_PATH) return 2;
  const std::wstring base = std::wstring(folder) + L"\\";
  const wchar_t* line = GetCommandLineW();
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(line, &count);
  std::string listed;
  std::wstring last;
  for (int i = 0; arguments && i < count; ++i) {
    listed += Utf8(arguments[i]) + "\n";
    last = arguments[i];
  }
  if (arguments) LocalFree(arguments);
  const bool ok = WriteWhole(base + L"command-line.txt", Utf8(line)) &&
                  WriteWhole(base + L"arguments.txt", listed) &&
                  WriteWhole(base + L"list.bin", count > 1 ? ReadWhole(last) : std::string()) &&
                  WriteWhole(base + L"done", "done");
  return ok ? 0 : 1;
}
