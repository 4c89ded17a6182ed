// Stands in for the text and binary editors in the GUI tests: records how it was started
// and the bytes of the file it was given, then ends.
//
// Next to its own executable (say txtedit.exe) it writes txtedit.bytes, a copy of the
// file named by its first argument, and then txtedit.log (UTF-8 lines):
//   cmdline=<the whole command line>
//   argc=<argument count, the program name included>
//   arg1=<the first argument>
//   size=<bytes read, or -1 when the file could not be opened>
// The log is written last, under a temporary name moved into place, so a reader that
// sees it also sees the bytes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

static std::string utf8(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr,
                      nullptr);
  return s;
}

static bool write_all(const std::wstring& path, const void* data, size_t n) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = n == 0 || (WriteFile(h, data, static_cast<DWORD>(n), &done, nullptr) && done == n);
  CloseHandle(h);
  return ok;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH];
  DWORD len = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring base(self, len);
  size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.resize(dot);

  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring arg1 = (argv && argc >= 2) ? argv[1] : L"";

  std::vector<char> bytes;
  long long size = -1;
  HANDLE h = CreateFileW(arg1.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
      bytes.insert(bytes.end(), buf, buf + got);
    CloseHandle(h);
    size = static_cast<long long>(bytes.size());
  }
  write_all(base + L".bytes", bytes.data(), bytes.size());

  std::string log = "cmdline=" + utf8(GetCommandLineW()) + "\n";
  log += "argc=" + std::to_string(argc) + "\n";
  log += "arg1=" + utf8(arg1) + "\n";
  log += "size=" + std::to_string(size) + "\n";
  std::wstring temp = base + L".log.tmp";
  write_all(temp, log.data(), log.size());
  MoveFileExW(temp.c_str(), (base + L".log").c_str(), MOVEFILE_REPLACE_EXISTING);
  if (argv) LocalFree(argv);
  return 0;
}
