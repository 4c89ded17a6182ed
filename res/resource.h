// Numeric identifiers of the program's resources, controls and commands.
#pragma once

#define IDI_TORUVO 100
#define IDD_MAIN 101
#define IDD_OPTIONS 102
#define IDM_MAIN 103
#define IDD_ABOUT 106

// Main window controls
#define IDC_EXIT 1001
#define IDC_BROWSE 1002
#define IDC_LIST 1003
#define IDC_VIEW_TXT 1004
#define IDC_VIEW_BIN 1005
#define IDC_RENAME 1006
#define IDC_KILL 1007
#define IDC_FILE 1008
#define IDC_TYPE 1009
#define IDC_IMPORT 1010
#define IDC_EXPORT 1011
#define IDC_KEEP_HEADER 1018
#define IDC_DISK 1019  // the disk selector, shown for a file of several disks

// Options and About controls
#define IDC_EDITTXT 1012
#define IDC_BROWSE_TXT 1013
#define IDC_EDITBIN 1014
#define IDC_BROWSE_BIN 1015
#define IDC_OK 1016
#define IDC_CANCEL 1017

// Menu commands
#define CMD_OPEN 40001
#define CMD_CLOSE 40002
#define CMD_EXIT 40003
#define CMD_NONE 40004
#define CMD_KILL 40005
#define CMD_RENAME 40006
#define CMD_VIEW_TXT 40007
#define CMD_VIEW_BIN 40008
#define CMD_ABOUT 40009
#define CMD_IMPORT 40010
#define CMD_EXPORT 40011
#define CMD_OPTIONS 40012
