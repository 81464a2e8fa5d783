/*
 * Passes a caller's output through a temporary file, an empty reason string meaning success at
 * each step. writeWholeFile holds back four signals around writeThroughTemporary, which checks the
 * target, runs the callback, closes the stream and renames. The first failure sets the reason, and
 * later steps leave it alone.
 */
#include "data/output_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The temporary name: a dot file beside the file, unique to this process.
std::string temporaryNameFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // For out/a.png in process 42 this gives out/.a.png.42.part.
  return folder + "." + name + "." + std::to_string(getpid()) + ".part";
}

std::string writeThroughTemporary(const std::string& path,
                                  const std::function<std::string(std::FILE*)>& write) {
  struct stat status;
  // A missing path passes, and so does a directory, whose message comes from the failing rename.
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return "not a regular file";
  }
  const std::string temporary = temporaryNameFor(path);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  std::string reason = write(file);
  // A full disk shows at the latest when the buffered rest is written out.
  const bool closed = std::fclose(file) == 0;
  if (reason.empty() && !closed) reason = std::strerror(errno);
  if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) std::remove(temporary.c_str());
  return reason;
}

}  // namespace

std::string writeWholeFile(const std::string& path,
                           const std::function<std::string(std::FILE*)>& write) {
  sigset_t terminating, before;
  sigemptyset(&terminating);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&terminating, signal);
  sigprocmask(SIG_BLOCK, &terminating, &before);
  const std::string reason = writeThroughTemporary(path, write);
  // A signal that arrived meanwhile is delivered here, once the temporary name is gone. Restoring
  // the old mask keeps blocked what the caller had blocked.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return reason;
}
