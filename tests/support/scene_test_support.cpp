/*
 * Gives tests a known global scene state and turns what the code prints or leaves behind into
 * plain values. installCells mallocs the vertex arrays that resetSceneState frees, and runIn wraps
 * captureStdout in a change of working directory. That directory and std::cout's buffer belong to
 * the whole process, so calls must not run concurrently.
 */
#include "support/scene_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"

void resetSceneState() {
  altitudes.clear();
  infos2.clear();
  facets.clear();
  centers.clear();
  std::free(g_vertex_buffer_data);
  std::free(g_vertex_color_data);
  std::free(g_vertex_normal_data);
  // Cleared pointers make a second reset harmless, since free accepts null; stale ones would be
  // freed twice.
  g_vertex_buffer_data = g_vertex_color_data = g_vertex_normal_data = nullptr;
  sss = 0;
  setCellMesh({});  // the cell mesh was made from the state just emptied
}

std::string captureStdout(const std::function<void()>& body) {
  std::ostringstream captured;
  std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
  try {
    body();
  } catch (...) {
    // The buffer goes back on both paths, because captured dies with this call and std::cout would
    // keep writing into it.
    std::cout.rdbuf(saved);
    throw;
  }
  std::cout.rdbuf(saved);
  return captured.str();
}

namespace {

std::vector<std::string>& madeFolders() {
  static std::vector<std::string> folders;
  return folders;
}

void removeMadeFolders() {
  for (const std::string& folder : madeFolders()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

}  // namespace

std::string makeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/relief-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Calling empty() builds the static vector before the handler is registered; exit unwinds in
  // reverse order, so the vector still exists when the handler runs.
  if (madeFolders().empty()) std::atexit(removeMadeFolders);
  madeFolders().push_back(pattern);
  return pattern;
}

std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string writeFile(const std::string& folder, const std::string& name,
                      const std::string& content) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string runIn(const std::string& folder, const std::function<void()>& body) {
  char saved[4096];
  if (getcwd(saved, sizeof saved) == nullptr) throw std::runtime_error("getcwd failed");
  if (chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter " + folder);
  std::string out;
  try {
    out = captureStdout(body);
  } catch (...) {
    // Without the old directory, later relative paths would resolve in the wrong folder, so the
    // process stops.
    if (chdir(saved) != 0) std::abort();
    throw;
  }
  if (chdir(saved) != 0) std::abort();
  return out;
}

std::string readDataIn(const std::string& folder) { return runIn(folder, readData); }

MapEntries entriesOf(const std::map<cv::Point2f, float>& map) {
  MapEntries entries;
  for (const auto& [key, value] : map) {
    entries.emplace_back(bitsOf(key.x), bitsOf(key.y), bitsOf(value));
  }
  return entries;
}

int64_t installCells(const std::vector<std::vector<cv::Point2f>>& cells,
                     const std::vector<cv::Point2f>& sites) {
  facets = cells;
  centers = sites;
  int64_t corners = 0;
  for (const auto& cell : cells) corners += static_cast<int64_t>(cell.size());
  // Each corner makes one triangle of 9 floats, 36 bytes, and the sea quad's 4 triangles take 144:
  // cells of 3 and 4 corners give 36 * 7 + 144 = 396. Start from the reset state, as the pointers
  // below are overwritten.
  sss = 36 * corners + 144;
  g_vertex_buffer_data = static_cast<float*>(std::malloc(sss));
  g_vertex_color_data = static_cast<float*>(std::malloc(sss));
  g_vertex_normal_data = static_cast<float*>(std::malloc(sss));
  return corners;
}

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
