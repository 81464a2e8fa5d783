// Progress lines of relief-export on standard error, one per finished stretch
// of work with the seconds it took: "relief-export: <what> (0.142 s)".
#pragma once

#include <chrono>
#include <string>

using Clock = std::chrono::steady_clock;

// Says `what` was done, with the time since `start`.
void sayDone(const std::string& what, Clock::time_point start);
