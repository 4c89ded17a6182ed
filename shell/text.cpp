// Shift-JIS texts meet the wide API here: every message, name and caption the program
// holds as Shift-JIS bytes is converted with code page 932, so it reads right whatever
// the system's own code page is. The common file dialogs are opened here too.
#include "shell/app.h"

#include <commdlg.h>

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

void show_message(const char* sjis_text) {
  wchar_t text[1024];
  sjis_to_wide(sjis_text, text, 1024);
  MessageBoxW(g_app.main, text, L"Toruvo", MB_OK);
}

// A core message as the program shows it: its own Shift-JIS text, in a box of its own (a
// message with a cause shows the cause's box first).
static void show_text(void*, const char* sjis_text) { show_message(sjis_text); }
static void report_box(void*, const Message& m) { program_texts(m, show_text, nullptr); }

MessageSink box_sink() { return MessageSink{report_box, nullptr}; }

bool file_dialog(HWND owner, bool save, const wchar_t* filter, wchar_t* path,
                 const wchar_t* title, DWORD flags) {
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kPathChars;
  ofn.lpstrTitle = title;
  ofn.Flags = flags;
  return (save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) != 0;
}
