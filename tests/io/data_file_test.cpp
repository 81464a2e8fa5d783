// Guards how the two readers open their data files: a path that names nothing
// or a folder reads as a missing file, anything else that is not a readable
// regular file stops with "<file>: ..." and is never opened (a FIFO without a
// writer would block this test for ever), and the shader loader's check lets
// only regular files through.
#include "io/data_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/border_file.h"
#include "data/city_table.h"
#include "support/scene_test_support.h"

namespace {

// Ways to put something that is not a plain file under a name in `folder`.
void makeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }
void makeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }
void makeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);  // the socket file stays
}
std::function<void(const std::string&)> linkTo(const std::string& target) {
  return [target](const std::string& path) { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); };
}
void makeLinkLoop(const std::string& path) { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); }

struct Case {
  const char* what;
  std::function<void(const std::string&)> make;
  const char* problem;  // after "<file>: ", or nullptr when it reads as a missing file
};

const std::vector<Case> cases = {
    {"nothing of that name", [](const std::string&) {}, nullptr},
    {"a folder", makeFolder, nullptr},
    {"a link to nothing", linkTo("/nonexistent/file"), nullptr},
    {"a FIFO", makeFifo, "not a regular file"},
    {"a link to /dev/zero", linkTo("/dev/zero"), "not a regular file"},
    {"a link to /dev/null", linkTo("/dev/null"), "not a regular file"},
    {"a socket", makeSocket, "not a regular file"},
    {"a loop of links", makeLinkLoop, "cannot be read: Too many levels of symbolic links"},
};

using Reader = void (*)(const char*, std::vector<cv::Point2f>&, BoundingBox&);

// The town reader with its default row cap.
void readTowns(const char* path, std::vector<cv::Point2f>& sites, BoundingBox& box) {
  readCityTable(path, sites, box);
}

TEST(DataFile, OnlyRegularFilesAreReadAndMissingOnesAreSilent) {
  const struct {
    const char* name;
    Reader read;
    const char* summary;  // the first line printed for a missing file
  } readers[] = {{"villes.csv", readTowns, "City File read !0 / 10000000\n"},
                 {"fra.geo.json", readBorderFile, "Border File read !0\n"}};
  for (const auto& reader : readers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + ": " + c.what);
      resetSceneState();
      const std::string folder = makeTempFolder();
      c.make(folder + "/" + reader.name);
      std::vector<cv::Point2f> sites;
      BoundingBox box;
      try {
        const std::string out = runIn(folder, [&] { reader.read(reader.name, sites, box); });
        EXPECT_EQ(c.problem, nullptr) << "no error";
        EXPECT_EQ(out.rfind(reader.summary, 0), 0u) << out;
      } catch (const std::runtime_error& e) {
        ASSERT_NE(c.problem, nullptr) << e.what();
        EXPECT_EQ(std::string(e.what()), std::string(reader.name) + ": " + c.problem);
      }
      EXPECT_TRUE(sites.empty());
    }
  }
}

TEST(DataFile, UnreadableFileStopsWithTheSystemsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file; the end-to-end run drops to nobody";
  const std::string folder = makeTempFolder();
  const std::string path = writeFile(folder, "villes.csv", "h\n1;A;100;01;0.1;0.8;10;1\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  std::ifstream in;
  try {
    openDataFile(path.c_str(), in);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), path + ": cannot be read: Permission denied");
  }
}

TEST(DataFile, ShaderCheckOpensOnlyRegularFiles) {
  const std::string folder = makeTempFolder();
  const std::string regular = writeFile(folder, "shader", "void main() {}\n");
  std::ifstream in;
  EXPECT_TRUE(openRegularFile(regular.c_str(), in));
  std::string line;
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "void main() {}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder + "/" + std::to_string(&c - cases.data());
    c.make(path);
    std::ifstream other;
    EXPECT_FALSE(openRegularFile(path.c_str(), other));
    EXPECT_FALSE(other.good()) << "a read yields nothing";
  }
}

}  // namespace
