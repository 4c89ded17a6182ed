// toruvo tokenize: a BASIC program's text (as a listing shows it) to the tokenized program
// file the machine would save, to a file or stdout.
#include "cli/commands.h"
#include "cli/session.h"
#include "lib/edit.h"
#include "render/tokenize.h"

int cmd_tokenize(const TokenizeArgs& a) {
  std::string text;
  if (!read_input(a.text, text)) return 1;
  if (!text_for_disk(a.charset, a.text, text, a.verbose ? cli_note_sink() : MessageSink{})) return 1;
  OutFile f;
  if (!out_begin(f, a.out, a.force, a.text)) return 1;
  f.data.reserve(text.size());  // the tokens take less room than their text
  TokenizeError err;
  if (tokenize_program(text.data(), text.size(), a.micro ? OS_MICRO : OS_N88, f.out, err) != 0) {
    cli_error(MSG_CLI_TOKENIZE_FAILED, {a.text, err.message});
    return 1;  // nothing is written
  }
  return out_commit(f, a.force) ? 0 : 1;
}
