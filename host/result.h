// The results of the core's operations: 0 is success everywhere, and a failure says by its
// value what failed, so that a caller (or a test) tells them apart by their names. Each
// failure has been reported through the sink where it was found, unless its comment says
// otherwise. mount_disk gives the Windows program's three values (1, 3, 4): its 1 is the
// read of cluster 0 failing, a read failure as any other (CORE_FAILED).
#pragma once

enum CoreResult : int {
  CORE_OK = 0,
  CORE_FAILED = 1,             // a read failed (read_cl, read_chain, ...)
  MOUNT_IPL_UNREADABLE = CORE_FAILED,  // mount_disk: cluster 0 cannot be read
  CATALOG_MACHINE_HEADER = 2,  // load_catalog: an N88 machine-language file's first cluster
  FAT_UNREADABLE = 3,          // load_fat (and mount_disk): the FAT cannot be read
  FAT_NOT_DISK_BASIC = 4,      // load_fat (and mount_disk): the reserved clusters are not marked
  CATALOG_UNREADABLE = 5,      // load_catalog: a directory cluster cannot be read, or a bad dialect
  WRITE_OK = 0,                // the writer (volume/write.h)
  WRITE_FAILED = 6,            // refused or failed
  WRITE_EXISTS = 7,            // wv_put, wv_rename: the name is taken (nothing reported)
};
