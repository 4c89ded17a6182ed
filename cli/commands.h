#pragma once

#include <string>
#include <vector>

struct LsArgs {
  std::vector<std::string> images;
  bool json = false;
};
// disk: --disk N (from 1); 0 when not given.
struct ViewArgs {
  std::string image, entry, out;
  unsigned disk = 0;
  bool text = false, binary = false, keep_header = false, utf8 = false, force = false;
};
struct ExportArgs {
  std::string image, entry, out;
  unsigned disk = 0;
  bool force = false;
};
struct ExtractArgs {
  std::vector<std::string> images;
  std::string dir = ".";
  unsigned disk = 0;
  bool raw = false, force = false;
};
struct CheckArgs {
  std::vector<std::string> images;
  bool json = false;
};

struct TokenizeArgs {
  std::string text, out;
  bool micro = false, force = false;
};

// Each returns the exit status: 0 done, 1 failed.
int cmd_ls(const LsArgs& a);
int cmd_view(const ViewArgs& a);
int cmd_export(const ExportArgs& a);
int cmd_extract(const ExtractArgs& a);
int cmd_check(const CheckArgs& a);
int cmd_tokenize(const TokenizeArgs& a);

