#include "mesh/relief_mesh.h"

#include <cstdint>
#include <cstdlib>
#include <glm/glm.hpp>

#include "data/scene_state.h"

namespace {

// The sea quad: four triangles at height 0 around the centre of the map,
// covering (-0.5, -0.5) to (1.5, 1.5), each as (x, y) of its three vertices.
constexpr float seaQuad[4][6] = {
    {0.5f, 0.5f, 1.5f, -0.5f, 1.5f, 1.5f},
    {0.5f, 0.5f, -0.5f, 1.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, 1.5f, -0.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f, 1.5f, 1.5f, 1.5f},
};
constexpr float seaCentreBlue = 0.7f;  // blue of each sea triangle's first vertex
constexpr float seaRimBlue = 0.1f;     // blue of its other two

void putVertex(float* at, const glm::vec3& v) {
  at[0] = v.x;
  at[1] = v.y;
  at[2] = v.z;
}

// A corner's height: the float product, then one third of it through double.
float cornerHeight(float heightScale, float cornerSum) {
  return static_cast<float>(static_cast<double>(heightScale * cornerSum) / 3.0);
}

// One light tint channel from a draw of 0..255: 0.5 + (r / 256) / 2, exact in float.
float tintChannel(int draw) {
  const float channel = static_cast<float>(static_cast<double>(draw) / 256.0);
  return static_cast<float>(0.5 + static_cast<double>(channel) / 2.0);
}

}  // namespace

void updateRepr(float heightScale, float colorScale) {
  int64_t t = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const cv::Point2f site = centers[i];

    // The cell's tint depends only on its index.
    std::srand(static_cast<unsigned int>(i));
    const int r1 = std::rand() % 256;
    const int r2 = std::rand() % 256;
    const glm::vec3 tint(tintChannel(r1), tintChannel(r2), tintChannel(0));

    const std::vector<cv::Point2f>& corners = facets[i];
    const std::size_t n = corners.size();
    for (std::size_t j = 0; j < n; ++j) {
      const cv::Point2f u = corners[j];
      const cv::Point2f v = corners[(j + n - 1) % n];  // the corner before u, cyclic

      const glm::vec3 p0(site.x / w, site.y / w, heightScale * altitudes[site]);
      const glm::vec3 p1(u.x / w, u.y / w, cornerHeight(heightScale, altitudes[u]));
      const glm::vec3 p2(v.x / w, v.y / w, cornerHeight(heightScale, altitudes[v]));
      const float grey = colorScale * infos2[site];
      // The triangle runs clockwise seen from above when the corners run
      // counter-clockwise, so the negated cross product points up.
      const glm::vec3 normal = -glm::normalize(glm::cross(p1 - p0, p2 - p0));

      float* position = g_vertex_buffer_data + 9 * t;
      float* colour = g_vertex_color_data + 9 * t;
      float* normals = g_vertex_normal_data + 9 * t;
      putVertex(position + 0, p0);
      putVertex(position + 3, p1);
      putVertex(position + 6, p2);
      putVertex(colour + 0, glm::vec3(grey));
      putVertex(colour + 3, tint);
      putVertex(colour + 6, tint);
      putVertex(normals + 0, normal);
      putVertex(normals + 3, normal);
      putVertex(normals + 6, normal);
      ++t;
    }
  }

  // The sea quad; its normals were set once when the arrays were allocated.
  for (int k = 0; k < 4; ++k, ++t) {
    float* position = g_vertex_buffer_data + 9 * t;
    float* colour = g_vertex_color_data + 9 * t;
    for (int v = 0; v < 3; ++v) {
      putVertex(position + 3 * v, glm::vec3(seaQuad[k][2 * v], seaQuad[k][2 * v + 1], 0.0f));
      putVertex(colour + 3 * v, glm::vec3(0.0f, 0.0f, v == 0 ? seaCentreBlue : seaRimBlue));
    }
  }
}
