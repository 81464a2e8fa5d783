#include "io/standard_descriptors.h"

#include <fcntl.h>

#include <cerrno>

void reopenClosedStandardDescriptors() {
  // Taken in order, each open lands on the lowest closed descriptor.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}
