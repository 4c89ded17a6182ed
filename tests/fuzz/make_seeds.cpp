// Writes the seed corpora of the fuzz targets, made with the D88 builder.
//
//   make_seeds OUT_DIR [SAMPLE.d88 ...]
//
// OUT_DIR/image  images: sound volumes of both dialects with BASIC, ASCII and machine-
//                language files, and damaged ones (cut short, sectors missing, chains and
//                tracks that loop, offsets that point anywhere, sector count 65535, every
//                kind of FAT end value); the sample disks given on the command line.
//                Tracks that hold nothing of the volume are left out of the file (their
//                table entry is 0), so the seeds are a few kilobytes, not 340.
// OUT_DIR/basic  tokenized programs for fuzz_basic: one dialect byte, then the program.
// OUT_DIR/names  nine-byte directory names for fuzz_names.
// OUT_DIR/tokenize  program texts for fuzz_tokenize: one dialect byte, then the text.
// OUT_DIR/media  files for fuzz_media: ZIP and gzip archives of D88 and raw images (and
//                their faults: encrypted, another method, a size that lies, a nested
//                archive, a name out of the folder, trailing bytes), tape beginnings.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder/archive_builder.h"
#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/fuzz/fuzz_images.h"
#include "tests/tape_fixtures.h"

namespace fs = std::filesystem;
using d88::Bytes;

namespace {

fs::path g_out;
int g_count = 0;

void save(const char* dir, const std::string& name, const Bytes& bytes) {
  fs::path p = g_out / dir / name;
  if (!d88::write_file(p, bytes)) {
    std::fprintf(stderr, "make_seeds: cannot write %s\n", p.string().c_str());
    std::exit(1);
  }
  ++g_count;
}

// --- Tokenized programs ----------------------------------------------------------------

// A program of the given line bodies (each without its 0x00), numbered 10, 20, ...,
// with link words as the dialect stores them and its end marker.
Bytes program(const std::vector<Bytes>& bodies, bool micro) {
  Bytes out;
  uint16_t addr = micro ? 0x8021 : 0x0001;  // where the program would load
  unsigned number = 10;
  for (const Bytes& body : bodies) {
    uint16_t next = static_cast<uint16_t>(addr + 4 + body.size() + 1);
    out.push_back(static_cast<uint8_t>(next & 0xFF));
    out.push_back(static_cast<uint8_t>(next >> 8));
    out.push_back(static_cast<uint8_t>(number & 0xFF));
    out.push_back(static_cast<uint8_t>(number >> 8));
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(0x00);
    addr = next;
    number += 10;
  }
  const uint16_t end = micro ? 0x8020 : 0x0000;
  out.push_back(static_cast<uint8_t>(end & 0xFF));
  out.push_back(static_cast<uint8_t>(end >> 8));
  return out;
}

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

std::vector<Bytes> sample_bodies() {
  std::vector<Bytes> b;
  b.push_back({0x91, 0x22, 'H', 'E', 'L', 'L', 'O', 0x22});                      // PRINT "HELLO"
  b.push_back({0x8B, 0x20, 'A', 0x20, 0xDD, 0x20, 0x0E, 0x64, 0x00, 0x20, 0x3A, 0x9F, 0x20,
               0x0E, 0xC8, 0x00});                                                 // IF A THEN 100 ELSE 200
  b.push_back({0x91, 0x23, 0x12, ',', 'A'});                                       // PRINT#1,A
  b.push_back({'A', 0xF1, 0x3A, 0x8F, 0xE9, ' ', 'c', 'o', 'm', 'm', 0x91});    // A=:'comment
  b.push_back({0x84, ' ', '1', ',', '2', ':', 0x91});                              // DATA 1,2:...
  b.push_back({0x8F, ' ', 'r', 'e', 'm', 0x22});                                   // REM rem"
  b.push_back({0xAF, 0xF3, 0x20, 'A', 0xF2, 0x13});                                // WHILE A<2
  b.push_back({'A', 0xF1, 0x0C, 0xFF, 0x00, '+', 0x0C, 0x00, 0x00});             // &HFF, &H0
  b.push_back({'A', 0xF1, 0x0F, 0x0A, '+', 0x1C, 0xFF, 0xFF, '+', 0x11, 0x1A});  // 10, 65535, 0, 9
  b.push_back({'A', 0xF1, 0x1D, 0x00, 0x00, 0x40, 0x81, '+', 0x1D, 0xCD, 0xCC, 0x4C, 0x7D});
  b.push_back({'A', 0xF1, 0x1D, 0x00, 0x00, 0xC0, 0x81, '+', 0x1D, 0x00, 0x50, 0x43, 0x91});
  b.push_back({'A', 0xF1, 0xFF, 0x81, '(', 'B', ')', '+', 0xFF, 0xAA, 0xFF, 0xFF});  // LEFT$
  b.push_back({'A', 0xF1, 0x0B, 0x9C, 0x02, '+', 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x1A,
               0x8B});                                                             // &O1234+1234.125#
  b.push_back({0x89, 0x0D, 0x20, 0x80, ':', 0x8D, 0x0D, 0x00, 0x00});              // line pointers
  b.push_back({0x8B, 0x20, 'A', 0x20, 0xD8, 0x20, 0x0E, 0x64, 0x00, 0x3A, 0xA1, 0x20, 0x0E,
               0xC8, 0x00, 0x3A, 0x8F, 0xE4, ' ', 'c'});                          // N-BASIC ELSE, '
  b.push_back({0x1B, 0x1E, 0x1F, 0x5C, 0x9F, 0xE9, 0x3C, 0x61});                   // messages
  b.push_back({0x22, 0x91, 0x0A, 0xE0, 0x22, 0x0A, 'B'});                          // quotes, breaks
  b.push_back({0x22, 'o', 'p', 'e', 'n'});                                         // string left open
  b.push_back({0x91});                                                             // PRINT at the end
  b.push_back({});                                                                 // empty body
  Bytes every;
  for (unsigned v = 0x80; v <= 0xFE; ++v) every.push_back(static_cast<uint8_t>(v));
  b.push_back(every);  // every keyword byte
  return b;
}

void basic_seeds() {
  const std::vector<Bytes> bodies = sample_bodies();
  for (int micro = 0; micro < 2; ++micro) {
    const uint8_t dialect = micro ? 1 : 0;  // fuzz_basic: 0 N88, 1 Micro
    const char* tag = micro ? "micro" : "n88";
    Bytes p = program(bodies, micro != 0);
    Bytes all{dialect};
    all.insert(all.end(), p.begin(), p.end());
    save("basic", std::string(tag) + "_all", all);
    // Each line alone, and the program cut inside a line header and inside an operand.
    for (size_t i = 0; i < bodies.size(); ++i) {
      Bytes one{dialect};
      Bytes q = program({bodies[i]}, micro != 0);
      one.insert(one.end(), q.begin(), q.end());
      save("basic", std::string(tag) + "_line" + std::to_string(i), one);
    }
    for (size_t cut : {size_t(1), size_t(3), size_t(5), size_t(40), size_t(90)}) {
      if (cut >= all.size()) continue;
      save("basic", std::string(tag) + "_cut" + std::to_string(cut), Bytes(all.begin(), all.begin() + cut));
    }
    // A line longer than the line buffer: 300 keywords of several letters.
    Bytes longb(300, 0x91);
    Bytes lp{dialect};
    Bytes q = program({longb, text("AFTER")}, micro != 0);
    lp.insert(lp.end(), q.begin(), q.end());
    save("basic", std::string(tag) + "_long", lp);
  }
  // Link words: a stored 0 (ends both dialects) and 0x8020 (ends Micro, not N88).
  save("basic", "n88_link8020", {0, 0x20, 0x80, 10, 0, 'A', 0, 0, 0});
  save("basic", "micro_link0", {1, 0x00, 0x00, 10, 0, 'A', 0, 0x20, 0x80});
}

// --- Program texts --------------------------------------------------------------------

void text_seeds() {
  const char* const texts[] = {
      "10 PRINT \"HI\":GOTO 10\r\n20 IF A THEN 10 ELSE 20\r\n",
      "10 A=1.5:B#=1234.125#:C=&H7F+&O17:D=1E+06:E=1.23D-15:F=32768:G=.0000001\r\n",
      ("10 ON ERROR GOTO 100:A$=MID$(B$,2,3)+CHR$(65)\r\n20 WHILE I<10:I=I+1:WEND\r\n"
       "30 'a comment\r\n40 DATA 1,\"A:B\",C:PRINT\r\n100 RESUME 20:IF ERL=30 THEN 40\r\n"),
      "10 FOR I=0 TO 9:?I;:NEXT:PRINT\r\n  PRINT TAB(3);\"\xB1\xE8\"\r\n20 REM \xB6\r\n\x1A",
      "10 print x:fori=1to9:a%=5%\n20 CSAVE \"X\":MOUNT 1:FILES:KILL \"F\"\n",
  };
  for (int micro = 0; micro < 2; ++micro) {
    int i = 0;
    for (const char* t : texts) {
      Bytes b{static_cast<uint8_t>(micro)};
      Bytes tb = text(t);
      b.insert(b.end(), tb.begin(), tb.end());
      save("tokenize", std::string(micro ? "micro" : "n88") + "_" + std::to_string(i++), b);
    }
  }
}

// --- Names ---------------------------------------------------------------------------

void name_seeds() {
  const char* names[] = {"HELLO    ", "TEST  BAS", "         ", "CON      ", "com1.txt ",
                         ".........", "..       ", ".        ", "A:B*C?D  ", "nul.bas  ",
                         "LPT9     ", "AUX.     ", "A/B\\C|<>\"", "CONIN$   ", "AB.      ",
                         "A;B      "};
  int i = 0;
  for (const char* n : names) save("names", "name" + std::to_string(i++), Bytes(n, n + 9));
  save("names", "sjis", {0x82, 0xA0, 0xB1, 0xDF, 0xE0, 0x7F, 0x01, 0xA0, 0x20});
  save("names", "nul_inside", {'A', 'B', 0x00, 'C', 'D', ' ', ' ', ' ', ' '});
}

// --- Images --------------------------------------------------------------------------

// The image with the tracks that hold nothing of the volume left out: a track is kept when
// it is track 0, the directory track, or holds a cluster that the FAT does not mark free.
d88::Image compact(const d88::VolumeWriter& w) {
  d88::Image img = w.to_image();
  for (unsigned t = 1; t < d88::kTracks; ++t) {
    if (t == d88::kDirCluster / 2) continue;
    const bool used = (2 * t < 256 && w.fat(2 * t) != 0xFF) || (2 * t + 1 < 256 && w.fat(2 * t + 1) != 0xFF);
    if (!used) img.tracks[t].records.clear();
  }
  return img;
}

void save_image(const std::string& name, const d88::Image& img) { save("image", name + ".d88", d88::build(img)); }
void save_volume(const std::string& name, const d88::VolumeWriter& w) { save_image(name, compact(w)); }

Bytes ascii_file() {
  Bytes a = text("10 PRINT \"HI\"\r\n20 END\r\n");
  a.push_back(0x1A);
  Bytes more = text("after the mark");
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// An N88 volume with one file of every kind.
d88::VolumeWriter n88_volume() {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.disk_name = "N88 SEED";
  w.add_file("PROG", 0x80, program(sample_bodies(), false));
  w.add_file("TEXT    A", 0x00, ascii_file());
  w.add_file("MACHINE", 0x01, d88::n88_machine_file(0xC000, pattern(300, 1)));
  w.add_file("BIG", 0x01, d88::n88_machine_file(0x4000, pattern(5000, 3)));
  unsigned gap = w.add_entry("DELETED", 0x80, 2);
  w.dir_entry(gap)[0] = 0x00;  // a skipped entry between files
  w.add_file("ODD", 0x90, pattern(100, 5));
  w.add_file("EMPTY", 0x00, {});
  return w;
}

d88::VolumeWriter micro_volume() {
  d88::VolumeWriter w(d88::Dialect::Micro);
  w.disk_name = "MICRO SEED";
  w.add_micro_file("PROG", 0xFFFF, 0x0000, program(sample_bodies(), true));
  w.add_micro_file("GAME", 0xC000, 0xC100, pattern(512, 9));
  w.add_micro_file("LONG", 0x8000, 0x8000, pattern(4200, 11), 0x01);
  w.add_micro_file("ATTR0", 0xFFFF, 0x0000, program({text("A")}, true), 0x00);
  return w;
}

void image_seeds() {
  // Sound volumes.
  save_volume("n88_empty", d88::VolumeWriter(d88::Dialect::N88));
  save_volume("micro_empty", d88::VolumeWriter(d88::Dialect::Micro));
  save_volume("n88_files", n88_volume());
  save_volume("micro_files", micro_volume());

  // The Micro signature at byte 511 (runs into sector 3), and hidden behind a 'P'.
  {
    d88::VolumeWriter w = micro_volume();
    w.set_signature(511);
    save_volume("micro_sig511", w);
    w.set_signature(310);
    w.cluster(0)[300] = 'P';
    save_volume("micro_sig_hidden", w);
  }

  // Every kind of end value, one single-cluster file each; and start clusters out of range.
  {
    d88::VolumeWriter w(d88::Dialect::N88);
    const uint8_t ends[] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
                            0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD8, 0xE5, 0xF0, 0xFE, 0xFF};
    unsigned c = 2;
    for (uint8_t v : ends) {
      char name[10];
      std::snprintf(name, sizeof name, "END%02X", v);
      w.fill_cluster(c, static_cast<uint8_t>(c));
      w.add_entry(name, static_cast<uint8_t>(c % 2 ? 0x01 : 0x80), static_cast<uint8_t>(c));
      w.set_fat(c, v);
      ++c;
    }
    w.add_entry("START191", 0x00, 191);
    w.add_entry("START192", 0x00, 192);
    w.add_entry("STARTFF", 0x01, 0xFF);
    w.add_entry("DIR", 0x00, 74);
    save_volume("n88_end_values", w);
  }

  // Chains that loop: 5 -> 6 -> 5, 7 -> 7, and a long chain that runs back into itself.
  {
    d88::VolumeWriter w(d88::Dialect::N88);
    w.set_fat(5, 6);
    w.set_fat(6, 5);
    w.set_fat(7, 7);
    for (unsigned c = 10; c < 60; ++c) w.set_fat(c, static_cast<uint8_t>(c + 1 == 74 ? 76 : c + 1));
    w.set_fat(60, 30);
    w.add_entry("LOOP", 0x80, 5);
    w.add_entry("SELF", 0x01, 7);
    w.add_entry("LONGLOOP", 0x00, 10);
    w.add_entry("INTOLOOP", 0x80, 40);
    save_volume("n88_loops", w);
  }

  // A full directory of 192 entries without an end mark, all on one chain.
  {
    d88::VolumeWriter w(d88::Dialect::N88);
    d88::Placed p = w.add_file("SHARED", 0x80, program(sample_bodies(), false));
    for (unsigned i = 1; i < d88::kDirEntryCount; ++i) {
      char name[10];
      std::snprintf(name, sizeof name, "F%u", i);
      w.add_entry(name, static_cast<uint8_t>(i % 3 == 0 ? 0x00 : 0x80), p.first_cluster);
    }
    save_volume("n88_full_dir", w);
  }

  // FAT marks missing; the directory track and the IPL lost.
  {
    d88::VolumeWriter w = n88_volume();
    w.set_fat(75, 0xFF);
    save_volume("n88_no_marks", w);
    d88::Image img = compact(n88_volume());
    d88::remove_sector(img.tracks[37], 14);
    save_image("n88_fat_sector_missing", img);
    img = compact(n88_volume());
    d88::remove_sector(img.tracks[37], 3);
    save_image("n88_dir_sector_missing", img);
    img = compact(n88_volume());
    d88::remove_sector(img.tracks[0], 8);
    save_image("n88_ipl_sector_missing", img);
  }

  // A file sector missing (the second cluster of BIG), and the ML header cluster missing.
  {
    d88::VolumeWriter w = n88_volume();
    d88::Image img = compact(w);
    d88::remove_sector(img.tracks[3], 5);
    save_image("n88_file_sector_missing", img);
    img = compact(w);
    d88::remove_sector(img.tracks[2], 13);
    save_image("n88_ml_header_missing", img);
  }

  // Cut short: inside the header, inside track 0, inside the directory track, at the end.
  {
    d88::Image img = compact(n88_volume());
    const Bytes full = d88::build(img);
    for (size_t cut : {size_t(672), size_t(700), size_t(0x2B0 + 1000), full.size() - 300, full.size() - 1}) {
      d88::Image t = img;
      t.truncate_at = static_cast<int64_t>(cut);
      save_image("n88_cut" + std::to_string(cut), t);
    }
    d88::Image t = img;
    t.truncate_at = 671;  // below the header: rejected
    save_image("n88_cut671", t);
  }

  // Header fields out of range.
  {
    d88::Image img = compact(n88_volume());
    img.write_protect = 0x10;
    img.media = 0x20;
    save_image("n88_protected_2hd", img);
    img.write_protect = 0x01;
    save_image("bad_protect", img);
    img.write_protect = 0x00;
    img.media = 0x30;
    save_image("bad_media", img);
    img.media = 0x00;
    img.disk_size = 671;
    save_image("bad_disk_size_small", img);
    img.disk_size = 0x7FFFFFFF;
    save_image("bad_disk_size_large", img);
  }

  // Track offsets that point anywhere: 0, past the end, into a sector's data, at the
  // last byte, at another track; and all tracks at one place.
  {
    d88::Layout lay;
    d88::Image base = compact(n88_volume());
    Bytes bytes = d88::build(base, &lay);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    const std::pair<unsigned, uint32_t> forced[] = {
        {37, 0}, {37, size}, {37, 0xFFFFFFFF}, {37, lay.track_offset[37] + 16 + 100},
        {37, size - 1}, {37, size - 15}, {0, lay.track_offset[37]}, {1, lay.track_offset[1] + 8}};
    int i = 0;
    for (auto [t, off] : forced) {
      d88::Image img = base;
      img.track_offset[t] = off;
      save_image("offset" + std::to_string(i++), img);
    }
    d88::Image img = base;
    for (unsigned t = 0; t < d88::kTracks; ++t) img.track_offset[t] = lay.track_offset[37];
    save_image("offset_all_one", img);
  }

  // Sector counts: 65535 in the first header of the directory track and of a file track
  // (the search walks on through the following tracks to the end of the file); 0; 1.
  {
    d88::Image base = compact(n88_volume());
    const uint16_t counts[] = {65535, 0, 1, 8, 17};
    for (uint16_t n : counts) {
      d88::Image img = base;
      img.tracks[37].records[0].count = n;
      save_image("count37_" + std::to_string(n), img);
      img = base;
      img.tracks[1].records[0].count = n;
      save_image("count1_" + std::to_string(n), img);
    }
    // 65535 headers of zeros: a zero data size makes each header follow the last.
    d88::Image img = base;
    img.tracks[37].records[0].count = 65535;
    img.tail = Bytes(16 * 2048, 0);
    img.tracks[37].records.erase(img.tracks[37].records.begin() + 1, img.tracks[37].records.end());
    save_image("count_zero_headers", img);
  }

  // Records in odd order, duplicated IDs, N = 2, 128-byte records, data sizes that lie.
  {
    d88::Image img = compact(n88_volume());
    for (unsigned t : {0u, 1u, 37u}) {
      auto& recs = img.tracks[t].records;
      std::vector<d88::SectorRecord> odd;
      for (unsigned i = 0; i < 8; ++i) {
        odd.push_back(recs[i]);
        odd.push_back(recs[i + 8]);
      }
      recs = odd;
    }
    save_image("n88_interleaved", img);

    img = compact(n88_volume());
    auto& recs = img.tracks[37].records;
    d88::SectorRecord n2 = recs[13];
    n2.n = 2;
    recs.insert(recs.begin(), n2);
    recs.insert(recs.begin(), d88::sector_with(18, 1, 14, 0, Bytes(128, 0xEE)));
    d88::SectorRecord dup = recs[5];
    recs.push_back(dup);
    save_image("n88_odd_records", img);

    img = compact(n88_volume());
    img.tracks[1].records[2].data_size = 0;
    img.tracks[1].records[4].data_size = 65535;
    img.tracks[37].records[9].data_size = 100;
    save_image("n88_data_sizes", img);
  }

  // Machine-language headers that do not fit: end before start, end far beyond the file.
  {
    d88::VolumeWriter w(d88::Dialect::N88);
    w.add_file("BACK", 0x01, d88::n88_machine_file(0xC000, pattern(100, 1), 0xB000));
    w.add_file("EQUAL", 0x01, d88::n88_machine_file(0xC000, pattern(100, 1), 0xC000));
    w.add_file("FAR", 0x01, d88::n88_machine_file(0x0000, pattern(100, 1), 0xFFFF));
    w.add_file("ZERO", 0x01, d88::n88_machine_file(0x1234, pattern(100, 1), 0x0000));
    w.add_file("TINY", 0x01, Bytes{0x00, 0xC0});
    save_volume("n88_ml_headers", w);
    d88::VolumeWriter m(d88::Dialect::Micro);
    m.add_micro_file("WRAP", 0xFF00, 0xFF00, pattern(1000, 2));
    m.add_micro_file("ZERO", 0x0000, 0xFFFF, {});
    save_volume("micro_ml", m);
  }

  // Long walks over zero headers before every sector (count 65535).
  save("image", "long_walk.d88", d88::long_walk_image(2000, 10));
  save("image", "long_walk_small.d88", d88::long_walk_image(40, 2));

  // 192 BASIC entries on one chain of 24 clusters of single-precision constants: the most
  // listing work an input of 64 KB can ask for.
  {
    d88::VolumeWriter w(d88::Dialect::N88);
    Bytes prog{0x34, 0x12, 10, 0};
    while (prog.size() < 24 * d88::kClusterSize) {
      const uint8_t unit[] = {0x1D, 0x01, 0x02, 0x43, 0x91};
      prog.insert(prog.end(), unit, unit + sizeof unit);
    }
    prog.resize(24 * d88::kClusterSize);
    d88::Placed p = w.add_file("B0", 0x80, prog);
    for (unsigned i = 1; i < d88::kDirEntryCount; ++i)
      w.add_entry("B" + std::to_string(i), 0x80, p.first_cluster);
    save_volume("heavy_listing", w);
  }

  // Only the header, and the header with one track.
  {
    d88::Image img;
    save_image("header_only", img);
    img.tracks[0] = d88::standard_track(0);
    save_image("track0_only", img);
  }
}

// A disk of any layout with the tracks whose bytes are all zero left out (track 0 stays).
d88::Image compact_layout(const d88::LayoutDisk& disk) {
  d88::Image img = disk.to_image();
  for (unsigned t = 1; t < d88::kTracks; ++t) {
    bool zero = true;
    for (const d88::SectorRecord& r : img.tracks[t].records)
      for (uint8_t b : r.data) zero = zero && b == 0;
    if (zero) img.tracks[t].records.clear();
  }
  return img;
}

d88::LayoutDisk layout_volume(d88::DiskKind kind) {
  d88::LayoutDisk d(kind);
  d.disk_name = std::string(d.geo().name) + " SEED";
  d.add_file("PROG", 0x80, program(sample_bodies(), false));
  d.add_file("TEXT", 0x00, ascii_file());
  d.add_file("MACHINE", 0x01, d88::n88_machine_file(0xC000, pattern(300, 1)));
  d.add_file("LONG", 0x00, pattern(d.geo().cluster_size() * 2 + 700, 3));
  return d;
}

// Disks of every layout, N = 0 headers, and files of several disks.
void layout_seeds() {
  using d88::DiskKind;
  auto save_layout = [](const std::string& name, const d88::LayoutDisk& d) { save_image(name, compact_layout(d)); };
  save_layout("layout_1d", layout_volume(DiskKind::D1));
  d88::LayoutDisk by_cyl = layout_volume(DiskKind::D1);
  by_cyl.one_sided_by_cylinder = true;
  save_layout("layout_1d_by_cylinder", by_cyl);
  save_layout("layout_2dd", layout_volume(DiskKind::DD));
  d88::LayoutDisk hd = layout_volume(DiskKind::HD);
  hd.hd_track0_128 = true;
  save_layout("layout_2hd", hd);
  d88::LayoutDisk hd0 = layout_volume(DiskKind::HD);
  hd0.media = 0x00;  // labelled 2D
  save_layout("layout_2hd_media_2d", hd0);
  d88::LayoutDisk n0 = layout_volume(DiskKind::D2);
  n0.size_code = 0;
  save_layout("n0_headers_2d", n0);
  d88::LayoutDisk n0hd = layout_volume(DiskKind::HD);
  n0hd.size_code = 0;
  save_layout("n0_headers_2hd", n0hd);
  // A FAT that names clusters past the layout's end, and a first cluster past it.
  d88::LayoutDisk past = layout_volume(DiskKind::D1);
  past.set_fat(5, 150);
  past.dir_entry(1)[10] = 90;
  save_layout("layout_1d_past_end", past);
  d88::LayoutDisk dd_loop = layout_volume(DiskKind::DD);
  dd_loop.set_fat(5, 4);
  dd_loop.set_fat(4, 5);
  save_layout("layout_2dd_loop", dd_loop);

  // Several disks in one file.
  const Bytes a = d88::build(compact(n88_volume()));
  const Bytes m = d88::build(compact(micro_volume()));
  const Bytes h = d88::build(compact_layout(hd));
  const Bytes one = d88::build(compact_layout(layout_volume(DiskKind::D1)));
  save("image", "disks_two.d88", d88::concat_disks({a, h}));
  save("image", "disks_three.d88", d88::concat_disks({one, m, a}));
  save("image", "disks_padding.d88", d88::concat_disks({m, a}, Bytes(64, 0x1A)));
  save("image", "disks_stray_byte.d88", d88::concat_disks({a, m}, Bytes(1, 0x00)));
  Bytes bad = m;
  bad[0x1B] = 0x30;  // no media byte of any disk
  save("image", "disks_bad_second_header.d88", d88::concat_disks({a, bad}));
  Bytes cut = d88::concat_disks({a, m});
  cut.resize(cut.size() - 100);
  save("image", "disks_second_cut_short.d88", cut);
  Bytes small = a;  // disk 1 ends inside its own tracks
  d88::put_u32le(small, 0x1C, 0x2A0 + 2 * 272);
  save("image", "disks_size_inside_tracks.d88", d88::concat_disks({small, m}));
}

// --- Tapes --------------------------------------------------------------------------------
// Every kind of file on a tape, in CMT and in T88, whole and damaged.
void tape_seeds() {
  using tapes::append;
  Bytes all = tapes::csave("DIO", tapes::nbasic_program());
  append(all, tapes::csave("DIO", tapes::nbasic_program()));
  append(all, tapes::monitor_save("MON", 0xC000, {0xC9, 0x01, 0x02}));
  append(all, tapes::ascii_save("ASC", "10 PRINT\r\n"));
  append(all, tapes::records(0xD000, Bytes(300, 0x55), 255));
  save("tape", "all.cmt", all);
  save("tape", "all.t88", tapes::wrap_t88({all}));
  save("tape", "all_8001.t88", tapes::wrap_t88({all}, "PC-8001 Tape Image(T88)"));
  Bytes lead(100, 0);
  append(lead, tapes::csave("LEAD", tapes::nbasic_program()));
  save("tape", "leading_zeros.cmt", lead);
  Bytes bad = tapes::monitor_save("MON", 0xC000, {1, 2, 3});
  bad[16 + 4 + 3] ^= 0x40;
  save("tape", "checksum.cmt", bad);
  Bytes cut = tapes::csave("CUT", tapes::nbasic_program());
  cut.resize(30);
  save("tape", "cut.cmt", cut);
  Bytes stray = tapes::csave("A", tapes::nbasic_program());
  append(stray, {0x41, 0x42, 0x43});
  save("tape", "stray.cmt", stray);
  Bytes t88 = tapes::wrap_t88({all});
  t88.resize(t88.size() - 20);
  save("tape", "t88_cut.t88", t88);
}

// Archives and the other kinds media_open tells apart.
void media_seeds() {
  const Bytes a = d88::build(compact(n88_volume()));
  const Bytes m = d88::build(compact(micro_volume()));
  // A raw image compresses to a few hundred bytes: a 1D one of a formatted disk.
  d88::LayoutDisk one(d88::DiskKind::D1);
  one.add_file("RAW", 0x00, Bytes{'r', 0x1A});
  Bytes raw;
  {
    const d88::Image img = one.to_image();
    for (unsigned c = 0; c < 35; ++c)
      for (const auto& rec : img.tracks.at(2 * c).records) raw.insert(raw.end(), rec.data.begin(), rec.data.end());
  }
  save("media", "zip_d88.zip", d88::make_zip({{"A.D88", a}}));
  save("media", "zip_two.zip", d88::make_zip({{"readme.txt", Bytes(30, 'x')}, {"dir/A.D88", a}, {"M.d77", m, false}}));
  save("media", "zip_raw.zip", d88::make_zip({{"one.1d", raw}}));
  save("media", "zip_two_disks.zip", d88::make_zip({{"AM.D88", d88::concat_disks({a, m})}}));
  d88::ZipMember enc{"enc.d88", a, true, 1};
  d88::ZipMember method{"m.d88", a, false, 0, 12};
  d88::ZipMember lies{"lies.d88", a};
  lies.stated_size = 300;
  d88::ZipMember crc{"crc.d88", a};
  crc.stated_crc = 1;
  save("media", "zip_faults.zip",
       d88::make_zip({enc, method, lies, crc, {"../up.d88", a}, {"in.zip", d88::make_zip({{"x.d88", a}})}, {"ok.d88", m}}));
  save("media", "gzip_d88.gz", d88::make_gzip(a, "A.D88"));
  save("media", "gzip_raw.gz", d88::make_gzip(raw));
  Bytes two = d88::make_gzip(Bytes(a.begin(), a.begin() + 700));
  const Bytes rest = d88::make_gzip(Bytes(a.begin() + 700, a.end()));
  two.insert(two.end(), rest.begin(), rest.end());
  save("media", "gzip_members.gz", two);
  save("media", "gzip_trailing.gz", d88::make_gzip(m, "", Bytes{'j', 'u', 'n', 'k'}));
  save("media", "d88_two.d88", d88::concat_disks({a, m}));
  Bytes cmt(10, 0xD3);
  cmt.insert(cmt.end(), {'D', 'E', 'M', 'O', ' ', ' ', 0x00, 0x00});
  save("media", "tape.cmt", cmt);
  save("media", "tape_in.zip", d88::make_zip({{"t.cmt", cmt}}));
}

void copy_samples(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    Bytes b = d88::read_file(argv[i]);
    if (b.empty()) continue;
    save("image", "sample_" + fs::path(argv[i]).filename().string(), b);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR [SAMPLE.d88 ...]\n");
    return 2;
  }
  g_out = argv[1];
  for (const char* d : {"image", "basic", "names", "tokenize", "media", "tape"}) fs::create_directories(g_out / d);
  try {
    basic_seeds();
    text_seeds();
    name_seeds();
    image_seeds();
    layout_seeds();
    tape_seeds();
    media_seeds();
    copy_samples(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_seeds: %s\n", e.what());
    return 1;
  }
  std::printf("make_seeds: %d seeds in %s\n", g_count, g_out.string().c_str());
  return 0;
}
