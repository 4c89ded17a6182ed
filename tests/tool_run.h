// Running the toruvo tool from the tests: its exit status and what it printed. On POSIX
// through /bin/sh; on Windows (or Wine) through CreateProcessW, with the arguments turned
// from UTF-8 into one UTF-16 command line as the C run-time of the tool splits it again.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/builder/d88_builder.h"

namespace tool {

// A file's whole content as a string; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  const d88::Bytes b = d88::read_file(p);
  return std::string(b.begin(), b.end());
}

// s as one word for /bin/sh.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Writes an image's bytes into the folder under name; its path.
inline std::filesystem::path write_image(const d88::TempDir& dir, const std::string& name, const d88::Bytes& bytes) {
  std::filesystem::path p = dir.path() / name;
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

// The names of the files in dir, sorted (none when it is missing); without the index
// extract writes beside the files unless `with_index`.
inline std::vector<std::string> files_in(const std::filesystem::path& dir, bool with_index = true) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (with_index || e.path().filename() != "toruvo-index.tsv") names.push_back(e.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Run {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out, err;
};

#if defined(TORUVO_CLI_PATH) && defined(_WIN32)
inline std::wstring wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

// One argument of a command line: quoted, with backslashes doubled before a quote.
inline std::wstring quote_arg(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    q += c;
  }
  q.append(2 * slashes, L'\\');
  return q + L"\"";
}

inline HANDLE inheritable_file(const std::filesystem::path& p) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(p.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the tool with the arguments, in `cwd` when given.
// The messages are in English unless the arguments ask otherwise (--lang): the tool is
// started with LC_ALL=C, whatever the locale of the tests.
inline Run toruvo(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) {
  d88::TempDir tmp;
  SetEnvironmentVariableW(L"LC_ALL", L"C");
  std::wstring exe = wide(TORUVO_CLI_PATH);
  for (wchar_t& c : exe)
    if (c == L'/') c = L'\\';
  std::wstring line = quote_arg(exe);
  for (const auto& a : args) line += L" " + quote_arg(wide(a));
  Run r;
  HANDLE out = inheritable_file(tmp.path() / "out");
  HANDLE err = inheritable_file(tmp.path() / "err");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::wstring dir = cwd.empty() ? std::wstring() : cwd.wstring();
  // Under Wine a busy wineserver now and then fails a process start; a few tries more.
  bool started = false;
  for (int attempt = 0; attempt < 4 && !started; ++attempt) {
    if (attempt != 0) Sleep(200);
    started = CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                             dir.empty() ? nullptr : dir.c_str(), &si, &pi) != 0;
  }
  if (started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  r.out = slurp(tmp.path() / "out");
  r.err = slurp(tmp.path() / "err");
  return r;
}
#elif defined(TORUVO_CLI_PATH)
// Runs the tool with the arguments, in `cwd` when given, in the C locale (English messages)
// or with the environment's assignments `env` ("LANG=ja_JP.UTF-8").
inline Run toruvo_env(const std::string& env, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd = {}) {
  d88::TempDir tmp;
  std::string cmd;
  if (!cwd.empty()) cmd = "cd " + quote(cwd.string()) + " && ";
  cmd += "env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE " + env + " " + quote(TORUVO_CLI_PATH);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " >" + quote((tmp.path() / "out").string()) + " 2>" + quote((tmp.path() / "err").string());
  Run r;
  const int s = std::system(cmd.c_str());
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = slurp(tmp.path() / "out");
  r.err = slurp(tmp.path() / "err");
  return r;
}
inline Run toruvo(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) {
  return toruvo_env("LC_ALL=C", args, cwd);
}
#endif

#ifdef TORUVO_CLI_PATH
// The tool run with its messages in a language: "en" or "ja" (--lang).
inline Run toruvo_lang(const std::string& lang, std::vector<std::string> args, const std::filesystem::path& cwd = {}) {
  args.push_back("--lang");
  args.push_back(lang);
  return toruvo(args, cwd);
}
#endif

}  // namespace tool
