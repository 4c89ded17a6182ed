// The Options dialog (template 102), where the two editor paths are set, and the About
// dialog (template 106).
#include "shell/app.h"  // first: windows.h before the other system headers

#include <commdlg.h>

#include "res/resource.h"

namespace {

// "ﾃｷｽﾄｴﾃﾞｨﾀ選択" (select text editor)
const char kTitleTextEditor[] = "\xc3\xb7\xbd\xc4\xb4\xc3\xde\xa8\xc0\x91I\x91\xf0";
// "ﾊﾞｲﾅﾘｴﾃﾞｨﾀ選択" (select binary editor)
const char kTitleBinaryEditor[] = "\xca\xde\xb2\xc5\xd8\xb4\xc3\xde\xa8\xc0\x91I\x91\xf0";

}  // namespace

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
  wchar_t path[kPathChars] = L"*.exe";
  wchar_t title[32];
  sjis_to_wide(target == g_app.settings.edittxt ? kTitleTextEditor : kTitleBinaryEditor, title,
               32);
  if (file_dialog(owner, false, L"Application (*.exe)\0*.EXE\0All Files (*.*)\0*.*\0", path,
                  title, OFN_EXPLORER | OFN_LONGNAMES))
    lstrcpynW(target, path, kPathChars);
}

INT_PTR CALLBACK about_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_CLOSE || (msg == WM_COMMAND && wp == IDC_OK)) EndDialog(hwnd, 0);
  return FALSE;
}
