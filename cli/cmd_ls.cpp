// toruvo ls: the catalogue of each image, as the Windows program's file list shows it.
#include <cstdio>
#include <memory>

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

// JSON is written as it goes, one image at a time, so memory does not grow with the
// number of images.
static void json_string(std::string& out, const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // Keep well-formed UTF-8 sequences; a stray byte (a path that is not UTF-8) becomes
      // U+FFFD so that the document stays valid.
      size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      bool ok = len != 0 && i + len <= n;
      for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
      if (ok) {
        out.append(s, i, len);
        i += len;
      } else {
        out += "\xEF\xBF\xBD";
        ++i;
      }
    }
  }
  out += '"';
}

static void json_entry(std::string& out, unsigned row, const CatalogEntry& e) {
  char host[10];
  entry_file_name(e, host);
  char num[160];
  std::snprintf(num, sizeof num, "{\"row\":%u,\"name\":", row);
  out += num;
  json_string(out, utf8_name(e.clean_name));
  std::snprintf(num, sizeof num,
                ",\"type\":\"%c\",\"attr\":%u,\"first_cluster\":%u,\"clusters\":%u,\"bytes\":%u,"
                "\"start\":%u,\"end\":%u,\"exec\":%u,\"addr\":\"%s\",\"host_name\":",
                type_letter(e.type), e.attr, e.first_cluster, e.cluster_count, e.size_bytes,
                e.start_addr, e.end_addr, e.exec_addr, addr_text(e).c_str());
  out += num;
  json_string(out, utf8_name(host));
  out += '}';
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
  const bool several = a.images.size() > 1;
  std::string json;
  if (a.json && several) std::fputc('[', stdout);
  for (size_t i = 0; i < a.images.size(); ++i) {
    const std::string& path = a.images[i];
    json.clear();
    if (a.json && i > 0) json += ',';
    if (open_volume(path.c_str(), *vol) != 0) {
      status = 1;
      if (a.json) {
        json += "{\"image\":";
        json_string(json, path);
        json += ",\"error\":";
        json_string(json, sink.last);
        json += '}';
        std::fwrite(json.data(), 1, json.size(), stdout);
      }
      continue;
    }
    if (a.json) {
      json += "{\"image\":";
      json_string(json, path);
      json += vol->os_type == OS_MICRO ? ",\"os_type\":2" : ",\"os_type\":1";
      json += ",\"dialect\":\"";
      json += dialect_name(vol->os_type);
      json += "\",\"entries\":[";
      for (unsigned r = 0; r < vol->catalog_count; ++r) {
        if (r) json += ',';
        json_entry(json, r, *vol->catalog[r]);
      }
      json += "]}";
      std::fwrite(json.data(), 1, json.size(), stdout);
    } else {
      if (several) std::printf("%s%s:\n", i ? "\n" : "", path.c_str());
      std::printf("%s\n", dialect_name(vol->os_type));
      std::printf("Filename   Attr  Size  Addr\n");
      for (unsigned r = 0; r < vol->catalog_count; ++r) print_row(*vol->catalog[r]);
    }
    close_volume(*vol);
  }
  if (a.json) std::fputs(several ? "]\n" : "\n", stdout);
  if (std::fflush(stdout) != 0) {
    cli_error("standard output: write error");
    status = 1;
  }
  return status;
}
