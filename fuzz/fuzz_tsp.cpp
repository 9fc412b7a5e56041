// libFuzzer target: arbitrary bytes as a TSP coordinate file, read into a
// fresh graph and into one that holds an earlier instance. A refusal leaves
// the earlier instance as it was; a read gives the complete graph on the
// entries, the same whichever graph it was read into.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"
#include "invariants.h"

namespace {

// The reader builds all n(n-1)/2 links: a few hundred nodes already take
// a while under the sanitizers, and mutated counts would starve the search.
// Counts above the reader's limit are still fed: it refuses them at no cost.
constexpr int kMaxFuzzedNodes = 1 << 8;
constexpr int kReaderNodeLimit = 46341;

// The earlier instance: three nodes, so three links and six view edges.
const char kEarlier[] = "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 0\n";
constexpr int kEarlierNodes = 3;
constexpr int kEarlierEdges = 6;

// The node count as the reader reads it; 0 when there is none.
int announced_nodes(const std::string& text) {
  std::istringstream in(text);
  std::string w;
  while (in >> w && w != "DIMENSION") {
  }
  if (!(in >> w)) return 0;
  int n = 0;
  if (w == ":") return (in >> n) ? n : 0;
  std::istringstream count(w);
  return (count >> n) ? n : 0;
}

struct Read {
  bool ok;
  std::string error;
  std::string out;
};

Read read_into(C_Graph& g, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
  Read r;
  r.ok = g.read_undirected_complete_TSP(in, &r.error);
  std::cout.rdbuf(saved);
  r.out = out.str();
  return r;
}

// What the tables say, view ids counted from the first view node and edge of
// the read that made them.
std::vector<double> picture(const C_Graph& g, int first_node, int first_edge) {
  std::vector<double> p = {double(g.directed), double(g.node_count), double(g.link_count),
                           g.max_x, g.max_y, g.min_x, g.min_y};
  for (const C_node& v : g.nodes) {
    p.insert(p.end(), {double(v.num), v.weight, v.x, v.y, double(v.undirected_id - first_node),
                       double(v.directed_id)});
    for (const C_link* l : v.incident_links) p.push_back(l->num);
  }
  for (const C_link* l : g.links)
    p.insert(p.end(), {double(l->num), double(l->extrem1), double(l->extrem2), l->length,
                       double(l->edge_id - first_edge), double(l->arc_id)});
  return p;
}

// The complete graph on the nodes read, numbered pair by pair.
void check_complete(const C_Graph& g) {
  const int n = g.node_count;
  if (g.link_count != n * (n - 1) / 2) fuzz::broken("link count of a complete graph", n);
  float max_x = 0.0f, max_y = 0.0f, min_x = 1000000.0f, min_y = 1000000.0f;
  for (const C_node& v : g.nodes) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) fuzz::broken("coordinate not finite", v.num);
    if (v.incident_links.size() != static_cast<std::size_t>(n - 1)) fuzz::broken("node degree", v.num);
    max_x = std::fmax(max_x, v.x);
    max_y = std::fmax(max_y, v.y);
    min_x = std::fmin(min_x, v.x);
    min_y = std::fmin(min_y, v.y);
  }
  if (max_x != g.max_x || max_y != g.max_y || min_x != g.min_x || min_y != g.min_y)
    fuzz::broken("bounding box", n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const int k = i * (n - 1) - i * (i - 1) / 2 + (j - i - 1);
      const C_link* l = g.links[k];
      if (l->extrem1 != i || l->extrem2 != j) fuzz::broken("link numbering", k);
      if (!(l->length == g.lengthTSP(i, j))) fuzz::broken("link length", k);
      if (l->edge_id != j * (n - 1) + i) fuzz::broken("edge id", k);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int announced = announced_nodes(text);
  if (announced > kMaxFuzzedNodes && announced <= kReaderNodeLimit) return -1;  // not kept

  C_Graph fresh;
  const Read r = read_into(fresh, text);
  fuzz::check_store(fresh, 0.0f);
  if (r.ok) {
    if (r.out != std::to_string(fresh.node_count) + "\n") fuzz::broken("count printed", fresh.node_count);
    check_complete(fresh);
  } else {
    if (!r.out.empty()) fuzz::broken("printed on a refusal", static_cast<long long>(r.out.size()));
    if (r.error.empty() || r.error.find('\n') != std::string::npos)
      fuzz::broken("reason is not one line", static_cast<long long>(r.error.size()));
    if (fresh.node_count != 0) fuzz::broken("refusal filled a fresh graph", fresh.node_count);
  }

  C_Graph used;
  if (!read_into(used, kEarlier).ok) fuzz::broken("earlier instance refused", 0);
  const std::vector<double> earlier = picture(used, 0, 0);
  const std::map<int, int> earlier_ids = used.lemon_id_to_index;
  const Read again = read_into(used, text);
  if (again.ok != r.ok || again.error != r.error || again.out != r.out)
    fuzz::broken("read differs on a used graph", again.ok);
  int view_nodes = kEarlierNodes, view_edges = kEarlierEdges;
  std::map<int, int> ids = earlier_ids;
  if (again.ok) {
    if (picture(used, kEarlierNodes, kEarlierEdges) != picture(fresh, 0, 0))
      fuzz::broken("tables differ on a used graph", used.node_count);
    view_nodes += used.node_count;
    view_edges += 2 * used.link_count;
    for (int i = 0; i < used.node_count; ++i) ids[kEarlierNodes + i] = i;
  } else if (picture(used, 0, 0) != earlier) {
    fuzz::broken("refusal changed the earlier graph", used.node_count);
  }
  if (lemon::countNodes(used.undirected_view) != view_nodes ||
      lemon::countEdges(used.undirected_view) != view_edges || used.lemon_id_to_index != ids)
    fuzz::broken("view or id map of a used graph", used.node_count);
  return 0;
}
