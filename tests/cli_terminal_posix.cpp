// toruvo view with its standard output on a terminal: text in UTF-8 with LF line ends,
// machine language as a hex dump with the machine's characters; piped, the view's bytes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace {

// Runs the tool with its standard output (and error) on a new pseudo-terminal in raw mode,
// so that what it wrote arrives unchanged; returns what it wrote.
std::string run_on_terminal(const std::vector<std::string>& args) {
  int master = -1;
  termios raw{};
  cfmakeraw(&raw);
  const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TORUVO_CLI_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TORUVO_CLI_PATH, argv.data());
    _exit(127);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the tool has closed the terminal
    out.append(buf, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

const std::string kSample = std::string(TORUVO_SOURCE_DIR) + "/samples/n88.d88";

TEST(CliTerminal, ViewShowsTextAsUtf8AndBinaryAsAHexDump) {
  // Text: exactly what --utf8 writes (LF line ends, the machine's characters in UTF-8).
  for (const char* entry : {"DEMO", "MEMO"}) {
    SCOPED_TRACE(entry);
    const tool::Run utf8 = tool::toruvo({"view", kSample, entry, "--utf8"});
    ASSERT_EQ(utf8.status, 0);
    EXPECT_EQ(run_on_terminal({"view", kSample, entry}), utf8.out);
    EXPECT_EQ(utf8.out.find('\r'), std::string::npos);
  }
  // Machine language: offsets, the bytes in hex, the machine's characters beside them.
  const std::string dump = run_on_terminal({"view", kSample, "HELLO"});
  EXPECT_EQ(dump.substr(0, dump.find('\n') + 1),
            "000000  21 0c c0 11 c8 f3 01 0c  00 ed b0 c9 48 45 4c 4c  |!.\xef\xbe\x80.\xef\xbe\x88"
            "\xe6\x9c\x88...\xe2\x97\x8b\xef\xbd\xb0\xef\xbe\x89HELL|\n");
  EXPECT_EQ(dump.substr(dump.rfind('\n', dump.size() - 2) + 1),
            "000010  4f 2c 20 50 43 2d 38 38                           |O, PC-88|\n");
  // Piped, the bytes are the view's own.
  const tool::Run piped = tool::toruvo({"view", kSample, "HELLO"});
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out.substr(0, 4), std::string("\x21\x0c\xc0\x11", 4));
  EXPECT_EQ(piped.out.size(), 24u);
}

// True when s holds what a terminal takes as a control: a C0 code other than LF, DEL, a
// C1 character in UTF-8, or a byte 0x80-0x9F that is no part of a UTF-8 character (C1 on
// an 8-bit terminal).
bool holds_control(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9F)
      return true;
    if (b >= 0x80 && b <= 0x9F) {
      size_t k = i;  // back over the continuation bytes to their lead byte
      while (k > 0 && (static_cast<unsigned char>(s[k - 1]) & 0xC0) == 0x80) --k;
      if (k == 0 || static_cast<unsigned char>(s[k - 1]) < 0xC0) return true;
    }
  }
  return false;
}

TEST(CliTerminal, AHostileDiskNameNeverDrivesTheTerminal) {
  // A header name that sets the window title and clears the screen, and a C1 CSI byte.
  const std::string hostile = "\x1b]0;PWNED\x07\x1b[2J\x9b" "1m";
  d88::TempDir dir;
  d88::VolumeWriter one(d88::Dialect::N88), two(d88::Dialect::N88);
  one.disk_name = hostile;
  two.disk_name = hostile;
  one.add_file("A", 0x00, d88::Bytes{'x', 0x1A});
  const auto single = tool::write_image(dir, "one.d88", one.build());
  const auto both = tool::write_image(dir, "two.d88", d88::concat_disks({one.build(), two.build()}));
  const std::vector<std::vector<std::string>> commands = {
      {"ls", single.string(), "-l"}, {"info", single.string()}, {"ls", both.string()},
      {"ls", both.string(), "-l"},   {"info", both.string()},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const std::string shown = run_on_terminal(args);
    EXPECT_FALSE(holds_control(shown)) << shown;
    EXPECT_NE(shown.find("_]0;PWNED__[2J"), std::string::npos) << shown;
  }
  // JSON keeps the name's bytes, escaped.
  const tool::Run json = tool::toruvo({"ls", single.string(), "--json"});
  EXPECT_NE(json.out.find("\\u001b]0;PWNED\\u0007"), std::string::npos) << json.out;
}

}  // namespace
#endif
