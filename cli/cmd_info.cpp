// toruvo info: what each file holds, disk by disk (lib/info.h), as text or JSON.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/session.h"
#include "lib/info.h"

int cmd_info(const InfoArgs& a) {
  int status = 0;
  std::string out;
  unsigned objects = 0;
  if (a.json) out += '[';
  // --json: the objects in one array; --jsonl: each on a line of its own.
  const bool as_json = a.json || a.jsonl;
  auto next_object = [&] {
    if (a.json && objects++) out += ',';
  };
  auto end_object = [&] {
    if (a.jsonl) out += '\n';
  };
  for (const std::string& path : a.images) {
    CliSink sink;
    if (describe_file(path, cli_sink(sink), as_json, out, next_object, end_object) != 0) status = 1;
  }
  if (a.json) out += "]\n";
  if (!cli_write(stdout, out) || std::fflush(stdout) != 0) status = 1;
  return status;
}
