// toruvo: the command-line front end. Each command opens its image as the Windows
// program's Open command does and prints the program's messages on stderr.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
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

const char kUsage[] =
    "usage: toruvo ls IMAGE... [--json] [--charset pc88|sjis]\n"
    "       toruvo view IMAGE ENTRY [--disk N] [--text | --binary] [--keep-header] [--utf8] [--charset pc88|sjis] [-o OUT] [--force]\n"
    "       toruvo export IMAGE ENTRY [--disk N] [-o OUT] [--force]\n"
    "       toruvo extract IMAGE... [-d DIR] [--disk N] [--raw] [--force]\n"
    "       toruvo check IMAGE... [--json]\n"
    "       toruvo list FILE [--micro] [--utf8] [--charset pc88|sjis] [-o OUT] [--force]\n"
    "       toruvo tokenize TEXT [--micro] [-o OUT] [--force]\n"
    "       toruvo mkdisk IMAGE [--layout 1D|2D|2DD|2HD] [--name NAME] [--micro] [--force]\n"
    "       toruvo put IMAGE FILE... [--disk N] [--as NAME] [--type B|A|M] [--load ADDR] [--exec ADDR] [--raw] [--tokenize] [--force]\n"
    "       toruvo rm IMAGE NAME... [--disk N] [--force]\n"
    "       toruvo rename IMAGE OLD NEW [--disk N] [--force]\n"
    "       toruvo --help | toruvo help COMMAND | toruvo --version\n"
    "ENTRY is #N (catalogue row N, from 0) or a file name as `toruvo ls` shows it.\n";

int usage_error(uint16_t id, std::initializer_list<MsgArg> args = {}) {
  cli_error(id, args);
  std::fputs(kUsage, stderr);
  return 2;
}

// --lang en|ja, wherever it stands; the locale when not given. Read before the arguments
// are parsed, so that the parser's own complaints are in the language too.
void choose_language(int argc, char** argv) {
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

// --charset pc88|sjis: how the disk's 8-bit bytes are turned into UTF-8.
void add_charset(CLI::App* cmd, std::string& value, const char* what) {
  cmd->add_option("--charset", value, what)->check(CLI::IsMember({"pc88", "sjis"}));
}

}  // namespace

static int run(int argc, char** argv) {
  CLI::App app{"Looks inside NEC PC-8801/PC-8001 floppy-disk images (D88) with a Disk-BASIC volume.",
               "toruvo"};
  app.set_version_flag("--version", "toruvo " TORUVO_VERSION);
  app.require_subcommand(0, 1);
  app.fallthrough();
  std::string lang;
  app.add_option("--lang", lang, "Language of the messages: en or ja (default: from the locale)")
      ->check(CLI::IsMember({"en", "ja"}));
  choose_language(argc, argv);

  LsArgs ls;
  auto* c_ls = app.add_subcommand("ls", "List the catalogue of each image.");
  c_ls->add_option("IMAGE", ls.images, "D88 image files")->required();
  c_ls->add_flag("--json", ls.json, "Print one JSON document");
  add_charset(c_ls, ls.charset, "Show names in the machine's character set (pc88) or as Shift-JIS");

  ViewArgs view;
  auto* c_view = app.add_subcommand("view", "Write the view of one entry (BASIC as its listing).");
  c_view->add_option("IMAGE", view.image, "D88 image file")->required();
  c_view->add_option("ENTRY", view.entry, "#N or a file name")->required();
  c_view->add_option("--disk", view.disk, "Disk N of a file of several (from 1; default 1)")->check(CLI::PositiveNumber);
  auto* f_text = c_view->add_flag("--text", view.text, "Text view");
  c_view->add_flag("--binary", view.binary, "Binary view")->excludes(f_text);
  c_view->add_flag("--keep-header", view.keep_header, "Keep the 4-byte header of machine language");
  c_view->add_flag("--utf8", view.utf8, "Convert for a terminal (UTF-8, LF line ends)");
  add_charset(c_view, view.charset, "With --utf8: the machine's character set (pc88) or Shift-JIS");
  c_view->add_option("-o", view.out, "Output file (default: standard output)");
  c_view->add_flag("--force", view.force, "Replace an existing output file");

  ExportArgs exp;
  auto* c_export = app.add_subcommand("export", "Write one entry's bytes unchanged.");
  c_export->add_option("IMAGE", exp.image, "D88 image file")->required();
  c_export->add_option("ENTRY", exp.entry, "#N or a file name")->required();
  c_export->add_option("--disk", exp.disk, "Disk N of a file of several (from 1; default 1)")->check(CLI::PositiveNumber);
  c_export->add_option("-o", exp.out, "Output file (default: standard output)");
  c_export->add_flag("--force", exp.force, "Replace an existing output file");

  ExtractArgs ext;
  auto* c_extract = app.add_subcommand(
      "extract", "Write every entry into a folder (several disks: DIR/N/; several images: DIR/STEM/).");
  c_extract->add_option("IMAGE", ext.images, "D88 image files")->required();
  c_extract->add_option("-d", ext.dir, "Folder (default: the current one)");
  c_extract->add_option("--disk", ext.disk, "Only disk N of each file (from 1)")->check(CLI::PositiveNumber);
  c_extract->add_flag("--raw", ext.raw, "Raw bytes instead of the views");
  c_extract->add_flag("--force", ext.force, "Replace existing files");

  ListArgs list;
  auto* c_list = app.add_subcommand("list", "List a tokenized BASIC program file (not in an image).");
  c_list->add_option("FILE", list.file, "Tokenized BASIC program")->required();
  c_list->add_flag("--micro", list.micro, "A PC-8001 (Micro Disk Basic, N-BASIC) program; default N88");
  c_list->add_flag("--utf8", list.utf8, "Convert for a terminal (UTF-8, LF line ends)");
  add_charset(c_list, list.charset, "With --utf8: the machine's character set (pc88) or Shift-JIS");
  c_list->add_option("-o", list.out, "Output file (default: standard output)");
  c_list->add_flag("--force", list.force, "Replace an existing output file");
  CheckArgs chk;
  auto* c_check = app.add_subcommand("check", "Report the health of each disk: FAT copies, chains, clusters.");
  c_check->add_option("IMAGE", chk.images, "D88 image files")->required();
  c_check->add_flag("--json", chk.json, "Print one JSON document");

  MkdiskArgs mk;
  auto* c_mkdisk = app.add_subcommand("mkdisk", "Make a blank formatted data disk.");
  c_mkdisk->add_option("IMAGE", mk.image, "D88 image file to make")->required();
  c_mkdisk->add_option("--layout", mk.layout, "1D, 2D (default), 2DD or 2HD");
  c_mkdisk->add_option("--name", mk.name, "Disk name in the D88 header (at most 16 characters)");
  c_mkdisk->add_flag("--micro", mk.micro, "A PC-8001 Micro Disk Basic disk (2D)");
  c_mkdisk->add_flag("--force", mk.force, "Replace an existing file");

  PutArgs put;
  auto* c_put = app.add_subcommand(
      "put", "Add files to a disk. Type from --type or the extension: .BAS tokenized BASIC (or its text, "
             "with --tokenize), "
             ".TXT/.ASC ASCII (0x1A end mark added), .BIN machine language; the disk name is the "
             "file name without that extension, in 6+3 form and upper case.");
  c_put->add_option("IMAGE", put.image, "D88 image file")->required();
  c_put->add_option("FILE", put.files, "Files to add")->required();
  c_put->add_option("--disk", put.disk, "Disk of a multi-disk file, from 1")->check(CLI::PositiveNumber);
  c_put->add_option("--as", put.as, "Name on the disk (one FILE)");
  c_put->add_option("--type", put.type, "B (BASIC), A (ASCII) or M (machine language)");
  c_put->add_option("--load", put.load, "Load address of machine language (hex)");
  c_put->add_option("--exec", put.exec, "Execution address (Micro Disk Basic; hex)");
  c_put->add_flag("--raw", put.raw, "Machine language with its 4-byte address header in the file");
  c_put->add_flag("--tokenize", put.tokenize, "Tokenize a BASIC program's text for the disk's dialect first");
  c_put->add_flag("--force", put.force, "Replace files of the same name; write a write-protected disk");

  RmArgs rm;
  auto* c_rm = app.add_subcommand("rm", "Delete files from a disk.");
  c_rm->add_option("IMAGE", rm.image, "D88 image file")->required();
  c_rm->add_option("NAME", rm.names, "#N or a file name")->required();
  c_rm->add_option("--disk", rm.disk, "Disk of a multi-disk file, from 1")->check(CLI::PositiveNumber);
  c_rm->add_flag("--force", rm.force, "Write a write-protected disk");

  RenameArgs ren;
  auto* c_rename = app.add_subcommand("rename", "Rename a file on a disk.");
  c_rename->add_option("IMAGE", ren.image, "D88 image file")->required();
  c_rename->add_option("OLD", ren.old_name, "#N or a file name")->required();
  c_rename->add_option("NEW", ren.new_name, "New name (NAME or NAME.EXT)")->required();
  c_rename->add_option("--disk", ren.disk, "Disk of a multi-disk file, from 1")->check(CLI::PositiveNumber);
  c_rename->add_flag("--force", ren.force, "Write a write-protected disk");

  TokenizeArgs tok;
  auto* c_tokenize = app.add_subcommand("tokenize", "Tokenize a BASIC program's text as the machine saves it.");
  c_tokenize->add_option("TEXT", tok.text, "Program text, as a listing shows it (LF or CRLF)")->required();
  c_tokenize->add_flag("--micro", tok.micro, "PC-8001 Micro Disk Basic (N-BASIC) instead of N88-DISK BASIC");
  c_tokenize->add_option("-o", tok.out, "Output file (default: standard output)");
  c_tokenize->add_flag("--force", tok.force, "Replace an existing output file");

  std::string help_topic;
  auto* c_help = app.add_subcommand("help", "Describe a command.");
  c_help->add_option("COMMAND", help_topic);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("toruvo %s\n", TORUVO_VERSION);
    return 0;
  } catch (const CLI::ParseError& e) {
    return usage_error(MSG_CLI_USAGE, {e.what()});
  }

  if (c_ls->parsed()) return cmd_ls(ls);
  if (c_view->parsed()) return cmd_view(view);
  if (c_export->parsed()) return cmd_export(exp);
  if (c_extract->parsed()) return cmd_extract(ext);
  if (c_list->parsed()) return cmd_list(list);
  if (c_check->parsed()) return cmd_check(chk);
  if (c_mkdisk->parsed()) return cmd_mkdisk(mk);
  if (c_put->parsed()) return cmd_put(put);
  if (c_rm->parsed()) return cmd_rm(rm);
  if (c_rename->parsed()) return cmd_rename(ren);
  if (c_tokenize->parsed()) return cmd_tokenize(tok);
  if (c_help->parsed()) {
    if (help_topic.empty()) {
      std::fputs(app.help().c_str(), stdout);
      return 0;
    }
    for (auto* sub : {c_ls, c_view, c_export, c_extract, c_check, c_list, c_tokenize, c_mkdisk, c_put, c_rm, c_rename,
                      c_help})
      if (sub->get_name() == help_topic) {
        std::fputs(sub->help().c_str(), stdout);
        return 0;
      }
    return usage_error(MSG_CLI_NO_SUCH_COMMAND, {help_topic});
  }
  return usage_error(MSG_CLI_NO_COMMAND);
}

#ifdef _WIN32
namespace {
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
  if (g_console_cp != 0 && g_console_cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(restore_console_cp);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string a(static_cast<size_t>(n > 1 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, &a[0], n, nullptr, nullptr);
    args.push_back(a);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
