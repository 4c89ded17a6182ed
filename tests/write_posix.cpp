// Writing images safely (POSIX): host_replace_file under failing writes, signals, read-only
// folders, file modes and links; the writing commands of the toruvo tool end to end.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

namespace fs = std::filesystem;
using d88::Bytes;

namespace {

// Sorted because directory_iterator gives names in no fixed order. The tests compare the whole
// list, so a temporary left beside the image shows up as an extra name.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes are i * 31 + seed modulo 256: seed 1 gives 1, 32, 63 and so on. As 31 is odd, 256
// bytes in a row hold each value once, and seeds 1 and 2 differ at every offset, so a mix of old
// and new content cannot pass for either.
Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
  return b;
}

// Runs fn in a child process; its exit status, or 128 + the signal that ended it.
template <typename Fn>
int in_child(Fn fn) {
  const pid_t pid = fork();
  // _exit skips destructors and exit handlers, so the child neither cleans up the parent's objects
  // nor runs the rest of the test. Only the low 8 bits of the result reach the parent, so fn must
  // return small values.
  if (pid == 0) _exit(fn());
  int st = 0;
  waitpid(pid, &st, 0);
  // A child ended by SIGINT (2) gives 130. An fn that returned 128 or more could not be told from
  // a signal.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// The limits of a file-size rlimit that cut the new image at every stage: nothing at all,
// inside the header, and every 16 KB up to its last byte.
std::vector<rlim_t> cut_points(size_t size) {
  std::vector<rlim_t> k = {0, 1, 0x20, 0x2A0, 0x2B0};
  // For 120000 bytes this adds the seven multiples from 16384 to 114688, which makes 13 limits
  // with the five above and the one below.
  for (size_t at = 16384; at < size; at += 16384) k.push_back(at);
  // One byte less than needed is the largest limit that must still fail. The size has to be above
  // 0, or the subtraction wraps round.
  k.push_back(size - 1);
  return k;
}

}  // namespace

// Each round starts from the file the previous one had to leave alone, so one damaged result would
// also show in the rounds after it. The limit is set in a child because it holds for a whole
// process and a lowered hard limit cannot be raised again without privilege.
TEST(ReplaceFile, AWriteCutShortAtAnyPointLeavesTheOldFileAndNoTemporary) {
  d88::TempDir dir;
  const fs::path p = dir.path() / "disk.d88";
  const Bytes old_bytes = pattern(100000, 1), new_bytes = pattern(120000, 2);
  ASSERT_TRUE(d88::write_file(p, old_bytes));
  for (rlim_t k : cut_points(new_bytes.size())) {
    SCOPED_TRACE(k);
    const int r = in_child([&] {
      // By default SIGXFSZ ends the process at the first write past the limit. When it is ignored,
      // the write fails with an error instead, and the error path of host_replace_file gets to
      // run.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{k, k};
      setrlimit(RLIMIT_FSIZE, &lim);
      int err = 0;
      // The result travels as the exit status and is compared with HOST_ERR_OTHER in the parent.
      // The child's err is lost with the child.
      return static_cast<int>(host_replace_file(p.c_str(), new_bytes.data(), new_bytes.size(), &err));
    });
    EXPECT_EQ(r, HOST_ERR_OTHER);
    EXPECT_EQ(d88::read_file(p), old_bytes);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"disk.d88"});
  }
  // The same call without a limit goes through, which shows that the failures above came from the
  // limit and not from the arguments.
  int err = 0;
  ASSERT_EQ(host_replace_file(p.c_str(), new_bytes.data(), new_bytes.size(), &err), HOST_OK);
  EXPECT_EQ(d88::read_file(p), new_bytes);
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"disk.d88"});
}

// The child's exit status tells the outcomes apart: 10 when the replacement did not report the
// interruption, 11 when the release came back without ending the program, 128 + signal when all
// went as it should.
TEST(ReplaceFile, ASignalBeforeTheRenameLeavesTheOldFileAndEndsTheProgram) {
  d88::TempDir dir;
  const fs::path p = dir.path() / "disk.d88";
  const Bytes old_bytes = pattern(5000, 1), new_bytes = pattern(6000, 2);
  ASSERT_TRUE(d88::write_file(p, old_bytes));
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const int r = in_child([&] {
      // The signal comes while the replacement is under way (its hold is taken first).
      host_hold_signals();
      // With the signals held, raise only leaves the signal pending. Without the hold the child
      // would end here and the replacement would never be tried, yet the exit status would look
      // right.
      raise(sig);
      int err = 0;
      const HostError e = host_replace_file(p.c_str(), new_bytes.data(), new_bytes.size(), &err);
      if (e != HOST_ERR_INTERRUPTED) return 10;
      host_release_signals();  // the signal takes its effect now: the child ends
      return 11;
    });
    EXPECT_EQ(r, 128 + sig);
    EXPECT_EQ(d88::read_file(p), old_bytes);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"disk.d88"});
  }
  // An ignored signal stays ignored and does not stop the replacement.
  const int r = in_child([&] {
    // The signal has to be ignored before the hold is taken, as in a program started with SIGHUP
    // already ignored. The hold must then respect that setting.
    std::signal(SIGHUP, SIG_IGN);
    host_hold_signals();
    raise(SIGHUP);
    int err = 0;
    const HostError e = host_replace_file(p.c_str(), new_bytes.data(), new_bytes.size(), &err);
    host_release_signals();
    return e == HOST_OK ? 0 : 1;
  });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(d88::read_file(p), new_bytes);
}

// The check function gets the path of the new file while the old one is still in place, and its
// answer decides whether the rename happens. The refusing round runs first, since the accepting
// one changes disk.d88 for good.
TEST(ReplaceFile, ANewFileThatFailsItsCheckIsDroppedBeforeTheRename) {
  d88::TempDir dir;
  const fs::path p = dir.path() / "disk.d88";
  const Bytes old_bytes = pattern(300, 1), new_bytes = pattern(400, 2);
  ASSERT_TRUE(d88::write_file(p, old_bytes));
  // Passed through the void* context: the lambda captures nothing, so that it converts to a plain
  // function pointer, and this is its only way to take the answer in and hand the bytes out.
  struct Seen {
    Bytes bytes;
    bool answer;
  };
  for (bool answer : {false, true}) {
    Seen seen{{}, answer};
    // Starts at -1 so that the 0 expected below must have been stored by the call. A refused check
    // is a failure with no system error behind it.
    int err = -1;
    const HostError r = host_replace_file(
        p.c_str(), new_bytes.data(), new_bytes.size(), &err,
        [](void* ctx, const HostChar* path) {
          auto* s = static_cast<Seen*>(ctx);
          s->bytes = d88::read_file(path);  // the new file is whole when it is shown
          return s->answer;
        },
        &seen);
    EXPECT_EQ(seen.bytes, new_bytes);
    EXPECT_EQ(r, answer ? HOST_OK : HOST_ERR_OTHER);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(d88::read_file(p), answer ? new_bytes : old_bytes);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"disk.d88"});
  }
}

TEST(ReplaceFile, KeepsTheModeAndReplacesTheFileALinkNames) {
  d88::TempDir dir;
  const fs::path p = dir.path() / "disk.d88", link = dir.path() / "link.d88";
  ASSERT_TRUE(d88::write_file(p, pattern(300, 1)));
  // Set with chmod after the file exists, because the umask would take bits away from a mode given
  // at creation.
  ASSERT_EQ(chmod(p.c_str(), 0640), 0);
  // The target is a bare file name, which resolves against the folder of the link and not against
  // the current folder of the process.
  fs::create_symlink(p.filename(), link);
  const Bytes new_bytes = pattern(400, 2);
  int err = 0;
  ASSERT_EQ(host_replace_file(link.c_str(), new_bytes.data(), new_bytes.size(), &err), HOST_OK);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(d88::read_file(p), new_bytes);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions together with the set-id and
  // sticky bits, so a stray special bit would fail as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"disk.d88", "link.d88"}));
}

TEST(ReplaceFile, AFolderThatCannotBeWrittenLeavesTheFile) {
  d88::TempDir dir;
  const fs::path p = dir.path() / "disk.d88";
  const Bytes old_bytes = pattern(300, 1);
  ASSERT_TRUE(d88::write_file(p, old_bytes));
  // The file itself is writable by everyone, so the EACCES expected below can only come from the
  // folder. Mode 0555 still lets any user look names up in it but not create or rename them.
  ASSERT_EQ(chmod(p.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const int r = in_child([&] {
    // Permissions do not bind the superuser: the child gives its rights up first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 20;
    int err = 0;
    const HostError e = host_replace_file(p.c_str(), pattern(10, 2).data(), 10, &err);
    return e == HOST_ERR_OTHER && err == EACCES ? 0 : 21;
  });
  // Put back before the checks, because the entries of a folder without write permission cannot be
  // removed by an ordinary user.
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(d88::read_file(p), old_bytes);
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"disk.d88"});
}

// ---------------------------------------------------------------------------------------
// The writing commands of the tool

#ifdef TORUVO_CLI_PATH

namespace {

using tool::toruvo;

// Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot stand in a function
// that returns a path. A failed write is recorded, but the test goes on.
fs::path put_file(const d88::TempDir& dir, const std::string& name, const Bytes& bytes) {
  const fs::path p = dir.path() / name;
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

// A tokenized N88 program: 10 PRINT"HI" / 20 END.
const Bytes kProgram = {0x10, 0x80, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00,
                        0x20, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};

// toruvo check finds nothing on the image.
void expect_clean(const std::string& img) {
  // The summary line is compared in full, so the image must hold exactly one disk. The path
  // appears in the output just as it was passed in.
  const tool::Run r = toruvo({"check", img});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, img + ": clean\n1 image, 1 disk: 1 clean, 0 with findings, 0 unreadable\n");
}

}  // namespace

// Follows three files of types B, A and M from the host to the disk and back through ls, view and
// export, then renames one and removes the others. The check before and after shows that each
// state is consistent.
TEST(CliWrite, MkdiskPutAndTheFilesReadBack) {
  d88::TempDir dir;
  const std::string img = (dir.path() / "work.d88").string();
  ASSERT_EQ(toruvo({"mkdisk", img, "--name", "WORK"}).status, 0);
  EXPECT_EQ(fs::file_size(img), 348848u);
  expect_clean(img);
  const fs::path prog = put_file(dir, "hello.bas", kProgram);
  const fs::path memo = put_file(dir, "memo.txt", {'H', 'I', '\r', '\n'});
  const fs::path code = put_file(dir, "mon.bin", pattern(100, 3));
  // The type follows from the extension: .bas is stored as B and .txt as A, and both extensions
  // are dropped from the name on the disk. A .bin file needs the --load address of the next call.
  tool::Run r = toruvo({"put", img, prog.string(), memo.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  r = toruvo({"put", img, code.string(), "--load", "C000", "--as", "MON.X"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = toruvo({"ls", img});
  EXPECT_EQ(r.out,
            "N88-DISK BASIC\n"
            "Filename   Attr  Size  Addr\n"
            "hello      B     1  \n"
            "memo       A     1  \n"
            "MON   X    M     1  C000-C063\n");
  // The name is stored as hello and asked for as HELLO, so the lookup does not depend on letter
  // case.
  EXPECT_EQ(toruvo({"view", img, "HELLO"}).out, "10 PRINT\"HI\"\r\n20 END\r\n");
  EXPECT_EQ(toruvo({"view", img, "MEMO"}).out, "HI\r\n");  // up to the 0x1A end mark put added
  r = toruvo({"export", img, "MEMO"});
  // Only the start is compared, because export gives whole 256-byte sectors and what follows the
  // end mark is padding.
  EXPECT_EQ(r.out.substr(0, 5), std::string("HI\r\n\x1A"));
  r = toruvo({"view", img, "MON   X", "--keep-header"});
  // The start address and the address after the last byte, low byte first: C000 + 100 bytes =
  // C064. The ls listing above shows the last byte itself, hence C000-C063.
  Bytes want = {0x00, 0xC0, 0x64, 0xC0};
  const Bytes body = pattern(100, 3);
  want.insert(want.end(), body.begin(), body.end());
  EXPECT_EQ(r.out.substr(0, want.size()), std::string(want.begin(), want.end()));
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"hello.bas", "memo.txt", "mon.bin", "work.d88"}));
  expect_clean(img);

  // rm and rename, by the name as ls shows it and in 6+3 form.
  ASSERT_EQ(toruvo({"rename", img, "MON.X", "MONTR"}).status, 0);
  // #0 picks a file by its place in the listing, here hello, the first entry. Names and places can
  // be mixed in one call.
  ASSERT_EQ(toruvo({"rm", img, "MEMO", "#0"}).status, 0);
  r = toruvo({"ls", img});
  EXPECT_EQ(r.out,
            "N88-DISK BASIC\n"
            "Filename   Attr  Size  Addr\n"
            "MONTR      M     1  C000-C063\n");
  expect_clean(img);
}

TEST(CliWrite, NamesInHalfWidthKatakanaAndLowerCase) {
  d88::TempDir dir;
  const std::string img = (dir.path() / "k.d88").string();
  ASSERT_EQ(toruvo({"mkdisk", img}).status, 0);
  const fs::path memo = put_file(dir, "memo.txt", {'x'});
  ASSERT_EQ(toruvo({"put", img, memo.string(), "--as", "ｶﾅ.txt"}).status, 0);
  ASSERT_EQ(toruvo({"put", img, memo.string(), "--as", "abc"}).status, 0);
  EXPECT_EQ(toruvo({"ls", img}).out,
            "N88-DISK BASIC\n"
            "Filename   Attr  Size  Addr\n"
            "ｶﾅ    txt  A     1  \n"
            "abc        A     1  \n");
  // A katakana name in 6+3 form finds its file; a new one goes in as single-byte codes.
  ASSERT_EQ(toruvo({"rename", img, "ｶﾅ.TXT", "ﾃｽﾄ"}).status, 0);
  // The new name takes nine bytes in UTF-8 and would not fit the six places of a name, so finding
  // it again shows that each character was stored in one byte.
  EXPECT_EQ(toruvo({"export", img, "ﾃｽﾄ"}).out.substr(0, 2), "x\x1A");
  expect_clean(img);
}

// Runs the same source text through both dialects, then checks that text with falling line numbers
// is turned down before the image is touched.
TEST(CliWrite, PutTokenizesTextForTheDisksDialect) {
  d88::TempDir dir;
  const fs::path text = put_file(dir, "prog.bas", {'1', '0', ' ', 'P', 'R', 'I', 'N', 'T', '"', 'H', 'I', '"', '\n',
                                                   '2', '0', ' ', 'E', 'N', 'D', '\n'});
  for (bool micro : {false, true}) {
    SCOPED_TRACE(micro);
    const std::string img = (dir.path() / (micro ? "m.d88" : "n.d88")).string();
    std::vector<std::string> mk = {"mkdisk", img};
    if (micro) mk.push_back("--micro");
    ASSERT_EQ(toruvo(mk).status, 0);
    tool::Run r = toruvo({"put", img, text.string(), "--tokenize"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(toruvo({"view", img, "PROG"}).out, "10 PRINT\"HI\"\r\n20 END\r\n");
    // The stored bytes are what `tokenize` makes of the text for that dialect.
    std::vector<std::string> tk = {"tokenize", text.string()};
    if (micro) tk.push_back("--micro");
    const std::string tokens = toruvo(tk).out;
    // An empty result would make the prefix comparison below hold for any stored bytes.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(toruvo({"export", img, "PROG"}).out.substr(0, tokens.size()), tokens);
    expect_clean(img);
  }
  // The N88 image from the first round of the loop, which already holds PROG.
  const std::string img = (dir.path() / "n.d88").string();
  const fs::path bad = put_file(dir, "bad.bas", {'2', '0', ' ', 'E', 'N', 'D', '\n', '1', '0', ' ', 'E', 'N', 'D', '\n'});
  const Bytes before = d88::read_file(img);
  tool::Run r = toruvo({"put", img, bad.string(), "--tokenize"});
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 matches only at the start. The wording after the line number is left
  // open.
  EXPECT_EQ(r.err.rfind("toruvo: " + bad.string() + ": line 2: ", 0), 0u) << r.err;
  EXPECT_EQ(d88::read_file(img), before);
}

// All the cases run against one image holding the single file p, and none of them may change it,
// so their order does not matter. Renaming p to p belongs here too: it succeeds with no message
// and no change.
TEST(CliWrite, FailuresExplainThemselvesAndLeaveTheImageAsItWas) {
  d88::TempDir dir;
  const std::string img = (dir.path() / "a.d88").string();
  ASSERT_EQ(toruvo({"mkdisk", img}).status, 0);
  const fs::path prog = put_file(dir, "p.bas", kProgram);
  ASSERT_EQ(toruvo({"put", img, prog.string()}).status, 0);
  const Bytes before = d88::read_file(img);
  // One byte short of 158 clusters of 2048 bytes. The 0x1A end mark fills that byte, so 158
  // clusters are needed, while p has taken one of the 157 and leaves 156.
  const fs::path big = put_file(dir, "big.dat", pattern(158 * 2048 - 1, 1));
  const fs::path text = put_file(dir, "list.bas", {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n'});
  // For status 0 and 1, err is the whole of the error output. For status 2 it is only the message,
  // and the loop adds the usage lines.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Two of the numbers come from the 18 bytes of kProgram. Loaded at FFF0 they would end at 10001,
  // past FFFF. With --raw the first four bytes count as an address header, 8010 to 000A, which
  // gives 32762 bytes modulo 65536 against the 14 that follow.
  const std::vector<Case> cases = {
      {{"put", img, big.string(), "--type", "A", "--charset", "raw"}, 1, "toruvo: disk full: big   dat needs 158 clusters, 156 free\n"},
      {{"put", img, prog.string()}, 1, "toruvo: p: file exists on the disk (use --force to replace it)\n"},
      {{"put", img, prog.string(), "--as", "TOOLONGNAME"}, 1,
       "toruvo: TOOLONGNAME: name longer than 6+3\n"},
      {{"put", img, prog.string(), "--as", "A:B"}, 1, "toruvo: A:B: the character ':' cannot stand in a file name\n"},
      {{"put", img, prog.string(), "--as", "かな"}, 1,
       "toruvo: かな: a file name holds only ASCII and half-width katakana\n"},
      {{"put", img, text.string()}, 1, "toruvo: " + text.string() + ": this is BASIC text, not a tokenized program (use --tokenize)\n"},
      {{"put", img, big.string()}, 2,
       "toruvo: " + big.string() + ": the extension does not tell the type; give --type B, A or M\n"},
      {{"put", img, big.string(), "--type", "M"}, 2,
       "toruvo: " + big.string() + ": a machine-language file needs --load ADDR (or --raw)\n"},
      {{"put", img, prog.string(), "--type", "M", "--load", "FFF0"}, 1,
       "toruvo: " + prog.string() + ": 18 bytes from the load address run past FFFF\n"},
      {{"put", img, prog.string(), "--type", "M", "--load", "C000", "--exec", "C000"}, 1,
       "toruvo: --exec: an N88-DISK BASIC file keeps no execution address\n"},
      {{"put", img, prog.string(), "--type", "M", "--raw"}, 1,
       "toruvo: " + prog.string() + ": its address header names 32762 bytes, the file holds 14\n"},
      {{"put", img, (dir.path() / "none.bas").string()}, 1,
       "toruvo: " + (dir.path() / "none.bas").string() + ": No such file or directory\n"},
      {{"rm", img, "NOPE"}, 1, "toruvo: NOPE: no such file on the disk\n"},
      {{"rm", img, "P", "NOPE"}, 1, "toruvo: nothing was removed: NOPE: no such file on the disk\n"},
      {{"rename", img, "p", "p"}, 0, ""},
      {{"rename", img, "P", "X Y"}, 1, "toruvo: X Y: the byte 0x20 cannot stand in a file name\n"},
      {{"put", img, prog.string(), "--disk", "2"}, 1, "toruvo: no disk 2 in the image (it holds 1 disk)\n"},
      {{"mkdisk", img}, 1, "toruvo: " + img + ": file exists (use --force to replace it)\n"},
      {{"mkdisk", (dir.path() / "x.d88").string(), "--layout", "3D"}, 2, "toruvo: --layout: 1D, 2D, 2DD or 2HD\n"},
      {{"mkdisk", (dir.path() / "x.d88").string(), "--micro", "--layout", "2HD"}, 2,
       "toruvo: --micro: Micro Disk Basic disks are 2D\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0] + " " + (k.args.size() > 2 ? k.args[2] : ""));
    tool::Run r = toruvo(k.args);
    EXPECT_EQ(r.status, k.status);
    if (k.status == 2) {  // a usage error: its message, then the command's usage line
      const std::string usage = "usage: toruvo " + k.args[0] + " ";
      EXPECT_EQ(r.err.substr(0, k.err.size() + usage.size()), k.err + usage) << r.err;
      // The search starts one character before the closing newline, so it finds the newline that
      // ends the line before, and the text compared is the last line alone.
      EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1),
                "`toruvo help " + k.args[0] + "` describes it.\n");
    } else {
      EXPECT_EQ(r.err, k.err);
    }
    EXPECT_EQ(d88::read_file(img), before);
    // x.d88 is not in the list: the refused mkdisk calls must not leave a file behind either.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"a.d88", "big.dat", "list.bas", "p.bas"}));
  }
}

// A disk the writing commands accept passes `check` after the change; one on which `check`
// finds something is refused with the finding, and left as it was.
TEST(CliWrite, WhatCheckFindsTheWriterRefuses) {
  // damage is applied to an otherwise empty disk before it is built. A null check_line marks the
  // sound disk, on which both commands must succeed.
  struct Case {
    const char* what;
    void (*damage)(d88::VolumeWriter&);
    const char* check_line;  // after "IMAGE: "
    const char* refusal;     // after "toruvo: "
  };
  const Case cases[] = {
      {"a lost cluster", [](d88::VolumeWriter& w) { w.set_fat(60, 0xC1); },
       "cluster 60: marked used (0xC1) but no file reaches it",
       "damaged disk, not written: cluster 60 is marked used (0xC1) but no file reaches it"},
      {"a chain ending in 0xC0",
       [](d88::VolumeWriter& w) {
         w.add_file_at("ZERO", 0x00, {10, 11}, Bytes(2048, 1));
         // Must come after add_file_at, whose chain through clusters 10 and 11 it changes: the end
         // mark of cluster 11 becomes a value outside 0xC1..0xC8.
         w.set_fat(11, 0xC0);
       },
       "ZERO: cluster 11: the chain ends with 0xC0 (0xC1..0xC8 expected)",
       "damaged disk, not written: the FAT entry of cluster 11 is 0xC0"},
      {"sound", [](d88::VolumeWriter& w) { w.add_file("KEEP", 0x00, Bytes(3000, 2)); }, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d88::TempDir dir;
    d88::VolumeWriter w;
    k.damage(w);
    const Bytes before = w.build();
    const fs::path img = put_file(dir, "d.d88", before);
    const fs::path memo = put_file(dir, "memo.txt", {'H', 'I'});
    // check has to run before put, because put changes the image in the sound case and the finding
    // would then be about another state.
    const tool::Run check = toruvo({"check", img.string()});
    const tool::Run put = toruvo({"put", img.string(), memo.string()});
    if (!k.check_line) {
      EXPECT_EQ(check.status, 0);
      ASSERT_EQ(put.status, 0) << put.err;
      expect_clean(img.string());
      continue;
    }
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, img.string() + ": " + k.check_line + "\n1 image, 1 disk: 0 clean, 1 with findings, 0 unreadable\n");
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(put.err, std::string("toruvo: ") + k.refusal + "\n");
    EXPECT_EQ(d88::read_file(img), before);
  }
}

// rm and rename are refused without --force, with the image unchanged. With --force the write goes
// through but the protection byte in the header stays set, so the next write needs the option
// again.
TEST(CliWrite, AWriteProtectedDiskIsWrittenOnlyWithForce) {
  d88::TempDir dir;
  d88::VolumeWriter w;
  w.write_protect = 0x10;
  w.add_file("OLD", 0x00, {'x', 0x1A});
  const std::string img = (dir.path() / "wp.d88").string();
  ASSERT_TRUE(d88::write_file(img, w.build()));
  const Bytes before = d88::read_file(img);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"rm", img, "OLD"}, {"rename", img, "OLD", "NEW"}}) {
    tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toruvo: " + img + ": the disk is write-protected (use --force to write it anyway)\n");
    EXPECT_EQ(d88::read_file(img), before);
  }
  ASSERT_EQ(toruvo({"rename", img, "OLD", "NEW", "--force"}).status, 0);
  EXPECT_EQ(toruvo({"ls", img}).out, "N88-DISK BASIC\nFilename   Attr  Size  Addr\nNEW        A     1  \n");
  EXPECT_EQ(d88::read_file(img)[0x1A], 0x10);  // still protected
}

// Two images joined end to end form one file. A put to disk 2 must keep the length of the file and
// the bytes of disk 1, and must follow the dialect of disk 2.
TEST(CliWrite, DiskNOfAFileOfSeveralDisks) {
  d88::TempDir dir;
  d88::VolumeWriter one, two(d88::Dialect::Micro);
  one.add_file("FIRST", 0x00, {'1', 0x1A});
  two.add_micro_file("SECOND", 0xFFFF, 0xFFFF, {0x00, 0x80});
  Bytes both = one.build();
  const Bytes b2 = two.build();
  both.insert(both.end(), b2.begin(), b2.end());
  const std::string img = (dir.path() / "two.d88").string();
  ASSERT_TRUE(d88::write_file(img, both));
  const fs::path code = put_file(dir, "code.bin", pattern(10, 1));
  // --exec is accepted here because disk 2 is a Micro disk; an N88 disk refuses it. The 10 bytes
  // show as 9000-90FF in the listing, so the end address there covers the whole 256-byte sector.
  tool::Run r = toruvo({"put", img, code.string(), "--disk", "2", "--load", "9000", "--exec", "9005"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes after = d88::read_file(img);
  ASSERT_EQ(after.size(), both.size());
  const Bytes first = one.build();
  // Building the first disk again gives the bytes to compare with, which relies on build giving
  // the same result each time.
  EXPECT_EQ(Bytes(after.begin(), after.begin() + static_cast<long>(first.size())), first);
  // The second disk read on its own shows the new file with its addresses.
  const fs::path alone = put_file(dir, "alone.d88", Bytes(after.begin() + static_cast<long>(first.size()), after.end()));
  r = toruvo({"ls", alone.string()});
  EXPECT_EQ(r.out,
            "Micro Disk Basic\n"
            "Filename   Attr  Size  Addr\n"
            "SECOND     B     1  \n"
            "code       M     1  9000-90FF,9005\n");
}

// The 9000 bytes need several clusters, so the put, the export and the removal all have to follow
// a chain on each layout.
TEST(CliWrite, EveryLayoutTakesPutRmAndRename) {
  for (const char* layout : {"1D", "2D", "2DD", "2HD"}) {
    SCOPED_TRACE(layout);
    d88::TempDir dir;
    const std::string img = (dir.path() / "l.d88").string();
    // A disk name fills the header bytes that a track-table entry of 0 walks through.
    ASSERT_EQ(toruvo({"mkdisk", img, "--layout", layout, "--name", "TORUVO WORK DISK"}).status, 0);
    const fs::path data = put_file(dir, "data.txt", pattern(9000, 4));
    tool::Run r = toruvo({"put", img, data.string(), "--charset", "raw"});  // bytes of every value
    ASSERT_EQ(r.status, 0) << r.err;
    r = toruvo({"export", img, "DATA"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes body = pattern(9000, 4);
    // The pattern holds 0x1A many times over, so export cannot stop at the first end mark the way
    // view does. Byte 9001 is the mark that put added.
    EXPECT_EQ(r.out.substr(0, 9001), std::string(body.begin(), body.end()) + "\x1A");
    ASSERT_EQ(toruvo({"rename", img, "DATA", "D2"}).status, 0);
    ASSERT_EQ(toruvo({"rm", img, "D2"}).status, 0);
    r = toruvo({"ls", img});
    EXPECT_EQ(r.out, "N88-DISK BASIC\nFilename   Attr  Size  Addr\n");
    expect_clean(img);
  }
}

// Random puts, removals and renames through the tool, against a model of the directory:
// after every step `ls`, `export` of every file and `check` agree with the model.
TEST(CliWrite, RandomSequencesAgreeWithAModel) {
  d88::TempDir dir;
  const std::string img = (dir.path() / "r.d88").string();
  ASSERT_EQ(toruvo({"mkdisk", img}).status, 0);
  // Changed only when the tool is expected to succeed, so a refused step must leave the disk
  // agreeing with the model as it was.
  std::map<std::string, Bytes> model;  // name -> bytes as stored (with the 0x1A end mark)
  // A fixed seed makes the sequence the same on each run, so the step number in a failure is
  // enough to find it again.
  uint32_t seed = 12345;
  auto pick = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a short period, so they are shifted out. The
    // result lies in 0..n-1, and n must not be 0.
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    // An empty disk allows only a put. Otherwise 0 and 1 put a file, 2 removes one and 3 renames
    // one.
    const uint32_t roll = model.empty() ? 0 : pick(4);
    if (roll < 2) {
      const std::string name = "F" + std::to_string(pick(12));
      // About one size in three is drawn from up to 90000 bytes and the others from up to 3000, so
      // the disk can fill up and the refusal below gets its turn.
      const Bytes body = pattern(1 + pick(pick(3) == 0 ? 90000 : 3000), static_cast<unsigned>(step));
      const fs::path src = put_file(dir, "src.txt", body);
      tool::Run r = toruvo({"put", img, src.string(), "--as", name, "--force", "--charset", "raw"});
      Bytes stored = body;
      stored.push_back(0x1A);
      const size_t free_clusters = [&] {
        size_t used = 0;
        for (const auto& [n, b] : model)
          if (n != name) used += (b.size() + 2047) / 2048;
        return 157 - used;
      }();
      const size_t need = (stored.size() + 2047) / 2048;
      if (need > free_clusters) {
        // The file being replaced stays in the model, so --force must not remove the old version
        // before it is known that the new one fits.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toruvo: disk full: " + name + " needs " + std::to_string(need) + " clusters, " +
                             std::to_string(free_clusters) + " free\n");
      } else {
        ASSERT_EQ(r.status, 0) << r.err;
        model[name] = stored;
      }
    } else {
      auto it = model.begin();
      std::advance(it, pick(static_cast<uint32_t>(model.size())));
      const std::string name = it->first;
      if (roll == 2) {
        ASSERT_EQ(toruvo({"rm", img, name}).status, 0);
        model.erase(name);
      } else {
        const std::string to = "R" + std::to_string(pick(12));
        tool::Run r = toruvo({"rename", img, name, to});
        // A rename to the file's own name is no clash and must succeed.
        if (model.count(to) && to != name) {
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.err, "toruvo: " + to + ": a file of that name is on the disk\n");
        } else {
          ASSERT_EQ(r.status, 0) << r.err;
          // Copied before the erase, which destroys the entry that the iterator points to. This
          // order also works when both names are the same.
          Bytes b = it->second;
          model.erase(name);
          model[to] = b;
        }
      }
    }
    const tool::Run ls = toruvo({"ls", "--json", img});
    ASSERT_EQ(ls.status, 0) << ls.err;
    const auto j = nlohmann::json::parse(ls.out);
    std::map<std::string, Bytes> seen;
    for (const auto& e : j["entries"]) {
      const std::string name = e["name"];
      const tool::Run ex = toruvo({"export", img, name});
      ASSERT_EQ(ex.status, 0) << ex.err;
      seen[name] = Bytes(ex.out.begin(), ex.out.end());
    }
    // Equal sizes, together with finding each model name below, mean that the two sets of names
    // are the same.
    ASSERT_EQ(seen.size(), model.size());
    for (const auto& [name, bytes] : model) {
      ASSERT_EQ(seen.count(name), 1u) << name;
      const Bytes& got = seen[name];
      // Stops the test before the line below could build a range past the end of a short export.
      ASSERT_GE(got.size(), bytes.size());
      EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(bytes.size())), bytes) << name;
      // export gives whole sectors: 1001 stored bytes come back as 1024.
      EXPECT_EQ(got.size(), (bytes.size() + 255) / 256 * 256);
    }
    expect_clean(img);
  }
}

// Like the first ReplaceFile test but through the whole program. The limits are taken from the
// size of the image because put writes it back at the same length.
TEST(CliWrite, EveryWriteOfAPutCutShortLeavesTheImage) {
  d88::TempDir dir;
  const std::string img = (dir.path() / "a.d88").string();
  ASSERT_EQ(toruvo({"mkdisk", img}).status, 0);
  const Bytes before = d88::read_file(img);
  const fs::path memo = put_file(dir, "memo.txt", pattern(5000, 7));
  for (rlim_t k : cut_points(before.size())) {
    SCOPED_TRACE(k);
    const int r = in_child([&] {
      // An ignored signal stays ignored across exec, and so does the limit set below. A handler
      // function would be reset, and the tool would then be ended by the signal instead of
      // reporting an error.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{k, k};
      setrlimit(RLIMIT_FSIZE, &lim);
      const int null_fd = open("/dev/null", O_WRONLY);
      // Keeps the expected error messages out of the test output. The limit applies to regular
      // files only, so writing to /dev/null is not affected by it.
      dup2(null_fd, 2);
      execl(TORUVO_CLI_PATH, "toruvo", "put", img.c_str(), memo.c_str(), static_cast<char*>(nullptr));
      // Reached only when the tool could not be started. It differs from the 1 expected below, so
      // a wrong path does not pass for a failed write.
      return 127;
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(d88::read_file(img), before);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"a.d88", "memo.txt"}));
  }
}

#endif
