// Drives the Windows program under Wine and checks what it does.
//
//   driver.exe TORUVO.EXE RECORDER.EXE WORKDIR [NAME-FILTER]
//   driver.exe --shot TORUVO.EXE IMAGE       (opens IMAGE, prints the window rectangle)
//   driver.exe --bench TORUVO_BENCH_OPEN.EXE WORKDIR RUNS
//
// Every scenario starts the program afresh, works it from outside as a user would (button
// clicks, menu and popup commands, the file dialogs' name box, message boxes), and reads
// back real text: the fields, list rows through the list view's own messages, message box
// texts, the registry and the files the recorder (standing in for the two editors) wrote.
// Expected view bytes and messages come from the core itself, run here on the same image.
// Exit code: 0 when every check held, 1 otherwise.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "image/disks.h"
#include "image/media.h"
#include "image/tape.h"
#include "render/render.h"
#include "render/tokenize.h"
#include "tests/builder/archive_builder.h"
#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tape_fixtures.h"
#include "volume/volume.h"

namespace {

using std::wstring;
using Bytes = std::vector<uint8_t>;

// ----------------------------------------------------------------------------------------
// Reporting
// ----------------------------------------------------------------------------------------

const char* g_scenario = "";
int g_failures = 0;
int g_scenario_failures = 0;

std::string utf8(const wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr,
                      nullptr);
  return s;
}

wstring wide(const std::string& s) {
  if (s.empty()) return wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0);
  wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

wstring from_sjis(const char* s) {
  wchar_t buf[1024];
  int n = MultiByteToWideChar(932, 0, s, -1, buf, 1024);
  return n > 0 ? wstring(buf) : wstring();
}

bool check_at(bool ok, const char* what, int line) {
  if (!ok) {
    std::printf("  FAIL [%s] line %d: %s\n", g_scenario, line, what);
    std::fflush(stdout);
    ++g_failures;
    ++g_scenario_failures;
  }
  return ok;
}
#define CHECK(cond) check_at((cond), #cond, __LINE__)

bool check_eq_at(const wstring& got, const wstring& want, const char* what, int line) {
  if (got == want) return true;
  std::printf("  FAIL [%s] line %d: %s\n    got:  \"%s\"\n    want: \"%s\"\n", g_scenario, line,
              what, utf8(got).c_str(), utf8(want).c_str());
  std::fflush(stdout);
  ++g_failures;
  ++g_scenario_failures;
  return false;
}
#define CHECK_EQ(got, want) check_eq_at((got), (want), #got, __LINE__)

// ----------------------------------------------------------------------------------------
// Waiting: bounded polling, never fixed sleeps
// ----------------------------------------------------------------------------------------

bool wait_until(const std::function<bool()>& cond, DWORD ms = 8000) {
  DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (GetTickCount() - start > ms) return false;
    Sleep(15);
  }
}

// ----------------------------------------------------------------------------------------
// Files and paths
// ----------------------------------------------------------------------------------------

wstring g_work;      // work folder (Windows path, no trailing backslash)
wstring g_toruvo;    // the program under test
wstring g_txtedit;   // recorder copies standing in for the editors
wstring g_binedit;

Bytes read_bytes(const wstring& path) {
  Bytes out;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  uint8_t buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.insert(out.end(), buf, buf + got);
  CloseHandle(h);
  return out;
}

bool write_bytes(const wstring& path, const Bytes& b) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = b.empty() || (WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &done, nullptr) &&
                          done == b.size());
  CloseHandle(h);
  return ok;
}

bool exists(const wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

wstring temp_folder() {
  wchar_t t[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, t);
  wstring s(t, n);
  if (!s.empty() && s.back() == L'\\') s.pop_back();
  return s;
}

// The N88*.tmp folders in a temporary folder.
std::set<wstring> scratch_dirs(const wstring& temp) {
  std::set<wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((temp + L"\\N88*.tmp").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) out.insert(temp + L"\\" + fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

std::vector<wstring> files_in(const wstring& dir) {
  std::vector<wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// ----------------------------------------------------------------------------------------
// Registry
// ----------------------------------------------------------------------------------------

const wchar_t kKey[] = L"Software\\Quimbel\\Toruvo";

void reg_delete_key() { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }

bool reg_key_exists() {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void reg_set_dword(const wchar_t* name, int32_t v) {
  HKEY k;
  RegCreateKeyW(HKEY_CURRENT_USER, kKey, &k);
  DWORD d = static_cast<DWORD>(v);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), sizeof d);
  RegCloseKey(k);
}

void reg_set_sz(const wchar_t* name, const wstring& v) {
  HKEY k;
  RegCreateKeyW(HKEY_CURRENT_USER, kKey, &k);
  RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
}

// As the earlier ANSI version of the program wrote its paths.
void reg_set_sz_ansi(const char* name, const std::string& v) {
  HKEY k;
  RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Quimbel\\Toruvo", &k);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 static_cast<DWORD>(v.size() + 1));
  RegCloseKey(k);
}

bool reg_get_dword(const wchar_t* name, int32_t* v) {
  DWORD d = 0, size = sizeof d, type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY, &type, &d, &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || size != 4) return false;
  *v = static_cast<int32_t>(d);
  return true;
}

bool reg_get_sz(const wchar_t* name, wstring* v) {
  wchar_t buf[1024];
  DWORD size = sizeof buf, type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type, buf, &size) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_SZ) return false;
  *v = wstring(buf, wcsnlen(buf, size / sizeof(wchar_t)));
  return true;
}

DWORD reg_value_count() {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  DWORD n = 0;
  RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr,
                   nullptr, nullptr);
  RegCloseKey(k);
  return n;
}

// The usual settings of a scenario: both editors are recorders, and a window large
// enough to show every row of the test disks.
void reg_editors() {
  reg_delete_key();
  reg_set_sz(L"edittxt", g_txtedit);
  reg_set_sz(L"editbin", g_binedit);
  reg_set_dword(L"ox", 10);
  reg_set_dword(L"oy", 10);
  reg_set_dword(L"o_width", 600);
  reg_set_dword(L"o_height", 480);
}

// ----------------------------------------------------------------------------------------
// Test images, and what the core makes of them
// ----------------------------------------------------------------------------------------

struct Images {
  wstring good, micro, empty, no_ipl, bad_dir, full, japanese, missing, big;
};
Images g_img;

Bytes basic_program() {
  // 10 PRINT "HI"   20 END      (N88 tokens: PRINT 0x91, END 0x81)
  Bytes p = {0x0C, 0x80, 10, 0, 0x91, ' ', '"', 'H', 'I', '"', 0,
             0x12, 0x80, 20, 0, 0x81, 0, 0, 0};
  return p;
}

d88::VolumeWriter good_writer() {
  d88::VolumeWriter disk(d88::Dialect::N88);
  disk.add_file("HELLO", 0x80, basic_program());
  Bytes text = {'H', 'E', 'L', 'L', 'O', ' ', 'W', 'O', 'R', 'L', 'D', '\r', '\n', 0x1A, 'J', 'U', 'N', 'K'};
  disk.add_file("README", 0x00, text);
  Bytes body(256);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + 1);
  disk.add_file("GAME", 0x01, d88::n88_machine_file(0xC000, body));
  disk.add_file("CON", 0x00, Bytes{'d', 'e', 'v', '\r', '\n'});
  // ｶﾅﾃﾞｨｽｸ in single-byte katakana
  disk.add_file("\xb6\xc5\xc3\xde\xa8\xbd\xb8", 0x00, Bytes{'k', 'a', 'n', 'a'});
  disk.add_file("ODD", 0x90, Bytes{1, 2, 3});
  disk.add_file("A:B", 0x00, Bytes{'a', 'b'});
  return disk;
}

Bytes good_disk() { return good_writer().build(); }

// The good disk as a raw sector image: its 80 track sides' sectors 1..16, in order.
Bytes good_raw() {
  const d88::Image img = good_writer().to_image();
  Bytes raw;
  for (unsigned t = 0; t < 80; ++t)
    for (const d88::SectorRecord& rec : img.tracks[t].records) raw.insert(raw.end(), rec.data.begin(), rec.data.end());
  return raw;
}

Bytes micro_disk() {
  d88::VolumeWriter disk(d88::Dialect::Micro);
  Bytes body(512, 0x5A);
  disk.add_micro_file("MPROG", 0xC000, 0xC100, body);
  return disk.build();
}

Bytes no_ipl_disk() {
  d88::VolumeWriter disk(d88::Dialect::N88);
  disk.add_file("X", 0x00, Bytes{'x'});
  d88::Image img = disk.to_image();
  d88::remove_sector(img.tracks[0], 1);
  return d88::build(img);
}

// The directory reader fails on the machine-language file whose first cluster is lost.
Bytes bad_dir_disk() {
  d88::VolumeWriter disk(d88::Dialect::N88);
  disk.add_file("FIRST", 0x00, Bytes{'1'});
  d88::Placed p = disk.add_file("BROKEN", 0x01, d88::n88_machine_file(0xC000, Bytes(16, 1)));
  d88::Image img = disk.to_image();
  unsigned c = p.first_cluster;
  d88::remove_sector(img.tracks[d88::cluster_track(c)], d88::cluster_first_r(c));
  return d88::build(img);
}

// 192 used entries: machine language (each reading its first cluster), BASIC and ASCII.
Bytes full_disk() {
  d88::VolumeWriter disk(d88::Dialect::N88);
  d88::Placed ml = disk.add_file("ML000", 0x01, d88::n88_machine_file(0xC000, Bytes(300, 0xAA)));
  d88::Placed bas = disk.add_file("BAS001", 0x80, basic_program());
  d88::Placed asc = disk.add_file("TXT002", 0x00, Bytes(100, 'a'));
  for (unsigned i = 3; i < 192; ++i) {
    char name[10];
    const d88::Placed& p = i % 3 == 0 ? ml : i % 3 == 1 ? bas : asc;
    uint8_t attr = i % 3 == 0 ? 0x01 : i % 3 == 1 ? 0x80 : 0x00;
    std::snprintf(name, sizeof name, "%s%03u", i % 3 == 0 ? "ML" : i % 3 == 1 ? "BAS" : "TXT", i);
    disk.add_entry(name, attr, p.first_cluster);
  }
  return disk.build();
}

std::vector<std::string> g_core_messages;

void record_message(void*, const Message& m) {
  program_texts(m, [](void*, const char* sjis) { g_core_messages.push_back(sjis); }, nullptr);
}

// What the core does with an image (disk `index` of it, from 0): its catalogue and
// messages, in this process.
struct CoreView {
  Volume vol;
  HostFile* file = nullptr;
  int mount = -1;
  int catalog = -1;
  std::vector<wstring> messages;
};

CoreView* core_open(const wstring& path, size_t index = 0) {
  auto* cv = new CoreView();
  std::memset(&cv->vol, 0, sizeof cv->vol);
  cv->vol.sink = MessageSink{record_message, nullptr};
  g_core_messages.clear();
  std::vector<DiskSlot> disks;
  if (open_d88(path.c_str(), &cv->file, disks) == D88_OPENED) {
    cv->vol.image.file = cv->file;
    if (choose_disk(cv->vol.image, disks, index) == DISK_FOUND) {
      cv->mount = mount_disk(cv->vol);
      if (cv->mount == 0) cv->catalog = load_catalog(cv->vol);
    }
  }
  for (const std::string& m : g_core_messages) cv->messages.push_back(from_sjis(m.c_str()));
  return cv;
}

void core_close(CoreView* cv) {
  if (cv->file) host_close(cv->file);
  delete cv;
}

bool to_bytes(void* ctx, const uint8_t* data, size_t n) {
  static_cast<Bytes*>(ctx)->insert(static_cast<Bytes*>(ctx)->end(), data, data + n);
  return true;
}

// The bytes a view (mode 'T' or 'B') or an export ('E') of catalogue entry i holds.
Bytes core_bytes(CoreView* cv, unsigned i, char mode, bool keep_header) {
  const CatalogEntry& e = *cv->vol.catalog[i];
  Bytes content(e.size_bytes ? e.size_bytes : 1);
  if (read_chain(cv->vol, e.first_cluster, content.data(), e.size_bytes) != 0) return Bytes();
  content.resize(e.size_bytes);
  if (mode == 'E') return content;
  Bytes out;
  Output o{to_bytes, &out, false};
  write_view_file(o, e, mode, content.data(), cv->vol.os_type, keep_header, 0, SKIP_BY_ATTR);
  return out;
}

// Two files past the size a limited run may write (6,000 bytes), and one well below it.
Bytes big_disk() {
  d88::VolumeWriter disk(d88::Dialect::N88);
  Bytes text(6000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('A' + i % 26);
  disk.add_file("BIGTEXT", 0x00, text);
  disk.add_file("SMALL", 0x00, Bytes{'s', 'm', 'a', 'l', 'l'});
  return disk.build();
}

void name_images() {
  g_img.good = g_work + L"\\good.d88";
  g_img.micro = g_work + L"\\micro.d88";
  g_img.empty = g_work + L"\\empty.d88";
  g_img.no_ipl = g_work + L"\\noipl.d88";
  g_img.bad_dir = g_work + L"\\baddir.d88";
  g_img.full = g_work + L"\\full192.d88";
  g_img.missing = g_work + L"\\does-not-exist.d88";
  g_img.big = g_work + L"\\big.d88";
  g_img.japanese = g_work + L"\\\u30c7\u30a3\u30b9\u30af\\\u30c6\u30b9\u30c8 1.d88";  // ディスク\テスト 1.d88
}

void make_images() {
  name_images();
  // A folder and a name outside every single-byte code page, with a space.
  CreateDirectoryW((g_work + L"\\\u30c7\u30a3\u30b9\u30af").c_str(), nullptr);
  write_bytes(g_img.good, good_disk());
  write_bytes(g_img.micro, micro_disk());
  write_bytes(g_img.empty, Bytes());
  write_bytes(g_img.no_ipl, no_ipl_disk());
  write_bytes(g_img.bad_dir, bad_dir_disk());
  write_bytes(g_img.full, full_disk());
  write_bytes(g_img.japanese, good_disk());
  write_bytes(g_img.big, big_disk());
}

// ----------------------------------------------------------------------------------------
// Windows of the program
// ----------------------------------------------------------------------------------------

wstring window_text(HWND h) {
  wchar_t buf[2048];
  buf[0] = 0;
  // WM_GETTEXT is carried across processes with its buffer.
  SendMessageTimeoutW(h, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 3000,
                      nullptr);
  return buf;
}

wstring class_of(HWND h) {
  wchar_t buf[64];
  GetClassNameW(h, buf, 64);
  return buf;
}

struct FindArgs {
  DWORD pid;
  const wchar_t* cls;
  const wchar_t* title;  // nullptr: any
  HWND except;
  HWND found;
};

BOOL CALLBACK find_proc(HWND h, LPARAM lp) {
  auto* a = reinterpret_cast<FindArgs*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != a->pid || h == a->except || !IsWindowVisible(h)) return TRUE;
  if (class_of(h) != a->cls) return TRUE;
  if (a->title) {
    wchar_t t[256];
    GetWindowTextW(h, t, 256);
    if (wcscmp(t, a->title) != 0) return TRUE;
  }
  a->found = h;
  return FALSE;
}

HWND find_window(DWORD pid, const wchar_t* cls, const wchar_t* title, HWND except = nullptr) {
  FindArgs a{pid, cls, title, except, nullptr};
  EnumWindows(find_proc, reinterpret_cast<LPARAM>(&a));
  return a.found;
}

HWND wait_window(DWORD pid, const wchar_t* cls, const wchar_t* title, DWORD ms = 8000,
                 HWND except = nullptr) {
  HWND h = nullptr;
  wait_until([&] { return (h = find_window(pid, cls, title, except)) != nullptr; }, ms);
  return h;
}

struct Prog {
  PROCESS_INFORMATION pi{};
  HWND main = nullptr;
  HWND list = nullptr;
  HANDLE proc_mem = nullptr;  // for list view messages that carry pointers
  char* remote = nullptr;
  bool running = false;
};

const wchar_t kMainTitle[] = L"Toruvo - v0.01";

bool start(Prog& p, const wstring& args = L"", const wchar_t* env = nullptr) {
  wstring cmd = L"\"" + g_toruvo + L"\"" + (args.empty() ? L"" : L" " + args);
  std::vector<wchar_t> line(cmd.begin(), cmd.end());
  line.push_back(0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (!CreateProcessW(g_toruvo.c_str(), line.data(), nullptr, nullptr, FALSE,
                      env ? CREATE_UNICODE_ENVIRONMENT : 0, const_cast<wchar_t*>(env),
                      g_work.empty() ? nullptr : g_work.c_str(), &si, &p.pi)) {
    std::printf("  cannot start the program (%lu)\n", GetLastError());
    return false;
  }
  p.running = true;
  p.main = wait_window(p.pi.dwProcessId, L"#32770", kMainTitle);
  if (!p.main) return false;
  p.list = GetDlgItem(p.main, 1003);
  p.proc_mem = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                               PROCESS_QUERY_INFORMATION, FALSE, p.pi.dwProcessId);
  p.remote = static_cast<char*>(
      VirtualAllocEx(p.proc_mem, nullptr, 65536, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  // The list's columns exist once the window has had its first show.
  wait_until([&] { return SendMessageW(GetDlgItem(p.main, 1003), LVM_GETCOLUMNWIDTH, 3, 0) > 0; });
  return p.list != nullptr;
}

// Waits for the program to end; its exit code, or -1 when it did not end.
int wait_exit(Prog& p, DWORD ms = 8000) {
  if (!p.running) return -1;
  if (WaitForSingleObject(p.pi.hProcess, ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(p.pi.hProcess, &code);
  p.running = false;
  return static_cast<int>(code);
}

void finish(Prog& p) {
  if (p.running) {
    if (IsWindow(p.main)) PostMessageW(p.main, WM_CLOSE, 0, 0);
    if (wait_exit(p, 4000) < 0) {
      TerminateProcess(p.pi.hProcess, 99);
      WaitForSingleObject(p.pi.hProcess, 4000);
      p.running = false;
    }
  }
  if (p.proc_mem) CloseHandle(p.proc_mem);
  if (p.pi.hProcess) CloseHandle(p.pi.hProcess);
  if (p.pi.hThread) CloseHandle(p.pi.hThread);
  p = Prog();
}

void command(Prog& p, WPARAM id, HWND to = nullptr) { PostMessageW(to ? to : p.main, WM_COMMAND, id, 0); }

void click(HWND dlg, int id) { PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id))); }

// Round trip through the program's queue: every message posted before has been handled
// once the posted About command shows its dialog; the dialog is closed again.
bool settle(Prog& p) {
  PostMessageW(p.main, WM_COMMAND, 40009, 0);
  HWND about = wait_window(p.pi.dwProcessId, L"#32770", L"", 8000, p.main);
  if (!about) return false;
  click(about, 1016);
  return wait_until([&] { return !IsWindow(about); });
}

// Chooses the one item of a menu-bar menu opened by Alt and its letter.
bool menu_bar_item(Prog& p, wchar_t letter) {
  PostMessageW(p.main, WM_SYSCOMMAND, SC_KEYMENU, letter);
  HWND menu = wait_window(p.pi.dwProcessId, L"#32768", nullptr);
  if (!menu) return false;
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  return true;
}

// --- message boxes ---

struct Box {
  HWND h = nullptr;
  wstring text;
};

Box wait_box(Prog& p, const wchar_t* caption = L"Toruvo", DWORD ms = 8000) {
  Box b;
  b.h = wait_window(p.pi.dwProcessId, L"#32770", caption, ms, p.main);
  if (b.h) {
    HWND st = GetDlgItem(b.h, 0xFFFF);
    if (st) b.text = window_text(st);
  }
  return b;
}

void answer(Box& b, int id = IDOK) {
  PostMessageW(b.h, WM_COMMAND, id, 0);
  wait_until([&] { return !IsWindow(b.h); });
}

// Expects exactly the given boxes, in order, each answered with OK.
void expect_boxes(Prog& p, const std::vector<wstring>& texts) {
  for (const wstring& t : texts) {
    Box b = wait_box(p);
    if (!CHECK(b.h != nullptr)) return;
    CHECK_EQ(b.text, t);
    answer(b);
  }
}

bool no_box(Prog& p) { return find_window(p.pi.dwProcessId, L"#32770", L"Toruvo", p.main) == nullptr; }

// --- file dialogs ---

HWND name_box(HWND dlg) {
  HWND h = GetDlgItem(dlg, 0x47c);  // cmb13: the explorer dialog's name box
  return h ? h : GetDlgItem(dlg, 0x480);
}

// Fills the dialog's name box and presses its OK button.
void dialog_choose(HWND dlg, const wstring& path) {
  SendMessageTimeoutW(name_box(dlg), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                      SMTO_ABORTIFHUNG, 3000, nullptr);
  click(dlg, IDOK);
}

void dialog_cancel(HWND dlg) { click(dlg, IDCANCEL); }

// Opens an image through the Browse button and the open dialog.
bool open_through_dialog(Prog& p, const wstring& path) {
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (!CHECK(dlg != nullptr)) return false;
  dialog_choose(dlg, path);
  return CHECK(wait_until([&] { return !IsWindow(dlg); }));
}

// Starts the program with an image named on its command line (opened as Open opens it)
// and waits for its rows: the quick way to an open image where the dialog is not tested.
bool start_with(Prog& p, const wstring& image, int rows) {
  if (!start(p, L"\"" + image + L"\"")) return false;
  return wait_until([&] { return static_cast<int>(SendMessageW(p.list, LVM_GETITEMCOUNT, 0, 0)) == rows; });
}

// --- the list view, through memory in the program's process ---

int row_count(Prog& p) { return static_cast<int>(SendMessageW(p.list, LVM_GETITEMCOUNT, 0, 0)); }

// Sends a list-view message whose lParam is a copy of `st` in the program's memory and
// reads the struct back (the list view fills it there).
template <class T>
T remote_send(Prog& p, UINT msg, WPARAM wp, T st) {
  WriteProcessMemory(p.proc_mem, p.remote, &st, sizeof st, nullptr);
  SendMessageW(p.list, msg, wp, reinterpret_cast<LPARAM>(p.remote));
  ReadProcessMemory(p.proc_mem, p.remote, &st, sizeof st, nullptr);
  return st;
}

// The same for a message that fills a text: the struct's text pointer is aimed at a
// buffer in the program's memory, whose text is returned.
template <class T>
wstring remote_text(Prog& p, UINT msg, WPARAM wp, T st) {
  constexpr int kChars = 256;
  st.pszText = reinterpret_cast<wchar_t*>(p.remote + 1024);
  st.cchTextMax = kChars;
  remote_send(p, msg, wp, st);
  wchar_t buf[kChars] = {0};
  ReadProcessMemory(p.proc_mem, p.remote + 1024, buf, sizeof buf - 2, nullptr);
  return buf;
}

wstring cell(Prog& p, int row, int col) {
  LVITEMW item{};
  item.iSubItem = col;
  return remote_text(p, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), item);
}

wstring heading(Prog& p, int col) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT;
  return remote_text(p, LVM_GETCOLUMNW, static_cast<WPARAM>(col), c);
}

int column_format(Prog& p, int col) {
  LVCOLUMNW c{};
  c.mask = LVCF_FMT;
  return remote_send(p, LVM_GETCOLUMNW, static_cast<WPARAM>(col), c).fmt & LVCFMT_JUSTIFYMASK;
}

void set_state(Prog& p, int row, UINT state) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = state;
  remote_send(p, LVM_SETITEMSTATE, static_cast<WPARAM>(row), item);
}

void select_only(Prog& p, int row) {
  set_state(p, -1, 0);
  if (row >= 0) set_state(p, row, LVIS_SELECTED | LVIS_FOCUSED);
}

int selected_count(Prog& p) { return static_cast<int>(SendMessageW(p.list, LVM_GETSELECTEDCOUNT, 0, 0)); }

POINT row_point(Prog& p, int row) {
  RECT r{};
  r.left = LVIR_LABEL;
  r = remote_send(p, LVM_GETITEMRECT, static_cast<WPARAM>(row), r);
  return POINT{r.left + 8, (r.top + r.bottom) / 2};
}

// --- the recorder ---

struct Record {
  bool seen = false;
  std::map<std::string, wstring> fields;
  Bytes bytes;
};

wstring log_of(const wstring& editor) { return editor.substr(0, editor.size() - 4) + L".log"; }
wstring bytes_of(const wstring& editor) { return editor.substr(0, editor.size() - 4) + L".bytes"; }

void forget_records() {
  for (const wstring* e : {&g_txtedit, &g_binedit}) {
    DeleteFileW(log_of(*e).c_str());
    DeleteFileW(bytes_of(*e).c_str());
  }
}

Record parse_record(const wstring& editor) {
  Record r;
  Bytes log = read_bytes(log_of(editor));
  std::string text(log.begin(), log.end());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    size_t eq = line.find('=');
    if (eq != std::string::npos) r.fields[line.substr(0, eq)] = wide(line.substr(eq + 1));
    pos = end + 1;
  }
  r.seen = r.fields.count("size") != 0;  // the last line: the log is whole
  return r;
}

Record wait_record(const wstring& editor, DWORD ms = 8000) {
  Record r;
  if (!wait_until([&] { return exists(log_of(editor)) && (r = parse_record(editor)).seen; }, ms))
    return r;
  r.bytes = read_bytes(bytes_of(editor));
  return r;
}

// The scratch folder of a running program (the one new N88*.tmp folder).
wstring scratch_of_in(const wstring& temp, const std::set<wstring>& before) {
  for (const wstring& d : scratch_dirs(temp))
    if (!before.count(d)) return d;
  return L"";
}

wstring scratch_of(const std::set<wstring>& before) { return scratch_of_in(temp_folder(), before); }

void expect_view(const wstring& editor, const wstring& scratch, const wstring& name,
                 const Bytes& want) {
  Record r = wait_record(editor);
  if (!CHECK(r.seen)) return;
  if (r.fields.empty()) {
    Bytes b = read_bytes(log_of(editor));
    std::string raw(b.begin(), b.end());
    std::printf("    recorder log: %s\n", raw.c_str());
  }
  CHECK_EQ(r.fields["argc"], L"2");
  CHECK_EQ(r.fields["arg1"], scratch + L"\\" + name);
  CHECK(r.bytes == want);
  forget_records();
}

// ----------------------------------------------------------------------------------------
// Texts the program must show (as a reader sees them, whatever the locale)
// ----------------------------------------------------------------------------------------

const wchar_t kCannotOpen[] = L"ファイルが開けません";
const wchar_t kBadFormat[] = L"フォーマットが不正です";
const wchar_t kNoTextEditor[] = L"テキストエディタが設定されていません";
const wchar_t kNoBinaryEditor[] = L"バイナリエディタが設定されていません";
const wchar_t kOverwrite[] = L"ファイルが存在しています。上書きしますか？";
const wchar_t kOverwriteCaption[] = L"上書確認";
const wchar_t kScratchTooLong[] = L"作業フォルダのパスが長すぎます";

// ----------------------------------------------------------------------------------------
// Scenarios
// ----------------------------------------------------------------------------------------

RECT window_rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

void sc_first_start() {
  reg_delete_key();
  wstring temp = temp_folder();
  std::set<wstring> before = scratch_dirs(temp);
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  RECT r = window_rect(p.main);
  CHECK(r.left == 0 && r.top == 0);
  CHECK(r.right - r.left == 475 && r.bottom - r.top == 235);
  CHECK(reg_key_exists());
  CHECK(reg_value_count() == 0);
  // One new scratch folder while it runs.
  std::set<wstring> during = scratch_dirs(temp);
  CHECK(during.size() == before.size() + 1);
  // Texts of the window.
  CHECK_EQ(window_text(GetDlgItem(p.main, 1001)), L"終 了");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1002)), L"参照...");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1018)), L"ﾏｼﾝ語の先頭4byteをｽｷｯﾌﾟしない");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1004)), L"View(Txt)");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), L"");
  for (int id : {1006, 1007, 1010, 1011}) CHECK(!IsWindowEnabled(GetDlgItem(p.main, id)));
  CHECK(IsWindowEnabled(GetDlgItem(p.main, 1004)));
  const wchar_t* heads[4] = {L"Filename", L"Attr", L"Size", L"Addr"};
  const int widths[4] = {120, 50, 45, 130};
  const int formats[4] = {LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_RIGHT, LVCFMT_LEFT};
  for (int i = 0; i < 4; ++i) {
    CHECK_EQ(heading(p, i), heads[i]);
    CHECK(SendMessageW(p.list, LVM_GETCOLUMNWIDTH, i, 0) == widths[i]);
    CHECK(column_format(p, i) == formats[i]);
  }
  CHECK(GetMenu(p.main) != nullptr);
  CHECK(row_count(p) == 0);
  // The minimum tracking size the window gives for sizing by the user.
  MINMAXINFO mm{};
  mm.ptMaxTrackSize = POINT{5000, 4000};
  // A system message: its MINMAXINFO is carried across processes.
  SendMessageW(p.main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  CHECK(mm.ptMinTrackSize.x == 475 && mm.ptMinTrackSize.y == 235);
  CHECK(mm.ptMaxTrackSize.x == 5000 && mm.ptMaxTrackSize.y == 4000);
  // Closed with its close button: placing the window at its first show moved and sized
  // it, so the ten values are in the registry, and the scratch folder is gone.
  PostMessageW(p.main, WM_CLOSE, 0, 0);
  CHECK(wait_exit(p) == 0);
  CHECK(scratch_dirs(temp) == before);
  finish(p);
  const struct {
    const wchar_t* name;
    int32_t value;
  } want[] = {{L"ox", 0},      {L"oy", 0},     {L"o_width", 475}, {L"o_height", 235},
              {L"LV_w1", 120}, {L"LV_w2", 50}, {L"LV_w3", 45},    {L"LV_w4", 130}};
  for (const auto& w : want) {
    int32_t v = -12345;
    if (!CHECK(reg_get_dword(w.name, &v) && v == w.value))
      std::printf("    %s = %d, want %d\n", utf8(w.name).c_str(), v, w.value);
  }
  wstring s = L"?";
  CHECK(reg_get_sz(L"edittxt", &s) && s.empty());
  CHECK(reg_get_sz(L"editbin", &s) && s.empty());
  CHECK(reg_value_count() == 10);
}

struct GeometryCase {
  int32_t ox, oy, w, h;       // stored
  int32_t ex, ey, ew, eh;     // expected after the clamp
};

void sc_saved_geometry() {
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  const GeometryCase cases[] = {
      {100, 50, 600, 400, 100, 50, 600, 400},                     // fits: used as stored
      {-8, -8, desk.right + 16, 300, 0, 0, 475, 300},             // closed maximised
      {-32000, -32000, 160, 28, 0, 0, 475, 235},                  // closed minimised
      {desk.right, desk.bottom, desk.right, desk.bottom, desk.right, desk.bottom, desk.right, desk.bottom},
      {desk.right + 1, desk.bottom + 1, 474, 234, 0, 0, 475, 235},
  };
  for (const GeometryCase& c : cases) {
    reg_delete_key();
    reg_set_dword(L"ox", c.ox);
    reg_set_dword(L"oy", c.oy);
    reg_set_dword(L"o_width", c.w);
    reg_set_dword(L"o_height", c.h);
    Prog p;
    if (!CHECK(start(p))) return finish(p);
    RECT r = window_rect(p.main);
    if (!CHECK(r.left == c.ex && r.top == c.ey && r.right - r.left == c.ew &&
               r.bottom - r.top == c.eh))
      std::printf("    stored %d,%d %dx%d gave %ld,%ld %ldx%ld\n", c.ox, c.oy, c.w, c.h, r.left,
                  r.top, r.right - r.left, r.bottom - r.top);
    finish(p);
  }
}

// Rows and columns of the good disk; the File and TYPE fields.
void check_good_rows(Prog& p, const wstring& path) {
  CoreView* cv = core_open(path);
  CHECK(cv->catalog == 0);
  if (!CHECK(row_count(p) == static_cast<int>(cv->vol.catalog_count))) {
    core_close(cv);
    return;
  }
  const wchar_t* rows[7][4] = {
      {L"HELLO", L"B", L"1", L""},
      {L"README", L"A", L"1", L""},
      {L"GAME", L"M", L"1", L"C000-C0FF"},
      {L"CON", L"A", L"1", L""},
      {L"ｶﾅﾃﾞｨｽｸ", L"A", L"1", L""},
      {L"ODD", L"?", L"1", L""},
      {L"A:B", L"A", L"1", L""},
  };
  for (int i = 0; i < 7; ++i)
    for (int c = 0; c < 4; ++c) CHECK_EQ(cell(p, i, c), rows[i][c]);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), path);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
  core_close(cv);
}

void sc_open_valid() {
  reg_editors();
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  if (open_through_dialog(p, g_img.good)) {
    CHECK(wait_until([&] { return row_count(p) > 0; }));
    check_good_rows(p, g_img.good);
  }
  CHECK(no_box(p));
  // A Micro Disk Basic disk: its addresses come from the directory.
  if (open_through_dialog(p, g_img.micro)) {
    CHECK(wait_until([&] { return row_count(p) == 1; }));
    CHECK_EQ(cell(p, 0, 0), L"MPROG");
    CHECK_EQ(cell(p, 0, 1), L"M");
    CHECK_EQ(cell(p, 0, 3), L"C000-C1FF,C100");
    CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"Micro Disk Basic");
  }
  finish(p);
}

void sc_open_japanese_path() {
  reg_editors();
  // An editor whose path is outside every single-byte code page as well.
  wstring editor = g_work + L"\\\u30c7\u30a3\u30b9\u30af\\\u30a8\u30c7\u30a3\u30bf.exe";  // ディスク\エディタ.exe
  CopyFileW(g_txtedit.c_str(), editor.c_str(), FALSE);
  reg_set_sz(L"edittxt", editor);
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  wstring scratch = scratch_of(before);
  if (open_through_dialog(p, g_img.japanese)) {
    CHECK(wait_until([&] { return row_count(p) > 0; }));
    check_good_rows(p, g_img.japanese);
    CoreView* cv = core_open(g_img.japanese);
    DeleteFileW(log_of(editor).c_str());
    select_only(p, 0);
    click(p.main, 1004);
    expect_view(editor, scratch, L"HELLO", core_bytes(cv, 0, 'T', false));
    core_close(cv);
  }
  finish(p);
}

void drop_file(Prog& p, const wstring& path);

void sc_command_line() {
  reg_editors();
  Prog p;
  if (!CHECK(start(p, L"\"" + g_img.japanese + L"\""))) return finish(p);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), g_img.japanese);
  finish(p);
  // A bad image named on the command line is reported as Open reports it.
  Prog q;
  if (!CHECK(start(q, L"\"" + g_img.empty + L"\""))) return finish(q);
  expect_boxes(q, {kBadFormat});
  CHECK(row_count(q) == 0);
  finish(q);
  // A path longer than 255 characters is refused whole, never cut down to the name of
  // another file: here its first 255 characters name a good image.
  const wstring cut = g_work + L"\\" + wstring(255 - g_work.size() - 1, L'L');
  CHECK(CopyFileW(g_img.good.c_str(), cut.c_str(), FALSE));
  Prog r;
  if (!CHECK(start(r, L"\"" + cut + L"XYZ.d88\""))) return finish(r);
  expect_boxes(r, {kCannotOpen});
  CHECK(row_count(r) == 0);
  CHECK_EQ(window_text(GetDlgItem(r.main, 1008)), L"");
  // Dropped on the window, the same.
  drop_file(r, cut + L"XYZ.d88");
  expect_boxes(r, {kCannotOpen});
  CHECK(row_count(r) == 0);
  finish(r);
  DeleteFileW(cut.c_str());
}

// Drops a file on the main window as the shell would: a DROPFILES block in the program's
// memory (a fixed block: the handle is its address), posted with WM_DROPFILES.
void drop_file(Prog& p, const wstring& path) {
  struct DropFiles {
    DWORD files;  // offset of the file list
    POINT pt;
    BOOL nc;
    BOOL wide;
  } head{sizeof(DropFiles), POINT{10, 10}, FALSE, TRUE};
  std::vector<uint8_t> block(sizeof head);
  std::memcpy(block.data(), &head, sizeof head);
  const uint8_t* name = reinterpret_cast<const uint8_t*>(path.c_str());
  block.insert(block.end(), name, name + (path.size() + 1) * sizeof(wchar_t));
  block.push_back(0);
  block.push_back(0);
  char* at = p.remote + 8192;
  WriteProcessMemory(p.proc_mem, at, block.data(), block.size(), nullptr);
  PostMessageW(p.main, WM_DROPFILES, reinterpret_cast<WPARAM>(at), 0);
}

void sc_drop() {
  reg_editors();
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  drop_file(p, g_img.good);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), g_img.good);
  drop_file(p, g_img.empty);
  expect_boxes(p, {kBadFormat});
  drop_file(p, g_img.micro);
  CHECK(wait_until([&] { return row_count(p) == 1; }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"Micro Disk Basic");
  finish(p);
}

void sc_open_failures() {
  reg_editors();
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, g_img.good, 7))) return finish(p);
  wstring scratch = scratch_of(before);
  forget_records();
  select_only(p, 1);
  click(p.main, 1004);
  CHECK(wait_record(g_txtedit).seen);
  forget_records();
  CHECK(files_in(scratch).size() == 1);
  // Rejected header: the image open before is closed first (its scratch files go); then
  // the message, and nothing is open, although list and fields still show the old image.
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, g_img.empty);
    expect_boxes(p, {kBadFormat});
  }
  CHECK(files_in(scratch).empty());
  CHECK(row_count(p) == 7);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), g_img.good);
  // View, Export and Close do nothing now.
  select_only(p, 1);
  click(p.main, 1004);
  command(p, 40011);
  command(p, 40002);
  CHECK(settle(p));
  CHECK(!exists(log_of(g_txtedit)));
  CHECK(no_box(p));
  CHECK(row_count(p) == 7);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), g_img.good);
  // A name that does not exist.
  click(p.main, 1002);
  dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, g_img.missing);
    // Wine's dialog may itself say the file does not exist; the program's own box follows.
    expect_boxes(p, {kCannotOpen});
  }
  // Failed mount: the core's messages, in order; no image open, the fields empty.
  open_through_dialog(p, g_img.good);
  wait_until([&] { return row_count(p) == 7; });
  CoreView* cv = core_open(g_img.no_ipl);
  CHECK(cv->mount != 0 && cv->messages.size() >= 1);
  click(p.main, 1002);
  dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, g_img.no_ipl);
    expect_boxes(p, cv->messages);
  }
  core_close(cv);
  CHECK(wait_until([&] { return window_text(GetDlgItem(p.main, 1008)).empty(); }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"");
  // The rows of the closed image stay, but no command acts on them.
  CHECK(row_count(p) == 7);
  forget_records();
  select_only(p, 0);
  click(p.main, 1004);
  CHECK(settle(p));
  CHECK(!exists(log_of(g_txtedit)));
  CHECK(no_box(p));
  finish(p);
}

void sc_failed_catalogue() {
  reg_editors();
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  open_through_dialog(p, g_img.good);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  CoreView* cv = core_open(g_img.bad_dir);
  CHECK(cv->mount == 0 && cv->catalog != 0);
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, g_img.bad_dir);
    expect_boxes(p, cv->messages);
  }
  core_close(cv);
  // No rows of the first image remain to open files of the second; the fields name the
  // image that is open.
  CHECK(wait_until([&] { return row_count(p) == 0; }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), g_img.bad_dir);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
  finish(p);
}

void sc_cancel_dialog() {
  reg_editors();
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  // No image: nothing changes.
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    CHECK_EQ(window_text(name_box(dlg)), L"*.D88");
    // A command arriving while Open runs is dropped, not run later.
    command(p, 40009);
    CHECK(!wait_until([&] { return find_window(p.pi.dwProcessId, L"#32770", L"", p.main) != nullptr; }, 600));
    dialog_cancel(dlg);
    CHECK(wait_until([&] { return !IsWindow(dlg); }));
  }
  CHECK(settle(p));
  CHECK(row_count(p) == 0);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), L"");
  CHECK(no_box(p));
  // An image open: it is loaded and listed anew (the selection goes with the old rows).
  open_through_dialog(p, g_img.good);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  select_only(p, 2);
  CHECK(selected_count(p) == 1);
  click(p.main, 1002);
  dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_cancel(dlg);
    CHECK(wait_until([&] { return !IsWindow(dlg); }));
  }
  CHECK(settle(p));
  CHECK(row_count(p) == 7);
  CHECK(selected_count(p) == 0);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), g_img.good);
  finish(p);
}

void sc_view() {
  reg_editors();
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, g_img.good, 7))) return finish(p);
  wstring scratch = scratch_of(before);
  CHECK(!scratch.empty());
  CoreView* cv = core_open(g_img.good);
  forget_records();

  // BASIC program, text view by button: its listing in the text editor.
  select_only(p, 0);
  click(p.main, 1004);
  expect_view(g_txtedit, scratch, L"HELLO", core_bytes(cv, 0, 'T', false));
  // The same through the menu bar, binary: Alt+I opens "ｲﾒｰｼﾞ操作(&I)", whose second
  // item is View(BIN); the tokenized bytes go to the binary editor.
  PostMessageW(p.main, WM_SYSCOMMAND, SC_KEYMENU, 'i');
  HWND bar_menu = wait_window(p.pi.dwProcessId, L"#32768", nullptr);
  if (CHECK(bar_menu != nullptr)) {
    PostMessageW(bar_menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(bar_menu, WM_KEYDOWN, VK_RETURN, 0);
    expect_view(g_binedit, scratch, L"HELLO", core_bytes(cv, 0, 'B', false));
  }
  // The menu's command id as such.
  command(p, 40008);
  expect_view(g_binedit, scratch, L"HELLO", core_bytes(cv, 0, 'B', false));
  // Double-click: automatic, so text for BASIC and ASCII, binary for machine language.
  select_only(p, 1);
  POINT pt = row_point(p, 1);
  PostMessageW(p.list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  expect_view(g_txtedit, scratch, L"README", core_bytes(cv, 1, 'T', false));
  select_only(p, 2);
  pt = row_point(p, 2);
  PostMessageW(p.list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  Bytes skipped = core_bytes(cv, 2, 'B', false);
  CHECK(skipped.size() == 256);
  expect_view(g_binedit, scratch, L"GAME", skipped);
  // keep_header on: the machine-language file whole, its 4-byte header included.
  PostMessageW(GetDlgItem(p.main, 1018), BM_CLICK, 0, 0);
  CHECK(wait_until([&] { return SendMessageW(GetDlgItem(p.main, 1018), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  click(p.main, 1005);
  Bytes whole = core_bytes(cv, 2, 'B', true);
  CHECK(whole.size() == 512);
  expect_view(g_binedit, scratch, L"GAME", whole);
  command(p, 40007);  // the menu's View(TXT) with the header kept
  expect_view(g_txtedit, scratch, L"GAME", whole);
  PostMessageW(GetDlgItem(p.main, 1018), BM_CLICK, 0, 0);
  CHECK(wait_until([&] { return SendMessageW(GetDlgItem(p.main, 1018), BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
  // A device name gets a leading '_'; characters a file name cannot hold become '_'.
  select_only(p, 3);
  click(p.main, 1004);
  expect_view(g_txtedit, scratch, L"_CON", core_bytes(cv, 3, 'T', false));
  select_only(p, 6);
  click(p.main, 1005);
  expect_view(g_binedit, scratch, L"A_B", core_bytes(cv, 6, 'B', false));
  select_only(p, 4);
  click(p.main, 1004);
  expect_view(g_txtedit, scratch, L"ｶﾅﾃﾞｨｽｸ", core_bytes(cv, 4, 'T', false));
  // Several rows selected: the lowest one is viewed.
  select_only(p, 5);
  set_state(p, 1, LVIS_SELECTED);
  click(p.main, 1005);
  expect_view(g_binedit, scratch, L"README", core_bytes(cv, 1, 'B', false));
  // No row selected: nothing at all.
  select_only(p, -1);
  click(p.main, 1004);
  CHECK(settle(p));
  CHECK(!exists(log_of(g_txtedit)));
  CHECK(no_box(p));
  // Others may read the open image but not write it; after Close they may.
  core_close(cv);  // the driver's own handle would deny writing too
  HANDLE w = CreateFileW(g_img.good.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  CHECK(w == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION);
  if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
  HANDLE rd = CreateFileW(g_img.good.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  CHECK(rd != INVALID_HANDLE_VALUE);
  if (rd != INVALID_HANDLE_VALUE) CloseHandle(rd);
  // The scratch files are there until Close, which empties the folder.
  CHECK(files_in(scratch).size() == 6);  // HELLO, README, GAME, _CON, A_B, ｶﾅﾃﾞｨｽｸ
  command(p, 40002);
  CHECK(wait_until([&] { return row_count(p) == 0; }));
  CHECK(files_in(scratch).empty());
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), L"");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"");
  CHECK(exists(scratch));
  w = CreateFileW(g_img.good.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  CHECK(w != INVALID_HANDLE_VALUE);
  if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
  // View and Export do nothing without an image.
  command(p, 40007);
  command(p, 40011);
  CHECK(settle(p));
  CHECK(!exists(log_of(g_txtedit)));
  // Exit by its button: the program ends with 0 and its scratch folder is gone.
  click(p.main, 1001);
  CHECK(wait_exit(p) == 0);
  CHECK(!exists(scratch));
  finish(p);
}

// A scratch file that cannot be created: the system's error with its number, no editor.
void sc_view_cannot_create() {
  reg_editors();
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, g_img.good, 7))) return finish(p);
  wstring scratch = scratch_of(before);
  wstring blocker = scratch + L"\\HELLO";
  CHECK(CreateDirectoryW(blocker.c_str(), nullptr));
  forget_records();
  select_only(p, 0);
  click(p.main, 1004);
  Box b = wait_box(p);
  if (CHECK(b.h != nullptr)) {
    CHECK(b.text.rfind(L"ErrNo=5($5)\n", 0) == 0);
    CHECK(b.text.size() > 12);  // the system's text follows
    answer(b);
  }
  CHECK(settle(p));
  CHECK(!exists(log_of(g_txtedit)));
  // Close empties the folder but leaves the folder inside it alone.
  command(p, 40002);
  CHECK(wait_until([&] { return row_count(p) == 0; }));
  CHECK(exists(blocker));
  RemoveDirectoryW(blocker.c_str());
  finish(p);
}

// The item popup on a row, the background popup below the rows.
void sc_popup() {
  reg_editors();
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, g_img.good, 7))) return finish(p);
  wstring scratch = scratch_of(before);
  CoreView* cv = core_open(g_img.good);
  forget_records();
  // Resizing rebuilds the list from the catalogue: same rows, selection gone.
  select_only(p, 4);
  CHECK(selected_count(p) == 1);
  SetWindowPos(p.main, nullptr, 0, 0, 640, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  CHECK(wait_until([&] { return selected_count(p) == 0; }));
  CHECK(row_count(p) == 7);
  RECT lr = window_rect(p.list), mr;
  GetClientRect(p.main, &mr);
  CHECK(lr.right - lr.left == mr.right - 10);
  // Rows 0 and 1 selected; right-click on row 2 leaves row 2 alone selected.
  select_only(p, 0);
  set_state(p, 1, LVIS_SELECTED);
  POINT pt = row_point(p, 2);
  PostMessageW(p.list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
  HWND menu = wait_window(p.pi.dwProcessId, L"#32768", nullptr);
  if (CHECK(menu != nullptr)) {
    CHECK(selected_count(p) == 1);
    CHECK(SendMessageW(p.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 2);
    // First item: View(Binary).
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    expect_view(g_binedit, scratch, L"GAME", core_bytes(cv, 2, 'B', false));
  }
  // Second item: View(Text).
  pt = row_point(p, 0);
  PostMessageW(p.list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
  menu = wait_window(p.pi.dwProcessId, L"#32768", nullptr);
  if (CHECK(menu != nullptr)) {
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    expect_view(g_txtedit, scratch, L"HELLO", core_bytes(cv, 0, 'T', false));
  }
  // Below the rows: the background popup, whose one item is Close.
  RECT client;
  GetClientRect(p.list, &client);
  PostMessageW(p.list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, client.bottom - 5));
  menu = wait_window(p.pi.dwProcessId, L"#32768", nullptr);
  if (CHECK(menu != nullptr)) {
    CHECK(selected_count(p) == 0);
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    CHECK(wait_until([&] { return row_count(p) == 0; }));
    CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), L"");
  }
  core_close(cv);
  finish(p);
}

void sc_no_editor() {
  reg_delete_key();
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, g_img.good, 7))) return finish(p);
  wstring scratch = scratch_of(before);
  select_only(p, 0);
  click(p.main, 1004);
  expect_boxes(p, {kNoTextEditor});
  click(p.main, 1005);
  expect_boxes(p, {kNoBinaryEditor});
  CHECK(files_in(scratch).empty());
  // Exit through the menu bar: "ﾌｧｲﾙ(&F)" holds Open, Close, a separator and Exit.
  PostMessageW(p.main, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  HWND file_menu = wait_window(p.pi.dwProcessId, L"#32768", nullptr);
  if (CHECK(file_menu != nullptr)) {
    PostMessageW(file_menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(file_menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(file_menu, WM_KEYDOWN, VK_RETURN, 0);
    CHECK(wait_exit(p) == 0);
    CHECK(!exists(scratch));
  }
  finish(p);
}

// This process's environment with TMP and TEMP naming another folder.
std::wstring env_with_temp(const wstring& temp) {
  std::wstring env;
  LPWCH block = GetEnvironmentStringsW();
  for (LPWCH s = block; *s; s += wcslen(s) + 1) {
    if (_wcsnicmp(s, L"TMP=", 4) == 0 || _wcsnicmp(s, L"TEMP=", 5) == 0) continue;
    env += s;
    env.push_back(0);
  }
  FreeEnvironmentStringsW(block);
  for (const wchar_t* name : {L"TMP=", L"TEMP="}) {
    env += name + temp;
    env.push_back(0);
  }
  env.push_back(0);
  return env;
}

// A scratch folder path with a space reaches the editor as one argument.
void sc_scratch_with_space() {
  reg_editors();
  wstring temp = g_work + L"\\temp with space";
  CreateDirectoryW(temp.c_str(), nullptr);
  std::set<wstring> before = scratch_dirs(temp);
  std::wstring env = env_with_temp(temp);
  Prog p;
  if (!CHECK(start(p, L"\"" + g_img.good + L"\"", env.c_str()))) return finish(p);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  wstring scratch = scratch_of_in(temp, before);
  CHECK(!scratch.empty());
  CoreView* cv = core_open(g_img.good);
  forget_records();
  select_only(p, 1);
  click(p.main, 1004);
  expect_view(g_txtedit, scratch, L"README", core_bytes(cv, 1, 'T', false));
  core_close(cv);
  command(p, 40003);  // Exit by the menu
  CHECK(wait_exit(p) == 0);
  CHECK(!exists(scratch));
  finish(p);
}


wstring export_dir() { return g_work + L"\\out"; }

HWND wait_export_dialog(Prog& p) { return wait_window(p.pi.dwProcessId, L"#32770", L"Export File"); }

void sc_export() {
  reg_editors();
  CreateDirectoryW(export_dir().c_str(), nullptr);
  wstring target = export_dir() + L"\\game.bin";
  DeleteFileW(target.c_str());
  Prog p;
  if (!CHECK(start_with(p, g_img.good, 7))) return finish(p);
  CoreView* cv = core_open(g_img.good);
  Bytes raw = core_bytes(cv, 2, 'E', false);
  CHECK(raw.size() == 512);  // the header and the whole last sector, never skipped
  // A new name: the raw bytes. The button is disabled; its command is sent as it would be.
  select_only(p, 2);
  command(p, 1011);
  HWND dlg = wait_export_dialog(p);
  if (CHECK(dlg != nullptr)) {
    CHECK_EQ(window_text(name_box(dlg)), L"GAME");
    dialog_choose(dlg, target);
    CHECK(wait_until([&] { return !IsWindow(dlg); }));
  }
  CHECK(settle(p));
  CHECK(no_box(p));
  CHECK(read_bytes(target) == raw);
  // The proposed name of a device-named entry starts with '_'.
  select_only(p, 3);
  command(p, 40011);
  dlg = wait_export_dialog(p);
  if (CHECK(dlg != nullptr)) {
    CHECK_EQ(window_text(name_box(dlg)), L"_CON");
    dialog_cancel(dlg);
    CHECK(wait_until([&] { return !IsWindow(dlg); }));
  }
  // An existing name answered No: the file stays as it was.
  Bytes old = {'o', 'l', 'd'};
  write_bytes(target, old);
  select_only(p, 2);
  command(p, 1011);
  dlg = wait_export_dialog(p);
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, target);
    Box q = wait_box(p, kOverwriteCaption);
    if (CHECK(q.h != nullptr)) {
      CHECK_EQ(q.text, kOverwrite);
      answer(q, IDNO);
    }
  }
  CHECK(settle(p));
  CHECK(no_box(p));
  CHECK(read_bytes(target) == old);
  // Answered Yes: replaced whole by the raw bytes; no temporary file is left behind.
  command(p, 1011);
  dlg = wait_export_dialog(p);
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, target);
    Box q = wait_box(p, kOverwriteCaption);
    if (CHECK(q.h != nullptr)) answer(q, IDYES);
  }
  CHECK(settle(p));
  CHECK(no_box(p));
  CHECK(read_bytes(target) == raw);
  CHECK(files_in(export_dir()).size() == 1);
  // The BASIC program exports tokenized, the ASCII file with what follows its 0x1A.
  wstring readme = export_dir() + L"\\readme.txt";
  DeleteFileW(readme.c_str());
  select_only(p, 1);
  command(p, 1011);
  dlg = wait_export_dialog(p);
  if (CHECK(dlg != nullptr)) {
    CHECK_EQ(window_text(name_box(dlg)), L"README");
    dialog_choose(dlg, readme);
  }
  CHECK(settle(p));
  Bytes readme_raw = core_bytes(cv, 1, 'E', false);
  CHECK(read_bytes(readme) == readme_raw);
  CHECK(readme_raw.size() == 256);
  core_close(cv);
  finish(p);
}

// The control that has the keyboard focus in the program.
HWND focus_of(Prog& p) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  GetGUIThreadInfo(p.pi.dwThreadId, &gti);
  return gti.hwndFocus;
}

void press_escape(Prog& p) {
  HWND f = focus_of(p);
  if (!f) f = p.main;
  PostMessageW(f, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageW(f, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
}

void sc_escape_and_about() {
  reg_editors();
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  CHECK(focus_of(p) == GetDlgItem(p.main, 1001));  // the first tab stop, "終 了"
  press_escape(p);
  CHECK(settle(p));
  CHECK(IsWindow(p.main) && IsWindowVisible(p.main));
  // About through the menu bar ("ﾍﾙﾌﾟ(&H)", "&About Toruvo..."): its texts; Escape does
  // not close it, OK and the close button do.
  CHECK(menu_bar_item(p, L'h'));
  HWND about = wait_window(p.pi.dwProcessId, L"#32770", L"", 8000, p.main);
  if (CHECK(about != nullptr)) {
    std::vector<wstring> texts;
    for (HWND c = GetWindow(about, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      texts.push_back(window_text(c));
    auto has = [&](const wchar_t* t) {
      for (const wstring& x : texts)
        if (x == t) return true;
      return false;
    };
    CHECK(has(L"v0.01"));
    CHECK(has(L"2001/08/22"));
    CHECK(has(L"OK"));
    CHECK(!IsWindowEnabled(p.main));
    press_escape(p);
    PostMessageW(about, WM_NULL, 0, 0);
    wait_until([&] { return !IsWindow(about); }, 500);
    CHECK(IsWindow(about));
    click(about, 1016);
    CHECK(wait_until([&] { return !IsWindow(about); }));
  }
  command(p, 40009);
  about = wait_window(p.pi.dwProcessId, L"#32770", L"", 8000, p.main);
  if (CHECK(about != nullptr)) {
    PostMessageW(about, WM_CLOSE, 0, 0);
    CHECK(wait_until([&] { return !IsWindow(about); }));
  }
  CHECK(IsWindowEnabled(p.main));
  finish(p);
}

// Options through the menu bar: "ｵﾌﾟｼｮﾝ(&O)", "ｵﾌﾟｼｮﾝ設定...".
HWND open_options_dialog(Prog& p) {
  if (!CHECK(menu_bar_item(p, L'o'))) return nullptr;
  return wait_window(p.pi.dwProcessId, L"#32770", L"ｵﾌﾟｼｮﾝ設定", 8000, p.main);
}

void sc_options() {
  reg_delete_key();
  const wstring nowhere = L"C:\\nowhere\\bin.exe";
  reg_set_sz(L"edittxt", g_txtedit);
  reg_set_sz(L"editbin", nowhere);
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  wstring scratch = scratch_of(before);
  HWND opt = open_options_dialog(p);
  if (!CHECK(opt != nullptr)) return finish(p);
  CHECK(wait_until([&] { return window_text(GetDlgItem(opt, 1012)) == g_txtedit; }));
  CHECK_EQ(window_text(GetDlgItem(opt, 1014)), nowhere);
  CHECK_EQ(window_text(GetDlgItem(opt, 1017)), L"ｷｬﾝｾﾙ");
  CHECK_EQ(window_text(GetDlgItem(opt, 1013)), L"参照...");
  // A typed path is replaced by the setting when Browse is cancelled.
  SendMessageW(GetDlgItem(opt, 1012), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
  click(opt, 1013);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"ﾃｷｽﾄｴﾃﾞｨﾀ選択", 8000, opt);
  if (CHECK(dlg != nullptr)) {
    CHECK_EQ(window_text(name_box(dlg)), L"*.exe");
    dialog_cancel(dlg);
    CHECK(wait_until([&] { return !IsWindow(dlg); }));
  }
  CHECK(wait_until([&] { return window_text(GetDlgItem(opt, 1012)) == g_txtedit; }));
  // Browse for the binary editor, pick one, then Cancel: the pick is in effect anyway.
  click(opt, 1015);
  dlg = wait_window(p.pi.dwProcessId, L"#32770", L"ﾊﾞｲﾅﾘｴﾃﾞｨﾀ選択", 8000, opt);
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, g_binedit);
    CHECK(wait_until([&] { return !IsWindow(dlg); }));
  }
  CHECK(wait_until([&] { return window_text(GetDlgItem(opt, 1014)) == g_binedit; }));
  // Escape does not close it; Cancel does.
  press_escape(p);
  PostMessageW(opt, WM_NULL, 0, 0);
  wait_until([&] { return !IsWindow(opt); }, 500);
  CHECK(IsWindow(opt));
  click(opt, 1017);
  CHECK(wait_until([&] { return !IsWindow(opt); }));
  open_through_dialog(p, g_img.good);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  CoreView* cv = core_open(g_img.good);
  forget_records();
  select_only(p, 2);
  click(p.main, 1005);
  expect_view(g_binedit, scratch, L"GAME", core_bytes(cv, 2, 'B', false));
  core_close(cv);
  // Options was cancelled, but the first show's move set settings_dirty: the pick reaches
  // the registry with the rest.
  PostMessageW(p.main, WM_CLOSE, 0, 0);
  CHECK(wait_exit(p) == 0);
  wstring v;
  CHECK(reg_get_sz(L"editbin", &v) && v == g_binedit);
  CHECK(reg_get_sz(L"edittxt", &v) && v == g_txtedit);
  CHECK(reg_value_count() == 10);
  finish(p);

  // OK: a path typed longer than 255 characters is cut to 255; an empty field empties the
  // path; all ten values are written at exit, even with nothing else changed.
  Prog q;
  if (!CHECK(start(q))) return finish(q);
  opt = open_options_dialog(q);
  if (CHECK(opt != nullptr)) {
    wstring long_path(300, L'x');
    SendMessageW(GetDlgItem(opt, 1012), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(long_path.c_str()));
    SendMessageW(GetDlgItem(opt, 1014), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    click(opt, 1016);
    CHECK(wait_until([&] { return !IsWindow(opt); }));
  }
  open_through_dialog(q, g_img.good);
  CHECK(wait_until([&] { return row_count(q) == 7; }));
  select_only(q, 2);
  click(q.main, 1005);
  expect_boxes(q, {kNoBinaryEditor});
  PostMessageW(q.main, WM_CLOSE, 0, 0);
  CHECK(wait_exit(q) == 0);
  CHECK(reg_value_count() == 10);
  CHECK(reg_get_sz(L"edittxt", &v) && v == wstring(255, L'x'));
  CHECK(reg_get_sz(L"editbin", &v) && v.empty());
  finish(q);

  // The caption's close button closes Options as Cancel does.
  Prog r;
  if (!CHECK(start(r))) return finish(r);
  opt = open_options_dialog(r);
  if (CHECK(opt != nullptr)) {
    PostMessageW(opt, WM_CLOSE, 0, 0);
    CHECK(wait_until([&] { return !IsWindow(opt); }));
  }
  finish(r);
}

void sc_registry_after_exit() {
  reg_delete_key();
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  SetWindowPos(p.main, nullptr, 30, 40, 520, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  CHECK(wait_until([&] { RECT r = window_rect(p.main); return r.left == 30 && r.right - r.left == 520; }));
  SendMessageW(p.list, LVM_SETCOLUMNWIDTH, 0, 150);
  SendMessageW(p.list, LVM_SETCOLUMNWIDTH, 1, 0);
  PostMessageW(p.main, WM_CLOSE, 0, 0);
  CHECK(wait_exit(p) == 0);
  finish(p);
  struct Want {
    const wchar_t* name;
    int32_t value;
  };
  const Want want[] = {{L"ox", 30},    {L"oy", 40},    {L"o_width", 520}, {L"o_height", 300},
                       {L"LV_w1", 150}, {L"LV_w2", 0}, {L"LV_w3", 45},    {L"LV_w4", 130}};
  for (const Want& w : want) {
    int32_t v = -12345;
    if (!CHECK(reg_get_dword(w.name, &v) && v == w.value))
      std::printf("    %s = %d, want %d\n", utf8(w.name).c_str(), v, w.value);
  }
  wstring s = L"?";
  CHECK(reg_get_sz(L"edittxt", &s) && s.empty());
  CHECK(reg_get_sz(L"editbin", &s) && s.empty());
  CHECK(reg_value_count() == 10);

  // The next start uses them; a width saved as 0 comes back as its default, and is saved
  // so at exit. A value changed meanwhile is written over: the window's place at exit
  // counts.
  Prog q;
  if (!CHECK(start(q))) return finish(q);
  RECT r = window_rect(q.main);
  CHECK(r.left == 30 && r.top == 40 && r.right - r.left == 520 && r.bottom - r.top == 300);
  CHECK(SendMessageW(q.list, LVM_GETCOLUMNWIDTH, 0, 0) == 150);
  CHECK(SendMessageW(q.list, LVM_GETCOLUMNWIDTH, 1, 0) == 50);
  reg_set_dword(L"ox", 31);
  PostMessageW(q.main, WM_CLOSE, 0, 0);
  CHECK(wait_exit(q) == 0);
  int32_t v = 0;
  CHECK(reg_get_dword(L"ox", &v) && v == 30);
  CHECK(reg_get_dword(L"LV_w2", &v) && v == 50);
  finish(q);
}

void sc_old_settings() {
  reg_delete_key();
  // As an earlier version stored them: REG_SZ through the ANSI API, REG_DWORD numbers,
  // and a number of the wrong size, which reads as 0.
  reg_set_sz_ansi("edittxt", utf8(g_txtedit));
  reg_set_sz_ansi("editbin", std::string(255, 'b'));
  HKEY k;
  RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Quimbel\\Toruvo", &k);
  DWORD d = 60;
  RegSetValueExA(k, "ox", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4);
  RegSetValueExA(k, "oy", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4);
  unsigned long long q = 700;
  RegSetValueExA(k, "o_width", 0, REG_QWORD, reinterpret_cast<BYTE*>(&q), 8);
  RegCloseKey(k);
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, g_img.good, 7))) return finish(p);
  wstring scratch = scratch_of(before);
  RECT r = window_rect(p.main);
  CHECK(r.left == 60 && r.top == 60 && r.right - r.left == 475);
  CoreView* cv = core_open(g_img.good);
  forget_records();
  select_only(p, 1);
  click(p.main, 1004);
  expect_view(g_txtedit, scratch, L"README", core_bytes(cv, 1, 'T', false));
  core_close(cv);
  click(p.main, 1005);  // a stored path of 255 characters is not taken
  expect_boxes(p, {kNoBinaryEditor});
  finish(p);
  // 254 characters are.
  reg_set_sz_ansi("editbin", std::string(254, 'b'));
  Prog o;
  if (!CHECK(start(o))) return finish(o);
  HWND opt = open_options_dialog(o);
  if (CHECK(opt != nullptr)) {
    CHECK(wait_until([&] { return window_text(GetDlgItem(opt, 1014)) == wstring(254, L'b'); }));
    click(opt, 1017);
  }
  finish(o);
}

void sc_scratch_limits() {
  reg_editors();
  // A temporary folder that does not exist: no scratch folder, the system's error, exit 1.
  wstring missing = g_work + L"\\no-such-temp";
  std::wstring env = env_with_temp(missing);
  wstring cmd = L"\"" + g_toruvo + L"\"";
  std::vector<wchar_t> line(cmd.begin(), cmd.end());
  line.push_back(0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  Prog p;
  if (CHECK(CreateProcessW(g_toruvo.c_str(), line.data(), nullptr, nullptr, FALSE,
                           CREATE_UNICODE_ENVIRONMENT, const_cast<wchar_t*>(env.c_str()),
                           g_work.c_str(), &si, &p.pi))) {
    p.running = true;
    Box b = wait_box(p);
    if (CHECK(b.h != nullptr)) {
      CHECK(b.text.rfind(L"ErrNo=", 0) == 0);
      answer(b);
    }
    CHECK(wait_exit(p) == 1);
    CHECK(find_window(p.pi.dwProcessId, L"#32770", kMainTitle) == nullptr);
  }
  finish(p);
  // No window was shown, so no move or size message came: the registry is untouched.
  int32_t width = 0;
  CHECK(reg_value_count() == 6);
  CHECK(reg_get_dword(L"o_width", &width) && width == 600);

  // A temporary folder so deep that folder, backslash and file name pass 260 characters:
  // a clear message, nothing created, no editor.
  wstring deep = g_work + L"\\deep";
  CreateDirectoryW(deep.c_str(), nullptr);
  while (deep.size() < 244) {
    wstring next = deep + L"\\" + wstring(std::min<size_t>(40, 244 - deep.size() - 1), L'd');
    if (next.size() > 244) break;
    deep = next;
    CreateDirectoryW(deep.c_str(), nullptr);
  }
  env = env_with_temp(deep);
  std::set<wstring> before = scratch_dirs(deep);
  Prog q;
  if (!CHECK(start(q, L"\"" + g_img.good + L"\"", env.c_str()))) return finish(q);
  CHECK(wait_until([&] { return row_count(q) == 7; }));
  wstring scratch = scratch_of_in(deep, before);
  if (CHECK(!scratch.empty())) {
    CHECK(scratch.size() + 1 + 6 >= 260);
    forget_records();
    select_only(q, 1);  // README
    click(q.main, 1004);
    expect_boxes(q, {kScratchTooLong});
    CHECK(files_in(scratch).empty());
    CHECK(!exists(log_of(g_txtedit)));
  }
  finish(q);
}

// Run with a limit on the size of files written (6,000-byte files cannot be written
// whole): views and exports that do not reach their file whole are reported, leave no
// partial file and start no editor; a replaced file stays as it was.
void sc_write_failures() {
  reg_editors();
  wstring dir = export_dir();
  CreateDirectoryW(dir.c_str(), nullptr);
  for (const wstring& f : files_in(dir)) DeleteFileW((dir + L"\\" + f).c_str());
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, g_img.big, 2))) return finish(p);
  wstring scratch = scratch_of(before);
  forget_records();
  select_only(p, 0);
  click(p.main, 1004);
  Box b = wait_box(p);
  if (CHECK(b.h != nullptr)) {
    CHECK(b.text.rfind(L"ErrNo=", 0) == 0);
    // The box is expected here; its text ends with the system's wording of the error
    // (Wine: "General failure."), which is shown on the same line, marked as expected.
    std::string text = utf8(b.text);
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    std::printf("    expected box for a view that could not be written whole: \"%s\"\n", text.c_str());
    answer(b);
  }
  CHECK(settle(p));
  CHECK(!exists(log_of(g_txtedit)));
  CHECK(files_in(scratch).empty());
  // A new export that fails is removed.
  wstring target = dir + L"\\big.txt";
  command(p, 1011);
  HWND dlg = wait_export_dialog(p);
  if (CHECK(dlg != nullptr)) dialog_choose(dlg, target);
  b = wait_box(p);
  if (CHECK(b.h != nullptr)) {
    CHECK(b.text.rfind(L"ErrNo=", 0) == 0);
    answer(b);
  }
  CHECK(!exists(target));
  // Replacing answered Yes: the old file stays whole, no temporary file is left.
  Bytes old = {'o', 'l', 'd'};
  write_bytes(target, old);
  command(p, 1011);
  dlg = wait_export_dialog(p);
  if (CHECK(dlg != nullptr)) dialog_choose(dlg, target);
  Box q = wait_box(p, kOverwriteCaption);
  if (CHECK(q.h != nullptr)) answer(q, IDYES);
  b = wait_box(p);
  if (CHECK(b.h != nullptr)) {
    CHECK(b.text.rfind(L"ErrNo=", 0) == 0);
    answer(b);
  }
  CHECK(read_bytes(target) == old);
  CHECK(files_in(dir).size() == 1);
  // A small file (one sector) is written as ever.
  forget_records();
  select_only(p, 1);
  click(p.main, 1004);
  Record r = wait_record(g_txtedit);
  CHECK(r.seen);
  CoreView* cv = core_open(g_img.big);
  CHECK(r.bytes == core_bytes(cv, 1, 'T', false));
  core_close(cv);
  CHECK(no_box(p));
  finish(p);
}

// Disks of the larger layouts and a file of several disks: the core finds the layout, so
// the rows count clusters of that layout (9,000 bytes: two clusters of 6,656 bytes on a
// 2HD disk, three of 4,096 on a 2DD one) and the BASIC program is listed as on any disk.
Bytes layout_disk(d88::DiskKind kind) {
  d88::LayoutDisk disk(kind);
  disk.add_file("PROG", 0x80, basic_program());
  Bytes body(256);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 5 + 3);
  disk.add_file("LOADER", 0x01, d88::n88_machine_file(0xD000, body));
  Bytes text(9000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('a' + i % 26);
  disk.add_file("NOTES", 0x00, text);
  return disk.build();
}

struct LayoutCase {
  const wchar_t* file;
  Bytes image;
  const wchar_t* notes_size;
};

void sc_open_layouts() {
  reg_editors();
  // The second disk of the last file is another disk: the rows are the first disk's.
  d88::VolumeWriter other(d88::Dialect::N88);
  other.add_file("OTHER", 0x00, Bytes{'o'});
  const LayoutCase cases[] = {
      {L"\\layout2hd.d88", layout_disk(d88::DiskKind::HD), L"2"},
      {L"\\layout2dd.d88", layout_disk(d88::DiskKind::DD), L"3"},
      {L"\\twodisks.d88", d88::concat_disks({layout_disk(d88::DiskKind::HD), other.build()}), L"2"},
  };
  const std::string listing = "10 PRINT \"HI\"\r\n20 END\r\n";
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  wstring scratch = scratch_of(before);
  forget_records();
  for (const LayoutCase& c : cases) {
    wstring path = g_work + c.file;
    if (!CHECK(write_bytes(path, c.image))) continue;
    std::printf("  %s\n", utf8(c.file + 1).c_str());
    if (!open_through_dialog(p, path)) continue;
    if (!CHECK(wait_until([&] { return row_count(p) == 3; }))) continue;
    const wchar_t* rows[3][4] = {
        {L"PROG", L"B", L"1", L""},
        {L"LOADER", L"M", L"1", L"D000-D0FF"},
        {L"NOTES", L"A", c.notes_size, L""},
    };
    for (int i = 0; i < 3; ++i)
      for (int col = 0; col < 4; ++col) CHECK_EQ(cell(p, i, col), rows[i][col]);
    CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), path);
    CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
    CHECK(no_box(p));
    // View(Txt) of the program: its listing in the text editor.
    CoreView* cv = core_open(path);
    CHECK(cv->catalog == 0);
    Bytes want = cv->catalog == 0 ? core_bytes(cv, 0, 'T', false) : Bytes();
    CHECK(std::string(want.begin(), want.end()).find(listing) == 0);
    core_close(cv);
    select_only(p, 0);
    click(p.main, 1004);
    expect_view(g_txtedit, scratch, L"PROG", want);
  }
  finish(p);
}

// --- the disk selector of a file of several disks ---

constexpr int kDiskSelector = 1019;

HWND selector(Prog& p) { return GetDlgItem(p.main, kDiskSelector); }

bool selector_shown(Prog& p) { return IsWindowVisible(selector(p)) != FALSE; }

// The selector's items, as its own messages give them.
std::vector<wstring> selector_items(Prog& p) {
  std::vector<wstring> out;
  const int n = static_cast<int>(SendMessageW(selector(p), CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t buf[256] = {0};
    if (SendMessageW(selector(p), CB_GETLBTEXTLEN, i, 0) < 256)
      SendMessageW(selector(p), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

// Chooses item `index` as a click in the open drop-down does: the selection changes and
// the selector tells the main window.
void choose_disk_item(Prog& p, int index) {
  SendMessageW(selector(p), CB_SETCURSEL, index, 0);
  PostMessageW(p.main, WM_COMMAND, MAKEWPARAM(kDiskSelector, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(selector(p)));
}

RECT client_rect_of(Prog& p, HWND h) {
  RECT r = window_rect(h);
  MapWindowPoints(HWND_DESKTOP, p.main, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool same_rect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void check_rows(Prog& p, const std::vector<std::vector<wstring>>& rows) {
  if (!CHECK(wait_until([&] { return row_count(p) == static_cast<int>(rows.size()) &&
                                     (rows.empty() || cell(p, 0, 0) == rows[0][0]); })))
    std::printf("    %d rows, the first \"%s\"\n", row_count(p), utf8(cell(p, 0, 0)).c_str());
  for (size_t i = 0; i < rows.size(); ++i)
    for (int col = 0; col < 4; ++col) CHECK_EQ(cell(p, static_cast<int>(i), col), rows[i][static_cast<size_t>(col)]);
}

// A file of three disks of three layouts and dialects: a selector beside the TYPE field
// names them with their layouts, and the list keeps its place (in the first-start window
// every row still shows); each lists as a file of its own would, and a file of disk 3
// views from disk 3's bytes. A file of one disk opened afterwards shows no selector.
void sc_disks() {
  reg_editors();
  d88::VolumeWriter micro(d88::Dialect::Micro);
  micro.disk_name = "MICRO";
  micro.add_micro_file("MPROG", 0xC000, 0xC100, Bytes(512, 0x5A));
  d88::LayoutDisk hd(d88::DiskKind::HD);
  hd.disk_name = "\xc3\xde\xa8\xbd\xb8" "2";  // ﾃﾞｨｽｸ2
  hd.add_file("HDTEXT", 0x00, Bytes(7000, 'h'));
  hd.add_file("HDPROG", 0x80, basic_program());
  d88::LayoutDisk dd(d88::DiskKind::DD);
  dd.disk_name = "THIRD";
  dd.add_file("PROG", 0x80, basic_program());
  Bytes body(300);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 11 + 5);
  dd.add_file("LOADER", 0x01, d88::n88_machine_file(0xD000, body));
  const wstring three = g_work + L"\\three.d88";
  CHECK(write_bytes(three, d88::concat_disks({micro.build(), hd.build(), dd.build()}, Bytes(5, 0x1A))));

  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  wstring scratch = scratch_of(before);
  const RECT list_alone = client_rect_of(p, p.list);
  const RECT type_alone = client_rect_of(p, GetDlgItem(p.main, 1009));
  CHECK(!selector_shown(p));
  if (!open_through_dialog(p, three)) return finish(p);
  check_rows(p, {{L"MPROG", L"M", L"1", L"C000-C1FF,C100"}});
  CHECK(selector_shown(p));
  const std::vector<wstring> items = {L"1: 2D, MICRO", L"2: 2HD, ﾃﾞｨｽｸ2", L"3: 2DD, THIRD"};
  CHECK(selector_items(p) == items);
  CHECK_EQ(window_text(selector(p)), L"1: 2D, MICRO");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), three);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"Micro Disk Basic");
  // Beside the TYPE field, in the room the field gave up; the list where it always was.
  const RECT sel = client_rect_of(p, selector(p));
  const RECT type = client_rect_of(p, GetDlgItem(p.main, 1009));
  CHECK(type.left == type_alone.left && type.top == type_alone.top && type.right < type_alone.right);
  CHECK(sel.left > type.right && sel.right <= type_alone.right && sel.top == type_alone.top);
  CHECK(same_rect(client_rect_of(p, p.list), list_alone));
  // In the window of a first start (475 x 235, the smallest it may be) the list still
  // shows its rows, and the selector stands clear of it.
  RECT before_small = window_rect(p.main);
  MoveWindow(p.main, before_small.left, before_small.top, 475, 235, TRUE);
  CHECK(settle(p));
  CHECK(SendMessageW(p.list, LVM_GETCOUNTPERPAGE, 0, 0) >= 1);
  CHECK(client_rect_of(p, selector(p)).top < client_rect_of(p, p.list).top);
  CHECK(same_rect(client_rect_of(p, selector(p)), sel));
  MoveWindow(p.main, before_small.left, before_small.top, before_small.right - before_small.left,
             before_small.bottom - before_small.top, TRUE);
  CHECK(settle(p));

  choose_disk_item(p, 1);
  check_rows(p, {{L"HDTEXT", L"A", L"2", L""}, {L"HDPROG", L"B", L"1", L""}});
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), three);
  choose_disk_item(p, 2);
  check_rows(p, {{L"PROG", L"B", L"1", L""}, {L"LOADER", L"M", L"1", L"D000-D12B"}});
  CHECK(no_box(p));
  // Views of disk 3's files, from disk 3's bytes.
  CoreView* cv = core_open(three, 2);
  CHECK(cv->catalog == 0 && cv->vol.catalog_count == 2);
  if (cv->catalog == 0) {
    forget_records();
    select_only(p, 0);
    click(p.main, 1004);
    Bytes listing = core_bytes(cv, 0, 'T', false);
    CHECK(std::string(listing.begin(), listing.end()).find("10 PRINT \"HI\"\r\n20 END\r\n") == 0);
    expect_view(g_txtedit, scratch, L"PROG", listing);
    select_only(p, 1);
    click(p.main, 1005);
    Bytes bin = core_bytes(cv, 1, 'B', false);
    CHECK(bin == body);
    expect_view(g_binedit, scratch, L"LOADER", bin);
  }
  core_close(cv);
  // Cancelling the open dialog lists the open file again: the disk that was listed.
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_cancel(dlg);
    CHECK(wait_until([&] { return !IsWindow(dlg); }));
    CHECK(settle(p));
    check_rows(p, {{L"PROG", L"B", L"1", L""}, {L"LOADER", L"M", L"1", L"D000-D12B"}});
    CHECK_EQ(window_text(selector(p)), L"3: 2DD, THIRD");
  }
  // The keyboard in the selector: Up lists disk 2.
  PostMessageW(selector(p), WM_KEYDOWN, VK_UP, 0);
  check_rows(p, {{L"HDTEXT", L"A", L"2", L""}, {L"HDPROG", L"B", L"1", L""}});
  CHECK_EQ(window_text(selector(p)), L"2: 2HD, ﾃﾞｨｽｸ2");
  // A resize keeps the selector beside the TYPE field, clear of the list.
  MoveWindow(p.main, 10, 10, 640, 520, TRUE);
  CHECK(settle(p));
  CHECK(same_rect(client_rect_of(p, selector(p)), sel));
  CHECK(client_rect_of(p, p.list).top >= client_rect_of(p, selector(p)).top + 10);
  MoveWindow(p.main, 10, 10, 600, 480, TRUE);
  CHECK(settle(p));
  // A file of one disk: no selector, the list where it always was.
  if (open_through_dialog(p, g_img.good)) {
    CHECK(wait_until([&] { return row_count(p) == 7; }));
    check_good_rows(p, g_img.good);
    CHECK(!selector_shown(p));
    CHECK(same_rect(client_rect_of(p, p.list), list_alone));
    CHECK(same_rect(client_rect_of(p, GetDlgItem(p.main, 1009)), type_alone));
  }
  // Close hides the selector with the file.
  if (open_through_dialog(p, three)) {
    CHECK(wait_until([&] { return row_count(p) == 1; }));
    CHECK(selector_shown(p));
    CHECK_EQ(window_text(selector(p)), L"1: 2D, MICRO");
  }
  command(p, 40002);
  CHECK(wait_until([&] { return row_count(p) == 0; }));
  CHECK(!selector_shown(p));
  CHECK(same_rect(client_rect_of(p, p.list), list_alone));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), L"");
  finish(p);
}

// Disks that cannot be listed in a file of several: the first does not mount, the third's
// size runs past the end of the file. Each shows its messages and no rows; the file stays
// open and its good disk can be chosen.
void sc_disks_damaged() {
  reg_editors();
  Bytes cut = good_disk();
  cut.resize(2000);  // its header says more bytes than the file has
  const wstring path = g_work + L"\\damaged-disks.d88";
  CHECK(write_bytes(path, d88::concat_disks({no_ipl_disk(), good_disk(), cut})));
  CoreView* cv = core_open(path, 0);
  CHECK(cv->mount != 0 && !cv->messages.empty());
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, path);
    expect_boxes(p, cv->messages);
  }
  core_close(cv);
  CHECK(wait_until([&] { return selector_shown(p); }));
  CHECK(selector_items(p).size() == 3);
  CHECK(row_count(p) == 0);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), path);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"");
  choose_disk_item(p, 1);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  CHECK_EQ(cell(p, 0, 0), L"HELLO");
  CHECK_EQ(cell(p, 2, 3), L"C000-C0FF");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
  choose_disk_item(p, 2);
  expect_boxes(p, {kBadFormat});
  CHECK(wait_until([&] { return row_count(p) == 0; }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"");
  CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), path);
  // Nothing to view now.
  forget_records();
  click(p.main, 1004);
  CHECK(settle(p));
  CHECK(!exists(log_of(g_txtedit)));
  CHECK(no_box(p));
  choose_disk_item(p, 1);
  CHECK(wait_until([&] { return row_count(p) == 7; }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
  finish(p);
}

// An N-BASIC program (a PC-8001 program, its text at 0x8021) on a disk of the N88 format
// lists in N-BASIC; the N88-BASIC program beside it in N88-BASIC.
void sc_nbasic_on_n88() {
  reg_editors();
  const std::string text = "10 IF A THEN 20 ELSE 30\r\n20 PRINT \"N\"\r\n30 END\r\n";
  Bytes nbasic;
  Output o{to_bytes, &nbasic, false};
  TokenizeError err{};
  CHECK(tokenize_program(text.data(), text.size(), OS_MICRO, o, err) == 0);
  Bytes as_n88;
  Output n{to_bytes, &as_n88, false};
  list_basic(n, nbasic.data(), static_cast<uint32_t>(nbasic.size()), OS_N88);
  CHECK(std::string(as_n88.begin(), as_n88.end()).find(text) != 0);  // the dialects differ here
  d88::VolumeWriter disk(d88::Dialect::N88);
  disk.add_file("NPROG", 0x80, nbasic);
  disk.add_file("HELLO", 0x80, basic_program());
  const wstring path = g_work + L"\\nbasic-on-n88.d88";
  CHECK(write_bytes(path, disk.build()));
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start_with(p, path, 2))) return finish(p);
  wstring scratch = scratch_of(before);
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
  forget_records();
  select_only(p, 0);
  click(p.main, 1004);
  Record r = wait_record(g_txtedit);
  CHECK(r.seen);
  CHECK(std::string(r.bytes.begin(), r.bytes.end()).find(text) == 0);
  forget_records();
  select_only(p, 1);
  click(p.main, 1004);
  r = wait_record(g_txtedit);
  CHECK(r.seen);
  CHECK(std::string(r.bytes.begin(), r.bytes.end()).find("10 PRINT \"HI\"\r\n20 END\r\n") == 0);
  forget_records();
  finish(p);
}

// The rows of the good disk, wherever its sectors come from.
void check_good_disk_rows(Prog& p) {
  check_rows(p, {{L"HELLO", L"B", L"1", L""},
                 {L"README", L"A", L"1", L""},
                 {L"GAME", L"M", L"1", L"C000-C0FF"},
                 {L"CON", L"A", L"1", L""},
                 {L"ｶﾅﾃﾞｨｽｸ", L"A", L"1", L""},
                 {L"ODD", L"?", L"1", L""},
                 {L"A:B", L"A", L"1", L""}});
}

// Raw sector images, ZIP and gzip files open as Open opens a D88 file: a raw image lists
// as its D88 disk; an archive's images are its disks, in the selector with their layouts
// and members. An archive with no image says so.
void sc_containers() {
  reg_editors();
  const wstring raw = g_work + L"\\good.2d", zip = g_work + L"\\pair.zip", gz = g_work + L"\\good.d88.gz";
  const wstring texts = g_work + L"\\texts.zip";
  CHECK(write_bytes(raw, good_raw()));
  CHECK(write_bytes(zip, d88::make_zip({{"readme.txt", Bytes(50, 'r')}, {"good.d88", good_disk()},
                                        {"b.2d", good_raw(), false}})));
  CHECK(write_bytes(gz, d88::make_gzip(good_disk(), "good.d88")));
  const Bytes text_zip = d88::make_zip({{"a.txt", Bytes(20, 'a')}});
  CHECK(write_bytes(texts, text_zip));

  Prog p;
  if (!CHECK(start(p))) return finish(p);
  // The open dialog offers these kinds among its file types (cmb1, 0x470).
  click(p.main, 1002);
  HWND types_dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(types_dlg != nullptr)) {
    HWND types = GetDlgItem(types_dlg, 0x470);
    std::vector<wstring> offered;
    const int n = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t buf[256] = {0};
      if (SendMessageW(types, CB_GETLBTEXTLEN, i, 0) < 256) SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
      offered.push_back(buf);
    }
    CHECK(offered.size() == 4 && offered[0] == L"DiskImage (*.D88)" &&
          offered[1] == L"Raw, D77, archive (*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ)");
    dialog_cancel(types_dlg);
    CHECK(wait_until([&] { return !IsWindow(types_dlg); }));
    CHECK(settle(p));
  }
  if (open_through_dialog(p, raw)) {
    check_good_disk_rows(p);
    CHECK(!selector_shown(p));
    CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"N88-DISK BASIC");
    CHECK(no_box(p));
  }
  if (open_through_dialog(p, zip)) {
    check_good_disk_rows(p);
    CHECK(selector_shown(p));
    CHECK(selector_items(p) == (std::vector<wstring>{L"1: 2D, no name (good.d88)", L"2: 2D, no name (b.2d)"}));
    choose_disk_item(p, 1);
    CHECK(settle(p));
    check_good_disk_rows(p);
    CHECK_EQ(window_text(selector(p)), L"2: 2D, no name (b.2d)");
    CHECK(no_box(p));
  }
  if (open_through_dialog(p, gz)) {
    check_good_disk_rows(p);
    CHECK(!selector_shown(p));
  }
  // An archive without an image: its message, and nothing open.
  Media m;
  HostFile* none = nullptr;
  MediaFault fault;
  CHECK(media_open_bytes(text_zip.data(), text_zip.size(), nullptr, m, &none, &fault) == MEDIA_BAD);
  char want[512];
  program_text(media_message(fault), want, sizeof want);
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr)) {
    dialog_choose(dlg, texts);
    expect_boxes(p, {from_sjis(want)});
  }
  CHECK(settle(p));
  CHECK(no_box(p));
  finish(p);
}

struct Scenario {
  const char* name;
  void (*run)();
};

// --- cassette tapes ---

// A PC-8001 tape: two CSAVE blocks of one name, a monitor save and an ASCII save.
Bytes tape_stream() {
  Bytes t = tapes::csave("DIO", tapes::nbasic_program());
  // 10 PRINT "B" / 20 END at 0x8021.
  tapes::append(t, tapes::csave("DIO", {0x2B, 0x80, 0x0A, 0x00, 0x91, ' ', '"', 'B', '"', 0x00, 0x31, 0x80, 0x14,
                                        0x00, 0x81, 0x00, 0x00, 0x00}));
  tapes::append(t, tapes::monitor_save("MON", 0xC000, {0xC9, 0x01, 0x02}));
  tapes::append(t, tapes::ascii_save("ASC", "10 PRINT\r\n"));
  return t;
}

// What the core makes of a tape: its catalogue as the program mounts it, and the
// messages of its reader's findings.
struct CoreTape {
  Tape tape;
  Volume vol;
  std::vector<wstring> findings;
};

CoreTape* core_tape(const Bytes& bytes) {
  auto* ct = new CoreTape();
  std::memset(&ct->vol, 0, sizeof ct->vol);
  ct->vol.sink = MessageSink{record_message, nullptr};
  read_tape(bytes.data(), bytes.size(), ct->tape);
  g_core_messages.clear();
  for (const TapeFinding& f : ct->tape.findings) report_finding(ct->vol.sink, f);
  for (const std::string& m : g_core_messages) ct->findings.push_back(from_sjis(m.c_str()));
  mount_tape(ct->vol, ct->tape);
  return ct;
}

Bytes core_tape_bytes(CoreTape* ct, unsigned i, char mode) {
  const CatalogEntry& e = *ct->vol.catalog[i];
  Bytes content(e.size_bytes ? e.size_bytes : 1);
  if (read_chain(ct->vol, e.first_cluster, content.data(), e.size_bytes) != 0) return Bytes();
  content.resize(e.size_bytes);
  Bytes out;
  Output o{to_bytes, &out, false};
  write_view_file(o, e, mode, content.data(), ct->vol.os_type, false, 0, SKIP_BY_ATTR);
  return out;
}

// A CMT tape and the same tape in T88 open as a disk does: their files in tape order in
// the list (the size in bytes), the TYPE field naming the tape, each file viewed as the
// same bytes of a disk's file are; a damaged tape tells its finding and keeps its good
// files readable.
void sc_tapes() {
  reg_editors();
  const Bytes stream = tape_stream();
  const wstring cmt = g_work + L"\\tape.cmt", t88 = g_work + L"\\tape.t88", bad = g_work + L"\\bad.cmt";
  write_bytes(cmt, stream);
  write_bytes(t88, tapes::wrap_t88({stream}));
  std::set<wstring> before = scratch_dirs(temp_folder());
  Prog p;
  if (!CHECK(start(p))) return finish(p);
  wstring scratch = scratch_of(before);
  CoreTape* ct = core_tape(stream);
  CHECK(ct->findings.empty());
  const wchar_t* rows[4][4] = {
      {L"DIO", L"B", L"41", L""},
      {L"DIO", L"B", L"18", L""},
      {L"MON", L"M", L"3", L"C000-C002"},
      {L"ASC", L"A", L"11", L""},
  };
  for (const wstring& path : {cmt, t88}) {
    if (!open_through_dialog(p, path)) continue;
    CHECK(wait_until([&] { return row_count(p) == 4; }));
    CHECK(no_box(p));
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 4; ++c) CHECK_EQ(cell(p, i, c), rows[i][c]);
    CHECK_EQ(window_text(GetDlgItem(p.main, 1008)), path);
    CHECK_EQ(window_text(GetDlgItem(p.main, 1009)),
             path == cmt ? L"Cassette tape (CMT)" : L"Cassette tape (T88)");
    // The first program listed as the machine listed it; the second of the same name
    // beside it; machine language by a double-click as its load image.
    forget_records();
    select_only(p, 0);
    click(p.main, 1004);
    const Bytes listing = core_tape_bytes(ct, 0, 'T');
    CHECK(listing == Bytes(tapes::kNbasicListing, tapes::kNbasicListing + sizeof tapes::kNbasicListing - 1));
    expect_view(g_txtedit, scratch, L"DIO", listing);
    select_only(p, 1);
    click(p.main, 1004);
    expect_view(g_txtedit, scratch, L"DIO", core_tape_bytes(ct, 1, 'T'));
    select_only(p, 2);
    POINT pt = row_point(p, 2);
    PostMessageW(p.list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    CHECK(core_tape_bytes(ct, 2, 'B') == Bytes({0xC9, 0x01, 0x02}));
    expect_view(g_binedit, scratch, L"MON", core_tape_bytes(ct, 2, 'B'));
    select_only(p, 3);
    click(p.main, 1004);
    expect_view(g_txtedit, scratch, L"ASC", core_tape_bytes(ct, 3, 'T'));
  }
  delete ct;
  // A record with a wrong checksum: its finding once at open, every file listed; the
  // damaged one is not viewed (its finding again), the good one is.
  Bytes damaged = tapes::csave("GOOD", tapes::nbasic_program());
  Bytes m = tapes::monitor_save("MON", 0xC000, {1, 2, 3});
  m[16 + 4 + 3] ^= 0x40;
  tapes::append(damaged, m);
  write_bytes(bad, damaged);
  CoreTape* cb = core_tape(damaged);
  CHECK(cb->findings.size() == 1);
  click(p.main, 1002);
  HWND dlg = wait_window(p.pi.dwProcessId, L"#32770", L"OpenFile");
  if (CHECK(dlg != nullptr) && !cb->findings.empty()) {
    dialog_choose(dlg, bad);
    expect_boxes(p, {cb->findings[0]});
    CHECK(wait_until([&] { return row_count(p) == 2; }));
    CHECK_EQ(cell(p, 1, 0), L"MON");
    forget_records();
    select_only(p, 1);
    click(p.main, 1005);
    expect_boxes(p, {cb->findings[0]});
    CHECK(settle(p));
    CHECK(!exists(log_of(g_binedit)));
    select_only(p, 0);
    click(p.main, 1004);
    expect_view(g_txtedit, scratch, L"GOOD", core_tape_bytes(cb, 0, 'T'));
  }
  delete cb;
  command(p, 40002);
  CHECK(wait_until([&] { return row_count(p) == 0; }));
  CHECK_EQ(window_text(GetDlgItem(p.main, 1009)), L"");
  finish(p);
}

const Scenario kScenarios[] = {
    {"first_start", sc_first_start},
    {"saved_geometry", sc_saved_geometry},
    {"open_valid", sc_open_valid},
    {"open_layouts", sc_open_layouts},
    {"disks", sc_disks},
    {"disks_damaged", sc_disks_damaged},
    {"containers", sc_containers},
    {"nbasic_on_n88", sc_nbasic_on_n88},
    {"open_japanese_path", sc_open_japanese_path},
    {"command_line", sc_command_line},
    {"drop", sc_drop},
    {"open_failures", sc_open_failures},
    {"failed_catalogue", sc_failed_catalogue},
    {"cancel_dialog", sc_cancel_dialog},
    {"view", sc_view},
    {"view_cannot_create", sc_view_cannot_create},
    {"popup", sc_popup},
    {"no_editor", sc_no_editor},
    {"scratch_with_space", sc_scratch_with_space},
    {"export", sc_export},
    {"escape_and_about", sc_escape_and_about},
    {"options", sc_options},
    {"registry_after_exit", sc_registry_after_exit},
    {"old_settings", sc_old_settings},
    {"scratch_limits", sc_scratch_limits},
    {"tapes", sc_tapes},
};

void setup_work(const wstring& recorder) {
  make_images();
  g_txtedit = g_work + L"\\txtedit.exe";
  g_binedit = g_work + L"\\binedit.exe";
  CopyFileW(recorder.c_str(), g_txtedit.c_str(), FALSE);
  CopyFileW(recorder.c_str(), g_binedit.c_str(), FALSE);
}

// Opens the image given on the command line, prints the main window's rectangle, and
// ends the program once the file `done` exists (the screenshot has been taken).
int run_shot(const wstring& image, const wstring& done) {
  reg_delete_key();
  reg_set_dword(L"ox", 0);
  reg_set_dword(L"oy", 0);
  reg_set_dword(L"o_width", 560);
  reg_set_dword(L"o_height", 380);
  Prog p;
  if (!start(p, L"\"" + image + L"\"")) return 1;
  wait_until([&] { return row_count(p) > 0; });
  select_only(p, 0);
  RECT r = window_rect(p.main);
  std::printf("RECT %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
  wait_until([&] { return exists(done); }, 60000);
  finish(p);
  reg_delete_key();
  return 0;
}

// Opens the full 192-entry disk through the open dialog `runs` times with the timing
// build of the program, which appends one line per open to open-timing.txt beside it.
int run_bench(int runs) {
  reg_delete_key();
  wstring timing = g_toruvo.substr(0, g_toruvo.rfind(L'\\')) + L"\\open-timing.txt";
  DeleteFileW(timing.c_str());
  Prog p;
  if (!start(p)) return 1;
  for (int i = 0; i < runs; ++i) {
    if (!open_through_dialog(p, g_img.full)) break;
    wait_until([&] { return row_count(p) == 192; });
    auto lines = [&] {
      Bytes t = read_bytes(timing);
      return static_cast<int>(std::count(t.begin(), t.end(), '\n'));
    };
    wait_until([&] { return lines() > i; });
  }
  finish(p);
  Bytes t = read_bytes(timing);
  std::fwrite(t.data(), 1, t.size(), stdout);
  reg_delete_key();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && wcscmp(argv[1], L"--shot") == 0) {
    g_toruvo = argv[2];
    return run_shot(argv[3], argc >= 5 ? argv[4] : L"C:\\shot.done");
  }
  if (argc >= 5 && wcscmp(argv[1], L"--bench") == 0) {
    g_toruvo = argv[2];
    g_work = argv[3];
    CreateDirectoryW(g_work.c_str(), nullptr);
    make_images();
    return run_bench(_wtoi(argv[4]));
  }
  if (argc < 4) {
    std::printf("usage: driver TORUVO.EXE RECORDER.EXE WORKDIR [NAME-FILTER]\n");
    return 2;
  }
  g_toruvo = argv[1];
  g_work = argv[3];
  std::string filter = argc >= 5 ? utf8(argv[4]) : "";
  std::printf("system code page %u, user locale %04lx\n", GetACP(),
              static_cast<unsigned long>(GetUserDefaultLCID()));
  if (filter == "--limited") {
    // Started under a file-size limit, after a full run has made the work folder.
    g_txtedit = g_work + L"\\txtedit.exe";
    g_binedit = g_work + L"\\binedit.exe";
    name_images();
    g_scenario = "write_failures";
    sc_write_failures();
    std::printf("%s write_failures\n", g_failures ? "FAIL" : "ok  ");
    reg_delete_key();
    return g_failures ? 1 : 0;
  }
  CreateDirectoryW(g_work.c_str(), nullptr);
  setup_work(argv[2]);
  int run = 0;
  for (const Scenario& s : kScenarios) {
    if (!filter.empty() && std::string(s.name).find(filter) == std::string::npos) continue;
    g_scenario = s.name;
    g_scenario_failures = 0;
    DWORD t0 = GetTickCount();
    s.run();
    ++run;
    std::printf("%s %s (%lu ms)\n", g_scenario_failures ? "FAIL" : "ok  ", s.name,
                GetTickCount() - t0);
    std::fflush(stdout);
  }
  reg_delete_key();
  std::printf("%d scenarios, %d failed checks\n", run, g_failures);
  return g_failures ? 1 : 0;
}
