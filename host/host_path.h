// Paths given as UTF-8 (the command line of the tool, names made from the disk) turned
// into the form the host services take: the same bytes on POSIX, UTF-16 on Windows. The
// one place where the tool's paths change form.
#pragma once

#include <string>

#include "host/host.h"

using HostString = std::basic_string<HostChar>;

// The host form of a UTF-8 path (on Windows a byte that begins no UTF-8 character becomes
// U+FFFD).
HostString host_path(const std::string& utf8);
// The other way: a path in its host form as UTF-8.
std::string host_path_utf8(const HostChar* path);

// A UTF-8 path in its host form, for as long as the value lives:
//   host_open_read(HostPath(name))
class HostPath {
 public:
  explicit HostPath(const std::string& utf8) : s_(host_path(utf8)) {}
  operator const HostChar*() const { return s_.c_str(); }

 private:
  HostString s_;
};
