#include "png_export.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/data_file.h"
#include "display/camera.h"
#include "display/frame_drawing.h"
#include "display/png_file.h"
#include "display/shader_loader.h"
#include "display/vertex_buffer.h"
#include "egl_context.h"
#include "progress.h"
#include "scene_preparation.h"

namespace {

bool isRegularFile(const std::string& path) {
  std::ifstream file;
  return openRegularFile(path.c_str(), file);
}

bool holdsShaders(const std::string& folder) {
  return isRegularFile(folder + "/" + vertexShaderFileName) &&
         isRegularFile(folder + "/" + fragmentShaderFileName);
}

// A framebuffer object with an RGBA8 colour renderbuffer of `samples`
// samples a pixel (0: a plain one) and, when asked, a 24-bit depth one, as
// the viewer's window has. Allocating is the one place where a GL error is
// read: a large picture can exhaust the memory.
GLuint makeFramebuffer(int width, int height, int samples, bool withDepth) {
  GLuint framebuffer = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (withDepth) {
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::ostringstream line;
    line << "no framebuffer of " << width << "x" << height << " pixels with " << samples
         << " samples: "
         << (error == GL_OUT_OF_MEMORY ? std::string("out of memory")
                                       : "GL error " + std::to_string(error));
    throw std::runtime_error(line.str());
  }
  return framebuffer;
}

// Deletes a framebuffer of makeFramebuffer with its renderbuffers.
void deleteFramebuffer(GLuint framebuffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  for (const GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}) {
    GLint renderbuffer = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &renderbuffer);
    const GLuint name = static_cast<GLuint>(renderbuffer);
    if (name != 0) glDeleteRenderbuffers(1, &name);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
}

}  // namespace

PngCamera cameraFor(const PngOptions& png) {
  PngCamera camera{};
  camera.theta = startAzimuth;
  for (int frame = 0; frame < png.turn; ++frame) camera.theta = turned(camera.theta);  // E's step
  const float tilt = draggedTilt(startTilt, png.tilt);
  camera.distance = zoomedDistance(startDistance, png.zoom);
  camera.phi = tiltedElevation(cameraElevation(camera.theta), tilt);
  camera.aspect = startAspect;
  aspectRatio(png.width, png.height, camera.aspect);
  return camera;
}

void checkLimits(const PngOptions& png) {
  GLint renderbuffer = 0, viewport[2] = {0, 0}, samples = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  // A viewport narrower than a renderbuffer would draw only part of it.
  const GLint side = std::min({renderbuffer, viewport[0], viewport[1]});
  if (png.width > side || png.height > side) {
    throw UsageError("--size " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                     ": past the renderbuffer limit of this OpenGL, " + std::to_string(side) +
                     " pixels a side");
  }
  if (png.samples > samples) {
    throw UsageError("--samples " + std::to_string(png.samples) +
                     ": past the limit of this OpenGL, " + std::to_string(samples) + " samples");
  }
}

std::string shaderFolderFor(const PngOptions& png) {
  if (!png.shaderFolder.empty()) return png.shaderFolder;
  return holdsShaders(".") ? "." : builtShaders;
}

SceneObjects uploadScene(const std::string& shaderFolder) {
  if (!holdsShaders(shaderFolder)) {
    throw std::runtime_error(shaderFolder + ": no " + vertexShaderFileName + " and " +
                             fragmentShaderFileName + " there");
  }
  SceneObjects scene;
  setFixedDrawingState();
  // The vertex array stays bound until the buffer set-up has recorded its layout.
  glGenVertexArrays(1, &scene.vertexArrayID);
  glBindVertexArray(scene.vertexArrayID);
  scene.vertexBuffer = createVertexBuffer();

  const std::string vertexPath = shaderFolder + "/" + vertexShaderFileName;
  const std::string fragmentPath = shaderFolder + "/" + fragmentShaderFileName;
  const GLuint program = LoadShaders(vertexPath.c_str(), fragmentPath.c_str());
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) {
    scene.programID = program;
    lookUpUniforms(program);
  }
  return scene;
}

std::vector<std::uint8_t> renderPicture(const PngOptions& png, const SceneObjects& scene,
                                        const PngCamera& camera) {
  const GLuint multisampled = makeFramebuffer(png.width, png.height, png.samples, true);
  const GLuint resolved = makeFramebuffer(png.width, png.height, 0, false);

  glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
  glViewport(0, 0, png.width, png.height);
  drawFrame(scene.programID, scene.vertexArrayID, camera.theta, camera.phi, camera.distance,
            camera.aspect);

  // The samples resolved into one a pixel, as the window's buffer swap does.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
  glBlitFramebuffer(0, 0, png.width, png.height, 0, 0, png.width, png.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);

  // Rows of exactly 3 x width bytes, bottom row first, as glReadPixels gives them.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(png.width) * png.height * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, png.width, png.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  deleteFramebuffer(multisampled);
  deleteFramebuffer(resolved);
  return pixels;
}

int exportPng(const CommonOptions& common, const PngOptions& png) {
  Clock::time_point start = Clock::now();
  const std::string gl = makeOffscreenContext();
  sayDone("offscreen context: " + gl, start);
  checkLimits(png);

  prepareScene(common);

  start = Clock::now();
  const SceneObjects scene = uploadScene(shaderFolderFor(png));
  if (scene.programID == 0) return 1;
  sayDone("mesh uploaded, shaders compiled", start);

  start = Clock::now();
  const std::vector<std::uint8_t> pixels = renderPicture(png, scene, cameraFor(png));
  sayDone("rendered " + std::to_string(png.width) + "x" + std::to_string(png.height) + " with " +
              std::to_string(png.samples) + " samples",
          start);

  start = Clock::now();
  if (!writePngFile(png.output, png.width, png.height, pixels)) return 1;
  sayDone("written " + png.output, start);
  return 0;
}
