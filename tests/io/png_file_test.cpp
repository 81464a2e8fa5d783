// Guards the pictures' PNG files: rows handed over bottom-up come out top row
// first with every byte in place; a folder that cannot be written gives one
// line on standard error and no file, finished or temporary, and so does an
// empty picture; the name of a
// new picture never takes that of an existing file.
#include "io/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/scene_test_support.h"

namespace {

void touch(const std::string& path) { std::fclose(std::fopen(path.c_str(), "w")); }

TEST(PngFile, RowsBottomUpComeOutTopRowFirst) {
  // 5 x 3 pixels, odd row length (15 bytes) as glReadPixels gives with a pack
  // alignment of 1; every byte differs, so a swapped row or channel shows.
  const int width = 5, height = 3;
  std::vector<std::uint8_t> rows(width * height * 3);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(7 * i + 1);
  const std::string folder = makeTempFolder();
  const std::string path = folder + "/picture.png";
  ASSERT_TRUE(writePngFile(path, width, height, rows));
  EXPECT_EQ(filesIn(folder), std::set<std::string>{"picture.png"}) << "no temporary left";

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.height, 3u);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr), 0) << image.message;
  ASSERT_EQ(read.size(), rows.size());
  for (int row = 0; row < height; ++row) {
    for (int byte = 0; byte < width * 3; ++byte) {
      EXPECT_EQ(read[row * width * 3 + byte], rows[(height - 1 - row) * width * 3 + byte])
          << "row " << row << " from the top, byte " << byte;
    }
  }
}

TEST(PngFile, UnwritableFolderIsSaidOnceAndLeavesNothing) {
  const std::vector<std::uint8_t> rows(4 * 4 * 3, 200);
  const std::string missing = makeTempFolder() + "/no-such-folder/picture.png";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writePngFile(missing, 4, 4, rows));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            missing + ": cannot be written: No such file or directory\n");

  // A folder of the picture's name.
  const std::string folder = makeTempFolder();
  mkdir((folder + "/taken.png").c_str(), 0755);
  touch(folder + "/taken.png/inside");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writePngFile(folder + "/taken.png", 4, 4, rows));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            folder + "/taken.png: cannot be written: Is a directory\n");
  EXPECT_EQ(filesIn(folder), std::set<std::string>{"taken.png"});

  // A minimised window's framebuffer of 0 x 0 pixels: libpng refuses the
  // header, with one line and no file either.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writePngFile(folder + "/empty.png", 0, 0, {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            folder + "/empty.png: cannot be written: Invalid IHDR data\n");
  EXPECT_EQ(filesIn(folder), std::set<std::string>{"taken.png"});
}

TEST(PngFile, NewNameSkipsExistingFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> existing;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"nothing there", {}, "shot.png"},
      {"the plain name taken", {"shot.png"}, "shot-2.png"},
      {"two taken", {"shot.png", "shot-2.png"}, "shot-3.png"},
      {"only a suffixed one taken", {"shot-2.png"}, "shot.png"},
      {"a gap after -2", {"shot.png", "shot-2.png", "shot-4.png"}, "shot-3.png"},
      {"another stem does not count", {"shot-1.png", "shots.png"}, "shot.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = makeTempFolder();
    for (const std::string& name : c.existing) touch(folder + "/" + name);
    EXPECT_EQ(unusedPngName(folder + "/shot"), folder + "/" + c.expected);
  }
  // A dangling symbolic link is taken too: the rename would replace it.
  const std::string folder = makeTempFolder();
  ASSERT_EQ(symlink("nowhere", (folder + "/shot.png").c_str()), 0);
  EXPECT_EQ(unusedPngName(folder + "/shot"), folder + "/shot-2.png");
}

}  // namespace
