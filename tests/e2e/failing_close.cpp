// Test helper, preloaded into relief-export and the viewer with LD_PRELOAD: a
// file system that fails at the end of a write, as NFS and some FUSE mounts
// do when the disk fills. RELIEF_FAIL=fsync makes every fsync of the writer's
// temporary file (a name ".relief-....part") fail with EIO; RELIEF_FAIL=close
// makes its close fail with EIO after it has closed the descriptor, as the
// kernel does. Every other call goes to the C library untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether `fd` is open on a temporary file of the writer.
bool isTemporary(int fd) {
  char path[4096];
  const ssize_t length =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  if (length <= 0) return false;
  const std::string name(path, static_cast<std::size_t>(length));
  const std::string base = name.substr(name.rfind('/') + 1);
  return base.rfind(".relief-", 0) == 0 && base.size() > 5 &&
         base.compare(base.size() - 5, 5, ".part") == 0;
}

bool failing(const char* call) {
  const char* which = std::getenv("RELIEF_FAIL");
  return which != nullptr && std::strcmp(which, call) == 0;
}

using Call = int (*)(int);

}  // namespace

extern "C" int fsync(int fd) {
  static const Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fsync"));
  if (failing("fsync") && isTemporary(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

extern "C" int close(int fd) {
  static const Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "close"));
  const bool fails = failing("close") && isTemporary(fd);
  const int result = real(fd);
  if (!fails) return result;
  errno = EIO;
  return -1;
}
