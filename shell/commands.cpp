// The commands: one dispatcher for buttons, menus and popups; Open, Close, Exit, View,
// Export, About and Options; the life of the open image.
#include "shell/app.h"  // first: windows.h before the other system headers

#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <new>
#include <string>

#include "res/resource.h"

namespace {

void exit_program() {
  if (g_app.file.open) close_file(g_app.file);
  PostQuitMessage(0);
}

void close_command() {
  if (!g_app.file.open) return;
  close_image();
  clear_list();
  update_fields(g_app.main);
}

// The selected row, or -1 when no row is selected or the row has no entry to read. A
// tape's file that its reader found damaged is not read: what the reader found about it
// is shown instead.
int selected_entry() {
  const int row = selected_row();
  if (row < 0 || static_cast<size_t>(row) >= g_app.rows.size()) return -1;
  if (file_entry_unreadable(g_app.file, static_cast<unsigned>(row))) return -1;
  return row;
}

// Writes one output file whole, as every output file is written (host_replace_file):
// beside it, flushed, then moved into place, so that a failure leaves what was there.
// Without `replace` a file already there stays and the result is HOST_ERR_EXISTS, without
// a message; any other failure has been shown.
HostError write_output_file(const wchar_t* path, const void* data, size_t size, bool replace) {
  HostReplace w;
  w.data = data;
  w.n = size;
  w.replace = replace;
  int err = 0;
  const HostError r = host_replace_file(path, w, &err);
  if (r != HOST_OK && r != HOST_ERR_EXISTS) {
    // A folder or device at the path, or a failure that set no number, is a refusal.
    SetLastError(err != 0 ? static_cast<DWORD>(err) : ERROR_ACCESS_DENIED);
    show_sys_error();
  }
  return r;
}

// A disk of a file of several that cannot be listed: no rows and no dialect, but the file
// stays open, so that another of its disks can be chosen.
void show_unlisted_disk() {
  g_app.rows.clear();
  clear_list();
  update_fields(g_app.main);
}

// The rows of the list: the mounted catalogue as it stands (a catalogue that could not be
// read whole keeps the entries read before the failure, though none is shown at once).
void take_rows() { file_rows(g_app.file, Charset::Pc88, g_app.rows); }

#ifdef TORUVO_OPEN_TIMING
// Benchmark build only: the time from the open dialog's return to the filled list.
LARGE_INTEGER g_open_returned;
void note_open_returned() { QueryPerformanceCounter(&g_open_returned); }
void note_list_filled() {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  double ms = 1000.0 * static_cast<double>(now.QuadPart - g_open_returned.QuadPart) /
              static_cast<double>(freq.QuadPart);
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  while (n > 0 && path[n - 1] != L'\\') --n;
  lstrcpyW(path + n, L"open-timing.txt");
  HANDLE h = CreateFileW(path, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  char line[64];
  int len = wsprintfA(line, "%d.%03d ms %u rows\r\n", static_cast<int>(ms),
                      static_cast<int>((ms - static_cast<int>(ms)) * 1000),
                      static_cast<unsigned>(g_app.rows.size()));
  DWORD done;
  WriteFile(h, line, static_cast<DWORD>(len), &done, nullptr);
  CloseHandle(h);
}
#else
void note_open_returned() {}
void note_list_filled() {}
#endif

}  // namespace

void set_busy(bool on) {
  SetCursor(on ? g_app.wait_cursor : g_app.arrow_cursor);
  g_app.busy = on;
}

void dispatch_command(HWND recv, WPARAM wp) {
  if (g_app.busy) return;
  set_busy(true);
  switch (LOWORD(wp)) {
    case IDC_EXIT:
    case CMD_EXIT:
      exit_program();
      break;
    case IDC_BROWSE:
    case CMD_OPEN:
      open_image(recv);
      show_opened_image();
      break;
    case CMD_CLOSE:
      close_command();
      break;
    case IDC_DISK:
      if (HIWORD(wp) == CBN_SELCHANGE && g_app.file.open) show_chosen_disk();
      break;
    case IDC_VIEW_TXT:
    case CMD_VIEW_TXT:
      if (g_app.file.open) view_entry(recv, VIEW_TEXT);
      break;
    case IDC_VIEW_BIN:
    case CMD_VIEW_BIN:
      if (g_app.file.open) view_entry(recv, VIEW_BINARY);
      break;
    case IDC_EXPORT:
    case CMD_EXPORT:
      if (g_app.file.open) export_entry(recv);
      break;
    case CMD_ABOUT:
      set_busy(false);
      open_about(recv);
      break;
    case CMD_OPTIONS:
      set_busy(false);
      open_options(recv);
      break;
    default:  // the list's id, 40004, Rename, Kill, Import, IDOK, IDCANCEL, the fields
      break;
  }
  set_busy(false);
}

void open_image(HWND recv) {
  wchar_t path[kPathChars];
  lstrcpynW(path, win_text(MSG_WIN_OPEN_NAME).c_str(), kPathChars);
  if (!file_dialog(recv, false, MSG_WIN_OPEN_FILTER, path, win_text(MSG_WIN_OPEN_TITLE).c_str(),
                   OFN_EXPLORER | OFN_LONGNAMES))
    return;
  note_open_returned();
  open_image_path(path);
}

void open_image_path(const wchar_t* path) {
  if (g_app.file.open) close_image();
  lstrcpynW(g_app.image_path, path, kPathChars);
  // Every kind of file by its content: a D88 file, a raw sector image, a ZIP or gzip
  // archive of them, a cassette tape. A path longer than the program holds is refused as
  // one that cannot be opened.
  g_app.file.way = OpenWay{false, false, false};
  if (wcslen(path) >= kPathChars) {
    g_app.image_path[0] = L'\0';
    sink_report(box_sink(), MSG_CANNOT_OPEN, {0});
    return;
  }
  if (open_file(g_app.file, wide_to_utf8(g_app.image_path), box_sink()) != 0) {
    g_app.image_path[0] = L'\0';
    return;
  }
  g_app.disk_index = 0;
  g_app.disk_layouts.clear();
  if (g_app.file.disks.size() > 1) g_app.disk_layouts = file_disk_layouts(g_app.file);
  show_disk_selector();
}

// Mounts the listed disk of the open image, loads its catalogue and shows it. A failed
// catalogue load leaves no rows of an earlier catalogue behind: the list is cleared and
// the fields show the image that is open. A failed mount closes a file of one disk; in a
// file of several it leaves the disk unlisted.
void show_opened_image() {
  if (!g_app.file.open) return;
  g_app.disk_mounted = false;
  // A tape's reader's first finding (a wrong checksum, a block cut short, bytes of no
  // file) is told as it is mounted; the files it could read are listed.
  const int r = mount_file_disk(g_app.file, static_cast<unsigned>(g_app.disk_index) + 1);
  take_rows();
  if (r != 0 && !g_app.file.catalog_failed) {
    if (g_app.file.disks.size() > 1) {
      show_unlisted_disk();
      return;
    }
    close_image();
    update_fields(g_app.main);
    return;
  }
  g_app.disk_mounted = true;
  if (r != 0) {
    clear_list();
    update_fields(g_app.main);
    return;
  }
  fill_list();
  update_fields(g_app.main);
  note_list_filled();
}

void show_chosen_disk() {
  const int n = chosen_disk();
  if (!g_app.file.open || n < 0) return;
  g_app.disk_index = static_cast<size_t>(n);
  show_opened_image();
}

// The disk selector goes with the file: it is hidden here.
void close_image() {
  if (!g_app.file.open) return;
  close_file(g_app.file);
  g_app.rows.clear();
  g_app.disk_layouts.clear();
  g_app.disk_mounted = false;
  g_app.image_path[0] = L'\0';
  show_disk_selector();
  empty_scratch();
}

void view_entry(HWND recv, char request) {
  const int row = selected_entry();
  if (row < 0) return;
  const EntryRecord& e = g_app.rows[static_cast<size_t>(row)];
  const char mode = file_view_mode(g_app.file, static_cast<unsigned>(row), request);
  const wchar_t* editor = mode == VIEW_TEXT ? g_app.settings.edittxt : g_app.settings.editbin;
  if (!editor[0]) {
    show_box(mode == VIEW_TEXT ? MSG_WIN_NO_TEXT_EDITOR : MSG_WIN_NO_BINARY_EDITOR);
    return;
  }
  wchar_t name[16];
  sjis_to_wide(e.program_file_name.c_str(), name, 16);
  wchar_t path[kScratchChars];
  if (wcslen(g_app.scratch_dir) + 1 + wcslen(name) >= kScratchChars) {
    show_box(MSG_WIN_SCRATCH_TOO_LONG);
    return;
  }
  _snwprintf(path, kScratchChars, L"%ls\\%ls", g_app.scratch_dir, name);
  path[kScratchChars - 1] = L'\0';
  // The view as the program has always made it: a protected program (attribute 0xA0)
  // decoded and listed whole, machine language of attribute 1 without its address header
  // on either dialect unless the header is to be kept.
  ViewAsked asked;
  asked.request = mode;
  asked.plain = true;
  asked.whole = true;
  asked.skip = SKIP_BY_ATTR;
  asked.keep_header = IsDlgButtonChecked(g_app.main, IDC_KEEP_HEADER) == BST_CHECKED;
  View v;
  std::string view;
  try {
    if (file_view(g_app.file, static_cast<unsigned>(row), asked, v, view) != 0) return;
  } catch (const std::bad_alloc&) {
    show_box(MSG_WIN_NO_MEMORY);
    return;
  }
  // A view that did not reach the file whole is not handed to an editor.
  if (write_output_file(path, view.data(), view.size(), true) != HOST_OK) return;
  wchar_t current[kPathChars];
  GetCurrentDirectoryW(kPathChars, current);
  // Quoted, so a scratch path holding spaces reaches the editor as one argument.
  wchar_t params[kScratchChars + 3];
  _snwprintf(params, kScratchChars + 3, L"\"%ls\"", path);
  params[kScratchChars + 2] = L'\0';
  ShellExecuteW(recv, nullptr, editor, params, current, SW_SHOW);
}

void export_entry(HWND recv) {
  const int row = selected_entry();
  if (row < 0) return;
  wchar_t path[kPathChars];
  sjis_to_wide(g_app.rows[static_cast<size_t>(row)].program_file_name.c_str(), path, kPathChars);
  // The file's bytes as the disk stores them.
  std::string content;
  try {
    if (read_file_entry(g_app.file, static_cast<unsigned>(row), content, false) != 0) return;
  } catch (const std::bad_alloc&) {
    show_box(MSG_WIN_NO_MEMORY);
    return;
  }
  if (!file_dialog(recv, true, MSG_WIN_EXPORT_FILTER, path, win_text(MSG_WIN_EXPORT_TITLE).c_str(),
                   OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES))
    return;
  if (write_output_file(path, content.data(), content.size(), false) == HOST_ERR_EXISTS) {
    if (MessageBoxW(recv, win_text(MSG_WIN_OVERWRITE).c_str(), win_text(MSG_WIN_OVERWRITE_CAPTION).c_str(),
                    MB_YESNO) == IDYES)
      write_output_file(path, content.data(), content.size(), true);
  }
}
