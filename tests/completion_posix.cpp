// The bash completion offers the names a command takes: NAME.EXT of the image's files, of
// the disk --disk names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;

namespace {

// What the completion offers for the words (the last one being completed), one a line.
std::string complete(const std::vector<std::string>& words) {
  d88::TempDir tmp;
  std::string script = "source " + tool::quote(std::string(TORUVO_SOURCE_DIR) + "/completion/toruvo") +
                       "; PATH=" + tool::quote(fs::path(TORUVO_CLI_PATH).parent_path().string()) + ":$PATH; COMP_WORDS=(";
  for (const auto& w : words) script += tool::quote(w) + " ";
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; _toruvo; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const std::string cmd = "bash --norc -c " + tool::quote(script) + " >" + tool::quote((tmp.path() / "out").string());
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return tool::slurp(tmp.path() / "out");
}

}  // namespace

TEST(Completion, OffersTheNamesThatWorkPerDisk) {
  d88::TempDir dir;
  d88::VolumeWriter a(d88::Dialect::N88), b(d88::Dialect::N88);
  a.add_file("hw    bas", 0x00, {'x', 0x1A});
  a.add_file("DEMO", 0x80, {0, 0});
  b.add_file("OTHER TXT", 0x00, {'y', 0x1A});
  const fs::path one = dir.path() / "one.d88", two = dir.path() / "two.d88";
  ASSERT_TRUE(d88::write_file(one, a.build()));
  ASSERT_TRUE(d88::write_file(two, d88::concat_disks({a.build(), b.build()})));
  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"toruvo", "view", one.string(), ""}, "hw.bas\nDEMO\n"},
      {{"toruvo", "view", one.string(), "h"}, "hw.bas\n"},
      {{"toruvo", "export", "--disk", "2", two.string(), ""}, "OTHER.TXT\n"},
      {{"toruvo", "rm", two.string(), "--disk", "1", "DEMO", ""}, "hw.bas\nDEMO\n"},
      {{"toruvo", "view", two.string(), ""}, "hw.bas\nDEMO\n"},  // the first disk, as view reads it
      {{"toruvo", "extract", two.string(), "-e", ""}, "hw.bas\nDEMO\nOTHER.TXT\n"},  // every disk
      {{"toruvo", "extract", "--disk", "2", two.string(), "--entry", "O"}, "OTHER.TXT\n"},
      {{"toruvo", "rename", one.string(), "DEMO", ""}, "\n"},  // a new name: nothing offered
  };
  for (const auto& c : cases) {
    std::string all;
    for (const auto& w : c.words) all += w + " ";
    EXPECT_EQ(complete(c.words), c.offered) << all;
  }
}
#endif
