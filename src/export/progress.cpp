#include "export/progress.h"

#include <cstdio>

void sayDone(const std::string& what, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr, "relief-export: %s (%.3f s)\n", what.c_str(), seconds);
}
