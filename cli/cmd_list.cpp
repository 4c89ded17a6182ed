// toruvo list: the listing of a tokenized BASIC program kept outside an image (a file
// extracted earlier, or saved by an emulator), exactly as `view` lists one from a disk.
#include "cli/commands.h"
#include "cli/session.h"

int cmd_list(const ListArgs& a) {
  std::string program;
  if (!read_input(a.file, program)) return 1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(program.data());
  const auto length = static_cast<uint32_t>(program.size());
  // The program's own dialect unless one is chosen: N-BASIC when its links chain from
  // 0x8021, else N88-BASIC.
  const uint8_t os_type = a.micro ? OS_MICRO : a.n88 ? OS_N88 : program_dialect(bytes, length, OS_N88);
  if (!looks_like_program(bytes, length, os_type)) {
    cli_error(os_type == OS_MICRO ? MSG_CLI_NOT_MICRO_PROGRAM : MSG_CLI_NOT_N88_PROGRAM, {a.file});
    return 1;
  }
  if (!a.micro && !a.n88 && os_type == OS_MICRO)
    cli_notice(MSG_CLI_LISTED_AS_NBASIC, {a.file});
  OutFile f;
  if (!out_begin(f, a.out, a.force, a.file)) return 1;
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
