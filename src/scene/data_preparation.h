// Data preparation: readData reads the town table and the border file from the
// working directory and leaves the scene state's maps, tessellation and vertex
// arrays complete. It runs once, after the window and its context exist.
#pragma once

// Runs the four stretches in order: town table, border file, site
// normalisation, tessellation. Malformed input, no site at all, a site set that
// cannot be scaled, an OpenCV error or a failed allocation throws
// std::runtime_error whose message is one line; the caller decides to stop.
void readData();
