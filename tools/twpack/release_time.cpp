// The release date on disk, as the installer gives it to each file.
#include "payload/release_layout.h"
#include "platform/host/posix_file.h"
#include "twpack.h"

struct timespec ReleaseFileTime() {
  return HostTimeFromDos(kReleaseDosDateTime);
}
