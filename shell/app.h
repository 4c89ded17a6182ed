// The Windows program's state and the functions its parts share.
//
// Everything lives in one record, `g_app`: the settings, the scratch folder, and the one
// open file (the library's OpenedFile, lib/disks.h) with the rows of its listed disk. All
// of it is used on the one user-interface thread only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/message.h"
#include "lib/catalog.h"
#include "lib/disks.h"
#include "lib/view.h"

constexpr int kPathChars = 256;     // image path, editor paths, file dialog buffers
constexpr int kScratchChars = 260;  // MAX_PATH: scratch folder and scratch file paths
constexpr int kLongPathChars = 32768;  // the longest path Windows takes, with its NUL

// The persisted settings: window geometry, list column widths, the two editor paths.
struct AppSettings {
  int32_t ox;
  int32_t oy;
  int32_t o_width;
  int32_t o_height;
  int32_t LV_w1;
  int32_t LV_w2;
  int32_t LV_w3;
  int32_t LV_w4;
  wchar_t edittxt[kPathChars];
  wchar_t editbin[kPathChars];
};

struct App {
  HINSTANCE instance;
  AppSettings settings;
  bool settings_dirty;
  wchar_t scratch_dir[kScratchChars];

  // Main window and file list.
  HWND main;
  HWND list;
  HCURSOR wait_cursor;
  HCURSOR arrow_cursor;
  int list_top;
  RECT type_field;  // the TYPE field as the dialog placed it (client coordinates)
  HFONT list_font;
  WNDPROC prev_list_proc;
  HMENU main_menu;
  HMENU item_popup;
  HMENU back_popup;
  bool setup_done;
  bool cleanup_done;
  // The image named on the command line, or empty; kept whole however long it is, so
  // that a path too long to open is refused rather than cut to another file's name.
  wchar_t start_image[kLongPathChars];

  // Commands.
  bool busy;
  wchar_t image_path[kPathChars];
  // The open file, opened in the program's own way (OpenWay all false): its disks (or the
  // tape it is), the listed one mounted while it is shown, the bytes of disks held in
  // memory (a raw image, an archive's members). file.open: a file is open.
  OpenedFile file;
  std::vector<EntryRecord> rows;           // the list's rows: the mounted catalogue
  std::vector<const char*> disk_layouts;   // each disk's layout as it mounts, for the selector
  size_t disk_index;            // the one listed, from 0
  bool disk_mounted;            // that disk mounted (its dialect known)
};

extern App g_app;

// --- text.cpp: Shift-JIS texts at the wide API ---
// Converts a NUL-terminated Shift-JIS string to UTF-16 (code page 932); always terminates.
void sjis_to_wide(const char* sjis, wchar_t* out, int cap);
// A wide string as UTF-8 (the library's paths and texts).
std::string wide_to_utf8(const wchar_t* w);
// The text of a message of the table (host/message.h) as the program shows it: its own text
// (program_text, Shift-JIS through code page 932), or the table's English one where the
// program has none of its own (a text the table composes of details in UTF-8).
std::wstring win_text(uint16_t id, std::initializer_list<MsgArg> args = {});
// OK box captioned MSG_WIN_CAPTION ("Toruvo") owned by the main window (none before it
// exists or after it ended): a Shift-JIS text, or a message of the table.
void show_message(const char* sjis_text);
void show_box(uint16_t id);
// The volume's message sink: every core message becomes such a box.
MessageSink box_sink();
// The common open/save dialog over path (kPathChars wide, holding the proposed name):
// filter index 1, the filter of the table's message filter_id, title and flags. True when
// the user chose a file.
bool file_dialog(HWND owner, bool save, uint16_t filter_id, wchar_t* path, const wchar_t* title, DWORD flags);

// --- main.cpp: start-up, settings, scratch folder ---
void load_settings();
void save_settings();
void empty_scratch();
void show_sys_error();

// --- window.cpp: main window and file list ---
INT_PTR CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK list_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void init_list();
void layout_list(HWND hwnd);
void fill_list();
void update_fields(HWND hwnd);
// Shows the disk selector with the disks of the open file, the listed one chosen, when it
// has several; hides it otherwise. It stands beside the TYPE field, which gives it room.
void show_disk_selector();
// The disk chosen in the selector (from 0), or -1.
int chosen_disk();
int selected_row();
void clear_list();
bool read_col_widths();
void make_popups();
void popup_at_cursor(HWND owner, HMENU menu);

// --- commands.cpp ---
void dispatch_command(HWND recv, WPARAM wp);
void set_busy(bool on);
void open_image(HWND recv);
void open_image_path(const wchar_t* path);
void show_opened_image();
void show_chosen_disk();
void close_image();
void view_entry(HWND recv, char request);
void export_entry(HWND recv);

// --- dialogs.cpp: Options and About ---
void open_options(HWND owner);
INT_PTR CALLBACK options_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void choose_editor(HWND owner, wchar_t* target);
void open_about(HWND owner);
INT_PTR CALLBACK about_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
