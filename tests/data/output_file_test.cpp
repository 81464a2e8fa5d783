// Guards the whole-or-nothing file writer: a finished write replaces the old
// file, a failed one leaves the old content and no temporary name, and a
// FIFO or device at the path is refused without being touched.
#include "data/output_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/scene_test_support.h"

namespace {

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `text` and then says `failure`, as a writer that fails half way does.
std::function<std::string(std::FILE*)> writing(const std::string& text,
                                               const std::string& failure = "") {
  return [=](std::FILE* file) {
    std::fwrite(text.data(), 1, text.size(), file);
    return failure;
  };
}

TEST(OutputFile, FinishedWriteReplacesTheOldFile) {
  const std::string folder = makeTempFolder();
  const std::string path = folder + "/map.bin";
  std::ofstream(path) << "old";
  EXPECT_EQ(writeWholeFile(path, writing("new content")), "");
  EXPECT_EQ(contentOf(path), "new content");
  EXPECT_EQ(filesIn(folder), std::set<std::string>{"map.bin"});
}

TEST(OutputFile, FailuresKeepWhatWasThereAndLeaveNoTemporary) {
  const std::string folder = makeTempFolder();
  std::ofstream(folder + "/map.bin") << "old";
  mkdir((folder + "/taken").c_str(), 0755);
  mkfifo((folder + "/pipe").c_str(), 0644);
  struct Case {
    std::string path, reason;
    std::function<std::string(std::FILE*)> write;
  };
  const Case cases[] = {
      {folder + "/map.bin", "the writer's reason", writing("half", "the writer's reason")},
      {folder + "/none/map.bin", "No such file or directory", writing("x")},
      {folder + "/taken", "Is a directory", writing("x")},
      {folder + "/pipe", "not a regular file", writing("x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(writeWholeFile(c.path, c.write), c.reason);
  }
  EXPECT_EQ(contentOf(folder + "/map.bin"), "old");
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"map.bin", "pipe", "taken"}));
  struct stat status;
  ASSERT_EQ(stat((folder + "/pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
