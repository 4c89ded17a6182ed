// The digests of disks: SHA-1 against the standard's test vectors, and info --json's sha1,
// data_sha1 and crc32 against independently computed ones (sha1sum of the span or of the
// sector data gathered from the builder's own records, zlib's crc32); alternate dumps of
// one disk grouped by hash --group; a damaged disk hashed as far as it goes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/digest.h"
#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH

using d88::Bytes;
using tool::toruvo;
using tool::write_image;

namespace {

// sha1sum's digest of bytes, through a file.
std::string sha1sum(const Bytes& bytes) {
  d88::TempFile f(bytes, ".bin");
  const std::string cmd = "sha1sum '" + f.path().string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  if (!p) return "";
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  EXPECT_TRUE(read);
  return std::string(line).substr(0, 40);
}

std::string crc_of(const Bytes& b) {
  char s[16];
  std::snprintf(s, sizeof s, "%08lx", crc32(0, b.data(), static_cast<uInt>(b.size())));
  return s;
}

// A disk of irregular tracks: sizes of 128, 256 and 1024 bytes, a deleted mark, an error
// status, tracks without records between, and the 164-entry table some tools write.
d88::Image irregular_image() {
  d88::Image img;
  img.name = "MIXED";
  for (unsigned t = 0; t < 6; ++t) img.tracks[t] = d88::standard_track(t, static_cast<uint8_t>(0x10 + t));
  img.tracks[1].records.clear();  // unformatted
  img.tracks[2].records[3].deleted = 0x10;
  img.tracks[2].records[4].status = 0xB0;
  d88::Track odd;
  for (uint8_t r = 1; r <= 3; ++r) {
    d88::SectorRecord s = d88::sector_with(3, 1, r, r == 1 ? 0 : r == 2 ? 1 : 3,
                                           Bytes(r == 1 ? 128u : r == 2 ? 256u : 1024u, static_cast<uint8_t>(0xA0 + r)));
    odd.records.push_back(s);
  }
  img.tracks[7] = odd;
  return img;
}

// The sector data as the digest's rule gathers it, read from the builder's description of
// the disk, not from its bytes: each track in table order, each record's data.
Bytes sector_data(const d88::Image& img) {
  Bytes out;
  for (const d88::Track& t : img.tracks)
    for (const d88::SectorRecord& r : t.records) out.insert(out.end(), r.data.begin(), r.data.end());
  return out;
}

nlohmann::json info_json(const std::string& path) {
  const tool::Run r = toruvo({"info", "--json", path});
  EXPECT_EQ(r.status, 0) << r.err;
  nlohmann::json doc = nlohmann::json::parse(r.out);
  return doc.is_array() ? doc : nlohmann::json::array({doc});
}

}  // namespace

TEST(Digest, Sha1OfTheStandardsVectorsFedInAnyPieces) {
  struct Case {
    std::string text;
    const char* sha1;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{4096}}) {
      Sha1 s;
      for (size_t at = 0; at < c.text.size(); at += piece)
        s.update(c.text.data() + at, std::min(piece, c.text.size() - at));
      uint8_t out[20];
      s.finish(out);
      EXPECT_EQ(hex_lower(out, 20), c.sha1) << c.text.size() << " bytes in pieces of " << piece;
    }
  }
  EXPECT_EQ(crc32_update(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32_update(crc32_update(0, "1234", 4), "56789", 5), 0xCBF43926u);
}

TEST(CliHash, InfoGivesTheDigestsAsComputedApart) {
  d88::TempDir dir;
  const d88::Image img = irregular_image();
  const Bytes disk = d88::build(img);
  const std::string path = write_image(dir, "m.d88", disk).string();
  const nlohmann::json d = info_json(path)[0];
  EXPECT_EQ(d["sha1"], sha1sum(disk));
  EXPECT_EQ(d["crc32"], crc_of(disk));
  const Bytes data = sector_data(img);
  EXPECT_EQ(d["data_sha1"], sha1sum(data));
  EXPECT_EQ(d["data_bytes"], data.size());
  EXPECT_EQ(d["data_missing"], nlohmann::json::array());
  // A sample disk of the project too.
  const std::string sample = std::string(TORUVO_SOURCE_DIR) + "/samples/n88.d88";
  const Bytes bytes = d88::read_file(sample);
  EXPECT_EQ(info_json(sample)[0]["sha1"], sha1sum(bytes));
}

TEST(CliHash, EachDiskOfAFileItsOwnSpanAndTheTailNone) {
  d88::TempDir dir;
  d88::Image a = irregular_image(), b = irregular_image();
  b.name = "SECOND";
  b.tracks[0].records[0].data.assign(256, 0x77);
  const Bytes one = d88::build(a), two = d88::build(b);
  Bytes file = one;
  file.insert(file.end(), two.begin(), two.end());
  const Bytes tail = {0x1A, 0x1A, 0x1A, 0x00};
  file.insert(file.end(), tail.begin(), tail.end());
  const std::string path = write_image(dir, "two.d88", file).string();
  const nlohmann::json doc = info_json(path);
  ASSERT_EQ(doc.size(), 2u);
  EXPECT_EQ(doc[0]["sha1"], sha1sum(one));
  EXPECT_EQ(doc[1]["sha1"], sha1sum(two));
  EXPECT_EQ(doc[1]["crc32"], crc_of(two));
  EXPECT_EQ(doc[1]["data_sha1"], sha1sum(sector_data(b)));
  EXPECT_NE(doc[0]["data_sha1"], doc[1]["data_sha1"]);
}

TEST(CliHash, AlternateDumpsOfOneDiskAreGroupedAndTheirHeadersNamed) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("GAME", 0x80, Bytes{0x00, 0x00, 0x00, 0x1A});
  d88::Image img = w.to_image();
  img.name = "RETAIL";
  const Bytes retail = d88::build(img);
  const std::string a = write_image(dir, "a.d88", retail).string();
  const std::string b = write_image(dir, "b.d88", retail).string();
  const std::string c = write_image(dir, "c.d88", retail).string();
  ASSERT_EQ(toruvo({"set", b, "--name", "COPY", "--write-protect", "on"}).status, 0);
  d88::VolumeWriter other(d88::Dialect::N88);
  other.add_file("OTHER", 0x80, Bytes{0x00, 0x00, 0x00, 0x1A});
  const std::string o = write_image(dir, "o.d88", other.build()).string();

  const nlohmann::json da = info_json(a)[0], db = info_json(b)[0];
  EXPECT_EQ(da["data_sha1"], db["data_sha1"]);
  EXPECT_NE(da["sha1"], db["sha1"]);
  EXPECT_NE(da["crc32"], db["crc32"]);

  tool::Run r = toruvo({"hash", "--group", "--json", a, o, b, c});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto g = nlohmann::json::parse(r.out);
  ASSERT_EQ(g["groups"].size(), 1u) << r.out;
  const auto& disks = g["groups"][0]["disks"];
  ASSERT_EQ(disks.size(), 3u);
  EXPECT_EQ(g["groups"][0]["data_sha1"], da["data_sha1"]);
  EXPECT_EQ(disks[0]["image"], a);
  EXPECT_EQ(disks[1]["image"], b);
  EXPECT_EQ(disks[1]["differs_from_first"], nlohmann::json::array({"name", "write-protect"}));
  EXPECT_EQ(disks[2]["image"], c);
  EXPECT_EQ(disks[2]["differs_from_first"], nlohmann::json::array());
  EXPECT_EQ(g["disks"], 4);
  EXPECT_EQ(g["alone"], 1);
  // The text form: the group, each disk's whole digest, and how it stands to the first.
  r = toruvo({"hash", "--group", a, o, b, c});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("sector data " + da["data_sha1"].get<std::string>() + ": 3 disks\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(db["sha1"].get<std::string>() + "  " + b + "  \"COPY\" write-protected  header differs: name, write-protect\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(c + "  \"RETAIL\"  the same bytes\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("4 disks: 1 group of the same sector data, 1 alone\n"), std::string::npos) << r.out;
  // Without --group: a line a disk, whole digest, data digest, CRC-32 and the image.
  r = toruvo({"hash", a, b});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, da["sha1"].get<std::string>() + "  " + da["data_sha1"].get<std::string>() + "  " +
                       da["crc32"].get<std::string>() + "  " + a + "\n" + db["sha1"].get<std::string>() + "  " +
                       db["data_sha1"].get<std::string>() + "  " + db["crc32"].get<std::string>() + "  " + b + "\n");
}

TEST(CliHash, ADamagedDiskIsHashedAsFarAsItGoesAndWhatIsMissingNamed) {
  d88::TempDir dir;
  const d88::Image first = irregular_image();
  const Bytes one = d88::build(first);
  // The second disk of the file runs past its end: its last track's records are cut.
  d88::Image second = irregular_image();
  const Bytes two = d88::build(second);
  Bytes file = one;
  const size_t cut = two.size() - 600;  // inside track 7's 1024-byte record
  file.insert(file.end(), two.begin(), two.begin() + static_cast<long>(cut));
  const std::string path = write_image(dir, "cut.d88", file).string();
  const tool::Run r = toruvo({"info", "--json", path});
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc.size(), 2u) << r.out;
  const nlohmann::json& d = doc[1];
  EXPECT_EQ(d["past_end"], true);
  EXPECT_EQ(d["lacking_bytes"], 600);
  EXPECT_EQ(d["sha1"], sha1sum(Bytes(two.begin(), two.begin() + static_cast<long>(cut))));
  ASSERT_EQ(d["data_missing"].size(), 1u) << d.dump();
  EXPECT_EQ(d["data_missing"][0]["track"], 7);
  EXPECT_EQ(d["data_missing"][0]["record"], 3);
  EXPECT_EQ(d["data_missing"][0]["what"], "data cut short by the end of the file");
  // The data that is there: every record but the last's last 600 bytes.
  Bytes data = sector_data(second);
  data.resize(data.size() - 600);
  EXPECT_EQ(d["data_sha1"], sha1sum(data));
  // hash says so, and exits 1.
  const tool::Run h = toruvo({"hash", path});
  EXPECT_EQ(h.status, 1);
  EXPECT_NE(h.err.find("track 7"), std::string::npos) << h.err;
  EXPECT_NE(h.err.find("600 bytes before the disk's size"), std::string::npos) << h.err;
}

TEST(CliHash, LsHashGivesEachFilesDigestOfTheBytesExportWrites) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("PLAIN", 0x80, Bytes{0x00, 0x00, 0x00, 0x1A});
  Bytes big(3000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  w.add_file("SECRET", 0xA0, big);  // flagged protected: hashed as stored, not decoded
  const std::string img = write_image(dir, "f.d88", w.build()).string();
  tool::Run r = toruvo({"ls", "--json", "--hash", img});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc["entries"].size(), 2u);
  for (const auto& e : doc["entries"]) {
    const tool::Run exported = toruvo({"export", img, e["dotted"].get<std::string>()});
    ASSERT_EQ(exported.status, 0);
    EXPECT_EQ(e["sha1"], sha1sum(Bytes(exported.out.begin(), exported.out.end()))) << e["dotted"];
  }
  // Without --hash the entries are as they were; --hash alone is a usage error.
  EXPECT_EQ(toruvo({"ls", "--json", img}).out.find("sha1"), std::string::npos);
  EXPECT_EQ(toruvo({"ls", "--hash", img}).status, 2);
}

#endif
