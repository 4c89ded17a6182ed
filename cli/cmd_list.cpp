// toruvo list: the listing of a tokenized BASIC program kept outside an image (a file
// extracted earlier, or saved by an emulator), exactly as `view` lists one from a disk.
#include "cli/commands.h"
#include "cli/session.h"
#include "image/tape.h"

namespace {

// The program or programs of a tape, each listed as the same bytes in a file list (a line
// "#N NAME" before each when there are several); the reader's findings on stderr.
int list_tape(const ListArgs& a, const std::string& bytes) {
  Tape t;
  read_tape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), t);
  int status = 0;
  for (const TapeFinding& f : t.findings) {
    cli_error(make_message(f.id, {f.arg[0], f.arg[1], f.argc > 2 ? f.arg[2] : 0, f.argc > 3 ? f.arg[3] : 0}));
    status = 1;
  }
  std::vector<unsigned> rows;
  for (unsigned r = 0; r < t.files.size(); ++r)
    if (t.files[r].kind == TAPE_BASIC && !t.files[r].damaged) rows.push_back(r);
  if (rows.empty()) {
    cli_error(MSG_CLI_TAPE_NO_PROGRAM, {a.file});
    return 1;
  }
  std::string view;
  Output mem = string_output(view);
  for (unsigned r : rows) {
    const TapeFile& f = t.files[r];
    if (rows.size() > 1) {
      std::string head = "#" + std::to_string(r) + " ";
      char name[kTapeNameSize + 1];
      tape_name_text(f, name);
      head += name;
      head += "\r\n";
      out_write(mem, head.data(), head.size());
    }
    const auto length = static_cast<uint32_t>(f.data.size());
    const uint8_t os_type = a.micro ? OS_MICRO : a.n88 ? OS_N88 : program_dialect(f.data.data(), length, OS_N88);
    list_basic(mem, f.data.data(), length, os_type);
  }
  // Written as a file's listing is: its own bytes, or UTF-8 with --utf8.
  OutFile o;
  if (!out_begin(o, a.out, a.force, a.file)) return 1;
  if (a.utf8) {
    const std::string text = for_terminal(view, charset_named(a.charset));
    out_write(o.out, text.data(), text.size());
  } else {
    out_write(o.out, view.data(), view.size());
  }
  return out_commit(o, a.force) ? status : 1;
}

}  // namespace

int cmd_list(const ListArgs& a) {
  std::string program;
  if (!read_input(a.file, program)) return 1;
  if (tape_kind_of(reinterpret_cast<const uint8_t*>(program.data()), program.size()) != TAPE_IS_NONE)
    return list_tape(a, program);
  // A protected program (SAVE "NAME",P) is decoded with --protected, or when its bytes are
  // no plain program while their decoding is one (said on stderr); --plain reads the bytes
  // as they are.
  auto* raw = reinterpret_cast<uint8_t*>(&program[0]);
  const bool decode = a.protect || (!a.plain && !a.micro &&
                                    looks_protected(raw, static_cast<uint32_t>(program.size())));
  if (decode) {
    unprotect_program(raw, program.size());
    if (!a.protect) cli_notice(MSG_CLI_LISTED_DECODED, {a.file});
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(program.data());
  const auto length = static_cast<uint32_t>(program.size());
  // The program's own dialect unless one is chosen: N-BASIC when its links chain from
  // 0x8021, else N88-BASIC. A protected program is N88-BASIC's.
  const uint8_t os_type = a.micro ? OS_MICRO : a.n88 || decode ? OS_N88 : program_dialect(bytes, length, OS_N88);
  if (!looks_like_program(bytes, length, os_type)) {
    if (decode) {
      cli_error(MSG_CLI_NOT_PROTECTED_PROGRAM, {a.file});
      return 1;
    }
    cli_error(os_type == OS_MICRO ? MSG_CLI_NOT_MICRO_PROGRAM : MSG_CLI_NOT_N88_PROGRAM, {a.file});
    return 1;
  }
  if (!a.micro && !a.n88 && os_type == OS_MICRO)
    cli_notice(MSG_CLI_LISTED_AS_NBASIC, {a.file});
  // --protected of a file whose decoding is no whole program: the lines that hold, exit 1.
  uint32_t listed = length;
  int status = 0;
  if (decode) {
    bool ended = false;
    const uint32_t whole = whole_lines(bytes, length, OS_N88, &ended);
    if (!ended) {
      cli_error(MSG_CLI_PROTECTED_CUT, {a.file, whole, length});
      listed = whole;
      status = 1;
    }
  }
  OutFile f;
  if (!out_begin(f, a.out, a.force, a.file)) return 1;
  if (a.utf8) {
    std::string view;
    Output mem = string_output(view);
    list_basic(mem, bytes, listed, os_type);
    const std::string text = for_terminal(view, charset_named(a.charset));
    out_write(f.out, text.data(), text.size());
  } else {
    f.data.reserve(2 * static_cast<size_t>(listed));  // a listing seldom takes more
    list_basic(f.out, bytes, listed, os_type);
  }
  return out_commit(f, a.force) ? status : 1;
}
