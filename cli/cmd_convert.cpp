// toruvo convert, split and join: disks from one kind of file into another, a file of
// several disks into one file per disk, and disks of several files into one, done whole by
// the library (lib/convert.h). Refusals, losses and what -v tells go to standard error;
// convert's image to standard output with -o -, and split's files, one a line, unless -q.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/session.h"
#include "lib/convert.h"

namespace {

void show(void*, const Message& m) { cli_error(m); }

// Messages about an input shown as the core's are: "toruvo: IMAGE: TEXT" when `named`.
ConvertTalk talk(bool named) {
  ConvertTalk t;
  t.done = MessageSink{show, nullptr};
  t.notice = MessageSink{show, nullptr};
  t.about = [named](const std::string& image, const Message& m) {
    CliSink sink;
    if (named) sink.image = image;
    sink_report(cli_sink(sink), m);
  };
  return t;
}

}  // namespace

int cmd_convert(const ConvertArgs& a) {
  std::string bytes;
  const int status = convert_disks(a, talk(false), &bytes);
  if (status != 0 || a.out != "-") return status;
  if (!cli_write(stdout, bytes) || std::fflush(stdout) != 0) {
    cli_error(MSG_CLI_STDOUT_FAILED);
    return 1;
  }
  return 0;
}

int cmd_split(const SplitArgs& a) {
  ConvertTalk t = talk(false);
  if (!a.quiet) t.wrote = [](const std::string& path) { cli_write(stdout, path + "\n"); };
  return split_disks(a, t);
}

int cmd_join(const JoinArgs& a) {
  return join_disks(a, talk(true));
}
