// relief-export png: one frame of the map as the viewer draws it, at any size
// up to 32768 x 32768. The picture is drawn in tiles no larger than the GL's
// limits and a memory budget, each into a multisampled framebuffer object,
// resolved to one sample per pixel as the window's buffer swap does and read
// back into a band of rows, and the bands are written to the PNG file as they
// come, so memory stays bounded at any size. The stages are apart so that the
// benchmark can time each.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/camera.h"
#include "drawing/framebuffer.h"
#include "export/export_options.h"

// The largest picture side: a poster of 32768 x 32768 pixels, drawn in tiles.
constexpr int maxPictureSide = 32768;

// The most pixels a tile holds: 8 Mi pixels, 256 MiB of colour and depth
// samples at 4 samples. The viewer's 2560 x 1600 is one tile.
constexpr long tilePixels = 1L << 23;

// The camera of the first view: the viewer's start view after `turn` frames
// of E, then the tilt's drag and the zoom's notches, in the viewer's
// arithmetic.
Camera cameraFor(const ViewOptions& view);

// What a fit says when no land stands above the sea.
constexpr const char* noLandToFit =
    "no land stands above the sea to frame; the camera stays as it is";

// The camera of a subcommand that draws, once the scene is prepared at
// `scales`: `camera` itself, or with `fit` the camera fitted to the land that
// the cell mesh shows at those scales in `shape`, in a picture of `aspect`
// (said on standard error, and when there is no land above the sea, that the
// camera stays as it is).
Camera framedCamera(const Camera& camera, bool fit, const ModelProportions& shape, float aspect,
                    MeshScales scales);

// The picture's width / height, as the viewer's window gives its own.
float pictureAspect(const PngOptions& png);

// A size past maxPictureSide or a sample count past what the current GL can
// draw throws UsageError naming the limit.
void checkLimits(const PngOptions& png);

// The largest tile of a width x height picture: no side past `glSide` (the
// GL's renderbuffer and viewport limit), no more than `pixels` pixels, as
// wide as it can be so that a band of tiles spans the picture in few tiles.
struct TileSize {
  int width;
  int height;
};
TileSize tileSizeFor(int width, int height, int glSide, long pixels = tilePixels);

// The GL's largest side of a tile: its renderbuffer and viewport limits.
int glTileSide();

// The folder whose shader files are read: --shaders if given, else the
// working folder if it holds both files, else builtShaders.
std::string shaderFolderFor(const PngOptions& png);

// The GL objects of the scene: the vertex array, the buffer holding the
// scene state's three arrays, and the linked shader program; and the map's
// shape, which the model matrix draws it in.
struct SceneObjects {
  GLuint vertexArrayID = 0;
  GLuint vertexBuffer = 0;
  GLuint programID = 0;
  ModelProportions shape;
};

// Sets the fixed GL state, uploads the mesh and builds the program from the
// shader files in `shaderFolder` with the viewer's loader, whose lines go to
// standard output. A folder without both files throws std::runtime_error; a
// program that does not link, said by the loader on standard error, leaves
// programID 0.
SceneObjects uploadScene(const std::string& shaderFolder);

// Draws pictures of png.width x png.height with png.samples samples, tile by
// tile, into bands of rows: the framebuffers of one tile, made once.
class PictureRenderer {
 public:
  // Makes the framebuffers of a tile of `tile` size; throws
  // std::runtime_error when the GL cannot allocate them.
  PictureRenderer(const PngOptions& png, TileSize tile);

  // The rows of one band: a tile's height (the last band may have fewer).
  int bandRows() const { return tile_.height; }
  TileSize tileSize() const { return tile_; }

  // The samples a pixel the GL draws with (it may round png.samples up).
  int samples() const { return samples_; }

  // Draws the picture's rows from `top` (counted from the top), `count` of
  // them, at most bandRows(), into `rows`: count x width pixels of 8-bit RGB,
  // top row first, tightly packed.
  void drawBand(const SceneObjects& scene, const Camera& camera, int top, int count,
                std::uint8_t* rows) const;

  // The two halves of a tile, apart for the benchmark: drawing the tile whose
  // top left pixel is (left, top) and of width x height pixels into the
  // multisampled framebuffer, and resolving and reading it into `rows` (rows
  // of the picture's width, top row first) at column `left`.
  void drawTile(const SceneObjects& scene, const Camera& camera, int left, int top, int width,
                int height) const;
  void readTile(int left, int width, int height, std::uint8_t* rows) const;

 private:
  int width_, height_;  // the picture's
  TileSize tile_;
  float aspect_;
  int samples_ = 0;
  Framebuffer multisampled_;
  Framebuffer resolved_;
};

// What png and video do before they draw, each stage said with its time: the
// output refused when it is one of the run's inputs (before anything is
// read), the context, the limits checked, one tile's framebuffers made
// (before the data is read, so that tiles the GL cannot draw are said at
// once), the scene prepared at the key frames' scales and uploaded, in the
// shape png.view.square asks for.
// scene.programID is 0 when the program does not link (the loader has said so).
struct PreparedPicture {
  PictureRenderer renderer;
  SceneObjects scene;
  MeshScales scales;
};
PreparedPicture preparePicture(const CommonOptions& common, const PngOptions& png);

// The whole subcommand, each stage said on standard error with its time.
// Returns 0 once the file is written, 1 when it cannot be written or the
// program does not link (each said in one line where it happens); throws
// UsageError or std::runtime_error for the rest, an output that is one of the
// run's input files among them (before anything is read).
int exportPng(const CommonOptions& common, const PngOptions& png);
