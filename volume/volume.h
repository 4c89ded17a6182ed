// A mounted Disk-BASIC volume: the D88 image, its FAT and its catalogue.
//
// `Volume` is the one record of a mounted volume's state: the image handle and its track
// table, the shared cluster buffer, the FAT, the dialect and the catalogue. A front end
// owns one (the Windows program exactly one; the command-line tool and the tests make
// their own) and passes it as the first argument.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "image/d88.h"
#include "volume/fat.h"

struct Tape;  // image/tape.h

// The numbers of the 2D layout, the disk most code and tests speak of.
constexpr unsigned kClusterSize = cluster_size(kLayouts[LAYOUT_2D]);              // 2048
constexpr unsigned kDirEntries = kLayouts[LAYOUT_2D].dir_entries;                  // 192
constexpr unsigned kMaxCluster = kLayouts[LAYOUT_2D].chain_limit - 1u;             // 191 (0xBF)
constexpr unsigned kDirCluster = system_cluster(kLayouts[LAYOUT_2D], 1);           // 74
constexpr unsigned kFatCluster = system_cluster(kLayouts[LAYOUT_2D], kLayouts[LAYOUT_2D].fat_sector);  // 75
constexpr unsigned kFatOffset = system_offset(kLayouts[LAYOUT_2D], kLayouts[LAYOUT_2D].fat_sector);   // 1280
static_assert(kClusterSize == 2048 && kDirEntries == 192 && kMaxCluster == 191 && kDirCluster == 74 &&
              kFatCluster == 75 && kFatOffset == 1280);

// The dialect of a volume (Volume::os_type)
constexpr uint8_t OS_N88 = 1;    // N88-DISK BASIC
constexpr uint8_t OS_MICRO = 2;  // PC-8001 Micro Disk Basic

// The type of a catalogue entry (CatalogEntry::type)
constexpr uint8_t TYPE_UNKNOWN = 0;  // "?"
constexpr uint8_t TYPE_MACHINE = 1;  // "M"
constexpr uint8_t TYPE_BASIC = 2;    // "B"
constexpr uint8_t TYPE_ASCII = 3;    // "A"

// Directory attribute bytes of N88-DISK BASIC (entry byte 9); a Micro Disk Basic directory
// keeps the byte but tells the type by its load address.
constexpr uint8_t ATTR_ASCII = 0x00;
constexpr uint8_t ATTR_MACHINE = 0x01;
constexpr uint8_t ATTR_BASIC = 0x80;
// Flags an N88 attribute may carry beside its kind: a file the machine's write-protect has
// marked read-only, a program saved with `SAVE "NAME",P` (stored scrambled: render's
// protected-program code decodes it), and a file written with read-after-write.
constexpr uint8_t ATTR_READ_ONLY = 0x10;
constexpr uint8_t ATTR_PROTECTED = 0x20;
constexpr uint8_t ATTR_VERIFY = 0x40;
constexpr uint8_t ATTR_FLAGS = ATTR_READ_ONLY | ATTR_PROTECTED | ATTR_VERIFY;
// The attribute of a protected program: BASIC with the protected flag.
constexpr uint8_t ATTR_PROTECTED_BASIC = ATTR_BASIC | ATTR_PROTECTED;
// The kind an N88 attribute's kind bits tell, its flags beside them: bit 0 machine
// language, else bit 7 BASIC, else ASCII (0x90 is a read-only BASIC program). An attribute
// with bits 1 to 3 set has no kind known: kNoKind.
constexpr uint8_t kNoKind = 0xFF;
constexpr uint8_t attr_kind(uint8_t a) {
  return (a & 0x0E) ? kNoKind : (a & ATTR_MACHINE) ? ATTR_MACHINE : (a & ATTR_BASIC) ? ATTR_BASIC : ATTR_ASCII;
}
// A Micro directory's load address (entry bytes 11..12) of a BASIC program.
constexpr uint16_t MICRO_BASIC_LOAD = 0xFFFF;
// An N88 machine-language file begins with a 4-byte address header: the load address and
// the address just after its last byte, both little-endian.
constexpr unsigned kMachineHeaderSize = 4;
// An ASCII file ends with this byte.
constexpr uint8_t kAsciiEnd = 0x1A;

// The letter the file list shows for an entry type.
char type_letter(uint8_t type);
// The name of a dialect as the TYPE field shows it: "Micro Disk Basic" for OS_MICRO,
// "N88-DISK BASIC" for any other value.
const char* dialect_name(uint8_t os_type);

struct CatalogEntry {
  uint32_t size_bytes;     // chain_bytes of first_cluster
  uint32_t cluster_count;  // chain_clusters of first_cluster
  uint16_t start_addr;     // type 1 only
  uint16_t end_addr;       // inclusive; type 1 only
  uint16_t exec_addr;      // 0xFFFF for none; type 1 only
  uint8_t type;            // TYPE_UNKNOWN, TYPE_MACHINE, TYPE_BASIC or TYPE_ASCII
  uint8_t attr;            // directory entry byte 9
  uint8_t kind;            // the attribute the type was told from: attr without its flags
                           // (ATTR_ASCII, ATTR_MACHINE, ATTR_BASIC), or attr as it is
  uint8_t flags;           // attr's ATTR_FLAGS bits where the type was told beside them
  uint8_t first_cluster;   // directory entry byte 10
  char name[10];           // directory bytes 0..8 and a NUL, uncleaned
  char clean_name[10];     // the same, cleaned (clean_name, volume/names.h)
};

struct Volume {
  DiskImage image;
  uint8_t cluster[kMaxClusterSize];  // the shared cluster buffer (a cluster of the layout)
  uint8_t fat[256];               // the FAT sector as mounted (volume/fat.h)
  uint8_t os_type;                // the dialect: OS_N88 or OS_MICRO
  CatalogEntry records[kMaxDirEntries];
  // Catalog: references into `records` in directory order; the slot after the last
  // entry is always nullptr.
  CatalogEntry* catalog[kMaxDirEntries + 1];
  unsigned catalog_count;
  MessageSink sink;
  // How an N88 attribute tells the type. false (the Windows program's rule): 0x00 A,
  // 0x01 M, 0x80 B and 0xA0 (a protected program) B, anything else "?". true (the
  // command-line tool and the page): from its kind bits, bit 0 machine language, else
  // bit 7 BASIC, else ASCII, the flags beside them (0x90 a read-only BASIC program);
  // an attribute with bits 1 to 3 set is "?".
  bool kind_bits;
  // A cassette tape mounted instead of a disk (mount_tape), or nullptr: its files are the
  // catalogue, each entry's first_cluster its row on the tape, and read_chain gives its
  // bytes. The front end owns it.
  const Tape* tape = nullptr;
};

// Whether an entry is a protected BASIC program (stored scrambled).
inline bool entry_protected(const CatalogEntry& e) { return e.type == TYPE_BASIC && (e.flags & ATTR_PROTECTED); }

// The Addr column of the file list: "%04X-%04X" (start, end) or "%04X-%04X,%04X" (with
// the execution address) for type M, empty otherwise. Returns the length written into
// out (NUL-terminated).
size_t addr_text(const CatalogEntry& e, char out[16]);

// The texts with which a front end's Open reports an image it cannot use, kMsgCannotOpen
// and kMsgBadFormat, are in host/message.h.

// Reports a named message through the volume's sink (host/message.h).
inline void report(const Volume& vol, uint16_t id, std::initializer_list<MsgArg> args = {},
                   const Message* cause = nullptr) {
  sink_report(vol.sink, id, args, cause);
}

inline const DiskLayout& vol_layout(const Volume& vol) { return image_layout(vol.image); }

// The D88 layer's functions on the volume's image, reporting through its sink.
inline void load_track_table(Volume& vol) { load_track_table(vol.image); }
// Reads cluster c into dest (cluster_size of the layout: 2048 bytes on a 2D disk).
inline int read_cl(Volume& vol, unsigned c, uint8_t* dest) { return read_cl(vol.image, vol.sink, c, dest); }

// --- FAT and cluster chains (volume/fat.cpp) ---
int load_fat(Volume& vol);  // CORE_OK, FAT_UNREADABLE, FAT_NOT_DISK_BASIC (no 0xFE marks)
uint32_t chain_clusters(const Volume& vol, unsigned start);
uint32_t chain_bytes(const Volume& vol, unsigned start);
// Copies the chain from `start` into dest, which holds `capacity` bytes. 0 when the whole
// chain was copied; 1 on failure (message shown), also for a chain that loops or that
// would need more than `capacity` bytes.
int read_chain(Volume& vol, unsigned start, uint8_t* dest, uint32_t capacity);

// --- Mount and catalogue (volume/catalog.cpp) ---
int mount_disk(Volume& vol);  // CORE_OK, MOUNT_IPL_UNREADABLE, FAT_UNREADABLE, FAT_NOT_DISK_BASIC
uint8_t detect_os(const uint8_t* cluster0);
int load_catalog(Volume& vol);  // CORE_OK, CATALOG_UNREADABLE, CATALOG_MACHINE_HEADER
int read_dir_n88(Volume& vol);
int read_dir_micro(Volume& vol);
// Empties the Catalog (on Close).
void clear_catalog(Volume& vol);

// --- Tapes (volume/tape_volume.cpp) ---
// The most files of a tape a catalogue holds (first_cluster holds the row).
constexpr unsigned kMaxTapeEntries = 256;
// Makes the tape's files vol's catalogue (at most kMaxTapeEntries, in tape order), as an
// N88-DISK BASIC disk would show them: BASIC (N-BASIC's programs list as N-BASIC by their
// links), ASCII, and machine language with its load and end addresses, read by read_chain
// as a disk's machine-language file is: the 4-byte address header, then the load image.
void mount_tape(Volume& vol, const Tape& t);
// The content read_chain gives for a tape's file.
uint32_t tape_entry_size(const Tape& t, unsigned row);
// read_chain of a tape's file `row`: its content into dest (capacity bytes). 0, or 1 (with
// a message) when there is no such row.
int read_tape_entry(Volume& vol, unsigned row, uint8_t* dest, uint32_t capacity);
