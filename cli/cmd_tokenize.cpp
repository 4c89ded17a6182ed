// toruvo tokenize: a BASIC program's text (as a listing shows it) to the tokenized program
// file the machine would save, to a file or stdout.
#include "cli/commands.h"
#include "cli/session.h"
#include "host/host_path.h"
#include "render/tokenize.h"

namespace {

// The whole file at path into text. false (message shown) when it cannot be read.
bool read_text(const std::string& path, std::string& text) {
  HostFile* f = host_open_read(HostPath(path));
  if (!f) {
    cli_error(MSG_CLI_FILE_ERROR, {path, host_last_error()});
    return false;
  }
  const uint64_t size = host_size(f);
  bool ok = size < (uint64_t(1) << 30);
  if (ok) {
    text.resize(static_cast<size_t>(size));
    ok = host_read(f, text.data(), text.size()) == text.size();
  }
  host_close(f);
  if (!ok) cli_error(MSG_CLI_READ_ERROR, {path});
  return ok;
}

}  // namespace

int cmd_tokenize(const TokenizeArgs& a) {
  std::string text;
  if (!read_text(a.text, text)) return 1;
  OutFile f;
  if (!out_begin(f, a.out, a.force)) return 1;
  TokenizeError err;
  if (tokenize_program(text.data(), text.size(), a.micro ? OS_MICRO : OS_N88, f.out, err) != 0) {
    cli_error(MSG_CLI_TOKENIZE_FAILED, {a.text, err.message});
    return 1;  // nothing is written
  }
  return out_commit(f, a.force) ? 0 : 1;
}
