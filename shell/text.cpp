// Shift-JIS texts meet the wide API here: every message, name and caption the program
// shows comes as Shift-JIS bytes (the table of messages, host/message.h, and the disk's
// names) and is converted with code page 932, so it reads right whatever the system's own
// code page is. The common file dialogs are opened here too.
#include "shell/app.h"

#include <commdlg.h>

#include <string>
#include <vector>

void sjis_to_wide(const char* sjis, wchar_t* out, int cap) {
  if (cap <= 0) return;
  out[0] = L'\0';
  if (!sjis || !sjis[0]) return;
  if (MultiByteToWideChar(932, 0, sjis, -1, out, cap) > 0) return;
  // Too long for out: convert into a larger buffer and keep what fits.
  static wchar_t whole[8192];
  int n = MultiByteToWideChar(932, 0, sjis, -1, whole, 8192);
  if (n <= 0) return;
  int keep = n - 1 < cap - 1 ? n - 1 : cap - 1;
  if (keep > 0 && IS_HIGH_SURROGATE(whole[keep - 1])) --keep;
  for (int i = 0; i < keep; ++i) out[i] = whole[i];
  out[keep] = L'\0';
}

std::string wide_to_utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::wstring win_text(uint16_t id, std::initializer_list<MsgArg> args) {
  const Message m = make_message(id, args);
  std::vector<wchar_t> text(1024);
  if (program_shows(id)) {
    char sjis[1024];
    program_text(m, sjis, sizeof sjis);
    sjis_to_wide(sjis, text.data(), static_cast<int>(text.size()));
  } else {
    // A text the table composes (the disk selector's item): its details are UTF-8.
    const std::string utf8 = msg_text(m, MSG_EN);
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    text.assign(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), n);
  }
  return std::wstring(text.data());
}

void show_message(const char* sjis_text) {
  wchar_t text[1024];
  sjis_to_wide(sjis_text, text, 1024);
  MessageBoxW(g_app.main, text, win_text(MSG_WIN_CAPTION).c_str(), MB_OK);
}

void show_box(uint16_t id) { MessageBoxW(g_app.main, win_text(id).c_str(), win_text(MSG_WIN_CAPTION).c_str(), MB_OK); }

// A core message as the program shows it: its own Shift-JIS text, in a box of its own (a
// message with a cause shows the cause's box first).
static void show_text(void*, const char* sjis_text) { show_message(sjis_text); }
static void report_box(void*, const Message& m) { program_texts(m, show_text, nullptr); }

MessageSink box_sink() { return MessageSink{report_box, nullptr}; }

bool file_dialog(HWND owner, bool save, uint16_t filter_id, wchar_t* path, const wchar_t* title, DWORD flags) {
  // The table's filter separates its parts with '|'; the dialog takes them NUL-separated,
  // the whole ended by two NULs.
  std::wstring filter = win_text(filter_id);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.push_back(L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kPathChars;
  ofn.lpstrTitle = title;
  ofn.Flags = flags;
  return (save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) != 0;
}
