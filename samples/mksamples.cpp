// mksamples SRC_DIR OUT_DIR: makes the sample disks n88.d88 and micro.d88 in OUT_DIR from
// the readable sources in SRC_DIR (samples/src). samples/make-samples.sh runs it.
#include <cstdio>
#include <string>

#include "samples/sample_disks.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: mksamples SRC_DIR OUT_DIR\n");
    return 2;
  }
  std::string err;
  if (samples::write_samples(argv[1], argv[2], err) != 0) {
    fprintf(stderr, "mksamples: %s\n", err.c_str());
    return 1;
  }
  printf("%s/n88.d88\n%s/micro.d88\n", argv[2], argv[2]);
  return 0;
}
