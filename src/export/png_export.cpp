#include "export/png_export.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "drawing/camera.h"
#include "drawing/frame_drawing.h"
#include "drawing/shader_loader.h"
#include "drawing/vertex_buffer.h"
#include "export/egl_context.h"
#include "export/progress.h"
#include "export/scene_preparation.h"
#include "io/message_text.h"
#include "io/png_file.h"
#include "mesh/relief_mesh.h"
#include "mesh/visible_land.h"

namespace {

// Both framebuffers of a picture, or neither.
bool makeBoth(int width, int height, int samples, PictureFramebuffers& made) {
  made.multisampled = Framebuffer(width, height, samples, true);
  if (made.multisampled.complete()) made.resolved = Framebuffer(width, height, 0, false);
  if (made.resolved.complete()) return true;
  made = PictureFramebuffers();
  return false;
}

// Whether both framebuffers can be made at this size and sample count. A
// refusal costs nothing; what fits is allocated once and released.
bool fits(int width, int height, int samples) {
  PictureFramebuffers tried;
  return makeBoth(width, height, samples, tried);
}

// What this GL can draw instead of png's size at its samples, found by trying
// (no GL query tells the memory a renderbuffer may take): the most samples
// below png's at its size, and the first size of its shape, 1 % smaller each
// step, at its samples. "" when neither fits.
std::string whatFits(const PngOptions& png) {
  std::string instead;
  // Both sides reach 1 pixel within 970 steps from the largest side, 16384.
  for (int step = 1;; ++step) {
    const double scale = std::pow(0.99, step);
    const int width = std::max(1, static_cast<int>(png.width * scale));
    const int height = std::max(1, static_cast<int>(png.height * scale));
    if (fits(width, height, png.samples)) {
      instead = "--size " + std::to_string(width) + "x" + std::to_string(height) + " fits with " +
                std::to_string(png.samples) + " samples";
      break;
    }
    if (width == 1 && height == 1) break;
  }
  for (int samples = png.samples - 1; samples >= 0; --samples) {
    if (fits(png.width, png.height, samples)) {
      instead += (instead.empty() ? "" : ", ") + std::string("--samples ") +
                 std::to_string(samples) + " at this size";
      break;
    }
  }
  return instead;
}

}  // namespace

Camera cameraFor(const PngOptions& png) { return cameraAfter(png.turn, png.tilt, png.zoom); }

Camera framedCamera(const Camera& camera, bool fit, float aspect, MeshScales scales) {
  if (!fit) return camera;
  const Clock::time_point start = Clock::now();
  const std::vector<glm::dvec3> land = visibleLandPoints(cellMesh(), scales);
  const Camera fitted = fittedCamera(camera, aspect, land);
  if (land.empty()) {
    sayDone("--fit: no land stands above the sea; the camera stays as it is", start);
  } else {
    std::ostringstream said;
    said << "camera fitted to the land (" << land.size() << " outline points): slid "
         << fitted.slide.x << " right, " << fitted.slide.y << " up, " << fitted.slide.z << " back";
    sayDone(said.str(), start);
  }
  return fitted;
}

float pictureAspect(const PngOptions& png) {
  float aspect = startAspect;
  return aspectRatio(png.width, png.height, aspect);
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
  return defaultShaderFolder();
}

SceneObjects uploadScene(const std::string& shaderFolder) {
  if (!holdsShaders(shaderFolder)) {
    throw std::runtime_error(printable(shaderFolder) + ": no " + vertexShaderFileName + " and " +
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
  } else {
    glDeleteProgram(program);  // the loader has said so; nothing draws with it
  }
  return scene;
}

PictureFramebuffers makePictureFramebuffers(const PngOptions& png) {
  PictureFramebuffers made;
  if (makeBoth(png.width, png.height, png.samples, made)) return made;
  const std::string instead = whatFits(png);
  throw UsageError("--size " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                   " with " + std::to_string(png.samples) +
                   " samples: more than this OpenGL can allocate" +
                   (instead.empty() ? "" : "; " + instead));
}

Picture renderPicture(const PngOptions& png, const SceneObjects& scene, const Camera& camera,
                      const PictureFramebuffers& framebuffers) {
  const Framebuffer& multisampled = framebuffers.multisampled;
  const Framebuffer& resolved = framebuffers.resolved;

  // Mesa draws into a window with its first row at the top, as X keeps a
  // window's pixels, and into a framebuffer object with it at the bottom. The
  // two mirror the sample pattern and the ties of the fill rule, and so the
  // colours of edge pixels: drawn top row first, the picture is the window's
  // pixel for pixel.
  glBindFramebuffer(GL_FRAMEBUFFER, multisampled.name());
  glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  glViewport(0, 0, png.width, png.height);
  Picture picture;
  glGetIntegerv(GL_SAMPLES, &picture.samples);
  drawFrame(scene.programID, scene.vertexArrayID, camera, pictureAspect(png));

  // The samples resolved into one a pixel, as the window's buffer swap does.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled.name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.name());
  glBlitFramebuffer(0, 0, png.width, png.height, 0, 0, png.width, png.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);

  // Rows of exactly 3 x width bytes; glReadPixels gives the top row first
  // here, and they are turned round into the bottom-up order of a GL picture.
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * 3;
  std::vector<std::uint8_t>& pixels = picture.pixels;
  pixels.resize(rowBytes * png.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved.name());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, png.width, png.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  for (std::size_t top = 0, bottom = png.height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels.begin() + top * rowBytes, pixels.begin() + (top + 1) * rowBytes,
                     pixels.begin() + bottom * rowBytes);
  }
  return picture;
}

int exportPng(const CommonOptions& common, const PngOptions& png) {
  const std::string shaderFolder = shaderFolderFor(png);
  refuseInputAsOutput(
      png.output, common,
      {shaderFolder + "/" + vertexShaderFileName, shaderFolder + "/" + fragmentShaderFileName});

  Clock::time_point start = Clock::now();
  const std::string gl = makeOffscreenContext();
  sayDone("offscreen context: " + gl, start);
  checkLimits(png);
  // Made before the data is read, so that a size the GL cannot draw is said
  // at once; freed on every way out, and right after the render.
  PictureFramebuffers framebuffers = makePictureFramebuffers(png);

  const MeshScales scales = prepareScene(common);
  const Camera camera = framedCamera(cameraFor(png), png.fit, pictureAspect(png), scales);

  start = Clock::now();
  const SceneObjects scene = uploadScene(shaderFolder);
  if (scene.programID == 0) return 1;
  sayDone("mesh uploaded, shaders compiled", start);

  start = Clock::now();
  const Picture picture = renderPicture(png, scene, camera, framebuffers);
  framebuffers = PictureFramebuffers();
  sayDone("rendered " + std::to_string(png.width) + "x" + std::to_string(png.height) + " with " +
              std::to_string(picture.samples) + " samples",
          start);

  start = Clock::now();
  if (!writePngFile(png.output, png.width, png.height, picture.pixels)) return 1;
  sayDone("written " + printable(png.output), start);
  return 0;
}
