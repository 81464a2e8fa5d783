#include "display/shader_loader.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
    std::printf("%s\n", log.data());
  }
}

void compileShader(GLuint shader, const char* path, const std::string& source, GLint& status) {
  std::printf("Compiling shader : %s\n", path);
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

  std::ifstream vertexFile(vertexPath);
  if (!vertexFile.is_open()) {
    std::printf(
        "Impossible to open %s. Are you in the right directory ? Don't forget to read the FAQ !\n",
        vertexPath);
    std::getchar();
    return 0;
  }
  const std::string vertexSource = sourceFrom(vertexFile);
  vertexFile.close();

  // A fragment shader file that does not open leaves an empty source, which
  // the GL compiles and logs like any other.
  std::string fragmentSource;
  std::ifstream fragmentFile(fragmentPath);
  if (fragmentFile.is_open()) {
    fragmentSource = sourceFrom(fragmentFile);
    fragmentFile.close();
  }

  GLint status = GL_FALSE;  // queried as the GL asks, never examined: logs tell
  compileShader(vertexShader, vertexPath, vertexSource, status);
  compileShader(fragmentShader, fragmentPath, fragmentSource, status);

  std::printf("Linking program\n");
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  glLinkProgram(program);
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  printLog(program, glGetProgramiv, glGetProgramInfoLog);

  glDetachShader(program, vertexShader);
  glDetachShader(program, fragmentShader);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  return program;
}
