// Guards the start-up failure that OpenCV's subdivision raises: its message
// ends with a line break of its own, and the viewer prints the failure as one
// line on standard error. The second case is a town table found by fuzzing
// (fixtures/sites_too_close), whose sites lie so close together once scaled
// that the subdivision's point location gives up.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "scene/data_preparation.h"
#include "support/scene_test.h"

namespace {

struct ErrorCase {
  const char* what;
  std::function<void()> run;
  const char* openCvError;  // the part of OpenCV's message that names the error
};

void outsideTheSquare() {
  cv::Subdiv2D subdiv(cv::Rect(0, 0, 1000, 1000));
  captureStdout([&] { buildTessellation(subdiv, {{200, 200}, {2000, 300}}, {}); });
}

void sitesTooClose() { readDataIn(std::string(RELIEF_FIXTURES) + "/sites_too_close"); }

const std::vector<ErrorCase> errorCases = {
    {"a site outside the subdivision's square", outsideTheSquare,
     "One of the arguments' values is out of range"},
    {"sites too close together for the point location", sitesTooClose,
     "Incorrect size of input array"},
};

using TessellationErrors = SceneTest;

TEST_F(TessellationErrors, OpenCvMessageBecomesOneLine) {
  for (const ErrorCase& c : errorCases) {
    SCOPED_TRACE(c.what);
    resetSceneState();
    try {
      c.run();
      ADD_FAILURE() << "the subdivision raised no error";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("the Voronoi tessellation failed: OpenCV(", 0), 0u) << message;
      EXPECT_NE(message.find(c.openCvError), std::string::npos) << message;
      EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
      EXPECT_NE(message.back(), ' ') << message;
    }
  }
}

}  // namespace
