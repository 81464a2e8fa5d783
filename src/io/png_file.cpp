#include "io/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <new>

#include "io/output_file.h"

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

// libpng's output goes to the string of bytes; an allocation that fails is
// libpng's error, since no exception may cross its C frames.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  try {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void flushNothing(png_structp /*png*/) {}

// The PNG stream of the picture, appended to `bytes`. The long jump stays
// inside this function, which holds no object with a destructor.
bool encode(std::string& bytes, int width, int height, const std::uint8_t* rowsBottomUp,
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
  png_set_write_fn(png, &bytes, appendPngBytes, flushNothing);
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
  const std::string failure = writeWholeFile(path, [&](std::string& bytes) {
    std::string reason;
    return encode(bytes, width, height, rowsBottomUp.data(), reason) ? std::string() : reason;
  });
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return false;
  }
  return true;
}

std::string unusedPngName(const std::string& stem) {
  std::string name = stem + ".png";
  for (int suffix = 2; exists(name); ++suffix) name = stem + "-" + std::to_string(suffix) + ".png";
  return name;
}
