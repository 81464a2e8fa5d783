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
