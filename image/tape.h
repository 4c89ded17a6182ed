// Cassette tapes of the PC-8001 and PC-8801: the CMT byte stream and the T88 container.
//
// A CMT file is the bytes the tape delivered, one file after another, with zero bytes (or
// nothing) between them. Each file begins with a run of one marker byte (the machine writes
// ten; three or more are taken) that says what follows:
//
//   marker  then                                            written by
//   D3      6-byte name, the tokenized program as in memory  CSAVE "NAME"
//           (links from 0x8021), its 00 00 end link; a few
//           00 bytes follow
//   9C      6-byte name, the text up to and including 1A     SAVE "CAS:NAME",A
//   24      6-byte name, machine-language records            the monitor's W with a name
//   (none)  machine-language records straight away           the monitor's W without one
//
// Machine-language records: an address record 3A AH AL CK (AH + AL + CK = 0 mod 256), data
// records 3A LEN DATA... CK (LEN + sum(DATA) + CK = 0 mod 256, LEN 1-255) and the
// terminator 3A 00 00.
//
// A T88 file keeps the tape's timing as well: a 24-byte header ("PC-8801 Tape Image(T88)"
// and 00, or the same with PC-8001), then tagged blocks up to an END tag:
//
//   offset  size  meaning
//   0       2     tag (little-endian): 0000 END, 0001 VERSION, 0010 COMMENT, 0100 GAP,
//                 0101 DATA, 0102 SPACE, 0103 MARK
//   2       2     payload length (little-endian)
//   4       LEN   payload. DATA: start tick (4), length in ticks (4), data length (2),
//                 format (2: the baud rate's code), the data bytes. GAP, SPACE, MARK:
//                 start tick (4), length in ticks (4).
//
// A tick is 1/4800 s; a byte at 1200 baud takes 44. The CMT stream of a T88 file is its
// DATA blocks' bytes in order.
//
// Everything here works on bytes in memory; positions are offsets into the CMT stream
// ("byte N of the tape") unless a T88 finding says it is about the T88 file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/message.h"

constexpr uint8_t TAPE_MARK_BASIC = 0xD3;
constexpr uint8_t TAPE_MARK_ASCII = 0x9C;
constexpr uint8_t TAPE_MARK_MACHINE = 0x24;
constexpr uint8_t TAPE_RECORD = 0x3A;
constexpr unsigned kTapeNameSize = 6;
constexpr unsigned kTapeMarkRun = 10;     // markers the machine writes
constexpr unsigned kTapeMarkMin = 3;      // markers a reader takes as a file's start
constexpr unsigned kTapeBasicTail = 9;    // 00 bytes written after a program's end link
constexpr uint16_t kTapeBasicBase = 0x8021;  // where N-BASIC's program text starts
constexpr uint16_t kTapeN88Base = 0x0001;    // where N88-BASIC's links count from
constexpr unsigned kTapeRecordMax = 255;  // data bytes of one machine-language record

// T88.
constexpr size_t kT88HeaderSize = 24;
constexpr uint16_t T88_END = 0x0000, T88_VERSION = 0x0001, T88_COMMENT = 0x0010, T88_GAP = 0x0100,
                   T88_DATA = 0x0101, T88_SPACE = 0x0102, T88_MARK = 0x0103;
constexpr unsigned kT88TicksPerSecond = 4800;
constexpr unsigned kT88TicksPerByte = 44;  // at 1200 baud
// The format code written for 1200 baud (readers take any).
constexpr uint16_t kT88Format1200 = 0x01CC;
// Lead-in tones written: a MARK before each file, a shorter one between its header and body.
constexpr uint32_t kT88LeadTicks = 3 * kT88TicksPerSecond;
constexpr uint32_t kT88GapTicks = kT88TicksPerSecond / 2;

// What a tape file is.
enum TapeKind : uint8_t { TAPE_BASIC = 1, TAPE_ASCII = 2, TAPE_MACHINE = 3 };

struct TapeFile {
  uint8_t kind = TAPE_BASIC;
  uint8_t marker = 0;        // D3, 9C or 24; 3A for records without a name
  uint8_t name[kTapeNameSize + 1] = {};  // as on the tape, NUL after it (none: all 0)
  uint64_t position = 0;     // its first byte in the stream
  uint64_t end = 0;          // just past its last byte
  uint16_t load = 0;         // machine language: the load address
  uint16_t last = 0;         // machine language: the address of its last byte
  uint16_t base = 0;         // BASIC: the address its line links start from
  std::vector<uint8_t> data;  // BASIC through its end link; ASCII through 1A; the load image
  bool damaged = false;      // a finding is about it; data holds what could be read
};

// A finding of the reader: a message (MSG_TAPE_*, MSG_T88_*) and its numbers.
struct TapeFinding {
  uint16_t id = 0;
  uint8_t argc = 0;
  uint64_t arg[4] = {};
};

struct Tape {
  bool t88 = false;
  std::vector<uint8_t> stream;     // the CMT bytes
  std::vector<TapeFile> files;     // in tape order
  std::vector<TapeFinding> findings;
  // T88: where its END tag stands (or its last whole block ends), and the first tick after
  // every block, for blocks added after them.
  size_t t88_keep = 0;
  uint32_t t88_tick = 0;
};

// What a file's first bytes say it is: TAPE_IS_T88 (the T88 header), TAPE_IS_CMT (a marker
// run, or an address record whose sum holds, after any 00 bytes), or TAPE_IS_NONE.
constexpr int TAPE_IS_NONE = 0, TAPE_IS_CMT = 1, TAPE_IS_T88 = 2;
int tape_kind_of(const uint8_t* bytes, size_t n);

// Reads a tape (CMT or T88, by content) into t. TAPE_IS_NONE when the bytes are neither;
// otherwise its kind, with every file found and the findings about the rest.
int read_tape(const uint8_t* bytes, size_t n, Tape& t);
// The files of a CMT stream (t.stream), with findings.
void parse_cmt(Tape& t);

// The row of the file a finding is about, or -1 (bytes of no file, a T88 tag).
int tape_finding_row(const TapeFinding& f);
// Reports a finding as its message (MSG_TAPE_*).
void report_finding(const MessageSink& sink, const TapeFinding& f);

// The name of a tape file as text (its bytes up to the first 00, trailing spaces dropped).
size_t tape_name_text(const TapeFile& f, char out[kTapeNameSize + 1]);
// The same of a name's kTapeNameSize bytes as a tape holds them.
size_t tape_name_text(const uint8_t* name, char out[kTapeNameSize + 1]);

// --- Writing ---

// A file to write onto a tape.
struct TapeOut {
  uint8_t kind = TAPE_BASIC;
  uint8_t name[kTapeNameSize] = {' ', ' ', ' ', ' ', ' ', ' '};
  const uint8_t* data = nullptr;  // BASIC: the program with links from 0x8021; ASCII: text;
  size_t size = 0;                // machine language: the bytes to load at `load`
  uint16_t load = 0;
};
// The CMT bytes of a file: its header (the marker run and name) and its body. A BASIC body
// gets its trailing 00 bytes; an ASCII body its 1A when it has none.
void tape_file_bytes(const TapeOut& f, std::vector<uint8_t>& header, std::vector<uint8_t>& body);
// A new T88 file: its header, VERSION and a COMMENT of `comment`.
void t88_begin(std::vector<uint8_t>& out, const char* comment);
// Appends a file's lead-in MARK, its header's DATA, the short MARK and its body's DATA;
// *tick is where they start and becomes where they end.
void t88_add_file(std::vector<uint8_t>& out, uint32_t* tick, const std::vector<uint8_t>& header,
                  const std::vector<uint8_t>& body);
void t88_end(std::vector<uint8_t>& out);
