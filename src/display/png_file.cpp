#include "display/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "data/output_file.h"

namespace {

bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// libpng reports its own failures through this handler and a long jump; the
// reason is kept for the one line on standard error.
void keepPngError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  *reason = message;
  png_longjmp(png, 1);
}

// libpng's warnings precede an error where they matter (an empty picture),
// and the error alone makes the one line said.
void ignorePngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The PNG stream of the picture into an open file. The long jump stays inside
// this function, which holds no object with a destructor.
bool encode(std::FILE* file, int width, int height, const std::uint8_t* rowsBottomUp,
            std::string& reason) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, keepPngError, ignorePngWarning);
  if (png == nullptr) {
    reason = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (info == nullptr) reason = "out of memory";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (int row = height - 1; row >= 0; --row) {
    png_write_row(png, rowsBottomUp + static_cast<std::size_t>(row) * rowBytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rowsBottomUp) {
  const std::string reason = writeWholeFile(path, [&](std::FILE* file) {
    std::string failure;
    return encode(file, width, height, rowsBottomUp.data(), failure) ? std::string() : failure;
  });
  if (!reason.empty()) {
    std::fprintf(stderr, "%s: cannot be written: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  return true;
}

std::string unusedPngName(const std::string& stem) {
  std::string name = stem + ".png";
  for (int suffix = 2; exists(name); ++suffix) name = stem + "-" + std::to_string(suffix) + ".png";
  return name;
}
