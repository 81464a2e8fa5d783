// Test helper, preloaded into the viewer with LD_PRELOAD: writes one line per
// call of the buffer and draw functions to the file named by RELIEF_GL_CALLS,
// so a test can check the sizes, offsets and counts the viewer passes to GL.
// GLEW fetches glBufferData, glBufferSubData and glVertexAttribPointer with
// glXGetProcAddressARB, which is wrapped to hand out the logging versions;
// glDrawArrays is an export of libGL and is wrapped directly. A draw is logged
// only when its arguments differ from the last draw's, not every frame.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using GLenum = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLsizeiptr = std::intptr_t;
using GLintptr = std::intptr_t;
using Proc = void (*)();

namespace {

FILE* logFile() {
  static FILE* const file = [] {
    const char* path = std::getenv("RELIEF_GL_CALLS");
    return path != nullptr ? std::fopen(path, "w") : nullptr;
  }();
  return file;
}

// Each line is flushed at once: the test reads the file while the viewer runs.
template <typename... Args>
void logLine(const char* format, Args... args) {
  if (FILE* file = logFile()) {
    std::fprintf(file, format, args...);
    std::fflush(file);
  }
}

using BufferData = void (*)(GLenum, GLsizeiptr, const void*, GLenum);
using BufferSubData = void (*)(GLenum, GLintptr, GLsizeiptr, const void*);
using VertexAttribPointer = void (*)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
using DrawArrays = void (*)(GLenum, GLint, GLsizei);

BufferData realBufferData = nullptr;
BufferSubData realBufferSubData = nullptr;
VertexAttribPointer realVertexAttribPointer = nullptr;

void bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  logLine("glBufferData target=0x%x size=%lld data=%s usage=0x%x\n", target,
          static_cast<long long>(size), data == nullptr ? "null" : "set", usage);
  realBufferData(target, size, data, usage);
}

void bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  logLine("glBufferSubData target=0x%x offset=%lld size=%lld data=%p\n", target,
          static_cast<long long>(offset), static_cast<long long>(size), data);
  realBufferSubData(target, offset, size, data);
}

void vertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                         GLsizei stride, const void* pointer) {
  logLine("glVertexAttribPointer index=%u size=%d type=0x%x normalized=%u stride=%d offset=%lld\n",
          index, size, type, static_cast<unsigned>(normalized), stride,
          static_cast<long long>(reinterpret_cast<std::intptr_t>(pointer)));
  realVertexAttribPointer(index, size, type, normalized, stride, pointer);
}

// Keeps the real entry point in `real` and returns the logging one.
template <typename Function>
Proc wrap(Proc found, Function& real, Function logging) {
  if (found == nullptr) return nullptr;
  real = reinterpret_cast<Function>(found);
  return reinterpret_cast<Proc>(logging);
}

}  // namespace

extern "C" Proc glXGetProcAddressARB(const unsigned char* name) {
  using GetProcAddress = Proc (*)(const unsigned char*);
  static const auto real =
      reinterpret_cast<GetProcAddress>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
  const Proc found = real != nullptr ? real(name) : nullptr;
  const char* text = reinterpret_cast<const char*>(name);
  if (std::strcmp(text, "glBufferData") == 0) return wrap(found, realBufferData, &bufferData);
  if (std::strcmp(text, "glBufferSubData") == 0)
    return wrap(found, realBufferSubData, &bufferSubData);
  if (std::strcmp(text, "glVertexAttribPointer") == 0)
    return wrap(found, realVertexAttribPointer, &vertexAttribPointer);
  return found;
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto real = reinterpret_cast<DrawArrays>(dlsym(RTLD_NEXT, "glDrawArrays"));
  static long long last[3] = {-1, -1, -1};
  if (mode != last[0] || first != last[1] || count != last[2]) {
    logLine("glDrawArrays mode=0x%x first=%d count=%d\n", mode, first, count);
    last[0] = mode;
    last[1] = first;
    last[2] = count;
  }
  if (real != nullptr) real(mode, first, count);
}
