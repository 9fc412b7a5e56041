// SVG drawings: the node cloud, and a list of segments over it, as one SVG
// picture inside an HTML page, scaled into a 500 x 500 area by the graph's
// bounding box.
#include "Graph.h"

#include "DrawingFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <locale>

namespace {

constexpr float kSide = 500.0f;

struct Point {
  double x;
  double y;
};

// Position of coordinate v on an axis whose box runs from lo to hi. Every
// step is rounded to float, as the written digits show it (x 1 on a box 0..52
// gives 9.61539, not the 9.61538 of double arithmetic).
//
// An axis of zero width (all nodes share one coordinate, a single node, or a
// graph no TSP read filled, whose coordinates and box are all 0) divides by
// zero; such a result, and any other that is not a finite number, is drawn
// at the centre of the axis so that no NaN or infinity reaches the file.
double scaled(float v, float lo, float hi) {
  const float shifted = v - lo;
  const float stretched = shifted * kSide;
  const float width = hi - lo;
  const float at = stretched / width;
  return std::isfinite(at) ? static_cast<double>(at) : static_cast<double>(kSide / 2);
}

Point picture_point(const C_Graph& g, int i) {
  const C_node& v = g.nodes[static_cast<std::size_t>(i)];
  return {scaled(v.x, g.min_x, g.max_x), scaled(v.y, g.min_y, g.max_y)};
}

bool in_range(const C_Graph& g, int i) { return i >= 0 && i < g.node_count; }

// Both writers: header, one circle per node, one red segment per pair whose
// two indices name nodes (a pair naming no node is left out), footer. The
// node cloud is the same page with no pairs.
void draw_svg(const C_Graph& g, const std::string& file, const std::list<std::pair<int, int>>& segments) {
  std::ofstream out;
  if (!open_drawing(out, file)) return;

  // Each line is flushed on its own, so a drawing cut short holds whole lines.
  out << "<html><body><svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\""
      << " width=\"100%\" height=\"100%\""
      << " viewBox=\"" << -2.0 << ' ' << -2.0 << ' ' << 507.0 << ' ' << 507.0 << "\""
      << " preserveAspectRatio=\"yes\">" << std::endl;
  out << "<g>" << std::endl;
  out << std::endl;
  for (int i = 0; i < g.node_count; ++i) {
    const Point p = picture_point(g, i);
    out << "<circle cx=\"" << p.x << "\" cy=\"" << p.y
        << "\" r=\"2\" stroke=\"0\" stroke-width=\"1\" fill=\"0\" />" << std::endl;
  }
  for (const std::pair<int, int>& s : segments) {
    if (!in_range(g, s.first) || !in_range(g, s.second)) continue;
    const Point a = picture_point(g, s.first);
    const Point b = picture_point(g, s.second);
    out << "<line x1=\"" << a.x << "\" y1=\"" << a.y << "\" x2=\"" << b.x << "\" y2=\"" << b.y
        << "\" style=\"stroke:rgb(255,0,0);stroke-width:2\" />" << std::endl;
  }
  out << std::endl;
  out << std::endl;
  out << "</g></svg></body></html>" << std::endl;

  close_drawing(out, file);
}

}  // namespace

void C_Graph::write_SVG_node_cloud(std::string stem) { draw_svg(*this, stem + "_G_nodes.svg", {}); }

void C_Graph::write_SVG_tour(std::string stem, const std::list<std::pair<int, int>>& tour_edges) {
  draw_svg(*this, stem + "_G_tour.svg", tour_edges);
}
