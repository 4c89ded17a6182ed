// Fault injection for the tests of the host layer: a write that goes wrong on its way to
// the storage device, as a failing disk, cable or driver would make it.
#pragma once

#include <cstdint>

// The next file that host_replace_file writes gets the byte at file offset `at` XORed with
// `mask` as it is written (the bytes it was given stay as they are). Once; a later call
// replaces an armed fault.
void host_fault_corrupt_write(uint64_t at, uint8_t mask);
