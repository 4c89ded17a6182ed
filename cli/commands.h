#pragma once

#include <string>
#include <vector>

struct LsArgs {
  std::vector<std::string> images;
  bool json = false;
  std::string charset = "pc88";  // how names are shown: "pc88" or "sjis"
};
struct ViewArgs {
  std::string image, entry, out;
  bool text = false, binary = false, keep_header = false, utf8 = false, force = false;
  std::string charset = "pc88";  // for --utf8
};
struct ExportArgs {
  std::string image, entry, out;
  bool force = false;
};
struct ListArgs {
  std::string file, out;
  bool micro = false, utf8 = false, force = false;
  std::string charset = "pc88";
};
struct ExtractArgs {
  std::string image, dir = ".";
  bool raw = false, force = false;
};

// Each returns the exit status: 0 done, 1 failed.
int cmd_ls(const LsArgs& a);
int cmd_view(const ViewArgs& a);
int cmd_export(const ExportArgs& a);
int cmd_extract(const ExtractArgs& a);
int cmd_list(const ListArgs& a);

