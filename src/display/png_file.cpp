#include "display/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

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
  // The temporary name: a dot file beside the picture, unique to this process.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temporary = folder + "." + name + "." + std::to_string(getpid()) + ".part";

  std::string reason;
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    reason = std::strerror(errno);
  } else {
    const bool encoded = encode(file, width, height, rowsBottomUp.data(), reason);
    // A full disk shows at the latest when the buffered rest is written out.
    const bool closed = std::fclose(file) == 0;
    if (encoded && !closed) reason = std::strerror(errno);
    if (encoded && closed && std::rename(temporary.c_str(), path.c_str()) != 0) {
      reason = std::strerror(errno);
    }
    if (!reason.empty()) std::remove(temporary.c_str());
  }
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
