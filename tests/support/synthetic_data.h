// Synthetic data sets for the unit tests: tools/make_data.py writes a town
// table and a border file of a made-up land into a fresh folder.
#pragma once

#include <cstddef>
#include <string>

struct SyntheticSet {
  std::string folder;  // holds villes.csv and fra.geo.json
  std::size_t towns;   // as the generator reports them
  std::size_t border;  // border positions, as the generator reports them
};

// Runs the generator for `towns` towns from `seed`; throws std::runtime_error
// with its output when it fails or does not report what it wrote.
SyntheticSet makeSyntheticSet(int towns, int seed);
