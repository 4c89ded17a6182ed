/*
 * Recognises cassette tape data, parses it into a Tape and reports what the parser found. A path
 * is judged by the file's first bytes before load_tape reads it whole; bytes already in memory go
 * to open_tape_bytes, which hands the Tape to a Volume. The Volume owns it until close_tape, and
 * the reporting functions need it there.
 */
#include "lib/tapes.h"

#include "lib/text.h"
#include "host/host_path.h"

int tape_file_kind(const std::string& path) {
  HostFile* f = host_open_read(HostPath(path));
  if (!f) return TAPE_IS_NONE;
  // Enough for the header, or for 00 bytes and a marker run.
  uint8_t head[4096];
  size_t got = 0;
  // A read may return less than asked, so it repeats until the buffer is full or a read gives 0.
  while (got < sizeof head) {
    const size_t r = host_read(f, head + got, sizeof head - got);
    if (r == 0) break;
    got += r;
  }
  host_close(f);
  return tape_kind_of(head, got);
}

int load_tape(const std::string& path, Tape& t) {
  if (tape_file_kind(path) == TAPE_IS_NONE) return TAPE_IS_NONE;
  std::string bytes;
  int err = 0;
  if (host_read_whole(HostPath(path), bytes, &err) != HOST_OK) return TAPE_IS_NONE;
  return read_tape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), t);
}

int open_tape_bytes(const std::string& bytes, Volume& vol) {
  Tape* t = new Tape();
  if (read_tape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *t) == TAPE_IS_NONE) {
    delete t;
    return 1;
  }
  // The earlier tape is freed only once the new bytes have parsed; a failure above leaves vol as
  // it was.
  close_tape(vol);
  vol.tape = t;
  // A tape's files go onto a 2D disk when a disk is made of them (extract's index says so),
  // whatever disk the volume read before.
  vol.image.layout = LAYOUT_2D;
  vol.image.one_step = 0;
  return 0;
}

void close_tape(Volume& vol) {
  delete vol.tape;
  vol.tape = nullptr;
}

bool tape_entry_damaged(Volume& vol, const CatalogEntry& e) {
  const Tape& t = *vol.tape;
  // For a tape, first_cluster holds the file's index in t.files, counted from 0, so the first file
  // is reported as #0.
  const unsigned row = e.first_cluster;
  if (row >= t.files.size() || !t.files[row].damaged) return false;
  for (const TapeFinding& f : t.findings)
    if (tape_finding_row(f) == static_cast<int>(row)) report_finding(vol.sink, f);
  report(vol, MSG_CLI_TAPE_DAMAGED, {"#" + std::to_string(row)});
  return true;
}

size_t report_tape_findings(Volume& vol) {
  for (const TapeFinding& f : vol.tape->findings) report_finding(vol.sink, f);
  return vol.tape->findings.size();
}

const char* tape_kind_name(const Tape& t) { return t.t88 ? "T88" : "CMT"; }

std::string tape_display_name(const TapeFile& f) {
  char s[kTapeNameSize + 1];
  return machine_text(s, tape_name_text(f, s));
}
