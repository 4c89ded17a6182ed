// Shift-JIS (code page 932) text, as the disk and the program's messages hold it, turned
// into UTF-8 for a terminal, JSON and POSIX file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the UTF-8 form of n Shift-JIS bytes to out. Single-byte katakana become
// U+FF61..U+FF9F; a byte that begins no character is shown as the text "\xNN".
void sjis_to_utf8(const char* in, size_t n, std::string& out);

// The Unicode character of a two-byte Shift-JIS character, or 0 when it has none
// (text_posix.cpp: iconv; text_win32.cpp: MultiByteToWideChar with code page 932).
uint32_t sjis_pair_to_unicode(uint8_t lead, uint8_t trail);
