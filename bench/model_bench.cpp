// Benchmark of the two models, `relief-export stl` (the land solid and its
// bytes) and `relief-export glb` (the file's bytes), on the shipped data and on
// synthetic sets of 10,000, 100,000 and 1,000,000 towns made by the data
// generator, and on every country folder under RELIEF_BENCH_COUNTRIES when it
// is set (folders of `make_data.py country`), with and without a plate. The data
// is read once per set, outside the timing; the counters give the facets and
// the triangles written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/glb_file.h"
#include "export/stl_file.h"
#include "mesh/land_solid.h"
#include "mesh/relief_mesh.h"
#include "support/scene_test_support.h"

namespace {

// Reads a folder's data into the scene and keeps its cell mesh.
CellMesh meshOf(const std::string& folder) {
  resetSceneState();
  readDataIn(folder);
  updateRepr(1.0f, 1.0f);
  return cellMesh();
}

void registerSet(const std::string& name, const std::string& folder) {
  auto mesh = std::make_shared<CellMesh>();
  auto load = [mesh, folder] {
    if (mesh->cells().empty()) *mesh = meshOf(folder);
  };
  for (bool plate : {false, true}) {
    benchmark::RegisterBenchmark(("stl/" + name + (plate ? "/plate" : "")).c_str(),
                                 [=](benchmark::State& state) {
                                   load();
                                   LandSolidOptions options;
                                   options.plate = plate;
                                   std::size_t facets = 0, bytes = 0;
                                   for (auto _ : state) {
                                     const LandSolid solid = buildLandSolid(*mesh, 1.0f, options);
                                     const std::string file = stlBytes(solid);
                                     facets = solid.triangles.size();
                                     bytes = file.size();
                                     benchmark::DoNotOptimize(file.data());
                                   }
                                   state.counters["facets"] = static_cast<double>(facets);
                                   state.counters["MB"] = static_cast<double>(bytes) / 1e6;
                                   state.counters["cells"] =
                                       static_cast<double>(mesh->cells().size());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
  benchmark::RegisterBenchmark(("glb/" + name).c_str(),
                               [=](benchmark::State& state) {
                                 load();
                                 std::size_t triangles = 0, bytes = 0;
                                 for (auto _ : state) {
                                   const GlbFile file = glbFile(*mesh, {}, 1.0f);
                                   triangles = file.landTriangles;
                                   bytes = file.bytes.size();
                                   benchmark::DoNotOptimize(file.bytes.data());
                                 }
                                 state.counters["triangles"] = static_cast<double>(triangles);
                                 state.counters["MB"] = static_cast<double>(bytes) / 1e6;
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(3)
      ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  registerSet("shipped", RELIEF_SHIPPED_DATA);
  for (const char* towns : {"10000", "100000", "1000000"}) {
    registerSet(std::string("synthetic-") + towns,
                std::string(RELIEF_MODEL_DATA) + "/towns-" + towns);
  }
  if (const char* countries = std::getenv("RELIEF_BENCH_COUNTRIES")) {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(countries)) {
      if (entry.is_directory()) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) registerSet(folder.filename().string(), folder.string());
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
