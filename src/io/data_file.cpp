#include "io/data_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void cannotBeRead(const char* path, int error) {
  throw std::runtime_error(std::string(path) + ": cannot be read: " + std::strerror(error));
}

}  // namespace

void openDataFile(const char* path, std::ifstream& in) {
  struct stat info;
  if (stat(path, &info) != 0) {
    // Nothing of that name (a dangling link included) is a missing file; a
    // path that cannot even be looked at (a loop of links) is not.
    if (errno != ENOENT && errno != ENOTDIR) cannotBeRead(path, errno);
    in.setstate(std::ios::failbit);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    in.setstate(std::ios::failbit);
    return;
  }
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(std::string(path) + ": not a regular file");
  // The file stream opens with the C library, whose errno tells why it failed.
  errno = 0;
  in.open(path);
  if (!in.is_open()) cannotBeRead(path, errno);
}

bool openRegularFile(const char* path, std::ifstream& in) {
  struct stat info;
  if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
    in.open(path);
  } else {
    in.setstate(std::ios::failbit);
  }
  return in.is_open();
}
