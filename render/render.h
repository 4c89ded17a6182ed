// Content rendering: the BASIC lister and the rules that turn a catalogue entry's bytes
// into the file handed to an editor or written by an export.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "volume/names.h"
#include "volume/volume.h"

// ViewMode, and the automatic request that choose_view_mode resolves.
constexpr char VIEW_TEXT = 'T';
constexpr char VIEW_BINARY = 'B';
constexpr char VIEW_AUTO = '*';

constexpr size_t kLineBufferSize = 1024;  // at most 1023 characters and a NUL

// --- Token tables (render/tokens.h, tokens_n88.h, tokens_nbasic.h) ---

#include "render/tokens.h"
#include "render/tokens_n88.h"
#include "render/tokens_nbasic.h"

// N88-BASIC (N88-DISK BASIC, `OsType` 1): token_table, indexed by the byte value, and
// function_table, indexed by the byte after 0xFF (TOKEN_KEYWORD with the function's name,
// or TOKEN_NONE). N-BASIC (PC-8001; Micro Disk Basic programs, `OsType` 2):
// nbasic_token_table and nbasic_function_table, laid out the same way.
inline constexpr TokenSet kN88Tokens{token_table, function_table, kN88Else, kN88Apostrophe,
                                     kN88While, KEYWORD_DELIMITED, false, kN88TextBase};
inline constexpr TokenSet kNbasicTokens{nbasic_token_table, nbasic_function_table, kNbasicElse,
                                        kNbasicApostrophe, 0, KEYWORD_ANYWHERE, true,
                                        kMicroTextBase};

// The tables of a dialect: N-BASIC for OS_MICRO, N88-BASIC for any other value.
constexpr const TokenSet& tokens_for(uint8_t os_type) {
  return os_type == OS_MICRO ? kNbasicTokens : kN88Tokens;
}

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
// The MBF bytes of a decimal constant as the machine's number reader computes them: the
// decimal digits among digits[0..ndigits) (leading zeros allowed; any other character, a
// point or a space, is skipped) as one integer, times ten to the power exponent10, as a
// single (width 4) or double (width 8) precision number. The integer is exact while it
// fits the mantissa; each further digit, and each power of ten, is one multiplication
// (4x + x, doubled) or division by ten, rounded half up to the mantissa. A value below
// the smallest MBF number becomes 0. Returns 0, or 1 when the value is too large for the
// format.
int decimal_to_mbf(const char* digits, size_t ndigits, long exponent10, unsigned width,
                   uint8_t* out);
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

// --- Protected programs (render/protected.cpp) ---

// The combined key of N88-BASIC's `SAVE "NAME",P` has this many bytes.
constexpr unsigned kProtectKeySize = 143;
// Decodes the n bytes of a protected program's file in place (byte 0 the file's first):
// afterwards they are the program as a plain SAVE writes it.
void unprotect_program(uint8_t* data, size_t n);
// Scrambles a program's n bytes in place as `SAVE "NAME",P` stores them.
void protect_program(uint8_t* data, size_t n);
// An entry's content (size_bytes bytes, as read_chain gave them) as its file means it: a
// protected program decoded in place, anything else left as it is. The view, the listing,
// the real length and extract's raw form read this; export and the sectors keep the
// stored bytes.
void program_content(const CatalogEntry& entry, uint8_t* content, size_t n);

// How far a program's lines hold together: each line's link word is the address of the
// byte after its 0x00 (the first line tells the address the text was saved from), its
// body walked as the lister reads it, up to the end mark (a link of 0; N-BASIC's 0x8020
// too). Returns the bytes of the whole lines before the first that does not hold
// (through the end mark when *ended), never more than length; *lines (when given) counts
// them.
uint32_t whole_lines(const uint8_t* data, uint32_t length, uint8_t os_type, bool* ended, unsigned* lines = nullptr);
// True when the bytes' decoding as a protected program is a whole program (whole_lines
// reaches its end mark) that holds more than the bytes as they are: a scrambled file
// without its flag.
bool looks_protected(const uint8_t* data, uint32_t length);

// --- A program's dialect (render/list_basic.cpp, render/extract.cpp) ---

// True when the line links of the program at data form a chain as the machine leaves it
// with its text loaded at `base` (kN88TextBase or kMicroTextBase): each link is the
// address of the byte after its line's 0x00, up to the end mark (a link of 0, or for
// N-BASIC 0x8020), with at least one line. A chain that runs on past `length` (the bytes
// at hand are the program's start) holds as far as it goes.
bool links_chain_from(const uint8_t* data, uint32_t length, uint16_t base);

// The dialect of a tokenized BASIC program (OS_N88 or OS_MICRO) on a disk of dialect
// disk_os_type: the disk's when it is a Micro Disk Basic disk (its own signature says
// so); otherwise the program's own: N-BASIC when its links chain from 0x8021 (a PC-8001
// program on a disk of the N88 directory format: PC-8001 disk BASICs, a PC-8801 in N
// mode), else N88-BASIC.
uint8_t program_dialect(const uint8_t* data, uint32_t length, uint8_t disk_os_type);

// The program at data as it stands in memory with its text at `to`: its line links, which
// count from `from`, rebased, up to and including its end link (0x0000). *out_length gets
// its length. false when the links from `from` do not chain to an end link inside
// `length` bytes (out is then unchanged). `out` holds `length` bytes.
bool relink_program(const uint8_t* data, uint32_t length, uint16_t from, uint16_t to, uint8_t* out,
                    uint32_t* out_length);

// The name of a program's BASIC: "N88-BASIC" for OS_N88, "N-BASIC" for OS_MICRO.
const char* basic_dialect_name(uint8_t os_type);

// Text or binary for a request of VIEW_TEXT, VIEW_BINARY or VIEW_AUTO.
char choose_view_mode(char request, const CatalogEntry& entry);
// Replaces each byte that a host file name cannot hold (host_name_refuses) by '_', in place.
void fix_file_name(char* s);
// The host file name of an entry: clean_name through fix_file_name (at most 9 bytes).
void entry_file_name(const CatalogEntry& entry, char out[10]);
// The Windows program's scratch file name of a name of at most 9 bytes (entry_file_name's)
// made a plain file in its folder (make_host_name_plain): at most 10 bytes and its NUL.
void safe_host_name(const char* name, char out[12]);
// The real length of an entry's content (size_bytes bytes, as read_chain gave them), where
// the disk tells it: an N88 machine-language file its 4-byte header and the bytes the header
// names; an ASCII file up to and including its first 0x1A; a BASIC program through its end
// mark (the link word of zero; N-BASIC's 0x8020 too). Anything else, or a file whose end
// is not found, is size_bytes long. Never more than size_bytes. `content` is read only for
// ASCII and BASIC files (it may be nullptr for the others).
uint32_t entry_length(const CatalogEntry& entry, const uint8_t* content, uint8_t os_type);
// Which entries of attr 1 a view writes without their first 4 bytes (unless keep_header):
// SKIP_N88_HEADER, those of an N88 disk only, whose machine language begins with its
// address header (a Micro Disk Basic file has none: its addresses are in the directory,
// and its view is every byte); SKIP_BY_ATTR, every entry of attr 1 whatever the dialect,
// as the Windows program's editor views cut them.
enum HeaderSkip : uint8_t { SKIP_N88_HEADER, SKIP_BY_ATTR };
// Writes the view of an entry in `mode` (VIEW_TEXT or VIEW_BINARY) from its content
// (size_bytes bytes, as read_chain gave them). os_type is the mounted volume's dialect; a
// BASIC program lists in program_dialect's, or in `dialect` (OS_N88 or OS_MICRO) when the
// caller chose one.
void write_view_file(Output& out, const CatalogEntry& entry, char mode,
                     const uint8_t* content, uint8_t os_type, bool keep_header,
                     uint8_t dialect = 0, HeaderSkip skip = SKIP_N88_HEADER);
