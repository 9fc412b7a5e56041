// libFuzzer target: arbitrary bytes as a GRA file, read into a fresh graph,
// then shortest paths on what was read.
#include <cstddef>
#include <cstdint>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"
#include "invariants.h"

namespace {

// Trees and paths cost O(n + m) each; bigger graphs are only read.
constexpr int kMaxSearchedNodes = 256;

// A node count from here up to the readers' limit is legitimate, but one such
// input takes seconds under the sanitizers while an input of this size holds
// at most a few hundred blocks; mutated counts land there so often that they
// would starve the search. Counts above the limit are still fed: the reader
// refuses them at no cost.
constexpr int kMaxFuzzedNodes = 1 << 12;
constexpr int kReaderNodeLimit = 1 << 26;

void check_shortest_paths(C_Graph& g) {
  const int n = g.node_count;
  for (C_link* l : g.links) l->set_algo_cost(static_cast<double>((l->num * 7) % 5));
  std::vector<int> pred(n + 1, 77);
  std::vector<float> dist(n + 1, 7.5f);
  g.Directed_ShortestPathTree(0, pred, dist);
  if (pred[n] != 77 || dist[n] != 7.5f) fuzz::broken("tree wrote past node_count", n);
  if (pred[0] != -1 || dist[0] != 0.0f) fuzz::broken("tree root", 0);
  for (int i = 1; i < n; ++i) {
    if (pred[i] == -2 ? dist[i] != -1.0f : (pred[i] < 0 || pred[i] >= n || dist[i] < 0.0f))
      fuzz::broken("tree entry", i);
  }
  std::list<int> path = {-7};
  const double cost = g.Directed_ShortestPath(0, n - 1, path);
  const bool reached = n > 1 && pred[n - 1] != -2;
  if (reached != !path.empty()) fuzz::broken("path found iff the tree reaches the target", n);
  if (reached && (path.front() != 0 || path.back() != n - 1 || static_cast<float>(cost) != dist[n - 1]))
    fuzz::broken("path ends or cost", static_cast<long long>(path.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream probe(text);
    int announced = 0;
    if (probe >> announced && announced > kMaxFuzzedNodes && announced <= kReaderNodeLimit)
      return -1;  // not kept in the corpus
  }
  std::istringstream in(text);
  C_Graph g;
  std::string report;
  {
    fuzz::StderrCapture capture;
    g.read_directed_GRA(in);
    report = capture.text();
  }
  fuzz::check_report(report);
  if (!g.directed) fuzz::broken("undirected after a GRA read", 0);
  fuzz::check_store(g);
  if (g.node_count > 0 && g.node_count <= kMaxSearchedNodes) {
    fuzz::StderrCapture silent;  // no call here is outside the limits, so nothing is written
    check_shortest_paths(g);
    if (!silent.text().empty()) fuzz::broken("shortest paths refused a read graph", g.node_count);
  }
  return 0;
}
