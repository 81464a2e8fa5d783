#include "export/progress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void sayDone(const std::string& what, Clock::time_point start) {
  sayTook(what, secondsSince(start));
}

void sayTook(const std::string& what, double seconds) {
  std::fprintf(stderr, "relief-export: %s (%.3f s)\n", what.c_str(), seconds);
}

ProgressLine::ProgressLine(std::string step, int total)
    : step_(std::move(step)),
      total_(total),
      terminal_(isatty(STDERR_FILENO) == 1),
      start_(Clock::now()),
      shown_(start_) {}

ProgressLine::~ProgressLine() {
  if (open_) std::fputc('\n', stderr);
}

void ProgressLine::show(int done) {
  const Clock::time_point now = Clock::now();
  const bool last = done == total_;
  if (terminal_) {
    // A few times a second is enough for the eye, and the last one stays.
    if (!last && now - shown_ < std::chrono::milliseconds(200)) return;
  } else {
    const int tenths = static_cast<int>(10LL * done / total_);
    if (tenths == tenths_) return;
    tenths_ = tenths;
  }
  shown_ = now;
  const double left = secondsSince(start_) / done * (total_ - done);
  // On a terminal the line starts over and the end of a longer one is erased.
  std::fprintf(stderr, "%srelief-export: %s %d of %d, %.0f s left%s%s", terminal_ ? "\r" : "",
               step_.c_str(), done, total_, left, terminal_ ? "\033[K" : "",
               !terminal_ || last ? "\n" : "");
  std::fflush(stderr);
  open_ = terminal_ && !last;
}
