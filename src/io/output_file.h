// Files written whole or not at all: the content goes to a new temporary file
// in the same folder, which is renamed over the file once complete, so a reader
// sees either the old file or the whole new one, and a failure leaves nothing.
// The content is streamed: an encoder hands its bytes over in pieces, or hands
// the open temporary file to a program that writes it.
#pragma once

#include <signal.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The temporary file as the encoder fills it: bytes appended in order through
// a buffer of its own, and the stop that a terminating signal asks for.
class OutputStream {
 public:
  // The stream of the temporary file `fd` while the signals `held` are held.
  OutputStream(int fd, const sigset_t& held);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Appends `size` bytes. False once a write has failed or a terminating
  // signal waits: the encoder then stops and returns, and the file is dropped.
  bool write(const void* data, std::size_t size);
  bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }

  // Whether a terminating signal has come since the file was made: long
  // encoders ask between their steps, and stop.
  bool interrupted();

  // Waits until `fd` is ready for the poll `events` (POLLOUT for a pipe to a
  // program, POLLIN for a process descriptor that ends with its process) or a
  // terminating signal comes; false for the signal, which interrupted() then
  // says, and for a wait that cannot be made, whose errno flush() then gives.
  // An encoder that waits on a program waits here, so that a program that
  // stalls never keeps the signals from ending the run.
  bool waitFor(int fd, short events);

  // The temporary file's descriptor, open for reading and writing, for a
  // program that writes the file itself (the encoder's bytes, if any, are
  // written out first).
  int descriptor();

  // Writes out what is buffered; 0 or the errno of the first failed write.
  int flush();

 private:
  int fd_;
  sigset_t held_;         // the terminating signals held while the file is written
  int signals_ = -1;      // a signalfd of `held_` for waitFor, made at its first wait
  int error_ = 0;         // errno of the first failed write
  bool stopped_ = false;  // a terminating signal came
  std::string buffer_;
};

// Writes the bytes that `encode` hands to its stream to `path`. Returns ""
// once `path` holds them all, else one line "path: cannot be written: reason"
// (the path printable) and leaves no temporary file. `encode` returns "" or
// why it could not make the bytes.
//
// Refused before `encode` runs: a folder ("Is a directory", through a link
// too), a device, FIFO or socket ("not a regular file"), and an existing file
// the caller may not write ("Permission denied", as cp refuses it). The
// temporary file is created new, with mode 600, under an unpredictable name
// and never opened through a link, and is given the final mode before a
// byte is written: a replaced file's permission bits (without its set-user-
// and set-group-ID bits when its owner or group is not the writer's), a new
// file those of the umask. The file is synced before it is renamed, and a
// failure of any write, of the sync or of the close keeps the old file. A link
// at `path`, symbolic or hard, is not followed: the name gets the new file and
// whatever else the link reached keeps its content.
//
// Every catchable signal that would end the program (Ctrl-C, kill, a closed
// pipe, a timer) is held while the temporary file exists, but for those that
// the program was started with ignored (nohup's hangup, a background job's
// Ctrl-C), which stay ignored: one that comes before the file is complete
// drops it (the old file stays as it was, the line says "stopped by a
// signal"), and then acts as it would have; a file-size limit is a write
// error ("File too large").
std::string writeWholeFile(const std::string& path,
                           const std::function<std::string(OutputStream& out)>& encode);

// Takes the signal that a failed write of this thread sent along with its
// error while the signals are held (SIGXFSZ past the file-size limit with
// EFBIG, SIGPIPE on a pipe without reader with EPIPE): the error is said
// instead, and the signal is not taken for one from outside.
void takeOwnSignal(int signal);

// Whether `path` names one of `inputs` (the same device and inode, whatever
// the names; a path that names nothing is none of them).
bool isOneOf(const std::string& path, const std::vector<std::string>& inputs);
