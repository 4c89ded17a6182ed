// Content rendering: the BASIC lister and the rules that turn a catalogue entry's bytes
// into the file handed to an editor or written by an export.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "volume/volume.h"

// ViewMode, and the automatic request that choose_view_mode resolves.
constexpr char VIEW_TEXT = 'T';
constexpr char VIEW_BINARY = 'B';
constexpr char VIEW_AUTO = '*';

constexpr size_t kLineBufferSize = 1024;  // at most 1023 characters and a NUL

// --- Token tables (render/tokens.cpp) ---

// What a byte of a program body is to the lister.
enum TokenKind : uint8_t {
  TOKEN_NONE = 0,     // class 0: no rendering, shown as "(UnknownCode:%02x)"
  TOKEN_SPECIAL = 1,  // class 1: constants, line break, function prefix
  TOKEN_SELF = 2,     // class 2: the byte stands for itself
  TOKEN_KEYWORD = 3,  // `text` is written in place of the byte
};

struct Token {
  uint8_t kind;   // TokenKind
  uint8_t len;    // length of text (keywords only, 1..9)
  char text[10];  // keyword text, NUL-padded; empty for the classes
};

// N88-BASIC (N88-DISK BASIC, OsType 1). Indexed by the byte value.
extern const Token token_table[256];
// Indexed by the byte after 0xFF: TOKEN_KEYWORD with the function's name, or TOKEN_NONE.
extern const Token function_table[256];

// N-BASIC (PC-8001; Micro Disk Basic programs, OsType 2), laid out the same way
// (render/nbasic_tokens.cpp).
extern const Token nbasic_token_table[256];
extern const Token nbasic_function_table[256];

// The codes with a rule of their own in each dialect. ELSE is stored after a colon
// (3A ELSE) and the apostrophe as a colon, REM and its own code (3A 8F APOSTROPHE); both
// dialects share REM (0x8F), DATA (0x84) and PRINT (0x91).
constexpr uint8_t kN88Else = 0x9F;
constexpr uint8_t kN88Apostrophe = 0xE9;
constexpr uint8_t kN88While = 0xAF;  // a following '+' (0xF3) is not listed
constexpr uint8_t kNbasicElse = 0xA1;
constexpr uint8_t kNbasicApostrophe = 0xE4;
constexpr uint8_t kTokenRem = 0x8F;
constexpr uint8_t kTokenData = 0x84;
constexpr uint8_t kTokenPrint = 0x91;

// Body bytes of a program line with a meaning of their own, the same in both dialects.
constexpr uint8_t kLineBreak = 0x0A;   // a line break inside a program line
constexpr uint8_t kOctalWord = 0x0B;   // &O and 2 bytes
constexpr uint8_t kHexWord = 0x0C;     // &H and 2 bytes
constexpr uint8_t kLinePointer = 0x0D; // 2 bytes, an address in the program
constexpr uint8_t kLineNumber = 0x0E;  // 2 bytes, decimal
constexpr uint8_t kByteInt = 0x0F;     // 1 byte, decimal
constexpr uint8_t kDigit0 = 0x11;      // 0x11..0x1A: the digits 0..9
constexpr uint8_t kDigit9 = 0x1A;
constexpr uint8_t kWordInt = 0x1C;     // 2 bytes, signed decimal
constexpr uint8_t kSingle = 0x1D;      // 4 bytes, MBF single precision
constexpr uint8_t kDouble = 0x1F;      // 8 bytes, MBF double precision
constexpr uint8_t kQuote = 0x22;
constexpr uint8_t kColon = 0x3A;
constexpr uint8_t kPlus = 0xF3;        // the operator +; dropped after WHILE
constexpr uint8_t kFunction = 0xFF;    // 1 byte: index into the function table

// One dialect's tables and rule codes.
struct TokenSet {
  const Token* tokens;     // [256], indexed by the byte value
  const Token* functions;  // [256], indexed by the byte after 0xFF
  uint8_t else_code;
  uint8_t apostrophe_code;
  uint8_t while_code;      // 0: the dialect has no WHILE
};

// The tables of a volume's dialect: N-BASIC for OS_MICRO, N88-BASIC for any other value.
const TokenSet& tokens_for(uint8_t os_type);

// --- BASIC lister (render/list_basic.cpp) ---

constexpr size_t kLineMaxChars = kLineBufferSize - 1;  // 1023

// The output line being built. Each piece added inside a program line (a character, a
// keyword, a number, a message, the 0x0A line break) goes in whole, and only if the text
// then holds at most kLineMaxChars characters; otherwise it is dropped. The "\r\n" that
// closes a program line always goes in, so `text` has room for 1023 characters, that
// line end and some slack that lets short pieces be copied in fixed-size blocks.
struct LineBuffer {
  size_t len;  // characters held; not NUL-terminated
  char text[kLineMaxChars + 2 + 16];
};

// Append a text or one byte under the whole-or-nothing rule.
void append_str(LineBuffer& lb, const char* text);
void append_chr(LineBuffer& lb, char c);
// --- Numeric constants (render/basic_numbers.cpp) ---

// Significant digits the machine's LIST writes for a single- and a double-precision
// constant.
constexpr int kSingleDigits = 6;
constexpr int kDoubleDigits = 16;
// The longest texts: a sign, the digits, a point and a four-character exponent.
constexpr size_t kSingleTextMax = kSingleDigits + 6;
constexpr size_t kDoubleTextMax = kDoubleDigits + 6;

// The text the machine's LIST writes for an MBF single-precision constant (operand bytes
// b[0..3] in file order: mantissa little-endian, exponent last) into out (at least
// kSingleTextMax + 1 bytes), NUL-terminated; returns its length. Reads exactly 4 bytes.
size_t format_single(const uint8_t b[4], char* out);
// The same for an MBF double (8 bytes) into at least kDoubleTextMax + 1 bytes.
size_t format_double(const uint8_t b[8], char* out);
// The same texts written into out of at least kNumberRoom bytes, of which those past the
// text are scratch: faster, for the lister, which has the room.
constexpr size_t kNumberRoom = 48;
size_t format_single_in_room(const uint8_t b[4], char* out);
size_t format_double_in_room(const uint8_t b[8], char* out);
// format_single's text appended under the whole-or-nothing rule.
void single_to_text(LineBuffer& lb, const uint8_t b[4]);

// Writes the listing of a tokenized BASIC program (`length` bytes at `data`) to `out`,
// one write per output line. os_type picks the end-of-program test.
void list_basic(Output& out, const uint8_t* data, uint32_t length, uint8_t os_type);

// False when the bytes are plainly no tokenized program of the dialect: shorter than a link
// word, or a first line that does not hold together (no 0x00 ends it, or its link points
// back into it, or before N-BASIC's text area at 0x8021). An empty program (an end mark
// first) is a program.
bool looks_like_program(const uint8_t* data, uint32_t length, uint8_t os_type);

// Text or binary for a request of VIEW_TEXT, VIEW_BINARY or VIEW_AUTO.
char choose_view_mode(char request, const CatalogEntry& entry);
// Replaces the characters that a host file name cannot hold by '_', in place.
void fix_file_name(char* s);
// The host file name of an entry: clean_name through fix_file_name (at most 9 bytes).
void entry_file_name(const CatalogEntry& entry, char out[10]);
// A host file name that stays a plain file in its folder on every system, at most 10
// bytes: an empty name becomes "_"; every dot of a trailing run of dots becomes '_'
// (Windows drops trailing dots, so "AB." would land on "AB", and "." and ".." are such
// runs); a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9 before the
// first dot, any case) gets a leading '_'.
void safe_host_name(const char* name, char out[12]);
// True when the n bytes at s are a name for which Windows opens a device, with or without
// an extension: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9, in any case.
bool is_device_name(const char* s, size_t n);
// The real length of an entry's content (size_bytes bytes, as read_chain gave them), where
// the disk tells it: an N88 machine-language file its 4-byte header and the bytes the header
// names; an ASCII file up to and including its first 0x1A; a BASIC program through its end
// mark (the link word of zero; N-BASIC's 0x8020 too). Anything else, or a file whose end
// is not found, is size_bytes long. Never more than size_bytes. `content` is read only for
// ASCII and BASIC files (it may be nullptr for the others).
uint32_t entry_length(const CatalogEntry& entry, const uint8_t* content, uint8_t os_type);
// Writes the view of an entry in `mode` (VIEW_TEXT or VIEW_BINARY) from its content
// (size_bytes bytes, as read_chain gave them). os_type is the mounted volume's dialect.
void write_view_file(Output& out, const CatalogEntry& entry, char mode,
                     const uint8_t* content, uint8_t os_type, bool keep_header);
