// D88 disk images made in memory; see d88_builder.h.
#include "tests/builder/d88_builder.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace d88 {

// The 25th byte is the terminating zero; kSignatureLength is 24, so the terminator never reaches
// the disk.
const char kMicroSignature[25] = "PC-8001 Micro Disk Basic";

namespace {

// 0x20 header bytes plus 164 entries of 4 bytes: 32 + 656 = 688 = 0x2B0.
constexpr size_t kFirstTrackAt = 0x2B0;  // after the 164-entry table of common D88 files
constexpr unsigned kDiskTracks = 80;     // 2D: 40 cylinders x 2 heads
constexpr unsigned kSectorsPerTrack = 16;
constexpr size_t kSignatureLength = 24;

void store_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void store_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// Writes neither padding nor a terminator after the name, so out must come in zeroed there. A name
// over 16 bytes is cut.
void write_header(uint8_t* out, const std::string& name, uint8_t write_protect, uint8_t media,
                  uint32_t disk_size) {
  std::memcpy(out, name.data(), name.size() < 16 ? name.size() : 16);
  out[0x1A] = write_protect;
  out[0x1B] = media;
  store_u32(out + 0x1C, disk_size);
}

// Bytes 9 to 13 are left as they are; both builders hand in a zero-filled buffer, which makes them
// 0.
void write_record_header(uint8_t* out, uint8_t c, uint8_t h, uint8_t r, uint8_t n,
                         uint16_t count, uint8_t density, uint8_t deleted, uint8_t status,
                         uint16_t data_size) {
  out[0] = c;
  out[1] = h;
  out[2] = r;
  out[3] = n;
  store_u16(out + 4, count);
  out[6] = density;
  out[7] = deleted;
  out[8] = status;
  store_u16(out + 14, data_size);
}

// The last FAT entry of a chain: 0xC0 plus the number of sectors used in the last cluster. With 8
// sectors to a cluster, a file of 10 sectors in 2 clusters has 8 before the last one and 2 in it,
// giving 0xC2; a full last cluster gives 0xC8. An empty file, or a chain longer than its data
// needs, gives 0xC0.
uint8_t end_value_for(size_t size, size_t clusters) {
  size_t before = kClusterSize * (clusters - 1);
  size_t rest = size > before ? size - before : 0;
  return static_cast<uint8_t>(0xC0 | ((rest + kSectorSize - 1) / kSectorSize));
}

// An empty file still takes one cluster, so a chain always has a first cluster for the directory
// entry and a last one for the end value.
size_t clusters_for(size_t size) {
  return size == 0 ? 1 : (size + kClusterSize - 1) / kClusterSize;
}

void check_cluster(unsigned c) {
  if (c >= kDiskClusters) throw std::invalid_argument("cluster beyond a 2D disk");
}

}  // namespace

// --- Layer 1 ---------------------------------------------------------------------------

Image::Image() { track_offset.fill(kAuto); }

// Works in two passes: the first fixes where each record goes and the total size, the second fills
// a zeroed buffer of that size. Overrides in img change only the fields written, never where the
// records lie, so a test can make the table or a record header disagree with the data. The layout
// gives offsets and full_size as they were before truncation.
Bytes build(const Image& img, Layout* layout) {
  Layout local;
  Layout& lay = layout ? *layout : local;
  lay = Layout{};

  size_t pos = kFirstTrackAt;
  std::array<size_t, kTracks> at{};
  for (unsigned t = 0; t < kTracks; ++t) {
    const Track& track = img.tracks[t];
    // A track without records gets offset 0 in the table.
    at[t] = track.records.empty() ? 0 : pos;
    for (const SectorRecord& rec : track.records) {
      lay.record_offset[t].push_back(static_cast<uint32_t>(pos));
      pos += kRecordHeaderSize + rec.data.size();
    }
  }
  size_t full = pos + img.tail.size();
  lay.full_size = full;

  Bytes out(full, 0);
  for (unsigned t = 0; t < kTracks; ++t) {
    const Track& track = img.tracks[t];
    // Each record header repeats the number of records in its track, so adding or removing a
    // sector changes the count in all of them unless a record sets its own.
    uint16_t auto_count = static_cast<uint16_t>(track.records.size() & 0xFFFF);
    size_t p = at[t];
    for (const SectorRecord& rec : track.records) {
      uint16_t count = rec.count == kAuto ? auto_count : static_cast<uint16_t>(rec.count & 0xFFFF);
      // A forced data_size changes the header field alone; the bytes that follow, and the step to
      // the next record, still come from rec.data.
      uint16_t size = rec.data_size == kAuto ? static_cast<uint16_t>(rec.data.size() & 0xFFFF)
                                             : static_cast<uint16_t>(rec.data_size & 0xFFFF);
      write_record_header(&out[p], rec.c, rec.h, rec.r, rec.n, count, rec.density, rec.deleted,
                          rec.status, size);
      if (!rec.data.empty()) std::memcpy(&out[p + kRecordHeaderSize], rec.data.data(), rec.data.size());
      p += kRecordHeaderSize + rec.data.size();
    }
    // A forced offset goes into the table and the layout, while the records stay at at[t].
    int64_t forced = img.track_offset[t];
    lay.track_offset[t] = forced == kAuto ? static_cast<uint32_t>(at[t]) : static_cast<uint32_t>(forced);
    store_u32(&out[0x20 + 4 * t], lay.track_offset[t]);
  }
  if (!img.tail.empty()) std::memcpy(&out[pos], img.tail.data(), img.tail.size());

  // Truncation only shortens: a truncate_at at or past the end has no effect.
  if (img.truncate_at != kAuto && static_cast<size_t>(img.truncate_at) < out.size())
    out.resize(static_cast<size_t>(img.truncate_at));
  // Taken after the cut, so the automatic disk size is the truncated length. To test a header that
  // promises more than the file holds, set img.disk_size as well.
  uint32_t disk_size = img.disk_size == kAuto ? static_cast<uint32_t>(out.size())
                                              : static_cast<uint32_t>(img.disk_size);
  // The header fields go in last, so a file cut inside its header keeps what is left.
  uint8_t header[kHeaderSize] = {};
  // The header is completed in a full-sized local copy because out may now be shorter than the
  // fields write_header stores. Only the first 0x20 bytes go back; the track table is already in
  // out.
  std::memcpy(header, out.data(), out.size() < kHeaderSize ? out.size() : kHeaderSize);
  write_header(header, img.name, img.write_protect, img.media, disk_size);
  std::memcpy(out.data(), header, out.size() < 0x20 ? out.size() : 0x20);
  return out;
}

SectorRecord sector(uint8_t c, uint8_t h, uint8_t r, uint8_t fill) {
  SectorRecord rec;
  rec.c = c;
  rec.h = h;
  rec.r = r;
  rec.n = 1;
  rec.data.assign(kSectorSize, fill);
  return rec;
}

// The data length is not checked against n, so a record can hold more or less than its size code
// says.
SectorRecord sector_with(uint8_t c, uint8_t h, uint8_t r, uint8_t n, Bytes data) {
  SectorRecord rec;
  rec.c = c;
  rec.h = h;
  rec.r = r;
  rec.n = n;
  rec.data = std::move(data);
  return rec;
}

// Even tracks are head 0 and odd ones head 1: track 37 is cylinder 18, head 1. Sector numbers
// start at 1.
Track standard_track(unsigned t, uint8_t fill) {
  Track track;
  for (unsigned r = 1; r <= kSectorsPerTrack; ++r)
    track.records.push_back(sector(static_cast<uint8_t>(t >> 1), static_cast<uint8_t>(t & 1),
                                   static_cast<uint8_t>(r), fill));
  return track;
}

// Returns the index of the first match when a sector number occurs more than once, and -1 when
// there is none.
int find_record(const Track& track, uint8_t r) {
  for (size_t i = 0; i < track.records.size(); ++i)
    if (track.records[i].r == r) return static_cast<int>(i);
  return -1;
}

// Removes every record numbered r, duplicates included, and returns how many went.
int remove_sector(Track& track, uint8_t r) {
  int removed = 0;
  // Runs from the back so that an erase shifts only records already looked at.
  for (size_t i = track.records.size(); i-- > 0;) {
    if (track.records[i].r == r) {
      track.records.erase(track.records.begin() + static_cast<std::ptrdiff_t>(i));
      ++removed;
    }
  }
  return removed;
}

// Like the two below, grows the buffer just enough to hold the value; bytes in a gap before offset
// become 0.
void put_u8(Bytes& b, size_t offset, uint8_t v) {
  if (b.size() < offset + 1) b.resize(offset + 1);
  b[offset] = v;
}

void put_u16le(Bytes& b, size_t offset, uint16_t v) {
  if (b.size() < offset + 2) b.resize(offset + 2);
  store_u16(&b[offset], v);
}

void put_u32le(Bytes& b, size_t offset, uint32_t v) {
  if (b.size() < offset + 4) b.resize(offset + 4);
  store_u32(&b[offset], v);
}

// --- Layer 2 ---------------------------------------------------------------------------

std::array<uint8_t, 9> dir_name(const std::string& name) {
  if (name.size() > 9) throw std::invalid_argument("directory name longer than 9 bytes");
  std::array<uint8_t, 9> out;
  out.fill(0x20);
  std::memcpy(out.data(), name.data(), name.size());
  return out;
}

// The file starts with the load and end addresses, low byte first, then the body. The automatic
// end is one past the last byte, wrapped to 16 bits: load 0xC000 with 0x100 bytes gives 0xC100.
Bytes n88_machine_file(uint16_t load, const Bytes& body, int64_t end) {
  uint16_t end16 = end == kAuto ? static_cast<uint16_t>((load + body.size()) & 0xFFFF)
                                : static_cast<uint16_t>(end & 0xFFFF);
  Bytes out(4 + body.size());
  store_u16(&out[0], load);
  store_u16(&out[2], end16);
  if (!body.empty()) std::memcpy(&out[4], body.data(), body.size());
  return out;
}

// The FAT is kept in fat_, not in the cluster data, until an image is made. There 0xFF marks a
// free cluster; the directory and FAT clusters get 0xFE, so they don't count as free.
VolumeWriter::VolumeWriter(Dialect dialect)
    : dialect_(dialect), data_(kDiskClusters * kClusterSize, 0) {
  fat_.fill(0xFF);
  fat_[kDirCluster] = 0xFE;
  fat_[kFatCluster] = 0xFE;
  // Directory sectors 1..12 of track 37 empty (0xFF), and sector 13 the same.
  std::memset(cluster(kDirCluster), 0xFF, kClusterSize);
  std::memset(cluster(kFatCluster), 0xFF, kFatOffset);
  if (dialect == Dialect::Micro) set_signature(256);
}

uint8_t* VolumeWriter::cluster(unsigned c) {
  check_cluster(c);
  return &data_[c * kClusterSize];
}

const uint8_t* VolumeWriter::cluster(unsigned c) const {
  check_cluster(c);
  return &data_[c * kClusterSize];
}

// Replaces only the bytes given; the rest of the cluster keeps what it held.
void VolumeWriter::write_cluster(unsigned c, const Bytes& bytes, size_t offset) {
  if (offset + bytes.size() > kClusterSize) throw std::length_error("more than a cluster");
  if (!bytes.empty()) std::memcpy(cluster(c) + offset, bytes.data(), bytes.size());
}

void VolumeWriter::fill_cluster(unsigned c, uint8_t value) {
  std::memset(cluster(c), value, kClusterSize);
}

// Shares cluster 0 with the signature: on a Micro disk, more than 256 bytes here overwrite the
// signature, which set_signature can then put back.
void VolumeWriter::set_ipl(const Bytes& bytes) { write_cluster(0, bytes, 0); }

// Moves the signature, or removes it for kNoSignature. The old place is zeroed before the new one
// is written, since the two may overlap; boot bytes stored in the old place are lost.
void VolumeWriter::set_signature(int offset) {
  if (offset != kNoSignature &&
      (offset < 0 || static_cast<size_t>(offset) + kSignatureLength > kClusterSize))
    throw std::invalid_argument("signature outside cluster 0");
  uint8_t* c0 = cluster(0);
  if (signature_offset_ != kNoSignature) std::memset(c0 + signature_offset_, 0, kSignatureLength);
  signature_offset_ = offset;
  if (offset != kNoSignature) std::memcpy(c0 + offset, kMicroSignature, kSignatureLength);
}

// Takes any value, and entries past the last cluster of the disk too, so a test can make broken or
// looping chains.
void VolumeWriter::set_fat(unsigned c, uint8_t v) {
  if (c > 0xFF) throw std::invalid_argument("FAT has 256 entries");
  fat_[c] = v;
}

// Entries 0 to 127 fill the directory cluster and the remaining 64 open the FAT cluster: index 130
// is the third slot there.
uint8_t* VolumeWriter::dir_entry(unsigned index) {
  if (index >= kDirEntryCount) throw std::invalid_argument("directory has 192 entries");
  if (index < 128) return cluster(kDirCluster) + index * kDirEntrySize;
  return cluster(kFatCluster) + (index - 128) * kDirEntrySize;
}

void VolumeWriter::set_dir_raw(unsigned index, const std::array<uint8_t, 16>& entry) {
  std::memcpy(dir_entry(index), entry.data(), entry.size());
}

// An entry shorter than 16 bytes replaces only the leading bytes of the slot.
void VolumeWriter::set_dir_raw(unsigned index, const Bytes& entry) {
  if (entry.size() > kDirEntrySize) throw std::length_error("directory entry is 16 bytes");
  if (!entry.empty()) std::memcpy(dir_entry(index), entry.data(), entry.size());
}

// A slot is free only if its first byte is 0xFF; one starting with 0 counts as taken.
unsigned VolumeWriter::free_dir_index() const {
  for (unsigned i = 0; i < kDirEntryCount; ++i) {
    const uint8_t* e = i < 128 ? cluster(kDirCluster) + i * kDirEntrySize
                               : cluster(kFatCluster) + (i - 128) * kDirEntrySize;
    if (e[0] == 0xFF) return i;
  }
  throw std::length_error("directory full");
}

// Entry bytes: name 0 to 8, attribute 9, first cluster 10, load 11 and 12, exec 13 and 14, and 15
// left 0. The FAT is not touched, so the chain must be made separately.
unsigned VolumeWriter::add_entry(const std::string& name, uint8_t attr, uint8_t first_cluster,
                                 uint16_t load, uint16_t exec) {
  std::array<uint8_t, 9> n = dir_name(name);
  unsigned index = free_dir_index();
  std::array<uint8_t, 16> e{};
  std::memcpy(e.data(), n.data(), n.size());
  e[9] = attr;
  e[10] = first_cluster;
  store_u16(&e[11], load);
  store_u16(&e[13], exec);
  set_dir_raw(index, e);
  return index;
}

// Takes the lowest free clusters, skipping 0 and 1, which make up track 0. On a fresh disk a
// two-cluster file gets 2 and 3: fat_[2] = 3 and fat_[3] holds the end value.
std::vector<uint8_t> VolumeWriter::allocate_chain(size_t size) {
  size_t need = clusters_for(size);
  std::vector<uint8_t> chain;
  for (unsigned c = 2; c < kDiskClusters && chain.size() < need; ++c) {
    if (c == kDirCluster || c == kFatCluster || fat_[c] != 0xFF) continue;
    chain.push_back(static_cast<uint8_t>(c));
  }
  // Checked before the FAT is changed, so a full disk leaves it as it was.
  if (chain.size() < need) throw std::length_error("disk full");
  for (size_t i = 0; i + 1 < chain.size(); ++i) fat_[chain[i]] = chain[i + 1];
  fat_[chain.back()] = end_value_for(size, chain.size());
  return chain;
}

// Links the clusters in the order given, which lets a test build a fragmented file. It doesn't ask
// whether they are free: their data and FAT entries are replaced. Clusters beyond the end of the
// bytes are linked but keep their old data.
Placed VolumeWriter::place_chain(const std::vector<uint8_t>& clusters, const Bytes& bytes) {
  if (clusters.empty()) throw std::invalid_argument("empty chain");
  if (bytes.size() > clusters.size() * kClusterSize) throw std::length_error("chain too short");
  for (size_t i = 0; i < clusters.size(); ++i) {
    check_cluster(clusters[i]);
    size_t from = i * kClusterSize;
    if (from < bytes.size()) {
      size_t n = bytes.size() - from < kClusterSize ? bytes.size() - from : kClusterSize;
      std::memcpy(cluster(clusters[i]), bytes.data() + from, n);
    }
    fat_[clusters[i]] = i + 1 < clusters.size() ? clusters[i + 1] : end_value_for(bytes.size(), clusters.size());
  }
  Placed p;
  p.first_cluster = clusters.front();
  p.clusters = clusters;
  p.end_value = fat_[clusters.back()];
  return p;
}

Placed VolumeWriter::add_file(const std::string& name, uint8_t attr, const Bytes& bytes) {
  dir_name(name);  // fail before anything is allocated
  free_dir_index();
  return add_file_at(name, attr, allocate_chain(bytes.size()), bytes);
}

// Differs from add_file in that load and exec go into the directory entry. The name and a free
// slot are checked first, as there, so that neither can fail once clusters are taken.
Placed VolumeWriter::add_micro_file(const std::string& name, uint16_t load, uint16_t exec,
                                    const Bytes& bytes, uint8_t attr) {
  dir_name(name);
  free_dir_index();
  Placed p = place_chain(allocate_chain(bytes.size()), bytes);
  p.dir_index = add_entry(name, attr, p.first_cluster, load, exec);
  return p;
}

// The chain goes in before the entry, which needs its first cluster.
Placed VolumeWriter::add_file_at(const std::string& name, uint8_t attr,
                                 const std::vector<uint8_t>& clusters, const Bytes& bytes) {
  Placed p = place_chain(clusters, bytes);
  p.dir_index = add_entry(name, attr, p.first_cluster);
  return p;
}

// Works on the caller's copy of the cluster, so building leaves data_ unchanged and can be
// repeated. Without fat_copies the second and third FAT sectors keep whatever the cluster data
// holds.
void VolumeWriter::write_fat_sectors(uint8_t* cluster75) const {
  std::memcpy(cluster75 + kFatOffset, fat_.data(), 256);
  if (fat_copies) {
    std::memcpy(cluster75 + kFatOffset + 256, fat_.data(), 256);
    std::memcpy(cluster75 + kFatOffset + 512, fat_.data(), 256);
  }
}

// Gives an editable Image, whose records and header fields a test can alter before passing it to
// build.
Image VolumeWriter::to_image() const {
  uint8_t c75[kClusterSize];
  std::memcpy(c75, cluster(kFatCluster), kClusterSize);
  write_fat_sectors(c75);

  Image img;
  img.name = disk_name;
  img.write_protect = write_protect;
  img.media = media;
  for (unsigned t = 0; t < kDiskTracks; ++t) {
    Track& track = img.tracks[t];
    track.records.reserve(kSectorsPerTrack);
    for (unsigned r = 1; r <= kSectorsPerTrack; ++r) {
      // Each track holds two clusters, sectors 1 to 8 and 9 to 16. Track 37, sector 14 is cluster
      // 75, and (14 - 1) & 7 = 5 makes it the sixth sector there.
      unsigned c = t * 2 + (r > 8 ? 1 : 0);
      const uint8_t* src = (c == kFatCluster ? c75 : cluster(c)) + ((r - 1) & 7) * kSectorSize;
      track.records.push_back(sector_with(static_cast<uint8_t>(t >> 1), static_cast<uint8_t>(t & 1),
                                          static_cast<uint8_t>(r), 1, Bytes(src, src + kSectorSize)));
    }
  }
  return img;
}

// Writes the file directly, without an Image between. kFull2DSize must have room for kFirstTrackAt
// plus 80 x 16 records; table entries from track 80 on stay 0.
Bytes VolumeWriter::build() const {
  uint8_t c75[kClusterSize];
  std::memcpy(c75, cluster(kFatCluster), kClusterSize);
  write_fat_sectors(c75);

  Bytes out(kFull2DSize, 0);
  write_header(out.data(), disk_name, write_protect, media, static_cast<uint32_t>(kFull2DSize));
  size_t pos = kFirstTrackAt;
  for (unsigned t = 0; t < kDiskTracks; ++t) {
    store_u32(&out[0x20 + 4 * t], static_cast<uint32_t>(pos));
    for (unsigned r = 1; r <= kSectorsPerTrack; ++r) {
      unsigned c = t * 2 + (r > 8 ? 1 : 0);
      const uint8_t* src = (c == kFatCluster ? c75 : cluster(c)) + ((r - 1) & 7) * kSectorSize;
      write_record_header(&out[pos], static_cast<uint8_t>(t >> 1), static_cast<uint8_t>(t & 1),
                          static_cast<uint8_t>(r), 1, kSectorsPerTrack, 0, 0, 0,
                          static_cast<uint16_t>(kSectorSize));
      std::memcpy(&out[pos + kRecordHeaderSize], src, kSectorSize);
      pos += kRecordHeaderSize + kSectorSize;
    }
  }
  return out;
}

// --- Files -----------------------------------------------------------------------------

bool write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check because buffered bytes may only be written now, and that can fail too.
  f.close();
  return !f.fail();
}

// A file that can't be opened gives the same empty result as an empty file.
Bytes read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Only picks a name that isn't in use; nothing is created, so the caller must create the file or
// directory itself.
std::filesystem::path unique_temp_path(const std::string& prefix, const std::string& suffix) {
  // Seeded once per run; later calls continue the same sequence.
  static std::mt19937_64 rng = [] {
    std::random_device rd;
    uint64_t seed = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                    static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return std::mt19937_64(seed);
  }();
  static const char digits[] = "0123456789abcdef";
  for (;;) {
    uint64_t v = rng();
    std::string name = prefix;
    for (int i = 0; i < 16; ++i) name += digits[(v >> (4 * i)) & 0xF];
    name += suffix;
    std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return p;
  }
}

TempFile::TempFile(const Bytes& bytes, const std::string& suffix)
    : path_(unique_temp_path("toruvo-", suffix)) {
  if (!write_file(path_, bytes)) throw std::runtime_error("cannot write " + path_.string());
}

// The error_code form keeps a failed removal from throwing out of the destructor, and lets a test
// delete the file itself first.
TempFile::~TempFile() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

TempDir::TempDir() : path_(unique_temp_path("toruvo-", ".dir")) {
  std::filesystem::create_directory(path_);
}

// Takes everything the test left inside along with the directory.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace d88
