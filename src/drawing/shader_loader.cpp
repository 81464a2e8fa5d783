#include "drawing/shader_loader.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "io/data_file.h"

namespace {

// Formatted printing to standard output, flushed at once, so that a log of
// standard output shows each line in order even when it is a pipe.
void say(const char* format, const char* text) {
  std::printf(format, text);
  std::fflush(stdout);
}

// The file's lines, each behind a line feed: the source starts with a line
// feed and has none after its last line.
std::string sourceFrom(std::ifstream& file) {
  std::string source, line;
  while (std::getline(file, line)) source += "\n" + line;
  return source;
}

// Prints a shader's or the program's log when the GL reports one.
// Shaders and programs share the signatures of both queries.
void printLog(GLuint object, PFNGLGETSHADERIVPROC getLength, PFNGLGETSHADERINFOLOGPROC getLog) {
  GLint logLength = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength > 0) {
    std::vector<char> log(static_cast<std::size_t>(logLength) + 1, '\0');
    getLog(object, logLength, nullptr, log.data());
    say("%s\n", log.data());
  }
}

// Compiles `source` into `shader`; returns whether it compiled.
bool compileShader(GLuint shader, const char* path, const std::string& source) {
  say("Compiling shader : %s\n", path);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  printLog(shader, glGetShaderiv, glGetShaderInfoLog);
  return compiled == GL_TRUE;
}

// The two shader objects of one load, deleted however the load ends: the
// linked program does not need them.
struct ShaderObjects {
  GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
  GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  ShaderObjects() = default;
  ShaderObjects(const ShaderObjects&) = delete;
  ShaderObjects& operator=(const ShaderObjects&) = delete;
  ~ShaderObjects() {
    glDeleteShader(vertex);
    glDeleteShader(fragment);
  }
};

// A program that is deleted unless it is handed to the caller.
struct ProgramObject {
  GLuint name = glCreateProgram();
  bool handedOver = false;
  ProgramObject() = default;
  ProgramObject(const ProgramObject&) = delete;
  ProgramObject& operator=(const ProgramObject&) = delete;
  ~ProgramObject() {
    if (!handedOver) glDeleteProgram(name);
  }
  GLuint handOver() {
    handedOver = true;
    return name;
  }
};

}  // namespace

const char* const builtShaders = RELIEF_BUILT_SHADERS;

bool holdsShaders(const std::string& folder) {
  std::ifstream vertex, fragment;
  return openRegularFile((folder + "/" + vertexShaderFileName).c_str(), vertex) &&
         openRegularFile((folder + "/" + fragmentShaderFileName).c_str(), fragment);
}

std::string defaultShaderFolder() { return holdsShaders(".") ? "." : builtShaders; }

GLuint LoadShaders(const char* vertexPath, const char* fragmentPath) {
  // Both files are read before any GL object is made, so that the early
  // return leaves nothing behind. Only regular files are read: a FIFO would
  // block in open, a device such as /dev/urandom would never end.
  std::ifstream vertexFile;
  if (!openRegularFile(vertexPath, vertexFile)) {
    say("Impossible to open %s. Are you in the right directory ? Press Enter to go on without "
        "shaders.\n",
        vertexPath);
    std::getchar();
    return 0;
  }
  const std::string vertexSource = sourceFrom(vertexFile);
  vertexFile.close();

  // A fragment shader file that does not open is said, without a wait, and
  // leaves an empty source, which the GL compiles and logs like any other.
  std::string fragmentSource;
  std::ifstream fragmentFile;
  if (openRegularFile(fragmentPath, fragmentFile)) {
    fragmentSource = sourceFrom(fragmentFile);
    fragmentFile.close();
  } else {
    say("Impossible to open %s. Are you in the right directory ?\n", fragmentPath);
  }

  // Each status is its own: a compile error shows in its log, and the program
  // is linked all the same, as its log says more.
  const ShaderObjects shaders;
  const bool vertexCompiled = compileShader(shaders.vertex, vertexPath, vertexSource);
  const bool fragmentCompiled = compileShader(shaders.fragment, fragmentPath, fragmentSource);

  say("%s", "Linking program\n");
  ProgramObject program;
  glAttachShader(program.name, shaders.vertex);
  glAttachShader(program.name, shaders.fragment);
  glLinkProgram(program.name);
  GLint linked = GL_FALSE;
  glGetProgramiv(program.name, GL_LINK_STATUS, &linked);
  printLog(program.name, glGetProgramiv, glGetProgramInfoLog);
  // Without a linked program every frame draws nothing: say so once, then go
  // on. A shader that did not compile leaves the program unlinked.
  if (!vertexCompiled || !fragmentCompiled || linked != GL_TRUE) {
    std::fprintf(stderr, "the shader program did not link: the map cannot be drawn\n");
  }

  glDetachShader(program.name, shaders.vertex);
  glDetachShader(program.name, shaders.fragment);
  return program.handOver();
}

GLuint linkedProgram(const char* vertexSource, const char* fragmentSource) {
  const ShaderObjects shaders;
  ProgramObject program;
  glShaderSource(shaders.vertex, 1, &vertexSource, nullptr);
  glShaderSource(shaders.fragment, 1, &fragmentSource, nullptr);
  glCompileShader(shaders.vertex);
  glCompileShader(shaders.fragment);
  glAttachShader(program.name, shaders.vertex);
  glAttachShader(program.name, shaders.fragment);
  glLinkProgram(program.name);
  GLint linked = GL_FALSE;
  glGetProgramiv(program.name, GL_LINK_STATUS, &linked);
  glDetachShader(program.name, shaders.vertex);
  glDetachShader(program.name, shaders.fragment);
  if (linked == GL_TRUE) return program.handOver();
  GLint length = 0;
  glGetProgramiv(program.name, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
  glGetProgramInfoLog(program.name, length, nullptr, log.data());
  std::fprintf(stderr, "a program of the viewer's own did not link: %s\n", log.data());
  return 0;
}
