// Running the toruvo tool from the tests (POSIX): its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"

namespace tool {

// A file's whole content as a string; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  const d88::Bytes b = d88::read_file(p);
  return std::string(b.begin(), b.end());
}

// s as one word for /bin/sh.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Run {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out, err;
};

#ifdef TORUVO_CLI_PATH
// Runs the tool with the arguments, in `cwd` when given.
inline Run toruvo(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) {
  d88::TempDir tmp;
  std::string cmd;
  if (!cwd.empty()) cmd = "cd " + quote(cwd.string()) + " && ";
  cmd += quote(TORUVO_CLI_PATH);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " >" + quote((tmp.path() / "out").string()) + " 2>" + quote((tmp.path() / "err").string());
  Run r;
  const int s = std::system(cmd.c_str());
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = slurp(tmp.path() / "out");
  r.err = slurp(tmp.path() / "err");
  return r;
}
#endif

}  // namespace tool
