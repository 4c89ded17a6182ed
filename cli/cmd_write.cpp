// toruvo mkdisk, put, rm, rename and set: the writing commands, done whole by the library
// (lib/write.h). What they did, or a dry run would do, is printed on standard output; a
// dry run's end is a notice (left out by -q); -v's notes about the input and every refusal
// go to standard error.
#include <string>

#include "cli/commands.h"
#include "cli/session.h"
#include "lib/write.h"

namespace {

void print_done(void*, const Message& m) { cli_write(stdout, msg_text(m, say_lang()) + "\n"); }
void show_notice(void*, const Message& m) {
  if (!cli_quiet()) cli_error(m);
}
void show_note(void*, const Message& m) { cli_show_line(msg_text(m, say_lang())); }

WriteTalk talk() {
  WriteTalk t;
  t.done = MessageSink{print_done, nullptr};
  t.notice = MessageSink{show_notice, nullptr};
  t.note = MessageSink{show_note, nullptr};
  t.quiet = cli_quiet();
  return t;
}

}  // namespace

int cmd_mkdisk(const MkdiskArgs& a) { return write_mkdisk(a, talk()); }
int cmd_put(const PutArgs& a) { return write_put(a, talk()); }
int cmd_rm(const RmArgs& a) { return write_rm(a, talk()); }
int cmd_rename(const RenameArgs& a) { return write_rename(a, talk()); }
int cmd_set(const SetArgs& a) { return write_set(a, talk()); }
