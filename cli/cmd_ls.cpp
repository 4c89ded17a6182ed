// toruvo ls: the catalogue of each image, as the Windows program's file list shows it.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/session.h"

std::string addr_text(const CatalogEntry& e) {
  if (e.type != TYPE_MACHINE) return {};
  char buf[32];
  if (e.exec_addr == 0xFFFF)
    std::snprintf(buf, sizeof buf, "%04X-%04X", e.start_addr, e.end_addr);
  else
    std::snprintf(buf, sizeof buf, "%04X-%04X,%04X", e.start_addr, e.end_addr, e.exec_addr);
  return buf;
}

static const char* dialect_name(uint8_t os_type) {
  return os_type == OS_MICRO ? "Micro Disk Basic" : "N88-DISK BASIC";
}

static nlohmann::ordered_json entry_json(unsigned row, const CatalogEntry& e) {
  char host[10];
  entry_file_name(e, host);
  const char type[2] = {type_letter(e.type), '\0'};
  return nlohmann::ordered_json{{"row", row},
                                {"name", utf8_name(e.clean_name)},
                                {"type", type},
                                {"attr", e.attr},
                                {"first_cluster", e.first_cluster},
                                {"clusters", e.cluster_count},
                                {"bytes", e.size_bytes},
                                {"start", e.start_addr},
                                {"end", e.end_addr},
                                {"exec", e.exec_addr},
                                {"addr", addr_text(e)},
                                {"host_name", utf8_name(host)}};
}

// A Filename column padded to nine characters (katakana are one column wide).
static void print_row(const CatalogEntry& e) {
  std::string name = utf8_name(e.clean_name);
  size_t width = 0;
  for (unsigned char c : name) width += (c & 0xC0) != 0x80;
  if (width < 9) name.append(9 - width, ' ');
  std::printf("%s  %c  %4u  %s\n", name.c_str(), type_letter(e.type), e.cluster_count,
              addr_text(e).c_str());
}

int cmd_ls(const LsArgs& a) {
  auto vol = std::make_unique<Volume>();
  CliSink sink;
  vol->sink = cli_sink(sink);
  int status = 0;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  bool several = a.images.size() > 1;
  for (size_t i = 0; i < a.images.size(); ++i) {
    const std::string& path = a.images[i];
    if (open_volume(path.c_str(), *vol) != 0) {
      status = 1;
      if (a.json) all.push_back({{"image", path}, {"error", sink.last}});
      continue;
    }
    if (a.json) {
      nlohmann::ordered_json entries = nlohmann::ordered_json::array();
      for (unsigned r = 0; r < vol->catalog_count; ++r) entries.push_back(entry_json(r, *vol->catalog[r]));
      all.push_back({{"image", path},
                     {"os_type", vol->os_type},
                     {"dialect", dialect_name(vol->os_type)},
                     {"entries", std::move(entries)}});
    } else {
      if (several) std::printf("%s%s:\n", i ? "\n" : "", path.c_str());
      std::printf("%s\n", dialect_name(vol->os_type));
      std::printf("Filename   Attr  Size  Addr\n");
      for (unsigned r = 0; r < vol->catalog_count; ++r) print_row(*vol->catalog[r]);
    }
    close_volume(*vol);
  }
  if (a.json) {
    const auto& doc = several ? all : all.at(0);
    std::string text = doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  if (std::fflush(stdout) != 0) {
    cli_error("standard output: write error");
    status = 1;
  }
  return status;
}
