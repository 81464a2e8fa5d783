#include "io/png_file.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>

namespace {

bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// libpng reports its own failures through this handler and a long jump back
// into the PngWriter call that made it; the reason is kept for the one line
// on standard error.
void keepPngError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  *reason = message;
  png_longjmp(png, 1);
}

// libpng's warnings precede an error where they matter (an empty picture),
// and the error alone makes the one line said.
void ignorePngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng's output goes to the stream; a write that fails, or a signal that
// stops the file, is libpng's error, since no exception may cross its frames
// (the writer then says the stream's own reason).
void writeToStream(png_structp png, png_bytep data, png_size_t length) {
  if (!static_cast<OutputStream*>(png_get_io_ptr(png))->write(data, length)) {
    png_error(png, "the file's stream stopped");
  }
}

void flushNothing(png_structp /*png*/) {}

}  // namespace

// Each call below that enters libpng sets its own jump point and holds no
// object with a destructor between the jump point and the calls.
PngWriter::PngWriter(OutputStream& out, int width, int height)
    : rowBytes_(static_cast<std::size_t>(width) * 3) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason_, keepPngError, ignorePngWarning);
  if (png_ != nullptr) info_ = png_create_info_struct(png_);
  if (info_ == nullptr) {
    reason_ = "out of memory";
    return;
  }
  if (setjmp(png_jmpbuf(png_))) return;
  png_set_write_fn(png_, &out, writeToStream, flushNothing);
  png_set_compression_level(png_, pngCompressionLevel);
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, pngRowFilter);
  png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png_, info_);
}

PngWriter::~PngWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
}

bool PngWriter::writeRows(const std::uint8_t* rows, int count) {
  if (!reason_.empty()) return false;
  if (setjmp(png_jmpbuf(png_))) return false;
  for (int row = 0; row < count; ++row) {
    png_write_row(png_, rows + static_cast<std::size_t>(row) * rowBytes_);
  }
  return true;
}

bool PngWriter::finish() {
  if (!reason_.empty()) return false;
  if (setjmp(png_jmpbuf(png_))) return false;
  png_write_end(png_, nullptr);
  return true;
}

bool writePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rowsBottomUp) {
  const std::string failure = writeWholeFile(path, [&](OutputStream& out) {
    PngWriter png(out, width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = height - 1; row >= 0; --row) {
      if (!png.writeRows(rowsBottomUp.data() + static_cast<std::size_t>(row) * rowBytes, 1)) break;
    }
    png.finish();
    return png.reason();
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
