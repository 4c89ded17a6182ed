// The BASIC tokenizer: program text in, the bytes of a tokenized program file out, as the
// machine itself crunches and saves a program. It is the lister's inverse and uses the
// lister's token tables: a listing tokenized again gives the bytes that were listed.
//
// Text (the bytes of a listing: Shift-JIS / the machine's 8-bit character set):
//   - one program line per text line, "10 PRINT ...", the number in the first column;
//     the one space after the number is the listing's separator, further spaces belong
//     to the body; line numbers run from 0 to 65529 and must rise;
//   - line ends LF or CRLF. In a text whose lines end in LF (a listing as view --utf8
//     writes it), a text line that does not begin with a digit continues the program line
//     above it: it is joined with a 0x0A line break (the lister writes 0x0A as a line
//     end). In a text more of whose line ends are CR LF than bare LF (as the machine
//     saves and lists it), CR LF ends a line and a bare LF is a 0x0A inside the program
//     line, whatever follows it; a line that begins with a space continues the line
//     above (the lister writes a 0x0A outside a string as CR LF, and the indent after it
//     is kept), and one that begins with anything else but a digit is refused, as the
//     machine's LOAD refuses it ("Direct statement in file");
//   - blank text lines are skipped; a 0x1A at the start of a text line ends the text (the
//     end mark of a file saved as ASCII).
//
// Crunching a body, outside strings and comments, in one pass, as the dialect's own
// cruncher does:
//   - keywords: the longest keyword of the dialect's token table or 0xFF function table
//     starting at the position, letters in any case; the operators > = < + - * / ^ \ are
//     keywords. Where a keyword may stand is the dialect's KeywordRule (tokens.h):
//     N-BASIC finds keywords wherever their letters match, inside names too
//     ("FORI=1TO9" is FOR I = 1 TO 9, "SCORE" is S C OR E); N88-BASIC takes a keyword only
//     when no letter, digit or point follows it (words ending in '(' and FN and USR
//     excepted), and stores any other word whole as a name ("OUTPUT", "FORI");
//   - ELSE is stored as 3A and the dialect's ELSE code, the apostrophe as 3A 8F and the
//     dialect's apostrophe code, `?` as PRINT, WHILE (N88) as WHILE and a '+' token;
//     N-BASIC takes GOTO typed as GO TO too;
//   - REM and the apostrophe take the rest of the line unchanged, DATA takes it up to a
//     colon outside quotes; a string is copied up to its closing quote (or the line end);
//   - what a digit is depends on what came before, as the machine keeps it: right after
//     a name (spaces between or not) digits and points are part of the text, as typed;
//     after GOTO, GOSUB, THEN, ELSE, RESTORE, RUN, LIST, LLIST, RESUME, RETURN, DELETE,
//     RENUM, AUTO, EDIT and ERL a run of digits is a line number, 0x0E and 2 bytes, and
//     so on over operators, commas and spaces up to a colon, another keyword or a name;
//     anywhere else it begins a constant;
//   - a constant is read as the machine's number reader reads it: spaces inside it are
//     skipped ("1 2" is 12, and spaces after it stay in the line); a '%', '!' or '#' after
//     it sets its type and is not stored; E or D and digits are its exponent. It is
//     stored as the machine chooses: 0..9 as 0x11..0x1A, 10..255 as 0x0F nn, 256..32767
//     as 0x1C nn nn; a larger whole number, a point, an E exponent or a `!` make a single
//     (0x1D, 4 bytes MBF) when there are at most 7 significant digits, more digits, a D
//     exponent or a `#` a double (0x1F, 8 bytes MBF), with the value decimal_to_mbf
//     (render.h) computes; &H and &O (or `&` and octal digits) as 0x0C and 0x0B with 2
//     bytes;
//   - letters of names are raised to upper case; spaces are stored as typed, but for one:
//     a space right after PRINT that ends the text line is the one the lister writes
//     there, and is dropped.
// Refused, with a message naming the text line: a character the lister could not show
// again outside a string or a comment (control codes, [ ] _ ` { | } ~, 8-bit bytes), &H or
// &O without digits or above FFFF, a line number out of range or not rising, a constant
// too large for its type (or with a fraction and a '%'), a body longer than
// kTokenizedBodyMax bytes, a NUL byte.
//
// Program file:
//   offset  size  meaning
//   0       2     link: memory address of the next line (little-endian)
//   2       2     line number
//   4       n     body
//   4+n     1     0x00
//   ...           the next line; after the last, 00 00
// N88-DISK BASIC keeps the text at 0x0001, Micro Disk Basic (N-BASIC) at 0x8021.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "render/tokens.h"

// The longest body of one tokenized line: the machine's line buffer.
constexpr size_t kTokenizedBodyMax = 255;

struct TokenizeError {
  unsigned line;      // text line of the fault, from 1; 0 when it is not one line's
  char message[160];  // ASCII, NUL-terminated, starting "line N: " when line is set
};

// Tokenizes the program text (n bytes at text) for the dialect of os_type (OS_N88 or
// OS_MICRO) and writes the program file's bytes to out: one write per program line, then
// one for the end mark. No allocation. Returns 0, or 1 with err filled; after a failure
// the bytes written so far are a partial program and are to be dropped. A failed write
// of out is a failure too.
int tokenize_program(const char* text, size_t n, uint8_t os_type, Output& out,
                     TokenizeError& err);
// True when tokenize_program of the text succeeds and what it writes is the first bytes of
// the want_n at want; made is then their count. Compares line by line as it goes and stops
// at the first line that differs or runs past want_n, so a text that does not give the
// bytes back costs only as far as it agrees. No allocation.
bool tokenize_gives(const char* text, size_t n, uint8_t os_type, const uint8_t* want, size_t want_n, size_t& made);
