// An OpenGL 3.3 core-profile context without a window and without a display
// server: EGL on Mesa's surfaceless platform, made current with no surface,
// so everything is drawn into framebuffer objects. A DISPLAY in the
// environment is never used. The GL entry points are loaded through GLEW.
#pragma once

#include <string>

// Makes the context current on this thread for the rest of the process and
// returns the GL's renderer and version for the progress line. Without one,
// throws std::runtime_error with one line saying what failed.
std::string makeOffscreenContext();
