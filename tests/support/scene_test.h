// The base of the unit tests that touch the scene state: every test starts
// from the empty state and leaves it empty for the next.
#pragma once

#include <gtest/gtest.h>

#include "support/scene_test_support.h"

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSceneState(); }
  void TearDown() override { resetSceneState(); }
};
