// Progress lines of relief-export on standard error, one per finished stretch
// of work with the seconds it took: "relief-export: <what> (0.142 s)", and
// for a long run of steps the steps done and the time left: on a terminal one
// line rewritten in place, elsewhere a line at each tenth of the steps.
#pragma once

#include <chrono>
#include <string>

using Clock = std::chrono::steady_clock;

// Seconds from `start` until now.
double secondsSince(Clock::time_point start);

// Says `what` was done, with the time since `start`.
void sayDone(const std::string& what, Clock::time_point start);

// Says `what` was done, in `seconds` (summed over the stretches it took).
void sayTook(const std::string& what, double seconds);

// "relief-export: frame 120 of 360, 8 s left", the time left from the pace
// so far.
class ProgressLine {
 public:
  ProgressLine(std::string step, int total);
  // A terminal's line left unfinished (the run failed) is ended, so that
  // the error that follows has a line of its own.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` steps of the total are done.
  void show(int done);

 private:
  std::string step_;
  int total_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point shown_;  // when the terminal's line was last rewritten
  int tenths_ = 0;           // tenths of the total said so far
  bool open_ = false;        // a terminal's line shown and not yet ended
};
