// Definitions of the scene state. The containers are constructed in the order
// altitudes, infos2, facets, centers and destroyed in the reverse order.
#include "data/scene_state.h"

float w = 1000.0f;
double dangle = 3.14159265358979323846 / 1024;

std::map<cv::Point2f, float> altitudes;
std::map<cv::Point2f, float> infos2;
std::vector<std::vector<cv::Point2f>> facets;
std::vector<cv::Point2f> centers;

int64_t sss = 0;
float* g_vertex_buffer_data = nullptr;
float* g_vertex_color_data = nullptr;
float* g_vertex_normal_data = nullptr;

int32_t uniform_proj = 0;
int32_t uniform_view = 0;
int32_t uniform_model = 0;

namespace cv {
bool operator<(const Point2f& a, const Point2f& b) {
  if (a.x == b.x) return a.y < b.y;
  return a.x < b.x;
}
}  // namespace cv

bool sitesOrdered(const cv::Point2f& a, const cv::Point2f& b) {
  if (a.y == b.y) return a.x < b.x;
  return a.y < b.y;
}
