// What the commands of the command-line tool share: the message sink, opening an image
// as the Open command does, choosing an entry, and writing output files safely.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/text.h"
#include "lib/disks.h"
#include "lib/say.h"
#include "lib/text.h"
#include "lib/view.h"
#include "render/render.h"
#include "volume/volume.h"

// Messages. Every message the tool shows is a named message of the one table in
// host/message.cpp (code, English, Japanese); nothing prints a text of its own. To add one:
// a MSG_CLI_* name in host/message.h (with a comment on its details) and its row in the
// table. Then, from a command:
//     cli_error(MSG_CLI_FILE_EXISTS, {path});           // "toruvo: PATH: file exists ..."
//     cli_say(sink, MSG_CLI_NO_SUCH_FILE, {name});      // the same, about the sink's image
//     report(vol, MSG_DISK_FULL, {...});                // through the volume's sink
// Details are numbers, texts (std::string or const char*, UTF-8) or disk_name_arg(bytes).
// A message with a cause (the failure that led to it) reads, in English, "TEXT: CAUSE"
// ("FAT unreadable: sector 14 of track 37 missing (cluster 75)"); in Japanese a message of
// the Windows program keeps the program's text, with the cause's text on a line before it
// when the program shows the cause (as its boxes come), any other cause as "TEXT: CAUSE"
// ("フォーマットが不正です: ヘッダのサイズ(348,848)がファイルの大きさ(200,000)と違います").
// In JSON, beside the text, the message's code: msg_code(id), kept in CliSink::last_code.

// The language of the messages: --lang, else the locale.
inline MsgLang cli_lang() { return say_lang(); }
inline void cli_set_lang(MsgLang lang) { set_say_lang(lang); }
// The language the environment asks for, as gettext reads it: the locale is the first set
// of LC_ALL, LC_MESSAGES and LANG; when it is set and not C or POSIX, the first language of
// LANGUAGE's colon-separated list that the tool has (en or ja) decides, else the locale:
// Japanese when it begins with "ja", English otherwise.
MsgLang lang_from_environment();
// The lines the tool shows for m (without "toruvo: "), in the language of the tool.
std::vector<std::string> cli_lines(const Message& m);

// Prints each message as "toruvo: TEXT" on stderr (UTF-8, line breaks as spaces), or as
// "toruvo: IMAGE: TEXT" when `image` is set, and keeps the last TEXT and its code.
struct CliSink {
  std::string last;               // UTF-8
  const char* last_code = "";     // msg_code of the last message
  unsigned count = 0;             // messages shown so far
  std::string* defer = nullptr;   // when set, the lines are gathered here, not printed
  std::string image;              // the image the messages are about, when a command has several
};
MessageSink cli_sink(CliSink& s);
// A message of the tool itself: "toruvo: TEXT" on stderr.
void cli_error(uint16_t id, std::initializer_list<MsgArg> args = {}, const Message* cause = nullptr);
void cli_error(const Message& m);
// The sink of the library's own messages (lib/say.h): each shown as cli_error shows it.
MessageSink cli_tool_sink();
// A sink that prints each message as a note on stderr (cli_note).
MessageSink cli_note_sink();
// A message of the tool about the image of s, shown as the sink shows the core's.
void cli_say(CliSink& s, uint16_t id, std::initializer_list<MsgArg> args = {}, const Message* cause = nullptr);
// From now on this thread's cli_error messages are appended to *to (nullptr: stderr again),
// for a worker whose output is printed later in order.
void cli_defer_errors(std::string* to);
// From now on this thread's messages (cli_error, and those of sinks that are not deferred)
// are kept in *to as their texts, one a line, and not printed (nullptr: printed again): a
// batch that is done whole or not at all says afterwards why nothing was done.
void cli_hold_errors(std::vector<std::string>* to);
// Shows the messages a batch held (cli_hold_errors), each as "toruvo: TEXT" or, with
// `wrap` set, as that message about the text (MSG_CLI_NOTHING_WRITTEN): the first
// kListedErrors, then how many more there were, so that a thousand faults do not flood
// the terminal.
constexpr size_t kListedErrors = 10;
void cli_show_held(const std::vector<std::string>& held, uint16_t wrap = 0);
// A line of the tool's output on standard output (what -v tells).
void cli_print(uint16_t id, std::initializer_list<MsgArg> args = {});
// What every line the tool says on standard error begins with.
inline const std::string kCliPrefix = "toruvo: ";
// A line of text already made (a held message) on standard error: "toruvo: TEXT".
void cli_show_line(const std::string& text);
// A note on standard error, "toruvo: TEXT" (what -v tells of the input).
void cli_note(uint16_t id, std::initializer_list<MsgArg> args = {});
// -q and -v, which every command takes: -q leaves out all but the data asked for and the
// errors (notices, what was done, summaries); -v says what was done.
void cli_set_talk(bool quiet, bool verbose);
bool cli_quiet();
bool cli_verbose();
// A notice about the work (a program listed in another dialect, ...): on stderr as
// cli_error puts it, unless -q.
void cli_notice(uint16_t id, std::initializer_list<MsgArg> args = {});



// One disk of one of a command's images, as a worker is given it and as it is printed.
struct DiskJob {
  size_t image = 0;                  // index into the images
  unsigned disk = 0;                 // from 1; 0 when the image could not be opened
  unsigned disks = 0;                // the disks the image holds (0 when not opened)
  const DiskSlot* slot = nullptr;    // the disk's header (nullptr when not opened)
  bool mounted = false;              // mounted and catalogued in the worker's Volume
  std::string out, messages;         // what it prints, kept until its turn
  int status = 0;
  bool noted = false;                // members of its archive were passed over: exit 1
};

// Works through every disk of every image: work(vol, sink, job) runs on a few threads,
// the disks of a file of several spread over them as separate files are, each disk
// mounted (job.mounted) or its failure shown through sink (sink.last) before the call; an
// image that cannot be opened gets one call with job.disk 0. `only` (from 1) picks one
// disk of each image instead of all. emit(job) then runs on the calling thread in image
// and disk order, a few hundred disks at a time, so memory does not grow with their
// number. The sink's messages go into job.messages, naming the image when there are
// several images.
// With `whole`, every disk is read whole from the start (hold_every_disk), for work that
// reads most of every disk.
void for_each_disk(const std::vector<std::string>& images, unsigned only,
                   const std::function<void(Volume&, CliSink&, DiskJob&)>& work,
                   const std::function<void(DiskJob&)>& emit, bool whole = false);

// Prints the jobs of for_each_disk in their turn: each job's messages on stderr, its output
// on stdout and, for JSON, one object for one disk or else an array of them (opened as
// soon as a second disk can come: several images, or a file of several disks with no
// `only`). finish() closes the document, flushes stdout and gives the exit status.
struct DiskPrinter {
  bool json = false;
  size_t images = 0;
  unsigned only = 0;
  bool array = false;
  unsigned printed = 0;
  int status = 0;
  void print(const DiskJob& j);
  int finish();
};

// Writes n bytes of UTF-8 text or data to stdout or stderr: on a Windows console as UTF-16
// (WriteConsoleW), anywhere else the bytes as they are. False when they were not written.
bool cli_write(std::FILE* f, const char* data, size_t n);
inline bool cli_write(std::FILE* f, const std::string& s) { return cli_write(f, s.data(), s.size()); }
// True when f is a terminal (a console on Windows), which shows text, not raw bytes.
bool cli_is_terminal(std::FILE* f);
// A hex dump of binary data for a terminal: per 16 bytes the offset, the bytes in hex and
// the machine's characters beside them ('.' for control codes), LF line ends.
std::string hex_dump(const std::string& data);

// An output: its bytes are gathered in memory (a view is at most a few hundred KB), then
// written to standard output, or to a file under a temporary name in the target's folder
// that is moved into place only once it has been written whole.
struct OutFile {
  std::string target;  // empty: standard output
  std::string data;
  Output out{};
};
// Starts an output; "-" is standard output. Without `force` an existing target is refused
// with a message; a target that is not a regular file, or that is the file `input` (the
// command's input, "" for none; the same file through any link), is refused even with it.
bool out_begin(OutFile& o, const std::string& target, bool force, const std::string& input = std::string());
// Writes it (host_replace_file): true when every byte reached its place. On failure
// nothing is left behind.
bool out_commit(OutFile& o, bool force);

