// toruvo list: the listing of a tokenized BASIC program kept outside an image (a file
// extracted earlier, or saved by an emulator), exactly as `view` lists one from a disk.
#include <cstring>

#include "cli/commands.h"
#include "cli/session.h"
#include "host/host_path.h"

namespace {

// Larger than any program: a BASIC text lives in the machine's 64 KB, and a cluster chain
// read whole from the largest disk stays well below this.
constexpr uint64_t kMaxProgramFile = 16u * 1024 * 1024;

// Reads the whole file at path into buf. 0 on success (a message shown on failure).
int read_file(const std::string& path, std::string& buf) {
  HostFile* f = host_open_read(HostPath(path));
  if (!f) {
    cli_error(MSG_CLI_FILE_ERROR, {path, host_last_error()});
    return 1;
  }
  const uint64_t size = host_size(f);
  if (size > kMaxProgramFile) {
    host_close(f);
    cli_error(MSG_CLI_PROGRAM_TOO_LARGE, {path});
    return 1;
  }
  buf.resize(static_cast<size_t>(size));
  const size_t got = size ? host_read(f, &buf[0], buf.size()) : 0;
  host_close(f);
  if (got != buf.size()) {
    cli_error(MSG_CLI_READ_ERROR, {path});
    return 1;
  }
  return 0;
}

}  // namespace

int cmd_list(const ListArgs& a) {
  std::string program;
  if (read_file(a.file, program) != 0) return 1;
  const uint8_t os_type = a.micro ? OS_MICRO : OS_N88;
  const auto* bytes = reinterpret_cast<const uint8_t*>(program.data());
  const auto length = static_cast<uint32_t>(program.size());
  if (!looks_like_program(bytes, length, os_type)) {
    cli_error(a.micro ? MSG_CLI_NOT_MICRO_PROGRAM : MSG_CLI_NOT_N88_PROGRAM, {a.file});
    return 1;
  }
  OutFile f;
  if (!out_begin(f, a.out, a.force)) return 1;
  if (a.utf8) {
    std::string view;
    Output mem = string_output(view);
    list_basic(mem, bytes, length, os_type);
    const std::string text = for_terminal(view, charset_named(a.charset));
    out_write(f.out, text.data(), text.size());
  } else {
    list_basic(f.out, bytes, length, os_type);
  }
  return out_commit(f, a.force) ? 0 : 1;
}
