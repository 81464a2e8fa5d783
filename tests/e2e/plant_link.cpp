// Test helper, preloaded into relief-export with LD_PRELOAD: an attacker who
// always wins the race. Right before the program creates a file in the folder
// RELIEF_PLANT_FOLDER (an open with O_CREAT), it plants a symbolic link to
// RELIEF_PLANT_TARGET at that very name, for the first RELIEF_PLANT_TIMES
// creations; so whatever temporary name the writer draws, a link is there
// first. Every other open goes to the C library untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace {

int planted = 0;  // links planted so far

// Whether `path` names an entry of RELIEF_PLANT_FOLDER (an absolute path).
bool inPlantFolder(const char* path) {
  const char* folder = std::getenv("RELIEF_PLANT_FOLDER");
  if (folder == nullptr) return false;
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return false;
    full = std::string(here) + "/" + full;
  }
  const std::string prefix = std::string(folder) + "/";
  return full.compare(0, prefix.size(), prefix) == 0 &&
         full.find('/', prefix.size()) == std::string::npos;
}

void plantBefore(const char* path, int flags) {
  const char* target = std::getenv("RELIEF_PLANT_TARGET");
  const char* times = std::getenv("RELIEF_PLANT_TIMES");
  if ((flags & O_CREAT) == 0 || target == nullptr || !inPlantFolder(path)) return;
  if (times != nullptr && planted >= std::atoi(times)) return;
  if (symlink(target, path) == 0) ++planted;
}

using Open = int (*)(const char*, int, ...);

}  // namespace

// The mode argument is there only with O_CREAT (O_TMPFILE is not used here).
extern "C" int open(const char* path, int flags, ...) {
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  plantBefore(path, flags);
  return real(path, flags, mode);
}

// On 64-bit systems the C library's open64 is its open.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
