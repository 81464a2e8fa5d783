// Shader program loader: reads a vertex and a fragment shader source from two
// text files, compiles and links them into one program, and prints each step
// and every log the GL reports to standard output. Also links the small
// programs whose sources the programs hold themselves, quietly.
#pragma once

#include <GL/glew.h>

#include <string>

// The two shader files, opened by name in the working folder by the viewer.
constexpr const char* vertexShaderFileName = "SimpleVertexShader54.vertexshader";
constexpr const char* fragmentShaderFileName = "SimpleFragmentShader54.fragmentshader";

// The shaders folder of the source tree the programs were built from.
extern const char* const builtShaders;

// Whether `folder` holds both shader files as regular files.
bool holdsShaders(const std::string& folder);

// The folder whose shader files are read when none is named: the working
// folder (".") when it holds both files, else builtShaders.
std::string defaultShaderFolder();

// Returns the linked program's name, or 0 when the vertex shader file cannot be
// opened (after its message and one character read from standard input). A
// file that is not a regular file cannot be opened. A fragment shader that
// cannot be opened is said and compiled empty. Compile errors show in the
// printed logs; a program that does not link is also said on standard error.
GLuint LoadShaders(const char* vertexPath, const char* fragmentPath);

// The program of two shader sources held in the program itself (the
// viewer's overlay), linked without a word on standard output; 0 when it
// does not link, its log said on standard error.
GLuint linkedProgram(const char* vertexSource, const char* fragmentSource);
