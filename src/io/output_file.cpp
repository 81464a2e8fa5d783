#include "io/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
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
// SIGSYS), which cannot wait, and those that the program runs with ignored
// (nohup's hangup, a background job's Ctrl-C): held, one of them would wait
// to be taken instead of being dropped as it comes, so it stays ignored.
sigset_t terminatingSignals() {
  sigset_t set;
  sigemptyset(&set);
  const auto addUnlessIgnored = [&set](int signal) {
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
        action.sa_handler == SIG_IGN) {
      return;
    }
    sigaddset(&set, signal);
  };
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
        SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR}) {
    addUnlessIgnored(signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) addUnlessIgnored(signal);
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
  SignalsHeld() : held_(terminatingSignals()) { pthread_sigmask(SIG_BLOCK, &held_, &before_); }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  const sigset_t& held() const { return held_; }

 private:
  sigset_t held_;
  sigset_t before_;
};

// What the stream gathers before it writes: few system calls for the many
// small pieces a PNG encoder hands over, little memory for any file.
constexpr std::size_t bufferBytes = 1 << 20;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Creates a new file in `folder` named ".relief-<16 random hex digits>.part",
// readable and writable by its owner only, and returns its descriptor (open
// for reading too, so that what a program wrote into it can be checked), or -1
// with errno set. O_EXCL fails on any name already taken, a link included,
// and O_NOFOLLOW says so once more: nothing is ever written through a link
// planted there. The name is short enough for any file system, and a few
// draws find a free one however many are taken.
int createTemporary(const std::string& folder, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t draw = (static_cast<std::uint64_t>(random()) << 32) | random();
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(draw));
    name = folder + ".relief-" + digits + ".part";
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

// The process's umask, which can only be read by setting it: a file that
// another thread made between the two calls would keep bits the umask takes
// away, and no thread of these programs makes files while one is written.
mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The mode the file is to have: that of the file it replaces, if any, but
// for the set-user- and set-group-ID bits when the new file's owner or group
// is another (root replacing a set-user-ID file of nobody's would make it
// set-user-ID root); a new file's is that of the umask.
mode_t finalMode(const struct stat* replaced, const struct stat& made) {
  if (replaced == nullptr) return 0666 & ~currentUmask();
  mode_t mode = replaced->st_mode & 07777;
  if (replaced->st_uid != made.st_uid || replaced->st_gid != made.st_gid) {
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  return mode;
}

// Syncs the folder's entries, so that the new name outlives a crash. The
// file is in place by then: a failure here keeps nothing, and is not said.
void syncFolder(const std::string& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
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
  struct stat replacedFile;
  const struct stat* replaced = nullptr;  // the regular file that the new one replaces
  struct stat target;
  if (stat(path.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return std::strerror(EISDIR);
    // The rename would put a regular file in place of a device or FIFO.
    if (!S_ISREG(target.st_mode)) return "not a regular file";
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return std::strerror(errno);
    // A symbolic link gives way to a new file; a file keeps its mode.
    if (lstat(path.c_str(), &replacedFile) == 0 && S_ISREG(replacedFile.st_mode)) {
      replaced = &replacedFile;
    }
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }

  // The temporary file is there only while the signals are held.
  const SignalsHeld held;
  std::string temporary;
  const int fd = createTemporary(folderOf(path), temporary);
  if (fd < 0) return std::strerror(errno);
  OutputStream out(fd, held.held());
  // The file's read permissions are final before its first byte. Its owner
  // may write it meanwhile (a program such as ffmpeg opens it anew), and the
  // set-ID bits come last, since a write by a program without the privilege
  // to keep them clears them.
  struct stat made;
  mode_t mode = 0;
  int error = 0;
  if (fstat(fd, &made) != 0) {
    error = errno;
  } else {
    mode = finalMode(replaced, made);
    if (fchmod(fd, (mode & 0777) | S_IWUSR) != 0) error = errno;
  }
  std::string reason = error == 0 ? encode(out) : "";
  // A failed write is the reason, whatever the encoder made of it; so is a
  // failed sync or close, which on network file systems is where a full disk
  // may show first.
  if (error == 0) error = out.flush();
  if (error == 0 && reason.empty() && fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && reason.empty() && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) reason = std::strerror(error);
  // The last moment a signal drops the file: once renamed it is whole.
  if (out.interrupted()) reason = "stopped by a signal";
  if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    reason = std::strerror(errno);
  }
  if (reason.empty()) {
    syncFolder(folderOf(path));
  } else {
    unlink(temporary.c_str());
  }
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

OutputStream::OutputStream(int fd, const sigset_t& held) : fd_(fd), held_(held) {}

OutputStream::~OutputStream() {
  if (signals_ >= 0) close(signals_);
}

bool OutputStream::interrupted() {
  if (!stopped_) {
    sigset_t pending;
    sigpending(&pending);
    for (int signal = 1; signal < NSIG && !stopped_; ++signal) {
      stopped_ = sigismember(&held_, signal) == 1 && sigismember(&pending, signal) == 1;
    }
  }
  return stopped_;
}

bool OutputStream::waitFor(int fd, short events) {
  // A held signal that comes makes the signalfd readable, and stays pending.
  if (signals_ < 0) signals_ = signalfd(-1, &held_, SFD_CLOEXEC);
  if (signals_ < 0) {
    error_ = errno;
    return false;
  }
  pollfd waits[2] = {{fd, events, 0}, {signals_, POLLIN, 0}};
  while (!interrupted()) {
    const int ready = poll(waits, 2, -1);
    if (ready < 0 && errno != EINTR) {
      error_ = errno;
      return false;
    }
    if (ready > 0 && waits[0].revents != 0) return true;
  }
  return false;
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
