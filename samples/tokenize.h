// A small BASIC tokenizer for the sample disks: readable program text in, the bytes of a
// tokenized N88-DISK BASIC or Micro Disk Basic program file out.
//
// Source text (UTF-8):
//   - one program line per text line, "10 PRINT ..."; exactly one space after the line
//     number separates it from the body, any further spaces belong to the body;
//   - a text line that does not begin with a digit continues the program line above it:
//     it is joined with a 0x0A line break (listed as a line break without a number);
//   - blank text lines are ignored; line numbers must rise;
//   - characters: printable ASCII and the half-width katakana U+FF61..U+FF9F, which become
//     the Shift-JIS bytes 0xA1..0xDF. Anything else is refused.
//
// Program file (what the machine saves):
//   offset  size  meaning
//   0       2     link: memory address of the next line (little-endian)
//   2       2     line number
//   4       n     body: characters and tokens
//   4+n     1     0x00
//   ...           the next line; after the last, the end marker (2 bytes)
// N88-DISK BASIC keeps the text at 0x0001 and ends it with a link of 0x0000. Micro Disk
// Basic keeps it at 0x8021 and ends it with 0x8020.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace samples {

using Bytes = std::vector<uint8_t>;

enum class Dialect { N88, Micro };

constexpr uint16_t kN88TextBase = 0x0001;
constexpr uint16_t kN88EndMark = 0x0000;
constexpr uint16_t kMicroTextBase = 0x8021;
constexpr uint16_t kMicroEndMark = 0x8020;

// UTF-8 text to single-byte Shift-JIS (ASCII and half-width katakana). Returns 0, or 1
// with a message in err for a character that has no single-byte form.
int utf8_to_sjis(const std::string& utf8, std::string& sjis, std::string& err);

// Tokenizes one program line body (Shift-JIS bytes; a '\n' inside is a 0x0A line break)
// and appends the tokens to out, without the closing 0x00. Returns 0, or 1 with err set.
int tokenize_body(const std::string& sjis_body, Bytes& out, std::string& err);

// MBF single-precision bytes (file order) of a decimal constant. Returns 0, or 1 when the
// value is out of range.
int mbf_single(double value, uint8_t out[4]);

// Tokenizes a whole program (source text as above) into the bytes of its program file,
// ending with the dialect's end marker. Returns 0, or 1 with err naming the source line.
int tokenize_program(const std::string& utf8_source, Dialect dialect, Bytes& out,
                     std::string& err);

}  // namespace samples
