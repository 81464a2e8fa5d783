#include "export/png_export.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <sstream>
#include <stdexcept>

#include "drawing/camera.h"
#include "drawing/frame_drawing.h"
#include "drawing/shader_loader.h"
#include "drawing/vertex_buffer.h"
#include "export/egl_context.h"
#include "export/picture_annotation.h"
#include "export/progress.h"
#include "export/scene_preparation.h"
#include "io/message_text.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "mesh/relief_mesh.h"
#include "mesh/visible_land.h"
#include "scene/data_preparation.h"

Camera cameraFor(const ViewOptions& view) { return cameraAfter(view.turn, view.tilt, view.zoom); }

Camera framedCamera(const Camera& camera, bool fit, const ModelProportions& shape, float aspect,
                    MeshScales scales) {
  if (!fit) return camera;
  const Clock::time_point start = Clock::now();
  const std::vector<glm::dvec3> land = visibleLandHull(cellMesh(), scales);
  const Camera fitted = fittedCamera(camera, shape, aspect, land);
  if (land.empty()) {
    sayDone(noLandToFit, start);
  } else {
    std::ostringstream said;
    said << "camera fitted to the land (" << land.size() << " corners of its hull): slid "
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
  if (png.width > maxPictureSide || png.height > maxPictureSide) {
    throw UsageError("--size " + printable(png.typedSize) + ": past the largest picture, " +
                     std::to_string(maxPictureSide) + " pixels a side");
  }
  GLint samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  if (png.samples > samples) {
    throw UsageError("--samples " + printable(png.typedSamples) +
                     ": past the limit of this OpenGL, " + std::to_string(samples) + " samples");
  }
}

int glTileSide() {
  GLint renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // A viewport narrower than a renderbuffer would draw only part of it.
  return std::min({renderbuffer, viewport[0], viewport[1]});
}

TileSize tileSizeFor(int width, int height, int glSide, long pixels) {
  TileSize tile;
  tile.width = std::min(width, glSide);
  tile.height =
      static_cast<int>(std::min<long>({height, glSide, std::max(1L, pixels / tile.width)}));
  return tile;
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

PictureRenderer::PictureRenderer(const PngOptions& png, TileSize tile)
    : width_(png.width),
      height_(png.height),
      tile_(tile),
      aspect_(pictureAspect(png)),
      multisampled_(tile.width, tile.height, png.samples, true) {
  if (multisampled_.complete()) resolved_ = Framebuffer(tile.width, tile.height, 0, false);
  if (!resolved_.complete()) {
    throw std::runtime_error("tiles of " + std::to_string(tile.width) + "x" +
                             std::to_string(tile.height) + " pixels with " +
                             std::to_string(png.samples) +
                             " samples: more than this OpenGL can allocate");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, multisampled_.name());
  glGetIntegerv(GL_SAMPLES, &samples_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void PictureRenderer::drawTile(const SceneObjects& scene, const Camera& camera, int left, int top,
                               int width, int height) const {
  // Mesa draws into a window with its first row at the top, as X keeps a
  // window's pixels, and into a framebuffer object with it at the bottom. The
  // two mirror the sample pattern and the ties of the fill rule, and so the
  // colours of edge pixels: drawn top row first, the picture is the window's
  // pixel for pixel.
  glBindFramebuffer(GL_FRAMEBUFFER, multisampled_.name());
  glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  glViewport(0, 0, width, height);

  // The tile's part of the picture stretched over the tile's viewport: the
  // projection's x and y, once divided by w, scaled by the picture's size
  // over the tile's and moved so that the tile's corner falls on the
  // viewport's. Top row first, so y = 1 is the picture's top row. The
  // offsets are whole pixels, so every sample of the tile is where it is in
  // the whole picture; a tile of the whole picture is the identity, and the
  // projection is the window's bit for bit.
  const double w = width_, h = height_;
  glm::mat4 window(1.0f);
  window[0][0] = static_cast<float>(w / width);
  window[1][1] = static_cast<float>(h / height);
  window[3][0] = static_cast<float>((w - 2.0 * left - width) / width);
  window[3][1] = static_cast<float>((height - h + 2.0 * top) / height);
  drawFrame(scene.programID, scene.vertexArrayID, camera, scene.shape, aspect_, window);
}

void PictureRenderer::readTile(int left, int width, int height, std::uint8_t* rows) const {
  // The samples resolved into one a pixel, as the window's buffer swap does.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled_.name());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.name());
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);

  // Rows of the picture's width, 3 bytes a pixel; glReadPixels gives the top
  // row first here (see drawTile).
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.name());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, width_);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE,
               rows + static_cast<std::size_t>(left) * 3);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void PictureRenderer::drawBand(const SceneObjects& scene, const Camera& camera, int top, int count,
                               std::uint8_t* rows) const {
  for (int left = 0; left < width_; left += tile_.width) {
    const int width = std::min(tile_.width, width_ - left);
    drawTile(scene, camera, left, top, width, count);
    readTile(left, width, count, rows);
  }
}

PreparedPicture preparePicture(const CommonOptions& common, const PngOptions& png) {
  const std::string shaderFolder = shaderFolderFor(png);
  refuseInputAsOutput(
      png.output, common,
      {shaderFolder + "/" + vertexShaderFileName, shaderFolder + "/" + fragmentShaderFileName});

  Clock::time_point start = Clock::now();
  const std::string gl = makeOffscreenContext();
  sayDone("offscreen context: " + gl, start);
  checkLimits(png);
  // Made before the data is read, so that tiles the GL cannot draw are said
  // at once.
  PreparedPicture prepared{
      PictureRenderer(png, tileSizeFor(png.width, png.height, glTileSide())), {}, {}};

  prepared.scales = prepareScene(common, png.colouring);
  const ModelProportions shape = modelProportions(siteBox(), png.view.square);

  start = Clock::now();
  prepared.scene = uploadScene(shaderFolder);
  prepared.scene.shape = shape;
  if (prepared.scene.programID != 0) sayDone("mesh uploaded, shaders compiled", start);
  return prepared;
}

int exportPng(const CommonOptions& common, const PngOptions& png) {
  const PreparedPicture prepared = preparePicture(common, png);
  const PictureRenderer& renderer = prepared.renderer;
  const SceneObjects& scene = prepared.scene;
  if (scene.programID == 0) return 1;
  const TileSize tile = renderer.tileSize();
  const Camera camera = framedCamera(cameraFor(png.view), png.view.fit, scene.shape,
                                     pictureAspect(png), prepared.scales);
  PictureAnnotation annotation(common, png, scene.shape, prepared.scales);
  annotation.layOut({camera});
  const std::vector<Sprite> sprites = annotation.sprites(camera);
  annotation.sayCounts();

  // Band by band: each band is drawn and read back while a second thread
  // encodes and writes the band before, from the other of two buffers. The
  // drawing thread touches the stream only once the encoding thread is done
  // with the band before, and the encoding thread is made while the
  // terminating signals are held, so it holds them too.
  std::vector<std::uint8_t> bands[2];
  for (std::vector<std::uint8_t>& band : bands) {
    band.resize(static_cast<std::size_t>(png.width) * 3 * renderer.bandRows());
  }
  double drawing = 0, encoding = 0;
  const std::string failure = writeWholeFile(png.output, [&](OutputStream& out) {
    PngWriter writer(out, png.width, png.height);
    std::future<bool> written;  // the band before, being encoded
    for (int top = 0, band = 0; top < png.height; top += renderer.bandRows(), band ^= 1) {
      const int rows = std::min(renderer.bandRows(), png.height - top);
      const Clock::time_point stage = Clock::now();
      renderer.drawBand(scene, camera, top, rows, bands[band].data());
      composite(sprites, png.width, top, rows, bands[band].data());
      drawing += secondsSince(stage);
      if (written.valid() && !written.get()) break;
      if (out.interrupted()) break;
      written = std::async(std::launch::async, [&, band, rows] {
        const Clock::time_point start = Clock::now();
        const bool taken = writer.writeRows(bands[band].data(), rows);
        encoding += secondsSince(start);
        return taken;
      });
    }
    if (written.valid()) written.get();
    const Clock::time_point stage = Clock::now();
    writer.finish();
    encoding += secondsSince(stage);
    return writer.reason();
  });
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  const int tiles =
      ((png.width + tile.width - 1) / tile.width) * ((png.height + tile.height - 1) / tile.height);
  sayTook("rendered " + std::to_string(png.width) + "x" + std::to_string(png.height) + " with " +
              std::to_string(renderer.samples()) + " samples in " + std::to_string(tiles) +
              (tiles == 1 ? " tile" : " tiles"),
          drawing);
  sayTook("written " + printable(png.output), encoding);
  return 0;
}
