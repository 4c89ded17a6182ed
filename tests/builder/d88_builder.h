// D88 disk images made in memory, for the tests, the sample disks, the benchmark corpus and
// the fuzz seeds.
//
// Two layers:
//
// 1. `d88::Image` is the raw container: the header fields and, per track, a list of sector
//    records written exactly as given (any C, H, R, N, any order, any data length, forced
//    sector-count and data-size fields, missing and duplicated sectors). Track-table entries
//    can be forced to any value, bytes can be appended after the last track and the file
//    can be cut short at any byte. `d88::build` turns it into the bytes of a .d88 file.
//
// 2. `d88::VolumeWriter` is a Disk-BASIC 2D disk (40 cylinders x 2 heads x 16 sectors of
//    256 bytes) of N88-DISK BASIC or PC-8001 Micro Disk Basic: the IPL with or without the
//    Micro signature, the directory and FAT of track 37, files placed into clusters with
//    their chains. Its `to_image` gives a layer-1 `Image` (to damage further); `build` the
//    bytes of the full image (348,848 bytes).
//
// Example: an N88 disk with one BASIC program, and sector 5 of track 2 lost.
//
//     d88::VolumeWriter disk(d88::Dialect::N88);
//     d88::Placed prog = disk.add_file("HELLO", 0x80, program_bytes);  // BASIC program
//     d88::Image img = disk.to_image();
//     d88::remove_sector(img.tracks[2], 5);
//     std::vector<uint8_t> bytes = d88::build(img);
//     d88::TempFile file(bytes);             // file.host_path() for host_open_read
//
// Geometry used throughout: track t = 2 * C + H; cluster c is track c >> 1, sectors 1..8
// when c is even and 9..16 when c is odd, sector R at byte (R - first R) * 256.
//
// Errors in the use of the builder itself (a name longer than 9 bytes, a full disk, a
// cluster number beyond the disk) throw std::invalid_argument or std::length_error, and a
// temporary file that cannot be written std::runtime_error: a test that misuses it fails
// loudly instead of testing the wrong bytes.
//
// Speed: a full volume of 40 files is made in well under a millisecond (VolumeWriter::build
// writes the image in one pass; to_image + build is the general, slower path).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace d88 {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kAuto = -1;  // a field the builder computes

constexpr unsigned kTracks = 160;         // entries of the track table
constexpr size_t kHeaderSize = 0x2A0;     // name, flags, disk size, track table
constexpr size_t kRecordHeaderSize = 16;  // sector header before each sector's data
constexpr size_t kSectorSize = 256;
constexpr size_t kClusterSize = 2048;

// ---------------------------------------------------------------------------------------
// Layer 1: the raw D88 container.
//
// Header as written by `build`:
//   offset  size  meaning
//   0x00    17    disk name, NUL padded (Image::name, at most 16 bytes)
//   0x11    9     reserved, zero
//   0x1A    1     write-protect flag (Image::write_protect)
//   0x1B    1     media type (Image::media)
//   0x1C    4     disk size (Image::disk_size; kAuto = size of the file as written)
//   0x20    640   160 track offsets (Image::track_offset; kAuto = where the track landed,
//                 0 for a track without records)
// Then the tracks in index order 0..159, each its records in list order, then Image::tail.
//
// Sector record as written:
//   offset  size  meaning
//   0       4     C, H, R, N
//   4       2     sector count (SectorRecord::count; kAuto = records in its track)
//   6       1     density      7  1  deleted mark      8  1  status
//   9       5     reserved, zero
//   14      2     data size (SectorRecord::data_size; kAuto = data.size())
//   16      ...   data, exactly SectorRecord::data (any length, also not 256)
// ---------------------------------------------------------------------------------------

struct SectorRecord {
  uint8_t c = 0;
  uint8_t h = 0;
  uint8_t r = 1;
  uint8_t n = 1;              // size code; 1 = 256 bytes, 0 = 128 bytes
  int64_t count = kAuto;      // bytes 4..5; forced values are cut to 16 bits (65535, 0, ...)
  int64_t data_size = kAuto;  // bytes 14..15; forced values are cut to 16 bits
  uint8_t density = 0;
  uint8_t deleted = 0;
  uint8_t status = 0;
  Bytes data;
};

struct Track {
  std::vector<SectorRecord> records;  // in file order
};

struct Image {
  Image();
  std::string name;             // disk name, at most 16 bytes
  uint8_t write_protect = 0x00;
  uint8_t media = 0x00;         // 0x00 2D
  int64_t disk_size = kAuto;    // kAuto: the size of the built file, after truncation
  std::array<Track, kTracks> tracks;
  std::array<int64_t, kTracks> track_offset;  // all kAuto; a forced value is written as is
  Bytes tail;                   // bytes after the last track
  int64_t truncate_at = kAuto;  // cut the built file to this many bytes (if shorter)
};

// Where `build` put things, before any truncation.
struct Layout {
  std::array<uint32_t, kTracks> track_offset{};  // the value written into the track table
  std::array<std::vector<uint32_t>, kTracks> record_offset;  // file offset of each header
  size_t full_size = 0;                                      // size before truncation
};

// The bytes of the .d88 file. With `layout`, also where each track and record landed.
Bytes build(const Image& img, Layout* layout = nullptr);

// A 256-byte sector (N = 1) filled with one byte value.
SectorRecord sector(uint8_t c, uint8_t h, uint8_t r, uint8_t fill = 0x00);
// A sector record with the given data; N and the header fields otherwise as by default.
SectorRecord sector_with(uint8_t c, uint8_t h, uint8_t r, uint8_t n, Bytes data);
// Track t of a 2D disk: R 1..16 in order, C = t >> 1, H = t & 1, 256 bytes each of `fill`.
Track standard_track(unsigned t, uint8_t fill = 0x00);
// Index of the first record of the track with sector number r, or -1.
int find_record(const Track& track, uint8_t r);
// Removes every record with sector number r; returns how many were removed.
int remove_sector(Track& track, uint8_t r);

// Track and sector numbers of a cluster.
inline unsigned cluster_track(unsigned c) { return c >> 1; }
inline uint8_t cluster_first_r(unsigned c) { return (c & 1) ? 9 : 1; }

// Little-endian patches of built bytes (the vector grows when needed).
void put_u8(Bytes& b, size_t offset, uint8_t v);
void put_u16le(Bytes& b, size_t offset, uint16_t v);
void put_u32le(Bytes& b, size_t offset, uint32_t v);

// ---------------------------------------------------------------------------------------
// Layer 2: Disk-BASIC 2D volumes.
//
// The writer holds the 160 clusters of the disk (80 tracks of 4096 bytes), the FAT and the
// header fields. A fresh writer has: cluster 0 zero (with the Micro signature at byte 256
// for Dialect::Micro), the 192 directory entries and sector 13 of track 37 all 0xFF (end
// of directory), FAT entries all 0xFF (free) except 74 and 75 = 0xFE, every other data
// byte zero. Every record is C, H, R 1..16, N = 1, count 16, 256 bytes.
//
// Directory (track 37, sectors 1..12; entries 0..127 in cluster 74, 128..191 in the first
// 1024 bytes of cluster 75), 16 bytes per entry:
//   offset  size  meaning
//   0       9     name; first byte 0x00 deleted, 0xFF end of directory
//   9       1     attribute (N88: 0x00 ASCII, 0x01 machine language, 0x80 BASIC)
//   10      1     first cluster
//   11      2     Micro: load address (0xFFFF = BASIC program); N88: 0
//   13      2     Micro: execution address; N88: 0
//   15      1     0
// FAT: sector 14 of track 37 (cluster 75 byte 1280), copies in sectors 15 and 16; written
// from the writer's FAT when the image is made, so set it with set_fat, not through
// cluster(75).
//
// Chains are allocated from the lowest free cluster up (FAT entry 0xFF), skipping clusters
// 0 and 1 (track 0, the IPL) and 74, 75. A chain of n clusters for k bytes ends with
// 0xC0 | (sectors used in its last cluster); a file of 0 bytes gets one cluster ending 0xC0.
// ---------------------------------------------------------------------------------------

enum class Dialect { N88, Micro };

constexpr unsigned kDiskClusters = 160;     // clusters of a 2D disk (0..159)
constexpr size_t kFull2DSize = 348848;      // 0x2B0 + 80 * 16 * (16 + 256)
constexpr unsigned kDirCluster = 74;
constexpr unsigned kFatCluster = 75;
constexpr size_t kFatOffset = 1280;         // FAT inside cluster 75
constexpr unsigned kDirEntryCount = 192;
constexpr size_t kDirEntrySize = 16;
constexpr int kNoSignature = -1;
extern const char kMicroSignature[25];      // "PC-8001 Micro Disk Basic", 24 bytes

// A file placed by add_file / add_micro_file.
struct Placed {
  unsigned dir_index = 0;          // directory entry used
  uint8_t first_cluster = 0;
  std::vector<uint8_t> clusters;   // the chain, in order
  uint8_t end_value = 0;           // FAT value of the last cluster
};

// The 9 bytes of a directory name: `name` padded with spaces. `name` may hold any bytes
// (also NUL); more than 9 bytes throw.
std::array<uint8_t, 9> dir_name(const std::string& name);

// An N88 machine-language file: the 4-byte address header (load address, address after the
// last byte) and then `body`. With end = kAuto the end is load + body.size().
Bytes n88_machine_file(uint16_t load, const Bytes& body, int64_t end = kAuto);

class VolumeWriter {
 public:
  explicit VolumeWriter(Dialect dialect = Dialect::N88);

  Dialect dialect() const { return dialect_; }

  // Raw clusters (0..159), 2048 bytes each.
  uint8_t* cluster(unsigned c);
  const uint8_t* cluster(unsigned c) const;
  void write_cluster(unsigned c, const Bytes& bytes, size_t offset = 0);
  void fill_cluster(unsigned c, uint8_t value);

  // IPL: cluster 0 from byte 0. Leaves the Micro signature alone unless overwritten.
  void set_ipl(const Bytes& bytes);
  // Moves the "PC-8001 Micro Disk Basic" text to byte `offset` of cluster 0 (the bytes where
  // it stood before become 0); kNoSignature removes it.
  void set_signature(int offset);

  // FAT.
  void set_fat(unsigned c, uint8_t v);
  uint8_t fat(unsigned c) const { return fat_[c & 0xFF]; }
  bool fat_copies = true;  // also write the FAT into sectors 15 and 16 of track 37

  // Directory.
  uint8_t* dir_entry(unsigned index);  // 16 bytes inside cluster 74 or 75
  void set_dir_raw(unsigned index, const std::array<uint8_t, 16>& entry);
  void set_dir_raw(unsigned index, const Bytes& entry);  // up to 16 bytes, rest unchanged
  // Index of the first entry whose first byte is 0xFF; throws when there is none.
  unsigned free_dir_index() const;
  // Writes an entry in the first free slot; returns its index.
  unsigned add_entry(const std::string& name, uint8_t attr, uint8_t first_cluster,
                     uint16_t load = 0, uint16_t exec = 0);

  // Chains. allocate_chain picks free clusters for `size` bytes and links them in the FAT;
  // place_chain writes `bytes` into the given clusters and links them. Both return the
  // chain; the last cluster's FAT value is 0xC0 | sectors used.
  std::vector<uint8_t> allocate_chain(size_t size);
  Placed place_chain(const std::vector<uint8_t>& clusters, const Bytes& bytes);

  // Files: contents into freshly allocated clusters, entry into the first free slot.
  Placed add_file(const std::string& name, uint8_t attr, const Bytes& bytes);
  // Micro Disk Basic file: load address 0xFFFF marks a BASIC program. Attribute 0x01.
  Placed add_micro_file(const std::string& name, uint16_t load, uint16_t exec,
                        const Bytes& bytes, uint8_t attr = 0x01);
  // Same, into the given clusters.
  Placed add_file_at(const std::string& name, uint8_t attr, const std::vector<uint8_t>& clusters,
                     const Bytes& bytes);

  // Header fields of the image.
  std::string disk_name;
  uint8_t write_protect = 0x00;
  uint8_t media = 0x00;

  // The layer-1 image of the whole disk: tracks 0..79, 16 records each in R order.
  Image to_image() const;
  // The bytes of the full image (348,848 bytes); same as build(to_image()), faster.
  Bytes build() const;

 private:
  void write_fat_sectors(uint8_t* cluster75) const;
  Dialect dialect_;
  int signature_offset_ = kNoSignature;
  std::vector<uint8_t> data_;  // kDiskClusters * kClusterSize
  std::array<uint8_t, 256> fat_{};
};

// ---------------------------------------------------------------------------------------
// Files for the host layer.
// ---------------------------------------------------------------------------------------

// Writes bytes to a file; false on failure.
bool write_file(const std::filesystem::path& path, const Bytes& bytes);
// Reads a whole file; empty on failure.
Bytes read_file(const std::filesystem::path& path);
// A fresh name in the system's temporary folder: prefix + random hex + suffix. Not created.
std::filesystem::path unique_temp_path(const std::string& prefix, const std::string& suffix);

// A temporary file holding the given bytes, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes, const std::string& suffix = ".d88");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The native path, as host_open_read takes it (char on POSIX, wchar_t on Windows).
  const std::filesystem::path::value_type* host_path() const { return path_.c_str(); }

 private:
  std::filesystem::path path_;
};

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace d88
