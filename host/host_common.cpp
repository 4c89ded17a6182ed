// Host services that are the same on every system.
#include "host/host.h"

static bool write_to_file(void* ctx, const uint8_t* data, size_t n) {
  return host_write(static_cast<HostFile*>(ctx), data, n);
}

Output host_file_output(HostFile* f) { return Output{write_to_file, f, false}; }
