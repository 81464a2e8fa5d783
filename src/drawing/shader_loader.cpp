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

void compileShader(GLuint shader, const char* path, const std::string& source, GLint& status) {
  say("Compiling shader : %s\n", path);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  printLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

}  // namespace

GLuint LoadShaders(const char* vertexPath, const char* fragmentPath) {
  const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
  const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);

  // Only regular files are read: a FIFO would block in open, a device such
  // as /dev/urandom would never end.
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

  GLint status = GL_FALSE;  // compile results show in the logs; the link result is said
  compileShader(vertexShader, vertexPath, vertexSource, status);
  compileShader(fragmentShader, fragmentPath, fragmentSource, status);

  say("%s", "Linking program\n");
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  glLinkProgram(program);
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  printLog(program, glGetProgramiv, glGetProgramInfoLog);
  // Without a linked program every frame draws nothing: say so once, then go on.
  if (status != GL_TRUE) {
    std::fprintf(stderr, "the shader program did not link: the map cannot be drawn\n");
  }

  glDetachShader(program, vertexShader);
  glDetachShader(program, fragmentShader);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  return program;
}
