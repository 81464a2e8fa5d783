#include "io/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "io/message_text.h"

namespace {

// The signals held while the temporary file exists: every one that can be
// caught and whose default action ends the process, but for those raised by a
// fault of the running code (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS), which cannot wait.
sigset_t terminatingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
        SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR}) {
    sigaddset(&set, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

// Holds the terminating signals in this thread for its lifetime, so that one
// that comes while the temporary file exists can drop it first; it acts once
// the mask is put back. The threads that run beside it when files are
// written block them too: Mesa's block every signal, an encoder's own threads
// are made while they are held (the data preparation's have ended), so a
// signal sent to the process waits as well.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t held = terminatingSignals();
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// What the stream gathers before it writes: few system calls for the many
// small pieces a PNG encoder hands over, little memory for any file.
constexpr std::size_t bufferBytes = 1 << 20;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Creates a new file in `folder` named ".relief-<16 random hex digits>.part"
// and returns its descriptor, or -1 with errno set. O_EXCL fails on any name
// already taken, a link included, and O_NOFOLLOW says so once more: nothing
// is ever written through a link planted there. The name is short enough for
// any file system, and a few draws find a free one however many are taken.
int createTemporary(const std::string& folder, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t draw = (static_cast<std::uint64_t>(random()) << 32) | random();
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(draw));
    name = folder + ".relief-" + digits + ".part";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

// Writes all of `size` bytes; returns 0 or the errno of the failed write.
int writeAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = ::write(fd, data + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

std::string writeThroughTemporary(const std::string& path,
                                  const std::function<std::string(OutputStream& out)>& encode) {
  // What the path names now, through a link.
  bool keepMode = false;
  mode_t mode = 0;
  struct stat target;
  if (stat(path.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return std::strerror(EISDIR);
    // The rename would put a regular file in place of a device or FIFO.
    if (!S_ISREG(target.st_mode)) return "not a regular file";
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return std::strerror(errno);
    // A symbolic link gives way to a new file; a file keeps its mode.
    struct stat name;
    if (lstat(path.c_str(), &name) == 0 && S_ISREG(name.st_mode)) {
      keepMode = true;
      mode = name.st_mode & 07777;
    }
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }

  // The temporary file is there only while the signals are held.
  const SignalsHeld held;
  std::string temporary;
  const int fd = createTemporary(folderOf(path), temporary);
  if (fd < 0) return std::strerror(errno);
  OutputStream out(fd);
  std::string reason = encode(out);
  // A failed write is the reason, whatever the encoder made of it.
  int error = out.flush();
  if (error == 0 && reason.empty() && keepMode && fchmod(fd, mode) != 0) error = errno;
  // A full disk may show only at the close (on network file systems).
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) reason = std::strerror(error);
  // The last moment a signal drops the file: once renamed it is whole.
  if (out.interrupted()) reason = "stopped by a signal";
  if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) unlink(temporary.c_str());
  return reason;
}

}  // namespace

void takeOwnSignal(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  const timespec noWait{0, 0};
  sigtimedwait(&set, nullptr, &noWait);
}

bool OutputStream::write(const void* data, std::size_t size) {
  if (buffer_.size() + size > bufferBytes && flush() != 0) return false;
  if (size >= bufferBytes) {
    error_ = writeAll(fd_, static_cast<const char*>(data), size);
    if (error_ == EFBIG) takeOwnSignal(SIGXFSZ);
  } else {
    buffer_.append(static_cast<const char*>(data), size);
  }
  return error_ == 0 && !stopped_;
}

bool OutputStream::interrupted() {
  if (!stopped_) {
    sigset_t pending;
    sigpending(&pending);
    const sigset_t held = terminatingSignals();
    for (int signal = 1; signal < NSIG && !stopped_; ++signal) {
      stopped_ = sigismember(&held, signal) == 1 && sigismember(&pending, signal) == 1;
    }
  }
  return stopped_;
}

int OutputStream::descriptor() {
  flush();
  return fd_;
}

int OutputStream::flush() {
  if (error_ == 0 && !buffer_.empty()) {
    error_ = writeAll(fd_, buffer_.data(), buffer_.size());
    if (error_ == EFBIG) takeOwnSignal(SIGXFSZ);
  }
  buffer_.clear();
  if (error_ == 0) interrupted();
  return error_;
}

std::string writeWholeFile(const std::string& path,
                           const std::function<std::string(OutputStream& out)>& encode) {
  const std::string reason = writeThroughTemporary(path, encode);
  return reason.empty() ? "" : printable(path) + ": cannot be written: " + reason;
}

bool isOneOf(const std::string& path, const std::vector<std::string>& inputs) {
  struct stat output;
  if (stat(path.c_str(), &output) != 0) return false;
  for (const std::string& input : inputs) {
    struct stat status;
    if (stat(input.c_str(), &status) == 0 && status.st_dev == output.st_dev &&
        status.st_ino == output.st_ino) {
      return true;
    }
  }
  return false;
}
