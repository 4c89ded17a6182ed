// The manual page and the bash completion know every command and option the tool takes:
// each is read from the tool's own help, so a new option without its documentation fails.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace {

const std::string kSource = TORUVO_SOURCE_DIR;

// The first word of each line of the section `heading` of a CLI11 help text.
std::vector<std::string> section_words(const std::string& help, const std::string& heading) {
  std::vector<std::string> words;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == heading + ":") {
      inside = true;
    } else if (inside && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
      words.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (inside && line.empty()) {
      inside = false;
    }
  }
  return words;
}

// The options of each command in a completion: bash's and zsh's `  CMD | CMD) opts="..." ;;`,
// fish's `  case CMD CMD; set opts ...`. (Read by hand: std::regex draws
// -Wmaybe-uninitialized warnings from GCC's own headers.)
std::map<std::string, std::set<std::string>> completion_options(const std::string& text) {
  std::map<std::string, std::set<std::string>> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    const size_t fish = l.find("; set opts ");
    const size_t first = l.find_first_not_of(' ');
    if (fish != std::string::npos && first != std::string::npos && l.compare(first, 5, "case ") == 0) {
      std::istringstream cmds(l.substr(first + 5, fish - first - 5)), o(l.substr(fish + 11));
      std::set<std::string> opts;
      for (std::string w; o >> w;) opts.insert(w);
      for (std::string c; cmds >> c;) out[c] = opts;
      continue;
    }
    const size_t start = l.find_first_not_of(' ');
    const size_t close = l.find(") opts=\"");
    if (start == std::string::npos || close == std::string::npos || close < start) continue;
    const std::string names = l.substr(start, close - start);  // "rm | rename"
    if (names.find_first_not_of("abcdefghijklmnopqrstuvwxyz |") != std::string::npos) continue;
    const size_t from = close + 8, to = l.find('"', from);
    if (to == std::string::npos) continue;
    std::set<std::string> opts;
    std::istringstream o(l.substr(from, to - from));
    for (std::string w; o >> w;) opts.insert(w);
    std::istringstream cmds(names);
    for (std::string c; cmds >> c;)
      if (c != "|") out[c] = opts;
  }
  return out;
}

std::string roff(const std::string& option) {  // "--disk" as the manual page writes it
  std::string r;
  for (char c : option) r += c == '-' ? "\\-" : std::string(1, c);
  return r;
}

}  // namespace

TEST(Docs, ManualPageAndCompletionKnowEveryCommandAndOption) {
  const std::string man = tool::slurp(kSource + "/docs/toruvo.1");
  ASSERT_FALSE(man.empty());
  // The completions of bash, zsh and fish, each with its commands (bash's and zsh's
  // `local commands="..."`, fish's `set -l commands ...`) and each command's options.
  struct Completion {
    const char* file;
    std::map<std::string, std::set<std::string>> options;
    std::set<std::string> commands;
  };
  std::vector<Completion> completions = {{"completion/toruvo"}, {"completion/_toruvo"}, {"completion/toruvo.fish"}};
  for (Completion& c : completions) {
    const std::string text = tool::slurp(kSource + "/" + c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    c.options = completion_options(text);
    size_t from = text.find("commands=\"");
    size_t to = std::string::npos;
    if (from != std::string::npos) {
      from += 10;
      to = text.find('"', from);
    } else {
      from = text.find("set -l commands ");
      ASSERT_NE(from, std::string::npos) << c.file;
      from += 16;
      to = text.find('\n', from);
    }
    std::istringstream words(text.substr(from, to - from));
    for (std::string w; words >> w;) c.commands.insert(w);
  }
  const tool::Run top = tool::toruvo({"--help"});
  ASSERT_EQ(top.status, 0);
  const std::vector<std::string> commands = section_words(top.out, "Commands");
  ASSERT_GE(commands.size(), 4u) << top.out;
  for (const std::string& cmd : commands) {
    EXPECT_NE(man.find("\\fBtoruvo " + cmd + "\\fR"), std::string::npos) << cmd << " has no synopsis";
    for (const Completion& c : completions) EXPECT_TRUE(c.commands.count(cmd)) << cmd << " is not completed by " << c.file;
    if (cmd == "help") continue;
    const tool::Run help = tool::toruvo({"help", cmd});
    ASSERT_EQ(help.status, 0) << cmd;
    for (const std::string& names : section_words(help.out, "Options")) {
      std::istringstream split(names);
      for (std::string opt; std::getline(split, opt, ',');) {
        if (opt == "-h" || opt == "--help") continue;
        EXPECT_NE(man.find("\\fB" + roff(opt) + "\\fR"), std::string::npos) << cmd << " " << opt << " is not in the manual";
        for (const Completion& c : completions) {
          auto it = c.options.find(cmd);
          EXPECT_TRUE(it != c.options.end() && it->second.count(opt))
              << cmd << " " << opt << " is not completed by " << c.file;
        }
      }
    }
  }
  // The page's title line names the version the tool gives.
  const tool::Run version = tool::toruvo({"--version"});
  EXPECT_NE(man.find("\"" + version.out.substr(0, version.out.find('\n')) + "\""), std::string::npos) << version.out;
  for (const char* section : {".SH ENTRY", ".SH EXIT STATUS", ".SH EXAMPLES"})
    EXPECT_NE(man.find(section), std::string::npos) << section;
  // README's synopsis is the tool's own usage lines.
  const std::string readme = tool::slurp(kSource + "/README.md");
  for (const std::string& cmd : commands) {
    if (cmd == "help") continue;
    const std::string usage = tool::toruvo({"help", cmd}).out;
    const std::string line = usage.substr(0, usage.find('\n'));
    ASSERT_EQ(line.rfind("usage: toruvo " + cmd + " ", 0), 0u) << usage;
    EXPECT_NE(readme.find("\n    " + line.substr(7) + "\n"), std::string::npos) << line << " is not in README";
  }
  // `man toruvo` reads the same in the C locale: the page is ASCII.
  for (size_t i = 0; i < man.size(); ++i)
    EXPECT_LT(static_cast<unsigned char>(man[i]), 0x80u) << "byte " << i << " of the manual is not ASCII";
}
#endif
