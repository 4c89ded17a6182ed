// The commands: one dispatcher for buttons, menus and popups; Open, Close, Exit, View,
// Export, About and Options; the life of the open image.
#include "shell/app.h"  // first: windows.h before the other system headers

#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <string>

#include "render/render.h"
#include "res/resource.h"

namespace {

// "テキストエディタが設定されていません" (no text editor has been set)
const char kMsgNoTextEditor[] =
    "\x83" "e\x83L\x83X\x83g\x83G\x83" "f\x83" "B\x83^\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea"
    "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
// "バイナリエディタが設定されていません" (no binary editor has been set)
const char kMsgNoBinaryEditor[] =
    "\x83o\x83" "C\x83i\x83\x8a\x83G\x83" "f\x83" "B\x83^\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea"
    "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
// "メモリ確保できません" (memory cannot be allocated)
const char kMsgNoMemory[] = "\x83\x81\x83\x82\x83\x8a\x8am\x95\xdb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
// "ファイルが存在しています。上書きしますか？" (the file exists; overwrite it?)
const char kMsgOverwrite[] =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7"
    "\x81" "B\x8f\xe3\x8f\x91\x82\xab\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81H";
// "上書確認" (overwrite confirmation)
const char kCapOverwrite[] = "\x8f\xe3\x8f\x91\x8am\x94" "F";
// "作業フォルダのパスが長すぎます" (the scratch folder's path is too long)
const char kMsgScratchTooLong[] =
    "\x8d\xec\x8b\xc6\x83t\x83H\x83\x8b\x83_\x82\xcc\x83p\x83X\x82\xaa\x92\xb7\x82\xb7\x82\xac"
    "\x82\xdc\x82\xb7";

void exit_program() {
  if (g_app.image_open) {
    if (g_app.vol.image.file) host_close(g_app.vol.image.file);
    g_app.vol.image.file = nullptr;
    g_app.image_open = false;
  }
  PostQuitMessage(0);
}

void close_command() {
  if (!g_app.image_open) return;
  close_image();
  clear_list();
  update_fields(g_app.main);
}

// The selected row's entry, or nullptr when no row is selected or the row has no entry.
// A tape's file that its reader found damaged is not read: what the reader found about it
// is shown instead.
CatalogEntry* selected_entry() {
  int row = selected_row();
  if (row < 0 || static_cast<unsigned>(row) >= g_app.vol.catalog_count) return nullptr;
  if (g_app.vol.tape && g_app.tape.files[static_cast<size_t>(row)].damaged) {
    for (const TapeFinding& t : g_app.tape.findings)
      if (tape_finding_row(t) == row) {
        report_finding(box_sink(), t);
        break;
      }
    return nullptr;
  }
  return g_app.vol.catalog[row];
}

// The entry's host name as a wide string: entry_file_name, made safe from device names.
void host_name_of(const CatalogEntry& e, wchar_t* out, int cap) {
  char name[10];
  char safe[12];
  entry_file_name(e, name);
  safe_host_name(name, safe);
  sjis_to_wide(safe, out, cap);
}

uint8_t* alloc_content(uint32_t size) {
  return static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, size != 0 ? size : 1));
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

bool gather_output(void* ctx, const uint8_t* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return true;
}

// A disk of a file of several that cannot be listed: no rows and no dialect, but the file
// stays open, so that another of its disks can be chosen.
void show_unlisted_disk() {
  clear_catalog(g_app.vol);
  clear_list();
  update_fields(g_app.main);
}

void quiet(void*, const Message&) {}

// The layout each disk of the open file mounts in, for the disk selector's items: each is
// mounted on its own, quietly, from the same file.
void find_layouts() {
  g_app.disk_layouts.assign(g_app.disks.size(), LAYOUT_COUNT);
  if (g_app.is_tape || g_app.disks.size() < 2) return;
  std::unique_ptr<Volume> probe(new Volume());
  for (size_t i = 0; i < g_app.disks.size(); ++i) {
    probe->sink = MessageSink{quiet, nullptr};
    probe->image.file = g_app.vol.image.file;
    if (choose_disk(probe->image, g_app.disks, i) == DISK_FOUND && mount_disk(*probe) == 0)
      g_app.disk_layouts[i] = probe->image.layout;
    clear_catalog(*probe);
    probe->image.file = nullptr;
  }
}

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
                      g_app.vol.catalog_count);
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
      if (HIWORD(wp) == CBN_SELCHANGE && g_app.image_open) show_chosen_disk();
      break;
    case IDC_VIEW_TXT:
    case CMD_VIEW_TXT:
      if (g_app.image_open) view_entry(recv, VIEW_TEXT);
      break;
    case IDC_VIEW_BIN:
    case CMD_VIEW_BIN:
      if (g_app.image_open) view_entry(recv, VIEW_BINARY);
      break;
    case IDC_EXPORT:
    case CMD_EXPORT:
      if (g_app.image_open) export_entry(recv);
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
  wchar_t path[kPathChars] = L"*.D88";
  if (!file_dialog(recv, false,
                   L"DiskImage (*.D88)\0*.D88\0"
                   L"Raw, D77, archive (*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ)\0*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ\0"
                   L"Tape (*.CMT;*.T88)\0*.CMT;*.T88\0All Files (*.*)\0*.*\0",
                   path,
                   L"OpenFile", OFN_EXPLORER | OFN_LONGNAMES))
    return;
  note_open_returned();
  open_image_path(path);
}

void open_image_path(const wchar_t* path) {
  if (g_app.image_open) close_image();
  lstrcpynW(g_app.image_path, path, kPathChars);
  // Every kind of file by its content: a D88 file, a raw sector image, a ZIP or gzip
  // archive of them, a cassette tape.
  HostFile* f = nullptr;
  MediaFault fault;
  const int opened = wcslen(path) < kPathChars ? media_open(g_app.image_path, nullptr, g_app.media, &f, &fault)
                                               : MEDIA_CANNOT_OPEN;
  if (opened == MEDIA_OPENED && g_app.media.kind == MEDIA_TAPE &&
      read_tape(reinterpret_cast<const uint8_t*>(g_app.media.tapes[0].bytes.data()),
                g_app.media.tapes[0].bytes.size(), g_app.tape) == TAPE_IS_NONE) {
    g_app.media = Media();
    g_app.tape = Tape();
    if (f) host_close(f);
    f = nullptr;
    g_app.image_path[0] = L'\0';
    show_message(kMsgBadFormat);
    return;
  }
  if (opened != MEDIA_OPENED) {
    g_app.image_path[0] = L'\0';
    g_app.media = Media();
    if (opened == MEDIA_CANNOT_OPEN)
      show_message(kMsgCannotOpen);
    else if (fault.id == MSG_BAD_FORMAT)
      show_message(kMsgBadFormat);
    else
      sink_report(box_sink(), media_message(fault));
    return;
  }
  g_app.is_tape = g_app.media.kind == MEDIA_TAPE;
  if (g_app.is_tape) {
    // A tape is its one "disk"; its bytes now live in g_app.tape.
    g_app.media.tapes.clear();
    g_app.disks.assign(1, DiskSlot());
  } else {
    g_app.disks = g_app.media.disks;
  }
  g_app.vol.image.file = f;
  g_app.disk_index = 0;
  g_app.image_open = true;
  find_layouts();
  show_disk_selector();
}

// Mounts the listed disk of the open image, loads its catalogue and shows it. A failed
// catalogue load leaves no rows of an earlier catalogue behind: the list is cleared and
// the fields show the image that is open. A failed mount closes a file of one disk; in a
// file of several it leaves the disk unlisted.
void show_opened_image() {
  if (!g_app.image_open) return;
  g_app.disk_mounted = false;
  if (g_app.is_tape) {
    // What the tape's reader found (a wrong checksum, a block cut short, bytes of no
    // file) is told once; the files it could read are listed.
    if (!g_app.tape.findings.empty()) report_finding(box_sink(), g_app.tape.findings[0]);
    mount_tape(g_app.vol, g_app.tape);
    g_app.disk_mounted = true;
    fill_list(g_app.vol);
    update_fields(g_app.main);
    note_list_filled();
    return;
  }
  if (choose_disk(g_app.vol.image, g_app.disks, g_app.disk_index) != DISK_FOUND) {
    // Only a disk after the first: its size runs past the end of the file.
    show_message(kMsgBadFormat);
    show_unlisted_disk();
    return;
  }
  if (mount_disk(g_app.vol) != 0) {
    if (g_app.disks.size() > 1) {
      show_unlisted_disk();
      return;
    }
    close_image();
    update_fields(g_app.main);
    return;
  }
  g_app.disk_mounted = true;
  if (load_catalog(g_app.vol) != 0) {
    clear_list();
    update_fields(g_app.main);
    return;
  }
  fill_list(g_app.vol);
  update_fields(g_app.main);
  note_list_filled();
}

void show_chosen_disk() {
  const int n = chosen_disk();
  if (!g_app.image_open || n < 0) return;
  g_app.disk_index = static_cast<size_t>(n);
  show_opened_image();
}

// The disk selector goes with the file: it is hidden here.
void close_image() {
  if (!g_app.image_open) return;
  clear_catalog(g_app.vol);
  if (g_app.vol.image.file) host_close(g_app.vol.image.file);
  g_app.vol.image.file = nullptr;
  g_app.vol.tape = nullptr;
  g_app.is_tape = false;
  g_app.tape = Tape();
  g_app.media = Media();
  g_app.disks.clear();
  g_app.disk_layouts.clear();
  g_app.disk_mounted = false;
  g_app.image_path[0] = L'\0';
  g_app.image_open = false;
  show_disk_selector();
  empty_scratch();
}

void view_entry(HWND recv, char request) {
  CatalogEntry* e = selected_entry();
  if (!e) return;
  char mode = choose_view_mode(request, *e);
  const wchar_t* editor = mode == VIEW_TEXT ? g_app.settings.edittxt : g_app.settings.editbin;
  if (!editor[0]) {
    show_message(mode == VIEW_TEXT ? kMsgNoTextEditor : kMsgNoBinaryEditor);
    return;
  }
  wchar_t name[16];
  host_name_of(*e, name, 16);
  wchar_t path[kScratchChars];
  if (wcslen(g_app.scratch_dir) + 1 + wcslen(name) >= kScratchChars) {
    show_message(kMsgScratchTooLong);
    return;
  }
  uint8_t* content = alloc_content(e->size_bytes);
  if (!content) {
    show_message(kMsgNoMemory);
    return;
  }
  _snwprintf(path, kScratchChars, L"%ls\\%ls", g_app.scratch_dir, name);
  path[kScratchChars - 1] = L'\0';
  if (read_chain(g_app.vol, e->first_cluster, content, e->size_bytes) != 0) {
    LocalFree(content);
    return;
  }
  // A protected program (attribute 0xA0) is opened as the program it holds: decoded.
  program_content(*e, content, e->size_bytes);
  bool keep_header = IsDlgButtonChecked(g_app.main, IDC_KEEP_HEADER) == BST_CHECKED;
  std::string view;
  Output out{gather_output, &view, false};
  write_view_file(out, *e, mode, content, g_app.vol.os_type, keep_header, 0, SKIP_BY_ATTR);
  LocalFree(content);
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
  CatalogEntry* e = selected_entry();
  if (!e) return;
  wchar_t path[kPathChars];
  host_name_of(*e, path, kPathChars);
  uint8_t* content = alloc_content(e->size_bytes);
  if (!content) {
    show_message(kMsgNoMemory);
    return;
  }
  if (read_chain(g_app.vol, e->first_cluster, content, e->size_bytes) != 0) {
    LocalFree(content);
    return;
  }
  if (!file_dialog(recv, true, L"All Files\0\0", path, L"Export File",
                   OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES)) {
    LocalFree(content);
    return;
  }
  if (write_output_file(path, content, e->size_bytes, false) == HOST_ERR_EXISTS) {
    wchar_t question[128], caption[32];
    sjis_to_wide(kMsgOverwrite, question, 128);
    sjis_to_wide(kCapOverwrite, caption, 32);
    if (MessageBoxW(recv, question, caption, MB_YESNO) == IDYES) write_output_file(path, content, e->size_bytes, true);
  }
  LocalFree(content);
}
