// Reading a GRA file and Dijkstra on it, next to LEMON's own dijkstra() on
// the same view and costs (the gap is the cost of the index translation and
// of the cost map built per call).
//
// The graph: 100 000 nodes, 10 successors each drawn at random (1 000 000
// arcs), costs uniform in [1, 100); generated here with a fixed seed.
//
//   bench_shortest_path --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <lemon/dijkstra.h>

#include "Graph.h"

namespace {

constexpr int kNodes = 100000;
constexpr int kSuccessors = 10;

const std::string& gra_text() {
  static const std::string text = [] {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> node(0, kNodes - 1);
    std::ostringstream out;
    out << kNodes << "\n";
    for (int i = 0; i < kNodes; ++i) {
      out << i << " :";
      for (int j = 0; j < kSuccessors; ++j) out << ' ' << node(rng);
      out << " -1\n";
    }
    return out.str();
  }();
  return text;
}

// The graph read once, with its costs set.
C_Graph& graph() {
  static C_Graph* g = [] {
    auto* built = new C_Graph;
    std::istringstream in(gra_text());
    built->read_directed_GRA(in);
    std::mt19937 rng(678);
    std::uniform_real_distribution<double> cost(1.0, 100.0);
    for (C_link* l : built->links) l->set_algo_cost(cost(rng));
    return built;
  }();
  return *g;
}

void BM_ReadGRA(benchmark::State& state) {
  const std::string& text = gra_text();
  for (auto _ : state) {
    auto g = std::make_unique<C_Graph>();
    std::istringstream in(text);
    g->read_directed_GRA(in);
    benchmark::DoNotOptimize(g->link_count);
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadGRA)->Unit(benchmark::kMillisecond);

void BM_ShortestPathTree(benchmark::State& state) {
  C_Graph& g = graph();
  std::vector<int> pred(kNodes);
  std::vector<float> dist(kNodes);
  for (auto _ : state) {
    g.Directed_ShortestPathTree(0, pred, dist);
    benchmark::DoNotOptimize(pred.data());
    benchmark::DoNotOptimize(dist.data());
  }
}
BENCHMARK(BM_ShortestPathTree)->Unit(benchmark::kMillisecond);

using CostMap = lemon::ListDigraph::ArcMap<double>;

std::unique_ptr<CostMap> lemon_costs(const C_Graph& g) {
  auto cost = std::make_unique<CostMap>(g.directed_view);
  for (const C_link* l : g.links) (*cost)[g.directed_view.arcFromId(l->arc_id)] = l->algo_cost;
  return cost;
}

// LEMON's function-type interface storing predecessors and distances, the
// output our tree translates into its vectors.
void BM_LemonDijkstra(benchmark::State& state) {
  C_Graph& g = graph();
  const auto cost = lemon_costs(g);
  lemon::ListDigraph::NodeMap<lemon::ListDigraph::Arc> pred(g.directed_view);
  lemon::ListDigraph::NodeMap<double> dist(g.directed_view);
  const lemon::ListDigraph::Node s = g.directed_view.nodeFromId(g.nodes[0].directed_id);
  for (auto _ : state) {
    lemon::dijkstra(g.directed_view, *cost).predMap(pred).distMap(dist).run(s);
    benchmark::DoNotOptimize(&pred);
  }
}
BENCHMARK(BM_LemonDijkstra)->Unit(benchmark::kMillisecond);

// The bare call, keeping nothing after the run.
void BM_LemonDijkstraBare(benchmark::State& state) {
  C_Graph& g = graph();
  const auto cost = lemon_costs(g);
  const lemon::ListDigraph::Node s = g.directed_view.nodeFromId(g.nodes[0].directed_id);
  for (auto _ : state) {
    lemon::dijkstra(g.directed_view, *cost).run(s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LemonDijkstraBare)->Unit(benchmark::kMillisecond);

// Single-target runs to fixed random targets; each stops once its target is
// settled.
void BM_ShortestPath(benchmark::State& state) {
  C_Graph& g = graph();
  std::mt19937 rng(91);
  std::uniform_int_distribution<int> node(1, kNodes - 1);
  std::vector<int> targets(16);
  for (int& t : targets) t = node(rng);
  std::list<int> path;
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.Directed_ShortestPath(0, targets[k++ % targets.size()], path));
  }
}
BENCHMARK(BM_ShortestPath)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
