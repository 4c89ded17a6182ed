// toruvo: the command-line front end. Each command opens its image as the Windows
// program's Open command does and prints the program's messages on stderr.
//
// The arguments are parsed by CLI11 (a command and its operands alone, the commonest command
// lines, are read by hand: by_hand), but every value is checked here and every complaint is
// one of the tool's own messages: a usage error prints its message, the command's usage
// line and where to read more, and exits with 2.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "cli/commands.h"
#include "cli/session.h"

namespace {

// Each command: its name, its usage line, its summary and what `help` adds (messages, in
// the language; 0 for nothing more).
struct Command {
  const char* name;
  const char* usage;
  uint16_t summary;
  uint16_t more = 0;
};
// The order here is the order in which tool_help lists the commands. A command also needs its
// block in parse_words, which sets up its options, and its branch in parse_and_run, which checks
// and starts it; the three are tied together by the name alone. The usage line is written by hand,
// so a new option has to be added to it as well as to the parser.
const Command kCommands[] = {
    {"ls", "toruvo ls IMAGE... [-l | -b | --json [--hash] | --jsonl [--hash]] [--disk N] [--charset pc88|sjis]", MSG_HELP_LS},
    {"view",
     "toruvo view IMAGE ENTRY [--disk N] [--text | --binary] [--keep-header] [--n88 | --micro] [--plain] [--utf8] "
     "[--charset pc88|sjis] [-o OUT] [--force]",
     MSG_HELP_VIEW, MSG_HELP_VIEW_BYTES},
    {"export", "toruvo export IMAGE ENTRY [--disk N] [-o OUT] [--force]", MSG_HELP_EXPORT},
    {"extract",
     "toruvo extract IMAGE... [-e ENTRY]... [-d DIR] [--disk N] [--raw | --sectors | --utf8 [--charset pc88|sjis]] "
     "[--ascii-names] [--n88 | --micro] [--force | --skip-existing] [-q | -v]",
     MSG_HELP_EXTRACT},
    {"check", "toruvo check IMAGE... [--json | --jsonl] [-q]", MSG_HELP_CHECK},
    {"info", "toruvo info IMAGE... [--json | --jsonl]", MSG_HELP_INFO},
    {"hash", "toruvo hash IMAGE... [--group] [--json]", MSG_HELP_HASH},
    {"list", "toruvo list FILE [--n88 | --micro] [--protected | --plain] [--utf8] [--charset pc88|sjis] [-o OUT] [--force]", MSG_HELP_LIST,
     MSG_HELP_LIST_BYTES},
    {"tokenize", "toruvo tokenize TEXT [--micro] [--charset pc88|sjis|raw] [-o OUT] [--force] [-v]", MSG_HELP_TOKENIZE},
    {"mkdisk",
     "toruvo mkdisk IMAGE [--layout 1D|2D|2DD|2HD] [--name NAME] [--micro] [--from DIR] [--force] [--wait SECONDS] "
     "[-n] [-v]",
     MSG_HELP_MKDISK},
    {"put",
     "toruvo put IMAGE FILE... [--disk N] [--as NAME] [--type B|A|M] [--load ADDR] [--exec ADDR] [--raw] "
     "[--tokenize [--n88 | --micro]] [--charset pc88|sjis|raw] [--protect] [--read-only] [--force] [--wait SECONDS] [-n] [-v]",
     MSG_HELP_PUT, MSG_HELP_PUT_TYPES},
    {"rm", "toruvo rm IMAGE ENTRY... [--disk N] [--force] [--wait SECONDS] [-n] [-v]", MSG_HELP_RM},
    {"rename", "toruvo rename IMAGE ENTRY NEW [--disk N] [--force] [--wait SECONDS] [-n] [-v]", MSG_HELP_RENAME},
    {"set",
     "toruvo set IMAGE [ENTRY] [--disk N] [--write-protect on|off] [--name NAME] [--media 1D|2D|2DD|2HD] "
     "[--read-only on|off] [--force] [--wait SECONDS] [-n] [-v]",
     MSG_HELP_SET},
    {"convert", "toruvo convert IN OUT [--to d88|raw] [--disk N] [--layout 1D|2D|2DD|2HD] [--force]", MSG_HELP_CONVERT},
    {"split", "toruvo split FILE [-d DIR] [--force] [-q]", MSG_HELP_SPLIT},
    {"join", "toruvo join OUT IN... [--disk N]... [--force]", MSG_HELP_JOIN},
    {"help", "toruvo help [COMMAND]", MSG_HELP_HELP},
};

// The result points into kCommands, so the same command gives the same address each time, and
// parse_words relies on that when it compares named with help. The match is exact, case included;
// an unknown name gives nullptr.
const Command* command_named(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// The usage line of the command and where to read more, after its message.
void print_usage_of(const Command& c) {
  cli_write(stderr, "usage: " + std::string(c.usage) + "\n" + say_text(MSG_HELP_SEE, {c.name}) + "\n");
}

// The result is 2 in each case, so a caller can show the message and leave in one statement. With
// c null the usage line is left out, which suits complaints made before a command is known.
int usage_error(const Command* c, uint16_t id, std::initializer_list<MsgArg> args = {}) {
  cli_error(id, args);
  if (c) print_usage_of(*c);
  return 2;
}

// The tool described: what it does, its commands, ENTRY, exit statuses.
std::string tool_help() {
  std::string s = say_text(MSG_HELP_TOOL) + "\n\nusage: toruvo COMMAND ARGUMENT... [--lang en|ja]\n\n" +
                  say_text(MSG_HELP_COMMANDS) + ":\n";
  for (const Command& c : kCommands) {
    std::string name = c.name;
    // Pads the name to a column of ten: "ls" gets eight spaces, "tokenize" two. A name longer than
    // ten characters would be cut here, so the width has to grow with it.
    name.resize(10, ' ');
    s += "  " + name + say_text(c.summary) + "\n";
  }
  s += "\n" + say_text(MSG_HELP_ENTRY) + "\n" + say_text(MSG_HELP_EXIT) + "\n" + say_text(MSG_HELP_MORE) + "\n";
  return s;
}

// A command described: its usage line, what it does and its options.
std::string command_help(const Command& c, const CLI::App* sub) {
  // The options are read from the parser's own description of the command, so sub must be one that
  // parse_words has set up in full; a command registered without its options would show none.
  std::string s = "usage: " + std::string(c.usage) + "\n\n" + say_text(c.summary) + "\n";
  if (c.more) s += say_text(c.more) + "\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CLI::Option* o : sub->get_options()) {
    // Operands are left out because the usage line shows them already, and --help because it was
    // registered without a description.
    if (o->get_positional() || o->get_name() == "--help") continue;
    // Asks for the names together, short and long, such as "-o,--output". The value's name follows
    // only for options that take one: a flag has a type size of 0.
    std::string names = o->get_name(false, true);
    if (o->get_type_size() != 0 && !o->get_type_name().empty()) names += " " + o->get_type_name();
    rows.emplace_back(names, o->get_description());
  }
  if (!rows.empty()) {
    s += "\n" + say_text(MSG_HELP_OPTIONS) + ":\n";
    // The first column is as wide as the widest row, plus two spaces. If "-o,--output OUT" (15
    // characters) is the widest, "--force" (7) is followed by 10 spaces, so the descriptions line
    // up.
    size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.first.size());
    for (const auto& r : rows) s += "  " + r.first + std::string(width + 2 - r.first.size(), ' ') + r.second + "\n";
  }
  return s;
}

// --lang en|ja, wherever it stands; the locale when not given. Read before the arguments
// are parsed, so that every complaint about them is in the language too.
void choose_language(int argc, char** argv) {
  // The last good value wins, and a value that is neither en nor ja changes nothing. No complaint
  // is made at this point: parse_and_run refuses the bad value later, in the language settled
  // here.
  MsgLang lang = lang_from_environment();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v;
    if (a == "--lang" && i + 1 < argc)
      v = argv[i + 1];
    else if (a.rfind("--lang=", 0) == 0)
      v = a.substr(7);
    if (v == "en") lang = MSG_EN;
    if (v == "ja") lang = MSG_JA;
  }
  cli_set_lang(lang);
}

// The command the arguments name: the first word that is not an option of the tool.
const Command* command_in(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The word after --lang is its value and not a command, so it is stepped over: in `--lang ja
    // ls` the command is ls. The form --lang=ja needs no such step, since it is one word that
    // begins with '-'.
    if (a == "--lang") {
      ++i;
      continue;
    }
    if (!a.empty() && a[0] == '-') continue;
    // The first plain word decides, even when it names no command. The result is then nullptr, the
    // same as when there is no such word, and parse_words tells the two cases apart.
    return command_named(a);
  }
  return nullptr;
}

// --disk N: a disk from 1. "" when not given (0 then).
bool disk_number(const std::string& text, unsigned& out) {
  // Out keeps the caller's value when the text is empty, so a default set beforehand stands;
  // --wait is read through here for that reason too.
  if (text.empty()) return true;
  // Nine digits at most keep std::stoul from throwing and the number within 32 bits, as 999999999
  // is below 4294967295. A zero passes, and callers that count from 1 refuse it themselves.
  if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
  out = static_cast<unsigned>(std::stoul(text));
  return true;
}

// What the words of a command line set: each command's arguments, and the options several
// commands share, as text to be checked.
struct Words {
  // One member for each command's arguments, of which a run fills those of the command it names.
  // The parser writes straight into these members, so the object has to outlive parse_words and
  // must not be copied or moved while the parser stands.
  LsArgs ls;
  ViewArgs view;
  ExportArgs exp;
  ExtractArgs ext;
  HashArgs hash;
  ListArgs list;
  InfoArgs info;
  CheckArgs chk;
  MkdiskArgs mk;
  PutArgs put;
  RmArgs rm;
  RenameArgs ren;
  TokenizeArgs tok;
  SetArgs set;
  ConvertArgs conv;
  SplitArgs spl;
  JoinArgs join;
  std::vector<std::string> join_disks;  // --disk of join, which may be given again
  std::string help_topic;
  std::string topic_help;  // help COMMAND: what it prints, made while the parser stands
  // Kept as text so that an option left out (empty) differs from a given 0 and a bad value gets
  // the tool's own message. charset starts at a real value, while text_charset starts empty, which
  // lets put and tokenize settle by the text itself how it is read.
  std::string lang, disk_text, charset = "pc88", text_charset, wait_text;
  bool quiet = false, verbose = false;
};

// The commonest command lines, a command and its operands and nothing else (`list FILE`,
// `view IMAGE ENTRY`, `tokenize TEXT`, `ls IMAGE...`), taken without the parser: setting it
// up costs more than listing a program does. The command, or nullptr when the words are of
// no such shape: an option, "-" (standard input), an empty word, a word that names a
// command, or operands too few or too many leave them to the parser, which gives every
// other command line its answer.
const Command* by_hand(int argc, char** argv, const Command* named, Words& w) {
  // The command has to be the very first word, so a line such as `--lang ja ls X` goes to the
  // parser, and at least one operand has to follow it.
  if (argc < 3 || named == nullptr || std::strcmp(argv[1], named->name) != 0) return nullptr;
  for (int i = 2; i < argc; ++i)
    if (argv[i][0] == '\0' || argv[i][0] == '-' || command_named(argv[i]) != nullptr) return nullptr;
  const int operands = argc - 2;
  const std::string name = named->name;
  if (operands == 1 && name == "list") {
    w.list.file = argv[2];
  } else if (operands == 1 && name == "tokenize") {
    w.tok.text = argv[2];
  } else if (operands == 2 && name == "view") {
    w.view.image = argv[2];
    w.view.entry = argv[3];
  } else if (operands == 2 && name == "export") {
    w.exp.image = argv[2];
    w.exp.entry = argv[3];
  } else if (name == "ls" || name == "info" || name == "check" || name == "hash") {
    std::vector<std::string>& images =
        name == "ls" ? w.ls.images : name == "info" ? w.info.images : name == "check" ? w.chk.images : w.hash.images;
    // These four commands take any number of images, so each word after the command is one. That
    // there is at least one follows from the argc test above.
    images.assign(argv + 2, argv + argc);
  } else {
    // Nothing has been stored in w on any path that returns nullptr, so the parser starts from the
    // defaults.
    return nullptr;
  }
  return named;
}

}  // namespace

static int parse_and_run(int argc, char** argv);

// No command ends on an exception: running out of memory, or anything else thrown, is a
// message and status 1.
static int parse_and_run(int argc, char** argv);

static int run(int argc, char** argv) {
  host_guard_standard_streams();
  set_tool_sink(cli_tool_sink());  // what the library says about files and names: on stderr
  try {
    return parse_and_run(argc, argv);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception and handlers are tried in order, so this one has
    // to stand before the general one.
    cli_error(MSG_CLI_OUT_OF_MEMORY);
  } catch (const std::exception& e) {
    cli_error(MSG_CLI_FAILURE, {e.what()});
  }
  return 1;
}

// The words parsed by CLI11 into w, and the command they name (cmd). -1 when the command is
// to run; else the exit status of a run that ends here (help, or a usage error, said).
static int parse_words(int argc, char** argv, const Command* named, Words& w, const Command*& cmd) {
  CLI::App app{say_text(MSG_HELP_TOOL), "toruvo"};
  app.set_help_flag("-h,--help", "");
  app.set_version_flag("-V,--version", "toruvo " TORUVO_VERSION);
  // No command at all is accepted by the parser, so that a bare `toruvo` prints the tool's help
  // further down instead of ending in a parser error.
  app.require_subcommand(0, 1);
  // Words the parser cannot place are kept instead of refused; they are collected after parsing
  // and reported in the tool's own messages.
  app.allow_extras();
  std::string& lang = w.lang;
  app.add_option("--lang", lang, "Language of the messages: en or ja (default: from the locale)");

  std::vector<CLI::App*> subs;
  // Only the named command's options are set up (all when none is named, or for help):
  // building every command's options costs more than listing a program. The others are
  // known by name only, and parse nothing.
  const Command* help = command_named("help");
  // Help needs the options of all commands, because its topic is known only after parsing, and so
  // does a line whose command was not recognized. For any other line exactly one name is wanted.
  auto wanted_name = [&](const char* name) {
    return named == nullptr || named == help || std::strcmp(name, named->name) == 0;
  };
  // The spare app has an empty name, which equals no command's, so the blocks below are skipped
  // for it. When all commands are wanted, sub never hands out the spare.
  auto wanted = [&](const CLI::App* s) { return wanted_name(s->get_name().c_str()); };
  CLI::App spare;  // stands for each command not named
  // Registers a command under its name and summary and notes it in subs, which is searched after
  // parsing for the one that was used. Each call must name an entry of kCommands, since the
  // summary is read from the result of command_named without a test.
  auto sub = [&](const char* name) {
    if (!wanted_name(name)) return &spare;  // never parsed: its options go nowhere
    CLI::App* s = app.add_subcommand(name, say_text(command_named(name)->summary));
    subs.push_back(s);
    s->allow_extras();
    // An option the command does not know is offered to the tool itself, which is how --lang works
    // after the command as well as before it.
    s->fallthrough();
    s->set_help_flag("-h,--help", "");
    return s;
  };
  // -q and -v, which every command takes, described for each.
  bool &quiet = w.quiet, &verbose = w.verbose;
  // The flags of each command are bound to the same two variables. As one command at most is
  // parsed, they cannot disturb each other, and parse_and_run checks the pair in one place.
  auto add_talk = [&](CLI::App* s, const char* q, const char* v) {
    s->add_flag("-q,--quiet", quiet, q);
    s->add_flag("-v,--verbose", verbose, v);
  };
  const char* kQuietData = "No notices: only the data asked for and the errors";
  const char* kVerboseWrote = "Say on standard error how many bytes were written where";
  // Options shared by several commands, taken as text and checked below.
  std::string &disk_text = w.disk_text, &charset = w.charset, &text_charset = w.text_charset, &wait_text = w.wait_text;
  auto add_wait = [&](CLI::App* s) {
    // The default told here is only text: without --wait, parse_and_run uses kDefaultWait, so a
    // change of one has to be matched in the other.
    s->add_option("--wait", wait_text, "Seconds to wait while another process writes the image (default 5)")
        ->type_name("SECONDS");
  };
  auto add_disk = [&](CLI::App* s, const char* what) { s->add_option("--disk", disk_text, what)->type_name("N"); };
  // --n88 and --micro: a BASIC program's dialect chosen instead of the one the disk or
  // the program gives (one of them at most, checked below).
  auto add_dialect = [&](CLI::App* s, bool& n88, bool& micro, const std::string& what) {
    // Unlike the shared options, these two flags go into the command's own arguments, so each
    // command that calls add_dialect also needs its own check in parse_and_run that only one of
    // them was given.
    s->add_flag("--n88", n88, what + " N88-BASIC");
    s->add_flag("--micro", micro, what + " N-BASIC (PC-8001, Micro Disk Basic)");
  };
  // For commands that choose between two character sets for showing names or text. put and
  // tokenize bind their --charset to text_charset instead, as they also accept raw and have to
  // know when the option was left out.
  auto add_charset = [&](CLI::App* s, const char* what) {
    s->add_option("--charset", charset, what)->type_name("pc88|sjis");
  };

  // Here and in the blocks that follow, options are bound to members of w, so the values are still
  // there when the parser is destroyed at the end of this function.
  LsArgs& ls = w.ls;
  auto* c_ls = sub("ls");
  if (wanted(c_ls)) {
    // A name without dashes is an operand, and a vector takes as many words as there are. Operands
    // are not marked as required: parse_and_run finds the empty ones and names them in its own
    // message.
    c_ls->add_option("IMAGE", ls.images, "D88 image files");
    c_ls->add_flag("--json", ls.json, "Print one JSON document");
    c_ls->add_flag("--jsonl", ls.jsonl, "Print one JSON object a line, one for each disk");
    c_ls->add_flag("--hash", ls.hash, "With --json or --jsonl: each file's sha1, of the bytes export writes");
    c_ls->add_flag("-l", ls.long_form, "Long form: each file's length in bytes, free space, layout, disk name");
    c_ls->add_flag("-b,--bare", ls.bare, "Only each file's NAME.EXT, one a line");
    add_disk(c_ls, "Only disk N of each file (from 1)");
    add_charset(c_ls, "Show names in the machine's character set (pc88) or as Shift-JIS");
    // For ls, -v is not passed on as such: parse_and_run turns it into the long form, provided no
    // other form was asked for.
    add_talk(c_ls, kQuietData, "The long form, as -l (tar -tv)");
  }

  ViewArgs& view = w.view;
  auto* c_view = sub("view");
  if (wanted(c_view)) {
    // Operands are filled in the order in which they are added, so IMAGE has to come before ENTRY,
    // as in the usage line.
    c_view->add_option("IMAGE", view.image, "D88 image file");
    c_view->add_option("ENTRY", view.entry, "#N or a file name");
    add_disk(c_view, "Disk N of a file of several (from 1; default 1)");
    c_view->add_flag("--text", view.text, "Text view");
    c_view->add_flag("--binary", view.binary, "Binary view");
    c_view->add_flag("--keep-header", view.keep_header, "Keep the 4-byte header of machine language");
    c_view->add_flag("--utf8", view.utf8, "Convert for a terminal (UTF-8, LF line ends)");
    add_charset(c_view, "With --utf8: the machine's character set (pc88) or Shift-JIS");
    add_dialect(c_view, view.n88, view.micro, "List a BASIC program as");
    c_view->add_flag("--plain", view.plain, "A BASIC program not flagged protected: its bytes as they are, never decoded");
    c_view->add_option("-o,--output", view.out, "Output file (default: standard output)")->type_name("OUT");
    c_view->add_flag("--force", view.force, "Replace an existing output file");
    add_talk(c_view, kQuietData, kVerboseWrote);
  }

  ExportArgs& exp = w.exp;
  auto* c_export = sub("export");
  if (wanted(c_export)) {
    c_export->add_option("IMAGE", exp.image, "D88 image file");
    c_export->add_option("ENTRY", exp.entry, "#N or a file name");
    add_disk(c_export, "Disk N of a file of several (from 1; default 1)");
    c_export->add_option("-o,--output", exp.out, "Output file (default: standard output)")->type_name("OUT");
    c_export->add_flag("--force", exp.force, "Replace an existing output file");
    add_talk(c_export, kQuietData, kVerboseWrote);
  }

  ExtractArgs& ext = w.ext;
  auto* c_extract = sub("extract");
  if (wanted(c_extract)) {
    c_extract->add_option("IMAGE", ext.images, "D88 image files");
    // Each -e takes one value and no more. As the target is a vector, it would otherwise go on
    // taking words: in `extract -e A.BAS disk.d88` the image would end up as a second entry.
    c_extract->add_option("-e,--entry", ext.entries, "Only the files this ENTRY or pattern names (repeatable)")
        ->allow_extra_args(false)
        ->type_name("ENTRY");
    c_extract->add_flag("--ascii-names", ext.ascii_names, "Host names in ASCII only ('_' for other characters)");
    c_extract->add_option("-d,-C,--directory", ext.dir, "Folder (default: the current one)")->type_name("DIR");
    add_disk(c_extract, "Only disk N of each file (from 1)");
    c_extract->add_flag("--raw", ext.raw, "The stored bytes, each file's real length, instead of the views");
    c_extract->add_flag("--sectors", ext.sectors, "The stored bytes of every sector a file takes");
    c_extract->add_flag("--utf8", ext.utf8,
                        "BASIC listings and ASCII files as UTF-8 text with LF ends, as view --utf8 (mcopy -t); "
                        "machine language as ever");
    add_charset(c_extract, "With --utf8: the machine's character set (pc88) or Shift-JIS");
    c_extract->add_flag("--force", ext.force, "Replace existing files");
    c_extract->add_flag("--skip-existing", ext.skip_existing, "Leave files that are already there as they are");
    add_dialect(c_extract, ext.n88, ext.micro, "List BASIC programs as");
    add_talk(c_extract, "Print only errors, not the paths written",
             "Each path with the form written and its length; each file --skip-existing left");
  }

  HashArgs& hash = w.hash;
  auto* c_hash = sub("hash");
  if (wanted(c_hash)) {
    c_hash->add_option("IMAGE", hash.images, "D88 image files");
    c_hash->add_flag("--group", hash.group,
                     "Group the disks that hold the same sector data (alternate dumps of one disk)");
    c_hash->add_flag("--json", hash.json, "Print one JSON document");
    add_talk(c_hash, kQuietData, "As without it");
  }

  ListArgs& list = w.list;
  auto* c_list = sub("list");
  if (wanted(c_list)) {
    c_list->add_option("FILE", list.file, "Tokenized BASIC program");
    add_dialect(c_list, list.n88, list.micro, "List the program as");
    c_list->add_flag("--protected", list.protect, "Decode the file as a protected program (SAVE \"NAME\",P)");
    c_list->add_flag("--plain", list.plain, "Read the bytes as they are, never as a protected program");
    c_list->add_flag("--utf8", list.utf8, "Convert for a terminal (UTF-8, LF line ends)");
    add_charset(c_list, "With --utf8: the machine's character set (pc88) or Shift-JIS");
    c_list->add_option("-o,--output", list.out, "Output file (default: standard output)")->type_name("OUT");
    c_list->add_flag("--force", list.force, "Replace an existing output file");
    add_talk(c_list, kQuietData, kVerboseWrote);
  }

  InfoArgs& info = w.info;
  auto* c_info = sub("info");
  if (wanted(c_info)) {
    c_info->add_option("IMAGE", info.images, "D88 image files");
    c_info->add_flag("--json", info.json, "Print one JSON array of disk objects");
    c_info->add_flag("--jsonl", info.jsonl, "Print one JSON object a line, one for each disk");
    add_talk(c_info, kQuietData, "The default: every field and every irregular sector header");
  }

  CheckArgs& chk = w.chk;
  auto* c_check = sub("check");
  if (wanted(c_check)) {
    c_check->add_option("IMAGE", chk.images, "D88 image files");
    c_check->add_flag("--json", chk.json, "Print one JSON document");
    c_check->add_flag("--jsonl", chk.jsonl, "Print one JSON object a line, one for each disk, and no summary");
    add_talk(c_check, "Print only findings and errors, no clean disks and no summary",
             "The default: a line for each disk, clean or not, and the summary");
  }

  MkdiskArgs& mk = w.mk;
  auto* c_mkdisk = sub("mkdisk");
  if (wanted(c_mkdisk)) {
    c_mkdisk->add_option("IMAGE", mk.image, "D88 image file to make");
    c_mkdisk->add_option("--layout", mk.layout, "1D, 2D (default), 2DD or 2HD")->type_name("1D|2D|2DD|2HD");
    c_mkdisk->add_option("--name", mk.name, "Disk name in the D88 header (at most 16 characters)")->type_name("NAME");
    c_mkdisk->add_flag("--micro", mk.micro, "A PC-8001 Micro Disk Basic disk (2D)");
    c_mkdisk->add_option("--from", mk.from, "Put the files of a folder that extract wrote, as its index lists them")
        ->type_name("DIR");
    c_mkdisk->add_flag("--force", mk.force, "Replace an existing file");
    add_talk(c_mkdisk, "Print only errors", "Say what was made");
    c_mkdisk->add_flag("-n,--dry-run", mk.dry_run, "Say what would be made (each file --from puts), write nothing");
    add_wait(c_mkdisk);
  }

  PutArgs& put = w.put;
  auto* c_put = sub("put");
  if (wanted(c_put)) {
    c_put->add_option("IMAGE", put.image, "D88 image file");
    c_put->add_option("FILE", put.files, "Files to add");
    add_disk(c_put, "Disk of a multi-disk file, from 1");
    c_put->add_option("--as", put.as, "Name on the disk (one FILE); its extension tells the type too")->type_name("NAME");
    // The type and the two addresses go to the library as they were read; of this command's own
    // options, parse_and_run checks only the dialect pair.
    c_put->add_option("--type", put.type, "B (BASIC), A (ASCII) or M (machine language)")->type_name("B|A|M");
    c_put->add_option("--load", put.load, "Load address of machine language (hex)")->type_name("ADDR");
    c_put->add_option("--exec", put.exec, "Execution address (Micro Disk Basic; hex)")->type_name("ADDR");
    c_put->add_flag("--raw", put.raw, "Machine language with its 4-byte address header in the file");
    c_put->add_flag("--tokenize", put.tokenize, "Tokenize a BASIC program's text for the disk's dialect first");
    // Bound to text_charset, which stays empty without the option. This is not the charset of the
    // view options, whose default is pc88 and which has no raw.
    c_put->add_option("--charset", text_charset,
                      "Text (ASCII files, --tokenize): UTF-8 of the machine's characters (pc88), of Shift-JIS "
                      "(sjis), or 8-bit bytes as they are (raw); default: pc88 where the text reads so, else raw")
        ->type_name("pc88|sjis|raw");
    c_put->add_flag("--protect", put.protect, "Store BASIC programs as SAVE \"NAME\",P does: scrambled, flagged protected");
    c_put->add_flag("--read-only", put.read_only, "Set the files' read-only flag");
    c_put->add_flag("--force", put.force, "Replace files of the same name; write a write-protected disk");
    add_talk(c_put, "Print only errors", "Say what is put, file by file, and how a text was read");
    c_put->add_flag("-n,--dry-run", put.dry_run, "Say what would be put, file by file, and write nothing");
    add_dialect(c_put, put.n88, put.micro, "With --tokenize: crunch for");
    add_wait(c_put);
  }

  RmArgs& rm = w.rm;
  auto* c_rm = sub("rm");
  if (wanted(c_rm)) {
    c_rm->add_option("IMAGE", rm.image, "D88 image file");
    c_rm->add_option("ENTRY", rm.names, "#N or a file name");
    add_disk(c_rm, "Disk of a multi-disk file, from 1");
    c_rm->add_flag("--force", rm.force, "Write a write-protected disk");
    add_talk(c_rm, "Print only errors, not the names a pattern deleted", "Say what is removed, file by file");
    c_rm->add_flag("-n,--dry-run", rm.dry_run, "Say what would be deleted, file by file, and write nothing");
    add_wait(c_rm);
  }

  RenameArgs& ren = w.ren;
  auto* c_rename = sub("rename");
  if (wanted(c_rename)) {
    c_rename->add_option("IMAGE", ren.image, "D88 image file");
    // ENTRY and NEW take one word each, so a further word is left over and reported as an extra
    // argument.
    c_rename->add_option("ENTRY", ren.old_name, "#N or a file name");
    c_rename->add_option("NEW", ren.new_name, "New name (NAME or NAME.EXT)");
    add_disk(c_rename, "Disk of a multi-disk file, from 1");
    c_rename->add_flag("--force", ren.force, "Write a write-protected disk");
    add_talk(c_rename, "Print only errors", "Say what is renamed");
    c_rename->add_flag("-n,--dry-run", ren.dry_run, "Say what would be renamed, and write nothing");
    add_wait(c_rename);
  }

  TokenizeArgs& tok = w.tok;
  auto* c_tokenize = sub("tokenize");
  if (wanted(c_tokenize)) {
    c_tokenize->add_option("TEXT", tok.text, "Program text, as a listing shows it (LF or CRLF)");
    c_tokenize->add_flag("--micro", tok.micro, "PC-8001 Micro Disk Basic (N-BASIC) instead of N88-DISK BASIC");
    c_tokenize->add_option("--charset", text_charset,
                           "The text: UTF-8 of the machine's characters (pc88), of Shift-JIS (sjis), or the "
                           "machine's 8-bit bytes as they are (raw); default: pc88 where the text reads so, else raw")
        ->type_name("pc88|sjis|raw");
    c_tokenize->add_option("-o,--output", tok.out, "Output file (default: standard output)")->type_name("OUT");
    c_tokenize->add_flag("--force", tok.force, "Replace an existing output file");
    add_talk(c_tokenize, kQuietData, "Say how the text was read and how many bytes were written where");
  }

  SetArgs& set = w.set;
  auto* c_set = sub("set");
  if (wanted(c_set)) {
    c_set->add_option("IMAGE", set.image, "D88 image file");
    // ENTRY may be left out, since the usage line puts it in brackets: parse_and_run asks for
    // IMAGE alone and passes on whatever was given here.
    c_set->add_option("ENTRY", set.entry, "#N or a file name, for --read-only");
    add_disk(c_set, "Disk of a multi-disk file, from 1");
    c_set->add_option("--write-protect", set.write_protect, "The disk's write protection (header byte 0x1A)")
        ->type_name("on|off");
    c_set->add_option("--name", set.name, "The disk's name: at most 16 of the machine's characters")->type_name("NAME");
    c_set->add_option("--media", set.media, "The header's media byte of that kind of disk (0x1B)")
        ->type_name("1D|2D|2DD|2HD");
    c_set->add_option("--read-only", set.read_only, "The file's read-only flag (attribute 0x10)")->type_name("on|off");
    c_set->add_flag("--force", set.force, "Change a write-protected disk");
    c_set->add_flag("-n,--dry-run", set.dry_run, "Say what would be set, and write nothing");
    add_talk(c_set, "Print only errors", "Say what is set, and what it was");
    add_wait(c_set);
  }

  ConvertArgs& conv = w.conv;
  auto* c_convert = sub("convert");
  if (wanted(c_convert)) {
    c_convert->add_option("IN", conv.in, "Image to read (D88, raw, or in an archive)");
    c_convert->add_option("OUT", conv.out, "Image to write");
    c_convert->add_option("--to", conv.to, "What to write: d88 or raw (default: from OUT's extension)")->type_name("d88|raw");
    add_disk(c_convert, "Only this disk of a multi-disk file, from 1");
    c_convert->add_option("--layout", conv.layout, "A raw image's layout, for a disk that mounts in none")
        ->type_name("1D|2D|2DD|2HD");
    c_convert->add_flag("--force", conv.force, "Write even what loses data; replace an existing OUT");
    add_talk(c_convert, "Print only errors: losses are told only when they stop the write", kVerboseWrote);
  }

  SplitArgs& spl = w.spl;
  auto* c_split = sub("split");
  if (wanted(c_split)) {
    c_split->add_option("FILE", spl.file, "Image file of several disks");
    c_split->add_option("-d,-C,--directory", spl.dir, "Folder to write into (default: the current one)")->type_name("DIR");
    c_split->add_flag("--force", spl.force, "Replace existing files");
    add_talk(c_split, "Print only errors, not the paths written", kVerboseWrote);
  }

  // --disk of join may be given again: the disks it names, of each input, in the inputs' order.
  std::vector<std::string>& join_disks = w.join_disks;
  JoinArgs& join = w.join;
  auto* c_join = sub("join");
  if (wanted(c_join)) {
    // OUT is added first because IN, a vector, takes the remaining words: in `join all.d88 a.d88
    // b.d88` the first is written and the other two are read.
    c_join->add_option("OUT", join.out, "D88 file to write");
    c_join->add_option("IN", join.inputs, "Images whose disks it holds, in order");
    // One value for each --disk, and repeated ones are gathered: `--disk 1 --disk 3` gives "1" and
    // "3". With a value count of one, a word after the number is left for the operands. Join has
    // its own list, so the shared disk_text stays empty for it.
    c_join->add_option("--disk", join_disks, "Only disk N of each input, from 1 (again for more disks)")
        ->type_name("N")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    c_join->add_flag("--force", join.force, "Replace an existing OUT");
    add_talk(c_join, "Print only errors", kVerboseWrote);
  }

  std::string& help_topic = w.help_topic;
  auto* c_help = sub("help");
  if (wanted(c_help)) {
    c_help->add_option("COMMAND", help_topic);
  }

  try {
    // Help, version and errors leave the parser as exceptions, and each handler turns its kind
    // into an exit status. A normal return means the words are in w but not yet checked.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // -h or --help: of the command when one is named, else of the tool.
    if (named && named != command_named("help")) {
      // With a command named, subs holds that command alone, options included, so its help can be
      // made from it. `help -h` has no such command and prints the tool's help.
      for (CLI::App* s : subs)
        if (s->get_name() == named->name) std::fputs(command_help(*named, s).c_str(), stdout);
    } else {
      std::fputs(tool_help().c_str(), stdout);
    }
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(tool_help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    // Reached when the option stands among other words; alone on the line it is answered by
    // parse_and_run before a parser is built.
    std::printf("toruvo %s\n", TORUVO_VERSION);
    return 0;
  } catch (const CLI::ArgumentMismatch& e) {
    // An option without its value: the parser's text begins with the option's name.
    const std::string what = e.what();
    // The text up to the first colon is the option: from one that begins "--disk:" the message
    // takes "--disk". A text of any other shape is shown whole.
    const size_t colon = what.find(':');
    if (!what.empty() && what[0] == '-' && colon != std::string::npos)
      return usage_error(named, MSG_CLI_NEEDS_VALUE, {what.substr(0, colon)});
    return usage_error(named, MSG_CLI_USAGE, {what});
  } catch (const CLI::ParseError& e) {
    // The exceptions for help, version and a missing value derive from ParseError as well, so this
    // handler has to come last or it would report them as usage errors.
    return usage_error(named, MSG_CLI_USAGE, {e.what()});
  }

  // Words the parser did not take: an unknown command, option or a word too many.
  CLI::App* chosen = nullptr;
  // At most one command can have been parsed, because the parser was limited to one above.
  for (CLI::App* s : subs)
    if (s->parsed()) chosen = s;
  // Words left over may rest with the tool or with the command, so both lists are joined, the
  // tool's first. Only the first unexpected word is reported.
  std::vector<std::string> extras = app.remaining();
  if (chosen)
    for (const std::string& x : chosen->remaining()) extras.push_back(x);
  if (!chosen && !extras.empty()) {
    // A lone "-" is one character long and so counts as a word, not an option. No command is known
    // here, hence no usage line.
    if (extras[0].size() > 1 && extras[0][0] == '-') return usage_error(nullptr, MSG_CLI_UNKNOWN_TOOL_OPTION, {extras[0]});
    return usage_error(nullptr, MSG_CLI_UNKNOWN_COMMAND, {extras[0]});
  }
  if (!chosen) {
    // Neither a command nor a stray word, as with `toruvo` or `toruvo --lang ja`: the help is the
    // answer, and the status is 0.
    std::fputs(tool_help().c_str(), stdout);
    return 0;
  }
  // Set before the stray words are looked at, so that their message can be followed by this
  // command's usage line.
  cmd = command_named(chosen->get_name());
  for (const std::string& x : extras) {
    // The separator between options and operands is no operand itself, so it is not reported.
    if (x == "--") continue;
    if (x.size() > 1 && x[0] == '-') return usage_error(cmd, MSG_CLI_UNKNOWN_OPTION, {x});
    return usage_error(cmd, MSG_CLI_EXTRA_ARGUMENT, {x});
  }
  // The count tells a name given as empty from no name at all, which set.name alone cannot do.
  if (chosen == c_set) set.name_given = c_set->count("--name") > 0;
  // The topic's help has to be made now, since it is read from a parser that ends with this
  // function. An unknown topic leaves topic_help empty, and parse_and_run refuses that topic
  // before it would print it.
  if (chosen == c_help)
    for (CLI::App* s : subs)
      if (s->get_name() == help_topic) w.topic_help = command_help(*command_named(help_topic), s);
  // No exit status is negative, so -1 can tell the caller to go on. cmd is set on this path.
  return -1;
}

static int parse_and_run(int argc, char** argv) {
  // The version alone is answered before the command line's parser is built: setting up
  // every command's options costs ten times what the rest of such a run does.
  if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
    std::fputs("toruvo " TORUVO_VERSION "\n", stdout);
    return 0;
  }
  // The language comes first, because each step after it may show a message. Then the command is
  // looked for, its words are taken by by_hand or else by parse_words, the options shared by
  // several commands are checked, and last the command's own branch checks its arguments and
  // starts it.
  choose_language(argc, argv);
  const Command* named = command_in(argc, argv);
  Words w;
  const Command* cmd = by_hand(argc, argv, named, w);
  if (cmd == nullptr) {
    // A result of 0 or more is a run that has ended, with its output already shown. On -1 cmd
    // points to the command, so the code below can use it without a test.
    const int ended = parse_words(argc, argv, named, w, cmd);
    if (ended >= 0) return ended;
  }
  const std::string& lang = w.lang;
  const bool quiet = w.quiet, verbose = w.verbose;
  const std::string &disk_text = w.disk_text, &charset = w.charset, &text_charset = w.text_charset;
  const std::string& wait_text = w.wait_text;
  LsArgs& ls = w.ls;
  ViewArgs& view = w.view;
  ExportArgs& exp = w.exp;
  ExtractArgs& ext = w.ext;
  HashArgs& hash = w.hash;
  ListArgs& list = w.list;
  InfoArgs& info = w.info;
  CheckArgs& chk = w.chk;
  MkdiskArgs& mk = w.mk;
  PutArgs& put = w.put;
  RmArgs& rm = w.rm;
  RenameArgs& ren = w.ren;
  TokenizeArgs& tok = w.tok;
  SetArgs& set = w.set;
  ConvertArgs& conv = w.conv;
  SplitArgs& spl = w.spl;
  JoinArgs& join = w.join;
  const std::vector<std::string>& join_disks = w.join_disks;
  const std::string& help_topic = w.help_topic;
  // Compares by name, so the branches below have to use the spellings of kCommands.
  auto is = [&](const char* name) { return std::strcmp(cmd->name, name) == 0; };
  // choose_language has passed over a bad value in silence; here it becomes a usage error. Lines
  // taken by by_hand leave lang empty and pass.
  if (!lang.empty() && lang != "en" && lang != "ja") return usage_error(cmd, MSG_CLI_LANG_VALUE);
  if (quiet && verbose) return usage_error(cmd, MSG_CLI_EXCLUDE, {"-q", "-v"});
  // Set before any command starts, as the commands ask the session, not only their arguments,
  // whether they may speak.
  cli_set_talk(quiet, verbose);
  if (charset != "pc88" && charset != "sjis") return usage_error(cmd, MSG_CLI_CHARSET_VALUE);
  if (!text_charset.empty() && text_charset != "pc88" && text_charset != "sjis" && text_charset != "raw")
    return usage_error(cmd, MSG_CLI_TEXT_CHARSET_VALUE);
  unsigned wait = kDefaultWait;
  // disk_number serves for its rule of digits only, nine at most; here 0 is a good value, meaning
  // no wait is asked for, and 3600 seconds is the most. Without the option wait keeps
  // kDefaultWait.
  if (!wait_text.empty() && (!disk_number(wait_text, wait) || wait > 3600)) return usage_error(cmd, MSG_CLI_WAIT_VALUE);
  unsigned disk = 0;
  if (!disk_number(disk_text, disk)) return usage_error(cmd, MSG_CLI_DISK_VALUE);
  // Inside the program 0 stands for "not given", so a 0 that was typed has to be refused: "0"
  // leaves disk at 0, but the text is not empty.
  if (!disk_text.empty() && disk == 0) return usage_error(cmd, MSG_CLI_DISK_FROM_1);
  // What each command needs before it can start.
  auto missing = [&](const char* what) { return usage_error(cmd, MSG_CLI_MISSING_ARGUMENT, {what}); };

  int status = 0;
  // Options of which a command takes one at most.
  auto exclusive = [&](std::initializer_list<std::pair<const char*, bool>> given) {
    // Walks the options in the order listed and stops at the second one given: with -l and --json
    // set, the message names these two. The result is 2 after a message, else 0, so callers can
    // test it as a condition.
    const char* first = nullptr;
    for (const auto& g : given) {
      if (!g.second) continue;
      if (first) return usage_error(cmd, MSG_CLI_EXCLUDE, {first, g.first});
      first = g.first;
    }
    return 0;
  };

  // ENTRY as N:NAME is NAME on disk N of a file of several, as the machine's own "2:NAME"
  // is NAME on drive 2: the name without it, and the disk as --disk gives it. The entries
  // of one command name one disk, the one --disk names when it is given.
  auto entries_disk = [&](std::vector<std::string*> entries) {
    // Serves as a mark that some entry has chosen a disk. Only its being null is tested; the text
    // it points to changes when the prefix is erased.
    const char* earlier = nullptr;
    unsigned picked = 0;
    for (std::string* e : entries) {
      // A prefix counts only if it is one to nine digits with something after the colon. "2:DEMO"
      // has its colon at 1 and its first character that is no digit there too, so it is DEMO on
      // disk 2. "A:DEMO", ":DEMO" and "2:" stay whole and go on as names.
      const size_t colon = e->find(':');
      if (colon == 0 || colon == std::string::npos || colon > 9 || colon + 1 == e->size() ||
          e->find_first_not_of("0123456789") != colon)
        continue;
      const unsigned n = static_cast<unsigned>(std::stoul(e->substr(0, colon)));
      if (n == 0) return usage_error(cmd, MSG_CLI_ENTRY_DISK_FROM_1, {*e});
      // The same disk said twice is accepted; `--disk 1` with "2:DEMO" is refused, as it is not
      // clear which one is meant.
      if (!disk_text.empty() && n != disk) return usage_error(cmd, MSG_CLI_ENTRY_DISK_CLASH, {*e, n, disk});
      if (earlier && n != picked) return usage_error(cmd, MSG_CLI_ENTRY_DISKS_DIFFER, {*e, n, picked});
      earlier = e->c_str();
      picked = n;
      // The prefix is removed from the argument itself, so the command is given the bare name.
      e->erase(0, colon + 1);
    }
    // Changes the shared disk, so each branch must call entries_disk before it copies disk into
    // its arguments. An entry without a prefix follows the others: in `rm IMAGE 2:A B` both names
    // are looked for on disk 2.
    if (picked) disk = picked;
    return 0;
  };

  if (is("ls")) {
    if (ls.images.empty()) return missing("IMAGE");
    // Returned at once and not put in status: the usage line has been printed with the message,
    // and the test of status at the end would print it a second time.
    if (exclusive({{"-l", ls.long_form}, {"--bare", ls.bare}, {"--json", ls.json}, {"--jsonl", ls.jsonl}})) return 2;
    if (ls.hash && !ls.json && !ls.jsonl) return usage_error(cmd, MSG_CLI_HASH_NEEDS_JSON);
    ls.disk = disk;
    // Done after the check of exclusive forms, so -v beside --bare or --json is no clash: it just
    // does not ask for the long form there.
    if (verbose && !ls.bare && !ls.json && !ls.jsonl) ls.long_form = true;
    ls.charset = charset;
    status = cmd_ls(ls);
  } else if (is("view")) {
    if (view.image.empty()) return missing("IMAGE");
    if (view.entry.empty()) return missing("ENTRY");
    if (exclusive({{"--text", view.text}, {"--binary", view.binary}})) return 2;
    if (exclusive({{"--n88", view.n88}, {"--micro", view.micro}})) return 2;
    if (entries_disk({&view.entry})) return 2;
    view.disk = disk;
    view.charset = charset;
    status = cmd_view(view);
  } else if (is("export")) {
    if (exp.image.empty()) return missing("IMAGE");
    if (exp.entry.empty()) return missing("ENTRY");
    if (entries_disk({&exp.entry})) return 2;
    exp.disk = disk;
    status = cmd_export(exp);
  } else if (is("extract")) {
    if (ext.images.empty()) return missing("IMAGE");
    if (exclusive({{"--raw", ext.raw}, {"--sectors", ext.sectors}, {"--utf8", ext.utf8}})) return 2;
    if (exclusive({{"--force", ext.force}, {"--skip-existing", ext.skip_existing}})) return 2;
    ext.charset = charset;
    if (exclusive({{"--n88", ext.n88}, {"--micro", ext.micro}})) return 2;
    // Pointers to the entries themselves, so that prefixes are erased in place. They hold because
    // ext.entries does not change in size meanwhile.
    std::vector<std::string*> picks;
    for (std::string& e : ext.entries) picks.push_back(&e);
    if (entries_disk(picks)) return 2;
    ext.disk = disk;
    ext.quiet = quiet;
    ext.verbose = verbose;
    status = cmd_extract(ext);
  } else if (is("list")) {
    if (list.file.empty()) return missing("FILE");
    if (exclusive({{"--n88", list.n88}, {"--micro", list.micro}})) return 2;
    if (exclusive({{"--protected", list.protect}, {"--plain", list.plain}})) return 2;
    // A pair of its own, not a third member of the list above, because --plain and --micro may be
    // given together.
    if (exclusive({{"--protected", list.protect}, {"--micro", list.micro}})) return 2;
    list.charset = charset;
    status = cmd_list(list);
  } else if (is("check")) {
    if (chk.images.empty()) return missing("IMAGE");
    if (exclusive({{"--json", chk.json}, {"--jsonl", chk.jsonl}})) return 2;
    chk.quiet = quiet;
    status = cmd_check(chk);
  } else if (is("info")) {
    if (info.images.empty()) return missing("IMAGE");
    if (exclusive({{"--json", info.json}, {"--jsonl", info.jsonl}})) return 2;
    // info has no member for -q or -v: the two reach it only through cli_set_talk. The same holds
    // for hash.
    status = cmd_info(info);
  } else if (is("mkdisk")) {
    if (mk.image.empty()) return missing("IMAGE");
    mk.wait = wait;
    mk.verbose = verbose;
    status = cmd_mkdisk(mk);
  } else if (is("put")) {
    if (put.image.empty()) return missing("IMAGE");
    if (put.files.empty()) return missing("FILE");
    if (exclusive({{"--n88", put.n88}, {"--micro", put.micro}})) return 2;
    // Copied only when a disk was named, so that otherwise the request keeps the library's own
    // default. rm, rename and set do the same.
    if (disk) put.disk = disk;
    put.wait = wait;
    put.verbose = verbose;
    // May be empty, which means the option was not given; the check above let that pass.
    put.charset = text_charset;
    status = cmd_put(put);
  } else if (is("rm")) {
    if (rm.image.empty()) return missing("IMAGE");
    if (rm.names.empty()) return missing("ENTRY");
    std::vector<std::string*> names;
    for (std::string& e : rm.names) names.push_back(&e);
    if (entries_disk(names)) return 2;
    if (disk) rm.disk = disk;
    rm.wait = wait;
    rm.verbose = verbose;
    status = cmd_rm(rm);
  } else if (is("rename")) {
    if (ren.image.empty()) return missing("IMAGE");
    if (ren.old_name.empty()) return missing("ENTRY");
    if (ren.new_name.empty()) return missing("NEW");
    // Both names may carry a disk, but it has to be the same one: "2:OLD" with "2:NEW" or plain
    // "NEW" is taken, "2:OLD" with "1:NEW" is refused.
    if (entries_disk({&ren.old_name, &ren.new_name})) return 2;
    if (disk) ren.disk = disk;
    ren.wait = wait;
    ren.verbose = verbose;
    status = cmd_rename(ren);
  } else if (is("tokenize")) {
    if (tok.text.empty()) return missing("TEXT");
    tok.charset = text_charset;
    tok.verbose = verbose;
    status = cmd_tokenize(tok);
  } else if (is("hash")) {
    if (hash.images.empty()) return missing("IMAGE");
    status = cmd_hash(hash);
  } else if (is("set")) {
    if (set.image.empty()) return missing("IMAGE");
    if (disk) set.disk = disk;
    set.wait = wait;
    set.verbose = verbose;
    status = cmd_set(set);
  } else if (is("convert")) {
    if (conv.in.empty()) return missing("IN");
    if (conv.out.empty()) return missing("OUT");
    // Passed on even when it is 0, which here says that no single disk was chosen.
    conv.disk = disk;
    conv.quiet = quiet;
    conv.verbose = verbose;
    status = cmd_convert(conv);
  } else if (is("split")) {
    if (spl.file.empty()) return missing("FILE");
    spl.quiet = quiet;
    spl.verbose = verbose;
    status = cmd_split(spl);
  } else if (is("join")) {
    if (join.out.empty()) return missing("OUT");
    if (join.inputs.empty()) return missing("IN");
    // The same rules as for the shared --disk, applied to each value. Order and repeats are kept:
    // `--disk 3 --disk 1` gives 3, 1.
    for (const std::string& d : join_disks) {
      unsigned n = 0;
      if (!disk_number(d, n)) return usage_error(cmd, MSG_CLI_DISK_VALUE);
      if (n == 0) return usage_error(cmd, MSG_CLI_DISK_FROM_1);
      join.disks.push_back(n);
    }
    join.verbose = verbose;
    status = cmd_join(join);
  } else if (is("help")) {
    if (help_topic.empty()) {
      std::fputs(tool_help().c_str(), stdout);
      return 0;
    }
    const Command* topic = command_named(help_topic);
    // The topic is tested before its help is printed, and no usage line follows, since the word
    // named no command.
    if (!topic) return usage_error(nullptr, MSG_CLI_UNKNOWN_COMMAND, {help_topic});
    std::fputs(w.topic_help.c_str(), stdout);
    return 0;
  }
  // A command that found its arguments wrong has said why; the usage line follows.
  if (status == 2) print_usage_of(*cmd);
  return status;
}

#ifdef _WIN32
namespace {
// The console's code page before the run; 0 when there was none to read. It is global because a
// function given to std::atexit takes no arguments.
UINT g_console_cp = 0;
void restore_console_cp() { SetConsoleOutputCP(g_console_cp); }
}  // namespace

// Windows gives the arguments as UTF-16: they are turned into UTF-8 once, here, and file
// names go back to UTF-16 in the host layer, so any name opens. Standard output and error
// carry bytes unchanged (no CR added before LF); a console shows UTF-8 text (cli_write
// writes the tool's own output to it as UTF-16).
int wmain(int argc, wchar_t** wargv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  g_console_cp = GetConsoleOutputCP();
  // The code page belongs to the console and outlasts the process, so it is put back at exit. That
  // is registered only when it was really changed: not without a console, nor when it was UTF-8
  // already or the change failed.
  if (g_console_cp != 0 && g_console_cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(restore_console_cp);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    // The first call only measures. With a length of -1 the terminating zero is counted, so "abc"
    // gives 4 and the string is made 3 long; the second call writes its zero onto the string's own
    // terminator. A result of 0 gives an empty argument.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string a(static_cast<size_t>(n > 1 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, &a[0], n, nullptr, nullptr);
    args.push_back(a);
  }
  std::vector<char*> argv;
  // Taken in a second loop, once args is complete: adding to args can move the strings, and
  // pointers taken earlier would then no longer hold.
  for (std::string& a : args) argv.push_back(&a[0]);
  // Closes the list with a null pointer, as the argv of a plain main is closed; argc does not
  // count it.
  argv.push_back(nullptr);
  return run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
