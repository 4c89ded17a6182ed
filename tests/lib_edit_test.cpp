// The writing operations of the library on a disk in memory: what each makes mounts with
// the change and passes the health check; what each refuses is told as the command-line
// tool tells it and leaves the image's bytes as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/check.h"
#include "lib/disks.h"
#include "lib/edit.h"
#include "lib/say.h"
#include "lib/write.h"
#include "tests/builder/d88_builder.h"

namespace {

// The writing commands' calls (lib/write.h) on an image in memory, as the page makes them.
int edit_put(std::string& image, unsigned disk, const std::vector<PutItem>& items, bool replace) {
  // The byte string is passed by address through r.memory, so write_put changes the caller's own
  // image. The text in r.image is built from the disk number and is no path. Every helper of this
  // group fills its request the same way.
  PutRequest r;
  r.image = "disk " + std::to_string(disk);
  r.memory = &image;
  r.disk = disk;
  r.items = items;
  // A test's replace travels as force: without it a name already on the disk is refused, with it
  // the stored file gives way.
  r.force = replace;
  return write_put(r, WriteTalk{});
}

int edit_rm(std::string& image, unsigned disk, const std::string& entry) {
  RmRequest r;
  r.image = "disk " + std::to_string(disk);
  r.memory = &image;
  r.disk = disk;
  // The one string may be a pattern: GAME*.BAS takes out both GAME1 and GAME2.
  r.names = {entry};
  return write_rm(r, WriteTalk{});
}

int edit_rename(std::string& image, unsigned disk, const std::string& entry, const std::string& new_name) {
  RenameRequest r;
  r.image = "disk " + std::to_string(disk);
  r.memory = &image;
  r.disk = disk;
  r.old_name = entry;
  r.new_name = new_name;
  return write_rename(r, WriteTalk{});
}

// name: nullptr keeps it; write_protect: -1 keeps it, 0 off, 1 on; force as set's --force.
int edit_set(std::string& image, unsigned disk, const std::string* name, int write_protect, bool force) {
  SetRequest r;
  r.image = "disk " + std::to_string(disk);
  r.memory = &image;
  r.disk = disk;
  // The int becomes the text of the option: -1 gives an empty string, 0 gives off, 1 gives on.
  r.write_protect = write_protect < 0 ? "" : write_protect ? "on" : "off";
  // The flag tells a null name from an empty one, since r.name is empty in both cases.
  r.name_given = name != nullptr;
  if (name) r.name = *name;
  r.force = force;
  return write_set(r, WriteTalk{});
}

// The tool sink kept for one test.
struct Told {
  MessageLog log;
  Told() { set_tool_sink(log.sink()); }
  // Puts back a null sink, not the one that was set before. With two of these alive, the end of
  // the inner one therefore leaves the outer one collecting nothing more. The body runs before log
  // is destroyed, so the sink is cleared while its log still exists.
  ~Told() { set_tool_sink(MessageSink{nullptr, nullptr}); }
  std::string text() const {
    std::string s;
    // Joins the English lines of all the records, one to a line, so that a test can search for a
    // phrase or print the lot when it fails.
    for (const MessageRecord& r : log.list)
      for (const std::string& l : record_lines(r, MSG_EN)) s += l + "\n";
    return s;
  }
};

// Disk n of image mounted by the reader, its catalogue's names, and the health check's
// findings (none expected).
struct Mounted {
  std::unique_ptr<Volume> vol = std::make_unique<Volume>();
  MessageLog log;
  std::vector<DiskSlot> disks;
  Media media;
  bool ok = false;
  std::vector<std::string> names;
  DiskReport report;
  Mounted(const std::string& image, unsigned n = 1) {
    // The volume gets its own log before anything is opened, apart from the tool sink that Told
    // keeps.
    vol->sink = log.sink();
    // The mount is tried only if the open returned 0. On failure of either, names and report stay
    // as they were made, so a test must assert ok before it reads them.
    ok = open_image_bytes(reinterpret_cast<const uint8_t*>(image.data()), image.size(), "edit.d88", *vol, disks, media) == 0 &&
         mount_disk_n(*vol, disks, n) == 0;
    if (!ok) return;
    for (unsigned r = 0; r < vol->catalog_count; ++r) names.push_back(vol->catalog[r]->name);
    check_disk(*vol, report);
  }
  // Runs after a failed open or mount too, and before the unique_ptr frees the volume.
  ~Mounted() { close_volume(*vol); }
  // name9 is the name as the catalogue holds it: six characters padded with blanks, then three of
  // extension, without a dot. OLD.BAS is "OLD   BAS". A name not in the catalogue gives an empty
  // string.
  std::string content(const std::string& name9) {
    std::string out;
    for (unsigned r = 0; r < vol->catalog_count; ++r)
      if (name9 == vol->catalog[r]->name) read_entry(*vol, *vol->catalog[r], out);
    return out;
  }
};

std::string n88_disk() {
  d88::VolumeWriter w;
  // The one file gives the put tests a name to collide with, and it stays first in the catalogue
  // ahead of whatever they add.
  w.add_file("OLD   BAS", 0x80, d88::Bytes{0x01, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00});
  const d88::Bytes b = w.build();
  return std::string(b.begin(), b.end());
}

PutItem item(const std::string& name, char type, const std::string& bytes) {
  PutItem it;
  it.name = name;
  it.type = type;
  it.bytes = bytes;
  // The source starts out equal to the name. A test that leaves the name empty must set the source
  // itself.
  it.source = name;
  return it;
}

TEST(LibEdit, MkdiskMakesABlankDiskOfEachLayoutThatMountsAndChecksClean) {
  struct Case { const char* layout; bool micro; uint8_t os; };
  // Layout names are taken in either case, as 2dd shows. The micro disk appears with 2D alone,
  // because the next test has it refused with 2HD.
  const Case cases[] = {{"2D", false, OS_N88}, {"2dd", false, OS_N88}, {"2HD", false, OS_N88}, {"2D", true, OS_MICRO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Told told;
    std::string image;
    ASSERT_EQ(edit_mkdisk(c.layout, c.micro, "ｹﾞｰﾑ", image), 0);
    EXPECT_TRUE(told.log.list.empty()) << told.text();
    Mounted m(image);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.vol->os_type, c.os);
    EXPECT_TRUE(m.names.empty());
    EXPECT_FALSE(m.report.failed);
    EXPECT_TRUE(m.report.findings.empty());
    // Four half-width characters, twelve bytes in UTF-8, become four bytes and a closing zero. The
    // length 5 is spelled out because the literal holds that zero.
    EXPECT_EQ(image.compare(0, 5, "\xB9\xDE\xB0\xD1\0", 5), 0);  // the name's single bytes
  }
}

TEST(LibEdit, MkdiskRefusesABadValueAsTheToolsUsageDoesAndMakesNothing) {
  struct Case { const char* layout; bool micro; const char* name; uint16_t id; };
  const Case cases[] = {{"3D", false, "", MSG_CLI_LAYOUT_VALUE},
                        {"2HD", true, "", MSG_CLI_MICRO_2D},
                        {"2D", false, "SEVENTEEN CHARS!!", MSG_CLI_DISK_NAME_VALUE},
                        {"2D", false, "漢字", MSG_CLI_DISK_NAME_VALUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Told told;
    // Starts with known text, so that even clearing the string before the refusal would show.
    std::string image = "kept";
    EXPECT_EQ(edit_mkdisk(c.layout, c.micro, c.name, image), 2);
    EXPECT_EQ(image, "kept");
    ASSERT_EQ(told.log.list.size(), 1u);
    EXPECT_EQ(told.log.list[0].id, c.id);
  }
}

TEST(LibEdit, PutStoresEachTypeAndTheDiskMountsWithItAndChecksClean) {
  std::string image = n88_disk();
  PutItem prog = item("HELLO.BAS", 'B', "10 PRINT \"ﾊﾛｰ\"\n20 END\n");
  prog.tokenize = true;
  PutItem text = item("", 'A', "HELLO\r\n");
  // With no name given, the name comes from the source: notes.txt is stored as "notes    ", its
  // extension dropped and its small letters kept.
  text.source = "notes.txt";
  PutItem code = item("CODE", 'M', std::string(300, '\xC9'));
  code.load = "&HC000";
  PutItem locked = item("SECRET.BAS", 'B', "10 END\n");
  locked.tokenize = true;
  locked.protect = true;
  locked.read_only = true;
  Told told;
  // All four items go in one call, and the catalogue is expected to list them in that order after
  // OLD.
  ASSERT_EQ(edit_put(image, 1, {prog, text, code, locked}, false), 0) << told.text();
  EXPECT_TRUE(told.log.list.empty()) << told.text();
  Mounted m(image);
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.names, (std::vector<std::string>{"OLD   BAS", "HELLO BAS", "notes    ", "CODE     ", "SECRETBAS"}));
  EXPECT_FALSE(m.report.failed);
  // The streamed findings[0] is evaluated only when the expectation fails, that is, when there is
  // a finding to index.
  EXPECT_TRUE(m.report.findings.empty()) << m.report.findings[0].text;
  const std::string stored = m.content("notes    ");
  EXPECT_EQ(stored.substr(0, 8), "HELLO\r\n\x1A");
  const std::string machine = m.content("CODE     ");
  // Four bytes of addresses and 300 of body make 304. The content read back may be longer, so only
  // a lower bound is asked.
  ASSERT_GE(machine.size(), 304u);
  // 300 is 0x12C, so C000 + 12C = C12C: the end address is one past the last byte, which lies at
  // C12B. Both addresses are stored low byte first.
  EXPECT_EQ(machine.substr(0, 4), std::string("\x00\xC0\x2C\xC1", 4));  // load C000, end C12C
  // Index 4 is SECRET.BAS, the fifth entry. Comparing with the whole mask demands both bits, where
  // a plain test for nonzero would accept either.
  EXPECT_EQ(m.vol->catalog[4]->attr & (ATTR_PROTECTED | ATTR_READ_ONLY), ATTR_PROTECTED | ATTR_READ_ONLY);

  // With replace a file of the same name gives way.
  std::string again = image;
  ASSERT_EQ(edit_put(again, 1, {item("CODE", 'B', std::string("\x01\x00\x0A\x00\x90\x00\x00\x00", 8))}, true), 0);
  ASSERT_EQ(edit_put(again, 1, {item("NOTES", 'A', "BYE\r\n")}, true), 0) << told.text();
  Mounted r(again);
  ASSERT_TRUE(r.ok);
  // Five entries before, six now: CODE replaced its namesake even though its type changed, while
  // NOTES differs in case from notes and so came in as a new file.
  EXPECT_EQ(r.names.size(), 6u);
  EXPECT_EQ(r.content("NOTES    ").substr(0, 6), "BYE\r\n\x1A");
  EXPECT_TRUE(r.report.findings.empty());
}

TEST(LibEdit, PutRefusesAsTheToolDoesAndLeavesTheImageAsItWas) {
  std::string protected_disk = n88_disk();
  // Offset 0x1A of the D88 header is the write-protect byte.
  protected_disk[0x1A] = static_cast<char>(kD88Protected);
  // Columns count characters, not bytes: A and B are columns 1 and 2 of the second line, so the
  // kanji is at column 3.
  PutItem kanji = item("K.TXT", 'A', "10 OK\r\nAB漢\r\n");
  // tokenize stays off here, so readable text is offered as a stored program.
  PutItem listing = item("LIST.BAS", 'B', "10 PRINT 1\n");
  PutItem bad_listing = item("BAD.BAS", 'B', "PRINT 1\n");
  bad_listing.tokenize = true;
  // FF00 + 200 = 10100, past the top of a 16-bit address space.
  PutItem high = item("HIGH", 'M', std::string(0x200, '\0'));
  high.load = "FF00";
  PutItem no_load = item("NOLOAD", 'M', "x");
  // 0xFFF0 bytes loaded at 0 end at FFEF, so the address range is no reason to refuse them. Six
  // such files come to 393,120 bytes, which the last case expects to fill the disk.
  PutItem huge = item("HUGE", 'M', std::string(0xFFF0, '\x76'));
  huge.load = "0";
  PutItem exec_n88 = item("RUN", 'M', "x");
  exec_n88.load = "C000";
  exec_n88.exec = "C000";
  struct Case {
    const char* what;
    std::string image;
    std::vector<PutItem> items;
    bool replace;
    int status;
    uint16_t id;
    // An empty string is found in any text, so those cases rest on status and id.
    const char* says;
  };
  std::vector<Case> cases = {
      {"write-protected", protected_disk, {item("A.TXT", 'A', "A")}, false, 1, MSG_CLI_WRITE_PROTECTED, "write-protected"},
      {"exists", n88_disk(), {item("OLD.BAS", 'B', "\x01")}, false, 1, MSG_CLI_EXISTS_ON_DISK, "OLD   BAS: file exists on the disk"},
      {"name too long", n88_disk(), {item("LONGNAME.TXT", 'A', "A")}, false, 1, MSG_CLI_BAD_NAME, "LONGNAME.TXT"},
      {"name charset", n88_disk(), {item("漢.TXT", 'A', "A")}, false, 1, MSG_CLI_NAME_CHARSET, "漢.TXT"},
      {"text charset", n88_disk(), {kanji}, false, 1, MSG_CLI_TEXT_NOT_MACHINE, "line 2, column 3"},
      {"a listing as a program", n88_disk(), {listing}, false, 1, MSG_CLI_BASIC_TEXT, "LIST.BAS"},
      {"tokenizer", n88_disk(), {bad_listing}, false, 1, MSG_CLI_TOKENIZE_FAILED, "BAD.BAS"},
      {"past FFFF", n88_disk(), {high}, false, 1, MSG_CLI_PAST_FFFF, "HIGH"},
      {"no exec on N88", n88_disk(), {exec_n88}, false, 1, MSG_CLI_EXEC_N88, ""},
      {"no load", n88_disk(), {no_load}, false, 2, MSG_CLI_NEEDS_LOAD, "NOLOAD"},
      {"bad type", n88_disk(), {item("X", 'X', "x")}, false, 2, MSG_CLI_TYPE_VALUE, ""},
      {"twice", n88_disk(), {item("A.TXT", 'A', "A"), item("A.TXT", 'A', "B")}, false, 1, MSG_CLI_NOTHING_WRITTEN, "A.TXT"},
      {"full", n88_disk(), {huge, huge, huge, huge, huge, huge}, false, 1, MSG_CLI_NOTHING_WRITTEN, "disk full"},
  };
  // The "full" case must stay last and hold six items. Distinct names keep it from being refused
  // for a repeated name, as the "twice" case is.
  for (size_t k = 0; k < 6; ++k) cases.back().items[k].name = "HUGE" + std::to_string(k);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Told told;
    std::string image = c.image;
    EXPECT_EQ(edit_put(image, 1, c.items, c.replace), c.status);
    // Holds for the cases of several items too: when a later one fails, the earlier ones leave no
    // trace in the image.
    EXPECT_EQ(image, c.image);
    ASSERT_FALSE(told.log.list.empty());
    EXPECT_EQ(told.log.list[0].id, c.id) << told.text();
    EXPECT_NE(told.text().find(c.says), std::string::npos) << told.text();
  }
}

// Two files on an N88 disk, and another of the same name as one of them put beside it.
std::string two_files() {
  d88::VolumeWriter w;
  w.add_file("OLD   BAS", 0x80, d88::Bytes{0x01, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00});
  w.add_file("NOTES    ", 0x00, d88::Bytes{'H', 'I', '\r', '\n', 0x1A});
  // GAME1 and GAME2 make four entries in all and share the pattern GAME*.BAS: rm deletes both,
  // rename refuses to choose.
  w.add_file("GAME1 BAS", 0x80, d88::Bytes{0x01, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00});
  w.add_file("GAME2 BAS", 0x80, d88::Bytes{0x01, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00});
  const d88::Bytes b = w.build();
  return std::string(b.begin(), b.end());
}

TEST(LibEdit, RmAndRenameChangeTheCatalogueAndTheDiskChecksClean) {
  struct Case {
    const char* what;
    bool rm;
    const char* entry;
    const char* new_name;
    std::vector<std::string> names;
  };
  // The expected names are in catalogue order: a renamed entry keeps its place, and the ones after
  // a removed entry follow on without a gap.
  const Case cases[] = {
      {"rm one", true, "OLD.BAS", "", {"NOTES    ", "GAME1 BAS", "GAME2 BAS"}},
      {"rm a pattern", true, "GAME*.BAS", "", {"OLD   BAS", "NOTES    "}},
      {"rename", false, "NOTES", "README.TXT", {"OLD   BAS", "READMETXT", "GAME1 BAS", "GAME2 BAS"}},
      {"rename to katakana", false, "OLD.BAS", "ｹﾞｰﾑ.BAS", {"\xB9\xDE\xB0\xD1  BAS", "NOTES    ", "GAME1 BAS", "GAME2 BAS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Told told;
    std::string image = two_files();
    ASSERT_EQ(c.rm ? edit_rm(image, 1, c.entry) : edit_rename(image, 1, c.entry, c.new_name), 0) << told.text();
    EXPECT_TRUE(told.log.list.empty()) << told.text();
    Mounted m(image);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.names, c.names);
    EXPECT_FALSE(m.report.failed);
    EXPECT_TRUE(m.report.findings.empty());
  }
}

TEST(LibEdit, RmAndRenameRefuseAsTheToolDoesAndLeaveTheImageAsItWas) {
  std::string protected_disk = two_files();
  protected_disk[0x1A] = static_cast<char>(kD88Protected);
  struct Case {
    const char* what;
    std::string image;
    bool rm;
    const char* entry;
    const char* new_name;
    int status;
    uint16_t id;
  };
  const Case cases[] = {
      {"rm write-protected", protected_disk, true, "OLD.BAS", "", 1, MSG_CLI_WRITE_PROTECTED},
      {"rename write-protected", protected_disk, false, "OLD.BAS", "NEW.BAS", 1, MSG_CLI_WRITE_PROTECTED},
      {"rm none", two_files(), true, "NONE.BAS", "", 1, MSG_CLI_NO_SUCH_FILE},
      {"rename none", two_files(), false, "NONE.BAS", "NEW.BAS", 1, MSG_CLI_NO_SUCH_FILE},
      {"rename taken", two_files(), false, "OLD.BAS", "NOTES", 1, MSG_CLI_RENAME_TAKEN},
      {"rename too long", two_files(), false, "OLD.BAS", "TOOLONGNAME", 1, MSG_CLI_BAD_NAME},
      {"rename charset", two_files(), false, "OLD.BAS", "漢字", 1, MSG_CLI_NAME_CHARSET},
      {"no disk 2", two_files(), true, "OLD.BAS", "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Told told;
    std::string image = c.image;
    // An id of 0 marks the case that asks for disk 2 of an image holding one disk. Some message
    // must still come, but which one is not checked.
    const unsigned disk = c.id == 0 ? 2 : 1;
    EXPECT_EQ(c.rm ? edit_rm(image, disk, c.entry) : edit_rename(image, disk, c.entry, c.new_name), c.status);
    EXPECT_EQ(image, c.image);
    ASSERT_FALSE(told.log.list.empty());
    if (c.id) {
      EXPECT_EQ(told.log.list[0].id, c.id) << told.text();
    }
  }
  // A pattern that picks several is the one that rename refuses as ambiguous.
  Told told;
  std::string image = two_files();
  EXPECT_EQ(edit_rename(image, 1, "GAME*.BAS", "X.BAS"), 2);
  EXPECT_EQ(image, two_files());
}

TEST(LibEdit, SetChangesTheHeaderAndRefusesAsTheToolDoes) {
  Told told;
  std::string image = two_files();
  const std::string name = "ｹﾞｰﾑ DISK";
  ASSERT_EQ(edit_set(image, 1, &name, 1, false), 0) << told.text();
  // Four katakana bytes, a blank, DISK and the closing zero: ten bytes.
  EXPECT_EQ(image.compare(0, 10, "\xB9\xDE\xB0\xD1 DISK\0", 10), 0);
  EXPECT_EQ(static_cast<uint8_t>(image[0x1A]), kD88Protected);
  {
    Mounted m(image);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.names.size(), 4u);
    EXPECT_TRUE(m.report.findings.empty());
  }
  // Protected now: refused without force, the protection taken off with it.
  const std::string was = image;
  // Taking the protection off is itself a change to a protected disk, so it needs force. The first
  // set told nothing, which is why the log then holds exactly one message.
  EXPECT_EQ(edit_set(image, 1, nullptr, 0, false), 1);
  EXPECT_EQ(image, was);
  ASSERT_EQ(told.log.list.size(), 1u);
  EXPECT_EQ(told.log.list[0].id, MSG_CLI_WRITE_PROTECTED);
  ASSERT_EQ(edit_set(image, 1, nullptr, 0, true), 0);
  EXPECT_EQ(image[0x1A], 0);
  // Compares from 0x20 on, leaving out the start of the header, where the name and the byte at
  // 0x1A lie.
  EXPECT_EQ(image.compare(0x20, std::string::npos, was, 0x20, std::string::npos), 0);  // nothing else moved

  struct Case { const char* name; uint16_t id; };
  // Each fault of a name has an id of its own here, where mkdisk answers a long name and a foreign
  // character with the same one.
  const Case bad[] = {{"SEVENTEEN CHARS!!", MSG_CLI_SET_NAME_LONG}, {"漢字", MSG_CLI_SET_NAME_CHAR}, {"A\tB", MSG_CLI_SET_NAME_CONTROL}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    // Takes the sink over from the outer log, which is not read again after this point.
    Told t;
    std::string kept = image;
    const std::string n = c.name;
    // The protection was taken off above and -1 leaves it so, which means the name alone can cause
    // the refusal.
    EXPECT_EQ(edit_set(kept, 1, &n, -1, false), 2);
    EXPECT_EQ(kept, image);
    ASSERT_EQ(t.log.list.size(), 1u);
    EXPECT_EQ(t.log.list[0].id, c.id);
  }
}

}  // namespace
