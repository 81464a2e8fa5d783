// Benchmarks of the two costly things the viewer does: readData and the first
// updateRepr once at start-up, and updateRepr in every frame while an arrow
// key is held. Each is measured beside what it cannot beat, in the same run:
// OpenCV's subdivision (inserts and facet list) alone on the same sites, and a
// plain pass that writes as many floats into three arrays of sss bytes. A
// closing table gives the figures and their ratios, and a child process the
// peak resident memory.
//
//   relief_bench [Google Benchmark flags]   every data set, then the table
//   relief_bench --peak-rss FOLDER          readData and one updateRepr in FOLDER,
//                                           then the peak resident memory
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "support/scene_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Swallows the progress lines of the data preparation while it is timed.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class QuietOutput {
 public:
  QuietOutput() : saved_(std::cout.rdbuf(&null_)) {}
  ~QuietOutput() { std::cout.rdbuf(saved_); }

 private:
  NullBuffer null_;
  std::streambuf* saved_;
};

// The data preparation opens its two files by name: runs with `folder` as the
// working directory for as long as it lives.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    if (getcwd(saved_, sizeof saved_) == nullptr) throw std::runtime_error("getcwd failed");
    if (chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter " + folder);
  }
  ~InFolder() {
    if (chdir(saved_) != 0) std::abort();
  }

 private:
  char saved_[4096];
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Seconds of the best call of each measurement, for the closing table.
struct Figures {
  double readData = nan;
  double firstUpdate = nan;  // the first updateRepr, right after readData
  double startUp = nan;      // readData then the first updateRepr, in one call
  double subdivisionAlone = nan;
  double update = nan, floor = nan;
  std::vector<double> pairRatios;  // start-up / subdivision alone, call by call
  std::size_t cells = 0;
  int64_t triangles = 0;
};

struct DataSet {
  std::string name;
  std::string folder;
  long towns;  // 0 for the shipped data
  Figures figures;
  std::vector<cv::Point2f> sites;  // `centers` of one readData, for the subdivision alone
};

std::vector<DataSet> dataSets;

void prepare(const DataSet& set) {
  resetSceneState();
  InFolder here(set.folder);
  QuietOutput quiet;
  readData();
}

void recordTessellationSize(DataSet& set) {
  set.figures.cells = facets.size();
  set.figures.triangles = sss / 36 - 4;
}

// Noise on a shared machine only ever adds time: each figure is the best of
// all the calls measured, and the two sides of a ratio are measured in turn,
// call after call, so that both see the same spells of load.
void keepBest(double& best, double seconds) {
  if (std::isnan(best) || seconds < best) best = seconds;
}

// The sites of the cells, exactly as readData inserted them (the seed point
// first), taken once.
void takeSites(DataSet& set) {
  if (!set.sites.empty()) return;
  prepare(set);
  set.sites = centers;
  resetSceneState();
}

// Construction, inserts, facet list and release of the subdivision alone,
// on the sites of the cells; the facet lists are dropped untimed.
double subdivisionAlone(const std::vector<cv::Point2f>& sites) {
  const int side = static_cast<int>(w);
  std::vector<std::vector<cv::Point2f>> cellCorners;
  std::vector<cv::Point2f> cellSites;
  const Clock::time_point start = Clock::now();
  {
    cv::Subdiv2D subdiv(cv::Rect(0, 0, side, side));
    for (const cv::Point2f& p : sites) subdiv.insert(p);
    subdiv.getVoronoiFacetList(std::vector<int>(), cellCorners, cellSites);
  }
  const double seconds = secondsSince(start);
  benchmark::DoNotOptimize(cellCorners.data());
  return seconds;
}

// readData and the first updateRepr from a reset scene state, as start-up
// runs them, then the subdivision alone.
void benchStartUp(benchmark::State& state, DataSet* set) {
  takeSites(*set);
  Figures& f = set->figures;
  for (auto _ : state) {
    resetSceneState();
    double read, first;
    {
      InFolder here(set->folder);
      QuietOutput quiet;
      const Clock::time_point start = Clock::now();
      readData();
      read = secondsSince(start);
      const Clock::time_point update = Clock::now();
      updateRepr(1.0f, 1.0f);
      first = secondsSince(update);
    }
    state.SetIterationTime(read + first);
    keepBest(f.readData, read);
    keepBest(f.firstUpdate, first);
    keepBest(f.startUp, read + first);
    recordTessellationSize(*set);
    resetSceneState();
    const double alone = subdivisionAlone(set->sites);
    keepBest(f.subdivisionAlone, alone);
    f.pairRatios.push_back((read + first) / alone);
  }
  state.counters["cells"] = static_cast<double>(f.cells);
  state.counters["best_ms"] = f.startUp * 1e3;
  state.counters["subdivision_best_ms"] = f.subdivisionAlone * 1e3;
}

// updateRepr as a held arrow key calls it, after the first call of start-up
// (the height scale alternates as Up and Down held in turn would leave it),
// then the memory floor of a rebuild: a plain pass that writes as many floats
// into three arrays of sss bytes.
void benchUpdateRepr(benchmark::State& state, DataSet* set) {
  Figures& f = set->figures;
  prepare(*set);
  recordTessellationSize(*set);
  updateRepr(1.0f, 1.0f);
  Clock::time_point start;

  const std::size_t floats = static_cast<std::size_t>(sss / 4);
  std::vector<float> positions(floats), colours(floats), normals(floats);
  const float scales[2] = {1.5f, 1.125f};
  int frame = 0;
  for (auto _ : state) {
    start = Clock::now();
    updateRepr(scales[frame & 1], 1.0f);
    benchmark::ClobberMemory();
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    keepBest(f.update, seconds);

    start = Clock::now();
    const float value = scales[frame & 1];
    float* p = positions.data();
    float* c = colours.data();
    float* n = normals.data();
    for (std::size_t k = 0; k < floats; ++k) {
      p[k] = value;
      c[k] = value;
      n[k] = value;
    }
    benchmark::ClobberMemory();
    keepBest(f.floor, secondsSince(start));
    ++frame;
  }
  resetSceneState();
  state.counters["triangles"] = static_cast<double>(f.triangles);
  state.counters["best_ms"] = f.update * 1e3;
  state.counters["floor_best_ms"] = f.floor * 1e3;
}

bool hasData(const std::string& folder) {
  return access((folder + "/villes.csv").c_str(), R_OK) == 0 &&
         access((folder + "/fra.geo.json").c_str(), R_OK) == 0;
}

void findDataSets() {
  dataSets.push_back({"shipped", RELIEF_SHIPPED_DATA, 0, {}, {}});
  std::stringstream towns(RELIEF_BENCH_TOWNS);
  for (std::string count; std::getline(towns, count, ',');) {
    const long n = std::stol(count);
    const std::string name = n % 1000 == 0 ? std::to_string(n / 1000) + "k" : count;
    dataSets.push_back({name, std::string(RELIEF_BENCH_DATA) + "/towns-" + count, n, {}, {}});
  }
  std::vector<DataSet> found;
  for (DataSet& set : dataSets) {
    if (hasData(set.folder)) {
      found.push_back(set);
    } else {
      std::cerr << "relief_bench: no data in " << set.folder << ", set " << set.name
                << " skipped (build the target relief_bench_data)\n";
    }
  }
  dataSets = found;
}

void registerBenchmarks() {
  for (DataSet& set : dataSets) {
    DataSet* s = &set;
    // A second or more per call from 100,000 towns on: a few repetitions.
    const int repetitions = s->towns >= 100000 ? 5 : 1;
    auto add = [&](const char* what, void (*body)(benchmark::State&, DataSet*)) {
      benchmark::RegisterBenchmark((std::string(what) + "/" + s->name).c_str(), body, s)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(repetitions);
    };
    add("startUp", benchStartUp);
    add("updateRepr", benchUpdateRepr);
  }
}

double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int reportPeakMemory(const std::string& folder) {
  {
    InFolder here(folder);
    QuietOutput quiet;
    readData();
  }
  const double afterRead = peakResidentMiB();
  updateRepr(1.0f, 1.0f);
  const double afterUpdate = peakResidentMiB();
  std::printf("%.1f %.1f\n", afterRead, afterUpdate);
  return 0;
}

// Runs this program again with --peak-rss in a fresh process, so that no
// other data set has raised the peak.
bool measurePeakMemory(const std::string& folder, double& afterRead, double& afterUpdate) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  const std::string command = "'" + std::string(self) + "' --peak-rss '" + folder + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return false;
  const int got = std::fscanf(child, "%lf %lf", &afterRead, &afterUpdate);
  return pclose(child) == 0 && got == 2;
}

std::string ms(double seconds) {
  if (std::isnan(seconds)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, seconds < 0.01 ? "%.3f" : "%.1f", seconds * 1e3);
  return text;
}

std::string ratio(double a, double b) {
  if (std::isnan(a) || std::isnan(b) || b <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", a / b);
  return text;
}

// The median of the ratios of calls measured in turn: a spell of load that
// slows one call of a pair mostly slows the other too, where the best calls
// of the two sides may come from different spells.
std::string medianRatio(std::vector<double> ratios) {
  if (ratios.empty()) return "-";
  std::sort(ratios.begin(), ratios.end());
  const std::size_t n = ratios.size();
  return ratio(n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0, 1.0);
}

void printSummary() {
  std::cout << "\nTimes in ms, best call of the run. start-up: readData then the first "
               "updateRepr; subdivision alone: Subdiv2D inserts + facet list on the same "
               "sites; own share: start-up - subdivision alone; median of pairs: of the "
               "ratios of the start-ups and the subdivisions measured in turn; floor: a plain "
               "pass writing the same floats.\n\n"
            << "| set | cells | triangles | readData | first updateRepr | start-up | "
               "subdivision alone | start-up / subdivision | median of pairs | own share | "
               "updateRepr | floor | updateRepr / floor |\n"
            << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const DataSet& set : dataSets) {
    const Figures& f = set.figures;
    if (f.cells == 0) continue;  // filtered out of this run
    std::cout << "| " << set.name << " | " << f.cells << " | " << f.triangles << " | "
              << ms(f.readData) << " | " << ms(f.firstUpdate) << " | " << ms(f.startUp) << " | "
              << ms(f.subdivisionAlone) << " | " << ratio(f.startUp, f.subdivisionAlone) << " | "
              << medianRatio(f.pairRatios) << " | " << ms(f.startUp - f.subdivisionAlone) << " | "
              << ms(f.update) << " | " << ms(f.floor) << " | " << ratio(f.update, f.floor)
              << " |\n";
  }

  for (const DataSet& set : dataSets) {
    if (set.towns != 100000) continue;
    double afterRead = 0, afterUpdate = 0;
    if (measurePeakMemory(set.folder, afterRead, afterUpdate)) {
      std::printf(
          "peak resident memory, %s: %.1f MiB (%.1f MB) after readData, %.1f MiB "
          "(%.1f MB) after the first updateRepr\n",
          set.name.c_str(), afterRead, afterRead * 1.048576, afterUpdate, afterUpdate * 1.048576);
    } else {
      std::printf("peak resident memory, %s: the child process failed\n", set.name.c_str());
    }
  }
  std::cout << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0) return reportPeakMemory(argv[2]);

  findDataSets();
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
