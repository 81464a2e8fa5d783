#include "export/egl_context.h"

#include <GL/glew.h>
// GLEW before EGL: the EGL header brings in the system's GL header otherwise.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The one line of a failed EGL call, with EGL's error code.
std::runtime_error failure(const char* call) {
  char line[160];
  std::snprintf(line, sizeof line,
                "no OpenGL 3.3 core-profile context from EGL's surfaceless platform: %s failed "
                "(EGL error 0x%04X)",
                call, static_cast<unsigned>(eglGetError()));
  return std::runtime_error(line);
}

}  // namespace

std::string makeOffscreenContext() {
  // The surfaceless platform needs neither an X server nor a GPU: Mesa falls
  // back to its software renderer, the one the viewer gets under Xvfb.
  EGLDisplay display =
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) throw failure("eglGetPlatformDisplay");
  if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) throw failure("eglInitialize");
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) throw failure("eglBindAPI");

  // Any configuration for desktop OpenGL: the framebuffer objects carry the
  // colour, depth and samples, so the configuration's own buffers go unused.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (eglChooseConfig(display, configAttributes, &config, 1, &configs) != EGL_TRUE ||
      configs == 0) {
    throw failure("eglChooseConfig");
  }

  // The viewer's window asks for the same: 3.3, core profile, forward compatible.
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE,
                                      EGL_TRUE,
                                      EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) throw failure("eglCreateContext");
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    throw failure("eglMakeCurrent");
  }

  // The drawing code shared with the viewer calls GL through GLEW. glewInit
  // loads the GL entry points of the current context, then GLX's, and the
  // GLX part reports GLEW_ERROR_NO_GLX_DISPLAY when, as here, the context is
  // not GLX's; the GL part is complete by then. glewContextInit, the GL part
  // alone, is not exported by Debian's libGLEW, and libepoxy would put a
  // second loader beside GLEW under the same shared code.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) {
    throw std::runtime_error(std::string("GLEW cannot load the OpenGL entry points: ") +
                             reinterpret_cast<const char*>(glewGetErrorString(glew)));
  }
  // The picture is drawn top row first, as into a window (see renderPicture).
  if (!GLEW_VERSION_4_5 && !GLEW_ARB_clip_control) {
    throw std::runtime_error(
        "this OpenGL cannot draw top row first: it has no glClipControl "
        "(OpenGL 4.5 or ARB_clip_control)");
  }

  return std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", OpenGL " +
         reinterpret_cast<const char*>(glGetString(GL_VERSION));
}
