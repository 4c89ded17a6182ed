// The two bundled sample disks, made from the readable sources in samples/src/:
//
//   n88.d88    N88-DISK BASIC
//              DEMO   B  demo.bas, tokenized (render/tokenize.h)
//              MEMO   A  memo.txt, CRLF lines and the 0x1A end mark
//              HELLO  M  hello88.hex, behind its 4-byte address header
//   micro.d88  PC-8001 Micro Disk Basic
//              GUESS  B  guess.bas, tokenized with the N-BASIC table
//              HELLO  M  hello80.hex, load and start address in the directory
//
// The same sources always give the same bytes: nothing depends on the time or the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace samples {

using Bytes = std::vector<uint8_t>;

// UTF-8 text to the machines' 8-bit characters: ASCII, the yen sign (0x5C), half-width
// katakana (0xA1..0xDF) and the graphic characters of 0x80..0x9F and 0xE0..0xF7. Returns
// 0, or 1 with a message in err for a character the machine does not have.
int utf8_to_machine(const std::string& utf8, std::string& bytes, std::string& err);

// A machine-language hex listing: "ADDR: bytes ; comment" lines with hex byte pairs and
// "quoted ASCII", contiguous from the first address; "START ADDR" gives the execution
// address (the load address when absent). Returns 0, or 1 with err.
struct MachineCode {
  uint16_t load = 0;
  uint16_t start = 0;
  Bytes bytes;
};
int parse_hex_listing(const std::string& text, MachineCode& code, std::string& err);

// An ASCII file as Disk BASIC saves it: the UTF-8 text in single-byte Shift-JIS, CRLF
// line ends, and the 0x1A end mark. Returns 0, or 1 with err.
int ascii_file(const std::string& utf8_text, Bytes& out, std::string& err);

// The bytes of each disk image, from the sources in src_dir. Return 0, or 1 with err.
int build_n88_sample(const std::filesystem::path& src_dir, Bytes& image, std::string& err);
int build_micro_sample(const std::filesystem::path& src_dir, Bytes& image, std::string& err);

// Writes n88.d88 and micro.d88 into out_dir. Returns 0, or 1 with err.
int write_samples(const std::filesystem::path& src_dir, const std::filesystem::path& out_dir,
                  std::string& err);

}  // namespace samples
