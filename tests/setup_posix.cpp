// Setting up on a fresh machine: the scripts that need packages say which, in the one apt
// line a minimal Debian can run (as root, no sudo, no recommended packages), and never stop
// without a word. Each runs with a PATH of stand-ins, so nothing is installed or started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = TORUVO_SOURCE_DIR;

// A folder of programs for PATH: each name a script with that body, or a link to the system's
// program of that name.
struct Bin {
  d88::TempDir dir;
  void script(const std::string& name, const std::string& body) {
    const fs::path p = dir.path() / name;
    const std::string text = "#!/bin/sh\n" + body + "\n";
    ASSERT_TRUE(d88::write_file(p, d88::Bytes(text.begin(), text.end())));
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  void link(const std::string& name) {
    for (const char* d : {"/usr/bin/", "/bin/"})
      if (fs::exists(std::string(d) + name)) {
        fs::create_symlink(std::string(d) + name, dir.path() / name);
        return;
      }
    FAIL() << name << " not found";
  }
};

struct Ran {
  int status = -1;
  std::string err;
};

// Runs `bash SCRIPT ARGS` from the source folder with only `env` in its environment.
Ran run_script(const std::string& env, const std::string& script, const std::string& args) {
  d88::TempDir tmp;
  const std::string cmd = "cd " + tool::quote(kSource) + " && env -i " + env + " /bin/bash " + script + " " + args +
                          " >/dev/null 2>" + tool::quote((tmp.path() / "err").string()) + " </dev/null";
  const int s = std::system(cmd.c_str());
  Ran r;
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.err = tool::slurp(tmp.path() / "err");
  return r;
}

// Without Wine (and with the cross-compiler there), start.sh says what to install.
TEST(Setup, StartingTheWindowsProgramWithoutWineSaysWhatToInstall) {
  Bin bin;
  bin.link("dirname");
  bin.script("x86_64-w64-mingw32-g++-posix", "exit 0");
  const Ran r = run_script("PATH=" + tool::quote(bin.dir.path().string()) + " TORUVO_WINE=/nonexistent/wine64",
                           "tests/wine/start.sh", "samples/n88.d88");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("apt-get install -y --no-install-recommends wine wine64 "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("sudo"), std::string::npos) << r.err;
}

// Not root, with packages missing: one apt line to run as root. apt-get and id are stand-ins
// here (an apt-get run would fail the test), and so is dpkg-query, which knows no package.
TEST(Setup, TheAptLineOfMissingPackagesNeedsNoSudoNorRecommendedPackages) {
  Bin bin;
  for (const char* p : {"sed", "tr", "sort", "grep"}) bin.link(p);
  bin.script("id", "echo 1000");
  bin.script("dpkg-query", "[ $# -le 2 ] || exit 1");  // lists nothing, knows no package
  const fs::path ran = bin.dir.path() / "apt-get-ran";
  bin.script("apt-get", "touch " + tool::quote(ran.string()) + "; exit 1");
  const Ran r = run_script("PATH=" + tool::quote(bin.dir.path().string()), "scripts/deps.sh", "tool");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Run as root:\n  apt-get install -y --no-install-recommends cmake ninja-build g++ "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("sudo"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(ran));
}

}  // namespace
