// Test helper, preloaded into the viewer with LD_PRELOAD: wraps
// glfwSwapBuffers to count the frames shown, and after each one writes the
// count, zero-padded to a fixed width, at the start of the file named by
// RELIEF_FRAME_COUNT. A test can then wait until so many frames have run.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct GLFWwindow;

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
  using Swap = void (*)(GLFWwindow*);
  static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
  static const int fd = [] {
    const char* path = std::getenv("RELIEF_FRAME_COUNT");
    return path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }();
  static unsigned long long frames = 0;

  if (real != nullptr) real(window);
  ++frames;
  if (fd >= 0) {
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%020llu\n", frames);
    if (pwrite(fd, line, static_cast<std::size_t>(length), 0) != length) {
      // The count is only for tests: a failed write leaves the last one.
    }
  }
}
