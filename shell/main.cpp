// Entry point, settings and the scratch folder.
//
// Settings: HKEY_CURRENT_USER "Software\Quimbel\Toruvo", ten values of the names of the
// AppSettings fields. The eight numbers are REG_DWORD values of 4 bytes; the two editor
// paths are REG_SZ. An earlier version wrote the same types through the ANSI API; the
// registry keeps REG_SZ as UTF-16 whichever API wrote it, so they read as they are.
#include "shell/app.h"  // first: windows.h before the other system headers

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>

#include "res/resource.h"

App g_app;

namespace {

const wchar_t kSettingsKey[] = L"Software\\Quimbel\\Toruvo";

constexpr int kMinWidth = 475;
constexpr int kMinHeight = 235;

struct NumberValue {
  const wchar_t* name;
  int32_t AppSettings::*field;
};

const NumberValue kNumbers[] = {
    {L"ox", &AppSettings::ox},       {L"oy", &AppSettings::oy},
    {L"o_width", &AppSettings::o_width}, {L"o_height", &AppSettings::o_height},
    {L"LV_w1", &AppSettings::LV_w1}, {L"LV_w2", &AppSettings::LV_w2},
    {L"LV_w3", &AppSettings::LV_w3}, {L"LV_w4", &AppSettings::LV_w4},
};

HKEY open_settings_key() {
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_CURRENT_USER, kSettingsKey, &key) == ERROR_SUCCESS) return key;
  if (RegCreateKeyW(HKEY_CURRENT_USER, kSettingsKey, &key) == ERROR_SUCCESS) return key;
  return nullptr;
}

// A path value is taken only when it reads whole and is shorter than 255 characters.
void read_path(HKEY key, const wchar_t* name, wchar_t* target) {
  target[0] = L'\0';
  wchar_t buf[kPathChars + 1];
  DWORD size = kPathChars * sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
      ERROR_SUCCESS)
    return;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return;
  size_t chars = size / sizeof(wchar_t);
  buf[chars] = L'\0';  // the stored text need not be terminated
  size_t len = wcsnlen(buf, chars);
  if (len >= kPathChars - 1) return;
  wmemcpy(target, buf, len + 1);
}

void write_path(HKEY key, const wchar_t* name, const wchar_t* path) {
  DWORD bytes = static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t));
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes);
}

// Each field is tested by itself against the desktop's right and bottom edges.
void clamp_geometry(AppSettings& s) {
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  if (s.ox > desk.right || s.ox < 0) s.ox = 0;
  if (s.oy > desk.bottom || s.oy < 0) s.oy = 0;
  if (s.o_width > desk.right || s.o_width < kMinWidth) s.o_width = kMinWidth;
  if (s.o_height > desk.bottom || s.o_height < kMinHeight) s.o_height = kMinHeight;
}

// The scratch folder: a fresh name from the system in the user's temporary folder,
// made a directory. 0 on success.
int make_scratch() {
  wchar_t temp[256];
  GetTempPathW(256, temp);
  GetTempFileNameW(temp, L"N88", 0, g_app.scratch_dir);
  DeleteFileW(g_app.scratch_dir);
  if (!CreateDirectoryW(g_app.scratch_dir, nullptr)) {
    show_sys_error();
    return 1;
  }
  return 0;
}

// The image named on the command line, if any ("Open with", a file dropped on the icon).
void take_start_image() {
  g_app.start_image[0] = L'\0';
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return;
  if (argc >= 2) lstrcpynW(g_app.start_image, argv[1], kLongPathChars);
  LocalFree(argv);
}

}  // namespace

void load_settings() {
  HKEY key = open_settings_key();
  if (!key) {
    show_box(MSG_WIN_REGISTRY);
    return;
  }
  for (const NumberValue& v : kNumbers) {
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG r = RegQueryValueExW(key, v.name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                              &size);
    g_app.settings.*v.field = r == ERROR_SUCCESS ? static_cast<int32_t>(value) : 0;
  }
  read_path(key, L"edittxt", g_app.settings.edittxt);
  read_path(key, L"editbin", g_app.settings.editbin);
  RegCloseKey(key);
}

void save_settings() {
  HKEY key = open_settings_key();
  if (!key) {
    show_box(MSG_WIN_REGISTRY);
    return;
  }
  for (const NumberValue& v : kNumbers) {
    DWORD value = static_cast<DWORD>(g_app.settings.*v.field);
    RegSetValueExW(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
  }
  write_path(key, L"edittxt", g_app.settings.edittxt);
  write_path(key, L"editbin", g_app.settings.editbin);
  RegCloseKey(key);
}

void empty_scratch() {
  wchar_t pattern[kScratchChars + 8];
  _snwprintf(pattern, kScratchChars + 8, L"%ls\\*.*", g_app.scratch_dir);
  pattern[kScratchChars + 7] = L'\0';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    show_sys_error();
    return;
  }
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    wchar_t path[kScratchChars + MAX_PATH + 2];
    _snwprintf(path, sizeof path / sizeof path[0], L"%ls\\%ls", g_app.scratch_dir,
               found.cFileName);
    path[sizeof path / sizeof path[0] - 1] = L'\0';
    DeleteFileW(path);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void show_sys_error() {
  DWORD err = GetLastError();
  wchar_t sys[256];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           err, LANG_USER_DEFAULT, sys, 256, nullptr);
  if (n == 0) lstrcpynW(sys, win_text(MSG_WIN_NO_SYSTEM_TEXT).c_str(), 256);
  // "ErrNo=5($5)", then the system's text on the next line; the box holds 319 characters.
  std::wstring text = win_text(MSG_WIN_SYSTEM_ERROR, {err, err}) + L"\n" + sys;
  if (text.size() > 319) text.resize(319);
  MessageBoxW(g_app.main, text.c_str(), win_text(MSG_WIN_CAPTION).c_str(), MB_OK);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_app.instance = instance;
  g_app.settings_dirty = false;
  g_app.image_path[0] = L'\0';
  take_start_image();

  INITCOMMONCONTROLSEX cc{sizeof cc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&cc);

  load_settings();
  clamp_geometry(g_app.settings);
  if (make_scratch() != 0) return 1;

  g_app.main_menu = LoadMenuW(instance, MAKEINTRESOURCEW(IDM_MAIN));
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, main_proc, 0);
  g_app.main = nullptr;
  // The quit message that ended the main window is still queued: take it, so that a box
  // of the shut-down (a registry error) stays up until the user closes it.
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);

  if (g_app.settings_dirty) save_settings();
  empty_scratch();
  RemoveDirectoryW(g_app.scratch_dir);
  return 0;
}
