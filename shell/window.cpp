// The main window (dialog template 101) and its file list (control 1003).
//
// The list shows the Catalog in directory order, one row per entry, never sorted; the
// rows are made from the entries, which stay as the catalogue made them:
//   column 0 "Filename"  the entry's clean_name (volume/names.h)   left    LV_w1 (120)
//   column 1 "Attr"      type letter M, B, A or ?                  centre  LV_w2 (50)
//   column 2 "Size"      cluster count                              right   LV_w3 (45)
//   column 3 "Addr"      start-end[,exec] of machine language       left    LV_w4 (130)
//
// A file of several disks (a D88 file of several, an archive of several images) shows a
// disk selector beside the TYPE field, which gives up the room it does not need: a
// drop-down of "1: 2D, NAME", "2: 2HD, no name", ..., each disk's layout beside its number
// and name (and the archive member it came from). The list keeps its place. A file of one
// disk shows none, and the window is as it has always been.
#include "shell/app.h"  // first: windows.h before the other system headers

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "res/resource.h"

namespace {

constexpr UINT WM_OPEN_START_IMAGE = WM_APP + 1;

// The disk selector, in pixels: the height of its open drop-down, the narrowest its open
// list is, and the space between it and the TYPE field. The TYPE field keeps this share of
// its width (in tenths): enough for "Micro Disk Basic".
constexpr int kDiskSelectorDropHeight = 200;
constexpr int kDiskSelectorDropWidth = 260;
constexpr int kDiskSelectorGap = 4;
constexpr int kTypeShare = 5;
constexpr int kMemberLabelChars = 128;  // an archive member's name in a selector item

constexpr int kDiskNameChars = 17;  // a disk's name in the header, 16 bytes, and its NUL

struct Column {
  uint16_t heading;  // a message of the table
  int format;
  int32_t AppSettings::*width;
  int default_width;
};

const Column kColumns[4] = {
    {MSG_WIN_COLUMN_NAME, LVCFMT_LEFT, &AppSettings::LV_w1, 120},
    {MSG_WIN_COLUMN_ATTR, LVCFMT_CENTER, &AppSettings::LV_w2, 50},
    {MSG_WIN_COLUMN_SIZE, LVCFMT_RIGHT, &AppSettings::LV_w3, 45},
    {MSG_WIN_COLUMN_ADDR, LVCFMT_LEFT, &AppSettings::LV_w4, 130},
};

void set_cell(int row, int column, const wchar_t* text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text);
  SendMessageW(g_app.list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&item));
}

void add_row(int row, const EntryRecord& e) {
  wchar_t name[16];
  sjis_to_wide(e.program_name.c_str(), name, 16);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = name;
  item.lParam = 0;
  SendMessageW(g_app.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));

  wchar_t letter[2] = {static_cast<wchar_t>(e.type), L'\0'};
  set_cell(row, 1, letter);

  // A tape's file has no clusters: its length in bytes.
  wchar_t size[16];
  if (file_is_tape(g_app.file))
    _snwprintf(size, 16, L"%u", static_cast<unsigned>(e.length));
  else
    _snwprintf(size, 16, L"%d", static_cast<int>(e.clusters));
  size[15] = L'\0';
  set_cell(row, 2, size);

  if (!e.addr.empty()) {
    wchar_t text[16];
    sjis_to_wide(e.addr.c_str(), text, 16);
    set_cell(row, 3, text);
  }
}

// The first WM_SHOWWINDOW: columns, font, subclassing, menu bar, layout, saved geometry.
// The move to the saved geometry sends WM_MOVE and WM_SIZE like any other, so a first
// start saves where the window stood at exit.
void first_show(HWND hwnd) {
  RECT list_rect, main_rect;
  GetWindowRect(g_app.list, &list_rect);
  GetWindowRect(hwnd, &main_rect);
  g_app.list_top = list_rect.top - main_rect.top - 10;
  GetWindowRect(GetDlgItem(hwnd, IDC_TYPE), &g_app.type_field);
  MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(&g_app.type_field), 2);
  init_list();
  g_app.prev_list_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_app.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_proc)));
  SetMenu(hwnd, g_app.main_menu);
  layout_list(hwnd);
  const AppSettings& s = g_app.settings;
  if (s.o_width != 0 && s.o_height != 0) MoveWindow(hwnd, s.ox, s.oy, s.o_width, s.o_height, FALSE);
  if (g_app.start_image[0]) PostMessageW(hwnd, WM_OPEN_START_IMAGE, 0, 0);
}

// The first of WM_CLOSE and WM_DESTROY: geometry and widths to the settings, the font
// and the menus released, the modal run ended.
void clean_up(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  AppSettings& s = g_app.settings;
  s.ox = r.left;
  s.oy = r.top;
  s.o_width = r.right - r.left;
  s.o_height = r.bottom - r.top;
  if (read_col_widths()) g_app.settings_dirty = true;
  DeleteObject(g_app.list_font);
  g_app.list_font = nullptr;
  DestroyMenu(g_app.item_popup);
  DestroyMenu(g_app.back_popup);
  SetMenu(hwnd, nullptr);
  DestroyMenu(g_app.main_menu);
  g_app.item_popup = g_app.back_popup = g_app.main_menu = nullptr;
  PostQuitMessage(0);
}

// An image named on the command line or dropped on the window opens as Open would open
// the file chosen in its dialog.
void open_given_image(const wchar_t* path) {
  if (g_app.busy) return;
  set_busy(true);
  open_image_path(path);
  show_opened_image();
  set_busy(false);
}

// The first file dropped, whole: a path too long to open is refused as Open refuses it.
void on_drop(HDROP drop) {
  const UINT len = DragQueryFileW(drop, 0, nullptr, 0);
  std::vector<wchar_t> path(len + 1, L'\0');
  if (len > 0) DragQueryFileW(drop, 0, path.data(), len + 1);
  DragFinish(drop);
  if (len > 0) open_given_image(path.data());
}

}  // namespace

INT_PTR CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      g_app.wait_cursor = LoadCursorW(nullptr, IDC_WAIT);
      g_app.arrow_cursor = LoadCursorW(nullptr, IDC_ARROW);
      SetClassLongPtrW(hwnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadIconW(
                                             g_app.instance, MAKEINTRESOURCEW(IDI_TORUVO))));
      g_app.list = GetDlgItem(hwnd, IDC_LIST);
      g_app.main = hwnd;
      make_popups();
      DragAcceptFiles(hwnd, TRUE);
      return TRUE;
    case WM_SHOWWINDOW:
      if (!g_app.setup_done) {
        g_app.setup_done = true;
        first_show(hwnd);
      }
      return TRUE;
    case WM_SIZE:
      // A size message before the first show finds the list without its columns: the
      // layout waits for the set-up, which does it.
      if (g_app.setup_done) {
        layout_list(hwnd);
        fill_list();
      }
      g_app.settings_dirty = true;
      return TRUE;
    case WM_MOVE:
      g_app.settings_dirty = true;
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize.x = 475;
      info->ptMinTrackSize.y = 235;
      return TRUE;
    }
    case WM_CLOSE:
    case WM_DESTROY:
      if (!g_app.cleanup_done) {
        g_app.cleanup_done = true;
        clean_up(hwnd);
      }
      return TRUE;
    case WM_COMMAND:
      dispatch_command(hwnd, wp);
      return TRUE;
    case WM_DROPFILES:
      on_drop(reinterpret_cast<HDROP>(wp));
      return TRUE;
    case WM_OPEN_START_IMAGE:
      open_given_image(g_app.start_image);
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK list_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      dispatch_command(hwnd, wp);
      break;
    case WM_LBUTTONDBLCLK:
      if (g_app.file.open) view_entry(g_app.main, VIEW_AUTO);
      break;
    case WM_RBUTTONDOWN: {
      // Select as a left click at this point would, then offer the popup that fits.
      CallWindowProcW(g_app.prev_list_proc, hwnd, WM_LBUTTONDOWN, wp, lp);
      LRESULT count = SendMessageW(hwnd, LVM_GETSELECTEDCOUNT, 0, 0);
      popup_at_cursor(hwnd, count > 0 ? g_app.item_popup : g_app.back_popup);
      return 0;
    }
    default:
      break;
  }
  return CallWindowProcW(g_app.prev_list_proc, hwnd, msg, wp, lp);
}

void init_list() {
  AppSettings& s = g_app.settings;
  for (int i = 0; i < 4; ++i) {
    const Column& c = kColumns[i];
    if (s.*c.width == 0) s.*c.width = c.default_width;
    LVCOLUMNW col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = c.format;
    col.cx = s.*c.width;
    const std::wstring heading = win_text(c.heading);
    col.pszText = const_cast<wchar_t*>(heading.c_str());
    col.iSubItem = i;
    SendMessageW(g_app.list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&col));
  }
  LOGFONTW lf{};
  lf.lfHeight = 15;
  lf.lfWidth = 8;
  lf.lfWeight = 0;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = FIXED_PITCH;
  lstrcpynW(lf.lfFaceName, win_text(MSG_WIN_LIST_FONT).c_str(), LF_FACESIZE);
  g_app.list_font = CreateFontIndirectW(&lf);
  SendMessageW(g_app.list, WM_SETFONT, reinterpret_cast<WPARAM>(g_app.list_font), TRUE);
  LRESULT ex = SendMessageW(g_app.list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  SendMessageW(g_app.list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex | LVS_EX_FULLROWSELECT);
}

void layout_list(HWND hwnd) {
  HWND list = GetDlgItem(hwnd, IDC_LIST);
  RECT client;
  GetClientRect(hwnd, &client);
  const int top = g_app.list_top;
  HWND disk = GetDlgItem(hwnd, IDC_DISK);
  HWND type = GetDlgItem(hwnd, IDC_TYPE);
  const RECT& t = g_app.type_field;
  if (GetWindowLongPtrW(disk, GWL_STYLE) & WS_VISIBLE) {
    // The TYPE field's room is shared: the field keeps its left part, the selector takes
    // the rest. The height given is that of the open drop-down; the window keeps its field's.
    const int type_width = (t.right - t.left) * kTypeShare / 10;
    MoveWindow(type, t.left, t.top, type_width, t.bottom - t.top, TRUE);
    const int x = t.left + type_width + kDiskSelectorGap;
    MoveWindow(disk, x, t.top, t.right - x, kDiskSelectorDropHeight, TRUE);
    const int width = t.right - x > kDiskSelectorDropWidth ? t.right - x : kDiskSelectorDropWidth;
    SendMessageW(disk, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
  } else {
    MoveWindow(type, t.left, t.top, t.right - t.left, t.bottom - t.top, TRUE);
  }
  MoveWindow(list, 5, top, client.right - 10, client.bottom - top - 5, TRUE);
}

void show_disk_selector() {
  HWND disk = GetDlgItem(g_app.main, IDC_DISK);
  SendMessageW(disk, CB_RESETCONTENT, 0, 0);
  const size_t disks = g_app.file.open ? g_app.file.disks.size() : 0;
  const bool several = disks > 1;
  if (several) {
    for (size_t i = 0; i < disks; ++i) {
      const DiskFacts s = file_disk_facts(g_app.file, static_cast<unsigned>(i + 1));
      wchar_t name[kDiskNameChars];
      sjis_to_wide(s.name_bytes.c_str(), name, kDiskNameChars);
      for (wchar_t* c = name; *c; ++c)  // control codes as '_', as names in the file list
        if (*c < 0x20 || *c == 0x7F) *c = L'_';
      // The layout the disk mounts in; for one that mounts in none, what its media byte says.
      const char* layout = i < g_app.disk_layouts.size() ? g_app.disk_layouts[i] : s.media;
      wchar_t member[kMemberLabelChars];
      member[0] = L'\0';
      if (!s.member.empty())
        MultiByteToWideChar(CP_UTF8, 0, s.member.c_str(), -1, member, kMemberLabelChars);
      member[kMemberLabelChars - 1] = L'\0';
      // "1: 2D, NAME" or "1: 2D, NAME (MEMBER)", at most kMemberLabelChars + 47 characters.
      const std::string shown = wide_to_utf8(name[0] ? name : win_text(MSG_WIN_NO_NAME).c_str());
      std::wstring label = member[0] ? win_text(MSG_WIN_DISK_ITEM, {i + 1, layout, shown, wide_to_utf8(member)})
                                     : win_text(MSG_WIN_DISK_ITEM, {i + 1, layout, shown});
      if (label.size() > kMemberLabelChars + 47) label.resize(kMemberLabelChars + 47);
      SendMessageW(disk, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
    }
    SendMessageW(disk, CB_SETCURSEL, g_app.disk_index, 0);
  }
  const bool shown = (GetWindowLongPtrW(disk, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown == several) return;
  ShowWindow(disk, several ? SW_SHOWNA : SW_HIDE);
  if (g_app.setup_done) layout_list(g_app.main);
}

int chosen_disk() {
  return static_cast<int>(SendMessageW(GetDlgItem(g_app.main, IDC_DISK), CB_GETCURSEL, 0, 0));
}

void fill_list() {
  clear_list();
  // One repaint for the whole list rather than one per row.
  SendMessageW(g_app.list, WM_SETREDRAW, FALSE, 0);
  for (size_t i = 0; i < g_app.rows.size(); ++i) add_row(static_cast<int>(i), g_app.rows[i]);
  SendMessageW(g_app.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(g_app.list, nullptr, TRUE);
}

void update_fields(HWND hwnd) {
  if (g_app.file.open) {
    SetDlgItemTextW(hwnd, IDC_FILE, g_app.image_path);
    wchar_t dialect[32];
    if (file_is_tape(g_app.file))
      lstrcpynW(dialect, win_text(*file_tape_kind(g_app.file) == 'T' ? MSG_WIN_TAPE_T88 : MSG_WIN_TAPE_CMT).c_str(),
                32);
    else
      sjis_to_wide(file_dialect(g_app.file), dialect, 32);
    SetDlgItemTextW(hwnd, IDC_TYPE, g_app.disk_mounted ? dialect : L"");
  } else {
    SetDlgItemTextW(hwnd, IDC_FILE, L"");
    SetDlgItemTextW(hwnd, IDC_TYPE, L"");
  }
}

int selected_row() {
  return static_cast<int>(
      SendMessageW(g_app.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void clear_list() { SendMessageW(g_app.list, LVM_DELETEALLITEMS, 0, 0); }

bool read_col_widths() {
  AppSettings& s = g_app.settings;
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    int w = static_cast<int>(SendMessageW(g_app.list, LVM_GETCOLUMNWIDTH, i, 0));
    if (w != s.*kColumns[i].width) {
      s.*kColumns[i].width = w;
      changed = true;
    }
  }
  return changed;
}

void make_popups() {
  struct Item {
    UINT id;
    uint16_t text;  // a message of the table; 0 with id 0: a separator
    bool grayed;
  };
  const Item items[] = {
      {CMD_VIEW_BIN, MSG_WIN_MENU_VIEW_BINARY, false}, {CMD_VIEW_TXT, MSG_WIN_MENU_VIEW_TEXT, false},
      {CMD_RENAME, MSG_WIN_MENU_RENAME, true},          {CMD_KILL, MSG_WIN_MENU_DELETE, true},
      {CMD_EXPORT, MSG_WIN_MENU_EXPORT, true},          {0, 0, false},
      {CMD_CLOSE, MSG_WIN_MENU_CLOSE, false},
  };
  g_app.item_popup = CreatePopupMenu();
  for (const Item& it : items) {
    if (it.id == 0) {
      InsertMenuW(g_app.item_popup, static_cast<UINT>(-1), MF_BYPOSITION | MF_SEPARATOR, 0,
                  nullptr);
      continue;
    }
    UINT flags = MF_BYPOSITION | MF_STRING | (it.grayed ? MF_GRAYED : 0);
    InsertMenuW(g_app.item_popup, static_cast<UINT>(-1), flags, it.id, win_text(it.text).c_str());
  }
  g_app.back_popup = CreatePopupMenu();
  InsertMenuW(g_app.back_popup, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, CMD_CLOSE,
              win_text(MSG_WIN_MENU_CLOSE).c_str());
}

void popup_at_cursor(HWND owner, HMENU menu) {
  POINT p;
  GetCursorPos(&p);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, owner,
                 nullptr);
}
