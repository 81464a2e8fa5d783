/*
 * Runs the Python generator as a child process, collects its standard output and reads the two
 * counts from its report. The folder comes from makeTempFolder, which removes it at exit.
 */
#include "support/synthetic_data.h"

#include <cstdio>
#include <regex>
#include <stdexcept>

#include "support/scene_test_support.h"

SyntheticSet makeSyntheticSet(int towns, int seed) {
  SyntheticSet set{makeTempFolder(), 0, 0};
  const std::string command = std::string(RELIEF_PYTHON) + " " + RELIEF_TOOLS +
                              "/make_data.py synthetic --towns " + std::to_string(towns) +
                              " --seed " + std::to_string(seed) + " --out " + set.folder;
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pclose(pipe);

  std::smatch said;
  // Success needs both a zero exit status and the report line; "wrote 50 towns and 12 border"
  // yields 50 and 12.
  if (status != 0 ||
      !std::regex_search(out, said, std::regex("wrote (\\d+) towns and (\\d+) border"))) {
    throw std::runtime_error(command + " failed:\n" + out);
  }
  set.towns = std::stoul(said[1].str());
  set.border = std::stoul(said[2].str());
  return set;
}
