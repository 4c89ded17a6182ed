// Text of the disk and of the program's messages turned into UTF-8 for a terminal, JSON and
// POSIX file names: the bytes as the PC-8801 and PC-8001 show them, or as Shift-JIS (code
// page 932), in which the program's own messages are written and which some programs'
// strings hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the UTF-8 form of n Shift-JIS bytes to out. Single-byte katakana become
// U+FF61..U+FF9F; a byte that begins no character is shown as the text "\xNN".
void sjis_to_utf8(const char* in, size_t n, std::string& out);

// Appends the UTF-8 form of n bytes of the machine's character set (kPc88Charset) to out.
// The control codes 0x00-0x1F and 0x7F stay themselves, so line ends and tabs keep their
// meaning.
void pc88_to_utf8(const char* in, size_t n, std::string& out);
extern const uint16_t kPc88Charset[256];

// How a disk's 8-bit bytes are shown.
enum class Charset : uint8_t {
  Pc88,      // as the machine shows them: katakana, graphics, the yen sign at 0x5C
  ShiftJis,  // as Shift-JIS: lead bytes with their trail byte as kanji
};
void to_utf8(Charset cs, const char* in, size_t n, std::string& out);

// The Unicode character of a two-byte Shift-JIS character, or 0 when it has none
// (text_posix.cpp: iconv; text_win32.cpp: MultiByteToWideChar with code page 932).
uint32_t sjis_pair_to_unicode(uint8_t lead, uint8_t trail);

// The one UTF-8 decoder every reader of UTF-8 text goes through: the code point of the
// sequence at s[i] (s holds n bytes) and its length; 0 when the byte there begins no
// well-formed sequence (a stray or missing continuation byte, a longer form than needed,
// a surrogate, beyond U+10FFFF).
size_t utf8_decode(const char* s, size_t n, size_t i, uint32_t& cp);

// Where a text holds a character that has no byte in the character set, or a byte that
// begins no UTF-8 character: its line and column (characters, from 1), its offset in the
// text, the character (0 for such a byte, which is `byte`) and its UTF-8 length.
struct TextFault {
  size_t line = 0, column = 0, offset = 0, length = 0;
  uint32_t code = 0;
  uint8_t byte = 0;
};
// The bytes of UTF-8 text in the character set cs, the exact inverse of to_utf8 for every
// byte it shows as a character: the machine's set (ASCII with its control codes, ¥ as 0x5C,
// half-width katakana, the graphics, card suits and date and time kanji) or Shift-JIS
// (ASCII, half-width katakana and every two-byte character). A byte order mark at the
// start is skipped. 0, or 1 with the first fault (out then holds the bytes before it).
int from_utf8(Charset cs, const char* in, size_t n, std::string& out, TextFault& fault);
