// The Options dialog (template 102), where the two editor paths are set, and the About
// dialog (template 106).
#include "shell/app.h"  // first: windows.h before the other system headers

#include <commdlg.h>

#include "res/resource.h"

void open_options(HWND owner) {
  DialogBoxParamW(g_app.instance, MAKEINTRESOURCEW(IDD_OPTIONS), owner, options_proc, 0);
}

void open_about(HWND owner) {
  DialogBoxParamW(g_app.instance, MAKEINTRESOURCEW(IDD_ABOUT), owner, about_proc, 0);
}

// Commands are matched on the whole wParam: only clicks of the four buttons act; edit
// notifications and IDCANCEL from the Escape key are ignored.
INT_PTR CALLBACK options_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
  AppSettings& s = g_app.settings;
  switch (msg) {
    case WM_SHOWWINDOW:
      SetDlgItemTextW(hwnd, IDC_EDITTXT, s.edittxt);
      SetDlgItemTextW(hwnd, IDC_EDITBIN, s.editbin);
      break;
    case WM_COMMAND:
      if (wp == IDC_BROWSE_TXT) {
        choose_editor(hwnd, s.edittxt);
        SetDlgItemTextW(hwnd, IDC_EDITTXT, s.edittxt);
      } else if (wp == IDC_BROWSE_BIN) {
        choose_editor(hwnd, s.editbin);
        SetDlgItemTextW(hwnd, IDC_EDITBIN, s.editbin);
      } else if (wp == IDC_OK) {
        g_app.settings_dirty = true;
        GetDlgItemTextW(hwnd, IDC_EDITTXT, s.edittxt, kPathChars);
        GetDlgItemTextW(hwnd, IDC_EDITBIN, s.editbin, kPathChars);
        EndDialog(hwnd, 0);
      } else if (wp == IDC_CANCEL) {
        EndDialog(hwnd, 0);
      }
      break;
    case WM_CLOSE:
      EndDialog(hwnd, 0);
      break;
    default:
      break;
  }
  return FALSE;
}

void choose_editor(HWND owner, wchar_t* target) {
  wchar_t path[kPathChars];
  lstrcpynW(path, win_text(MSG_WIN_EDITOR_NAME).c_str(), kPathChars);
  const std::wstring title =
      win_text(target == g_app.settings.edittxt ? MSG_WIN_TEXT_EDITOR_TITLE : MSG_WIN_BINARY_EDITOR_TITLE);
  if (file_dialog(owner, false, MSG_WIN_EDITOR_FILTER, path, title.c_str(), OFN_EXPLORER | OFN_LONGNAMES))
    lstrcpynW(target, path, kPathChars);
}

INT_PTR CALLBACK about_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_CLOSE || (msg == WM_COMMAND && wp == IDC_OK)) EndDialog(hwnd, 0);
  return FALSE;
}
