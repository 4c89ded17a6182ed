// Damaged images: whatever the file holds, opening it and reading every entry ends either
// in success or in a failure with a message, never in a crash, a hang or a write outside
// a buffer. (CI also runs these under AddressSanitizer and UndefinedBehaviorSanitizer.)
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/test_volume.h"
#include "volume/volume.h"

using d88::Bytes;
using d88::Dialect;
using d88::Image;
using d88::OpenedImage;
using d88::VolumeWriter;

namespace {

// How far the Open command and the reading of every entry got.
enum Stage { OPENED_ALL = 0, CHECK = 1, MOUNT = 2, CATALOG = 3, CHAIN = 4 };

struct Outcome {
  Stage stage = OPENED_ALL;  // the first stage that failed
  int status = 0;
  unsigned entries = 0;       // catalogue rows
  unsigned chains_read = 0;   // entries whose chain read succeeded
  std::vector<std::string> failures_without_message;  // "stage: what"
  std::string reading;        // what the reader made of it (reading_of)
};

uint32_t xorshift(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

Bytes random_bytes(size_t n, uint32_t seed) {
  uint32_t x = seed * 2654435761u + 12345;
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(xorshift(x));
  return b;
}

// What the reader made of a file, line by line: the results of the mount and the
// catalogue, the rows, every chain read (its result and a hash of its bytes), and then the
// messages in order.
std::string mount_line(int r) { return "mount " + std::to_string(r); }
std::string catalog_lines(int r, const Volume& vol) {
  std::string out = " catalog " + std::to_string(r) + " os " + std::to_string(vol.os_type) + " layout " +
                    std::to_string(vol.image.layout);
  for (unsigned i = 0; i < vol.catalog_count; ++i) {
    const CatalogEntry& e = *vol.catalog[i];
    out += "\n" + std::string(e.name) + " " + std::to_string(e.size_bytes) + " " + std::to_string(e.start_addr) + " " +
           std::to_string(e.end_addr);
  }
  return out;
}
std::string chain_line(int rc, const uint8_t* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;  // a failed read leaves its bytes undefined
  for (size_t i = 0; rc == 0 && i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return "\nchain " + std::to_string(rc) + " " + std::to_string(h);
}
std::string message_lines(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) out += "\nmessage " + m;
  return out;
}

// The same reading of a disk mounted from memory.
std::string reading_of(Volume& vol, std::vector<std::string>& messages) {
  const int r = mount_disk(vol);
  std::string out = mount_line(r);
  if (r == 0) {
    const int c = load_catalog(vol);
    out += catalog_lines(c, vol);
    for (unsigned i = 0; c == 0 && i < vol.catalog_count; ++i) {
      const CatalogEntry& e = *vol.catalog[i];
      std::vector<uint8_t> buf(e.size_bytes);
      const int rc = read_chain(vol, e.first_cluster, buf.data(), e.size_bytes);
      out += chain_line(rc, buf.data(), buf.size());
    }
  }
  return out + message_lines(messages);
}

// Opens the image as the Open command does (open, check, mount, catalogue), then reads
// every entry's chain into a buffer of its size_bytes, as View and Export do. Checks the
// shape of the catalogue and that no read wrote past its buffer.
Outcome read_all(OpenedImage& img);

// With `compare_memory`, the same bytes are then also read from memory and must read alike.
Outcome open_and_read_all(const Bytes& bytes, bool compare_memory = false) {
  OpenedImage img(bytes);
  EXPECT_TRUE(img.opened());
  if (!img.opened()) return Outcome{};
  Outcome out = read_all(img);
  out.reading += message_lines(img.messages());
  if (compare_memory && out.stage != CHECK) {
    // The sector device reads the file's bytes held in memory exactly as it reads the file.
    Bytes copy = bytes;
    d88::MemoryImage from_memory(copy);
    EXPECT_EQ(reading_of(from_memory.vol(), from_memory.messages()), out.reading);
    EXPECT_EQ(copy, bytes);
  }
  return out;
}

Outcome read_all(OpenedImage& img) {
  Outcome out;
  if (img.check() != 0) {
    // The Open command reports the rejection itself.
    out.stage = CHECK;
    out.status = 1;
    return out;
  }
  Volume& vol = img.vol();
  size_t before = img.messages().size();
  int r = img.mount();
  out.reading = mount_line(r);
  if (r != 0) {
    EXPECT_TRUE(r == MOUNT_IPL_UNREADABLE || r == FAT_UNREADABLE || r == FAT_NOT_DISK_BASIC) << r;
    out.stage = MOUNT;
    out.status = r;
    if (img.messages().size() == before) out.failures_without_message.push_back("mount");
    return out;
  }
  EXPECT_TRUE(vol.os_type == OS_N88 || vol.os_type == OS_MICRO);
  before = img.messages().size();
  r = img.catalog();
  out.reading += catalog_lines(r, vol);
  EXPECT_LE(vol.catalog_count, kDirEntries);
  if (r == CORE_OK || r == CATALOG_MACHINE_HEADER) {
    // Rows 0..count-1 are the records in order, the slot after the last is empty.
    for (unsigned i = 0; i < vol.catalog_count; ++i) EXPECT_EQ(vol.catalog[i], &vol.records[i]);
    EXPECT_EQ(vol.catalog[vol.catalog_count], nullptr);
    for (unsigned i = 0; i < vol.catalog_count; ++i) {
      const CatalogEntry& e = vol.records[i];
      EXPECT_EQ(e.size_bytes, chain_bytes(vol, e.first_cluster));
      EXPECT_EQ(e.cluster_count, chain_clusters(vol, e.first_cluster));
      EXPECT_EQ(e.name[9], '\0');
      EXPECT_EQ(e.clean_name[9], '\0');
    }
  }
  out.entries = vol.catalog_count;
  if (r != 0) {
    EXPECT_TRUE(r == CATALOG_UNREADABLE || r == CATALOG_MACHINE_HEADER) << r;
    out.stage = CATALOG;
    out.status = r;
    if (img.messages().size() == before) out.failures_without_message.push_back("catalog");
    return out;
  }
  for (unsigned i = 0; i < vol.catalog_count; ++i) {
    const CatalogEntry& e = *vol.catalog[i];
    // The size of every chain is at most 190 clusters, each counting at most 2048 bytes
    // but the last (15 sectors).
    EXPECT_LE(e.size_bytes, 189u * 2048 + 15 * 256);
    std::vector<uint8_t> buf(e.size_bytes + 64, 0xA5);
    before = img.messages().size();
    int rc = read_chain(vol, e.first_cluster, buf.data(), e.size_bytes);
    out.reading += chain_line(rc, buf.data(), e.size_bytes);
    for (size_t k = e.size_bytes; k < buf.size(); ++k) {
      if (buf[k] != 0xA5) {
        ADD_FAILURE() << "read_chain wrote past its buffer, entry " << i;
        break;
      }
    }
    if (rc == 0) {
      ++out.chains_read;
    } else {
      EXPECT_EQ(rc, 1);
      if (out.stage == OPENED_ALL) {
        out.stage = CHAIN;
        out.status = rc;
      }
      if (img.messages().size() == before)
        out.failures_without_message.push_back("read_chain of entry " + std::to_string(i));
    }
  }
  return out;
}

// The disks the damage is done to: files of every type in the first clusters, an empty
// file, a long one, and the directory track.
VolumeWriter base_disk(Dialect dialect) {
  VolumeWriter disk(dialect);
  disk.disk_name = "DAMAGE TEST";
  if (dialect == Dialect::N88) {
    disk.add_file("PROG  BAS", 0x80, random_bytes(3000, 1));
    disk.add_file("NOTE  TXT", 0x00, random_bytes(5000, 2));
    disk.add_file("MONI  BIN", 0x01, d88::n88_machine_file(0xC000, random_bytes(700, 3)));
    disk.add_file("EMPTY", 0x00, Bytes());
    disk.add_file("LONG", 0x00, random_bytes(20000, 4));
    disk.add_file("ODD", 0x90, random_bytes(100, 5));
  } else {
    disk.add_micro_file("PROG", 0xFFFF, 0, random_bytes(3000, 1));
    disk.add_micro_file("MONI", 0xC000, 0xC100, random_bytes(700, 3));
    disk.add_micro_file("EMPTY", 0x8000, 0x8000, Bytes());
    disk.add_micro_file("LONG", 0x1000, 0x1000, random_bytes(20000, 4));
  }
  return disk;
}

struct Damaged {
  std::string what;
  Bytes bytes;
};

// Zero bytes enough to end any sector search inside them: a jump from a header is at most
// 16 + 0xFFFF bytes, and zero headers (data size 0) are then examined 16 bytes apart, at
// most 65535 of them.
constexpr size_t kEndlessPadding = 16 + 0xFFFF + 65535 * 16 + 4096;

// Runs every image. read_cl fails without a message when a sector header read runs into
// the end of the file, and the directory readers and read_chain add none of their own; so
// the front end must report such a failure itself. Every other failure has a message:
// for the first images that failed silently, the same image with zero bytes appended
// (so that no search can run out of file) must fail with a message or succeed.
void run_all(const std::vector<Damaged>& images) {
  size_t silent = 0;
  size_t silent_images = 0;
  std::string examples;
  for (const Damaged& d : images) {
    SCOPED_TRACE(d.what);
    Outcome o = open_and_read_all(d.bytes, true);
    if (o.stage == OPENED_ALL) {
      EXPECT_EQ(o.status, 0);
    }
    EXPECT_TRUE(o.stage == CATALOG || o.stage == CHAIN || o.failures_without_message.empty());
    if (o.failures_without_message.empty()) continue;
    silent += o.failures_without_message.size();
    if (++silent_images > 3) continue;
    examples += "\n  " + d.what + ": " + o.failures_without_message[0];
    Bytes padded = d.bytes;
    padded.resize(padded.size() + kEndlessPadding, 0x00);
    Outcome p = open_and_read_all(padded);
    EXPECT_EQ(p.failures_without_message, std::vector<std::string>{})
        << "still silent with the end of the file out of reach";
  }
  if (silent != 0) {
    std::cout << "[ note     ] " << silent << " read failures at the end of the file, in "
              << silent_images << " of " << images.size() << " images, e.g." << examples << "\n";
  }
}

void set_disk_size(Bytes& b) {
  if (b.size() >= 0x20) d88::put_u32le(b, 0x1C, static_cast<uint32_t>(b.size()));
}

// ---------------------------------------------------------------------------------------

TEST(DamagedImages, SoundBaseDisksOpenAndReadWhole) {
  for (Dialect dialect : {Dialect::N88, Dialect::Micro}) {
    Outcome o = open_and_read_all(base_disk(dialect).build());
    EXPECT_EQ(o.stage, OPENED_ALL);
    EXPECT_EQ(o.entries, dialect == Dialect::N88 ? 6u : 4u);
    EXPECT_EQ(o.chains_read, o.entries);
  }
}

TEST(DamagedImages, TruncatedAtManyBytes) {
  for (Dialect dialect : {Dialect::N88, Dialect::Micro}) {
    VolumeWriter disk = base_disk(dialect);
    Image image = disk.to_image();
    d88::Layout layout;
    Bytes full = d88::build(image, &layout);
    std::set<size_t> cuts = {0, 1, 31, 32, 47, 48, 100, 671, 672, 673, 687, 688, 689, full.size() - 1};
    // Around every record of the IPL track, the tracks of the files and the directory track.
    for (unsigned t : {0u, 1u, 3u, 37u}) {
      for (uint32_t at : layout.record_offset[t])
        for (size_t d : {0, 1, 15, 16, 100}) cuts.insert(at + d);
    }
    std::vector<Damaged> images;
    unsigned n = 0;
    for (size_t cut : cuts) {
      Bytes b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
      // Disk size kept: the header check rejects the file.
      if (n++ % 8 == 0) images.push_back({"cut at " + std::to_string(cut) + ", size kept", b});
      // Disk size made to fit: the damage reaches the sector search.
      set_disk_size(b);
      images.push_back({"cut at " + std::to_string(cut), b});
    }
    run_all(images);
  }
}

TEST(DamagedImages, RandomBytes) {
  std::vector<Damaged> images;
  for (size_t size : {size_t{672}, size_t{700}, size_t{5000}, size_t{65536}, d88::kFull2DSize}) {
    for (uint32_t seed = 0; seed < 8; ++seed) {
      Bytes b = random_bytes(size, seed + static_cast<uint32_t>(size));
      b[0x1A] = 0x00;
      b[0x1B] = 0x00;
      set_disk_size(b);
      std::string what = "random " + std::to_string(size) + "/" + std::to_string(seed);
      images.push_back({what + ", random track table", b});
      // Track offsets inside the file: the search walks random headers.
      uint32_t x = seed + 99;
      for (unsigned t = 0; t < kTrackCount; ++t)
        d88::put_u32le(b, 0x20 + 4 * t, static_cast<uint32_t>(xorshift(x) % size));
      images.push_back({what + ", offsets inside", b});
    }
  }
  run_all(images);
}

TEST(DamagedImages, RandomSectorHeadersDirectoryAndFat) {
  VolumeWriter disk = base_disk(Dialect::N88);
  d88::Layout layout;
  Bytes full = d88::build(disk.to_image(), &layout);
  std::vector<Damaged> images;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    uint32_t x = seed;
    // Counts and data sizes of the records of the IPL and directory tracks.
    Bytes b = full;
    for (unsigned t : {0u, 37u}) {
      for (uint32_t at : layout.record_offset[t]) {
        uint32_t v = xorshift(x);
        if (v & 1) d88::put_u16le(b, at + 4, static_cast<uint16_t>(v >> 8));
        if (v & 2) d88::put_u16le(b, at + 14, static_cast<uint16_t>(v >> 12));
        if ((v & 0x30) == 0) b[at + 3] = static_cast<uint8_t>(v >> 24);
      }
    }
    images.push_back({"random headers " + std::to_string(seed), b});

    // Directory entries and FAT bytes at random; the 0xFE marks kept so the volume mounts.
    VolumeWriter messy = base_disk(seed % 2 ? Dialect::N88 : Dialect::Micro);
    Bytes dir = random_bytes(3072, seed * 7);
    for (unsigned i = 0; i < 192; ++i) {
      std::array<uint8_t, 16> e;
      std::memcpy(e.data(), &dir[i * 16], 16);
      if (e[0] == 0xFF) e[0] = 'X';  // keep going through the whole directory
      messy.set_dir_raw(i, e);
    }
    Bytes fat = random_bytes(256, seed * 13);
    for (unsigned c = 0; c < 256; ++c) messy.set_fat(c, fat[c]);
    messy.set_fat(74, 0xFE);
    messy.set_fat(75, 0xFE);
    images.push_back({"random directory and FAT " + std::to_string(seed), messy.build()});
  }
  run_all(images);
}

TEST(DamagedImages, TrackOffsetsPastTheEndOrAtTheStart) {
  VolumeWriter disk = base_disk(Dialect::N88);
  Image image = disk.to_image();
  size_t size = d88::build(image).size();
  std::vector<Damaged> images;
  const int64_t offsets[] = {0,
                             static_cast<int64_t>(size) - 16,
                             static_cast<int64_t>(size) - 15,
                             static_cast<int64_t>(size) - 8,
                             static_cast<int64_t>(size) - 1,
                             static_cast<int64_t>(size),
                             static_cast<int64_t>(size) + 1,
                             0x2B0 + 1,
                             0x7FFFFFFF,
                             0xFFFFFFFF};
  for (unsigned t : {0u, 1u, 2u, 37u}) {
    for (int64_t off : offsets) {
      Image damaged = image;
      damaged.track_offset[t] = off;
      images.push_back({"track " + std::to_string(t) + " at " + std::to_string(off), d88::build(damaged)});
    }
  }
  // Every track at the IPL track's offset: every other cluster's C and H do not match.
  Image same = image;
  for (unsigned t = 0; t < kTrackCount; ++t) same.track_offset[t] = 0x2B0;
  images.push_back({"every track at track 0", d88::build(same)});
  run_all(images);
}

TEST(DamagedImages, EveryFatValueForAFilesClusters) {
  std::vector<Damaged> images;
  for (unsigned v = 0; v < 256; ++v) {
    // Two files of two clusters: v as the FAT value of the first's first cluster and of
    // the second's second cluster.
    VolumeWriter disk = base_disk(Dialect::N88);
    d88::Placed first = disk.add_file("TWO", 0x00, random_bytes(4000, 9));
    d88::Placed second = disk.add_file("TWO", 0x00, random_bytes(4000, 10));
    disk.set_fat(first.clusters[0], static_cast<uint8_t>(v));
    disk.set_fat(second.clusters[1], static_cast<uint8_t>(v));
    images.push_back({"FAT value " + std::to_string(v), disk.build()});
  }
  run_all(images);
}

TEST(DamagedImages, EveryFirstClusterOfAnEntry) {
  // Machine-language entries read their first cluster whatever it is (up to 255: tracks
  // far beyond the disk).
  std::vector<Damaged> images;
  for (unsigned c = 0; c < 256; ++c) {
    VolumeWriter disk = base_disk(Dialect::N88);
    disk.add_entry("ML", 0x01, static_cast<uint8_t>(c));
    disk.add_entry("ASC", 0x00, static_cast<uint8_t>(c));
    images.push_back({"first cluster " + std::to_string(c), disk.build()});
  }
  run_all(images);
}

TEST(DamagedImages, SectorCountsAndDataSizesAtTheirLimits) {
  VolumeWriter disk = base_disk(Dialect::N88);
  Image image = disk.to_image();
  std::vector<Damaged> images;
  for (unsigned t : {0u, 1u, 37u}) {
    for (int64_t count : {int64_t{0}, int64_t{1}, int64_t{17}, int64_t{65535}}) {
      for (bool missing : {false, true}) {
        Image d = image;
        d.tracks[t].records[0].count = count;
        if (missing) d88::remove_sector(d.tracks[t], 12);
        images.push_back({"track " + std::to_string(t) + " count " + std::to_string(count) +
                              (missing ? " without sector 12" : ""),
                          d88::build(d)});
      }
    }
    for (int64_t size : {int64_t{0}, int64_t{1}, int64_t{0x7FFF}, int64_t{0xFFFF}}) {
      Image d = image;
      d.tracks[t].records[3].data_size = size;  // sector 4
      images.push_back({"track " + std::to_string(t) + " data size " + std::to_string(size), d88::build(d)});
    }
  }
  // Records shuffled and doubled in the directory track.
  Image shuffled = image;
  auto& recs = shuffled.tracks[37].records;
  std::vector<d88::SectorRecord> doubled;
  for (size_t i = recs.size(); i-- > 0;) {
    doubled.push_back(recs[i]);
    doubled.push_back(recs[i]);
  }
  recs = doubled;
  images.push_back({"directory track reversed and doubled", d88::build(shuffled)});
  run_all(images);
}

}  // namespace
