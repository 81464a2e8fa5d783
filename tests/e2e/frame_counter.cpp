// Test helper, preloaded into the viewer with LD_PRELOAD: wraps
// glfwSwapBuffers to count the frames shown, and after each one writes the
// count, zero-padded to a fixed width, at the start of the file named by
// RELIEF_FRAME_COUNT. A test can then wait until so many frames have run.
//
// RELIEF_FRAME_MS=333 makes each frame last at least that long (the swap
// waits out the rest), for a viewer as slow as a loaded machine's.
//
// It also holds keys for an exact number of frames, which xdotool cannot:
// RELIEF_HELD_KEYS="265:3,69:200" makes glfwGetKey report GLFW's key 265 (Up)
// as pressed in the key steps of the first 3 frames and key 69 (E) in those of
// the first 200; every other read goes to GLFW.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

struct GLFWwindow;

namespace {

unsigned long long frames = 0;  // frames shown so far

// Key code -> frames in whose key step it reads as pressed, from RELIEF_HELD_KEYS.
std::map<int, unsigned long long> heldKeys() {
  std::map<int, unsigned long long> held;
  const char* text = std::getenv("RELIEF_HELD_KEYS");
  int key = 0;
  unsigned long long count = 0;
  int used = 0;
  while (text != nullptr && std::sscanf(text, "%d:%llu%n", &key, &count, &used) == 2) {
    held[key] = count;
    text += used;
    if (*text == ',') ++text;
  }
  return held;
}

}  // namespace

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
  using Swap = void (*)(GLFWwindow*);
  static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
  static const int fd = [] {
    const char* path = std::getenv("RELIEF_FRAME_COUNT");
    return path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }();

  static const char* const slow = std::getenv("RELIEF_FRAME_MS");
  static auto frameStart = std::chrono::steady_clock::now();
  if (slow != nullptr) {
    std::this_thread::sleep_until(frameStart + std::chrono::milliseconds(std::atoi(slow)));
  }
  if (real != nullptr) real(window);
  frameStart = std::chrono::steady_clock::now();
  ++frames;
  if (fd >= 0) {
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%020llu\n", frames);
    if (pwrite(fd, line, static_cast<std::size_t>(length), 0) != length) {
      // The count is only for tests: a failed write leaves the last one.
    }
  }
}

// The key step of frame n runs after its buffer swap, with `frames` at n.
extern "C" int glfwGetKey(GLFWwindow* window, int key) {
  using GetKey = int (*)(GLFWwindow*, int);
  static const GetKey real = reinterpret_cast<GetKey>(dlsym(RTLD_NEXT, "glfwGetKey"));
  static const std::map<int, unsigned long long> held = heldKeys();
  const auto entry = held.find(key);
  if (entry != held.end() && frames >= 1 && frames <= entry->second) return 1;  // GLFW_PRESS
  return real(window, key);
}
