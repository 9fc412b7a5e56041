// Cost of the global minimum cut on a dense-ish DIMACS graph and of circuit
// detection on GRA paths of one and two million nodes (the search must stay
// linear: twice the nodes, about twice the time).
//
//   bench_cut_circuit --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Each benchmark reads its graph once, outside the timed loop. The counters
// graph_rss_MB and peak_rss_MB are the process's peak resident set size after
// the read and after the timed runs; run one benchmark alone
// (--benchmark_filter=...) so that no other benchmark's graph inflates them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <iostream>
#include <list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"

namespace {

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Page faults per call of the timed loop. glibc's malloc recycles freed
// blocks of up to 32 MB but maps larger ones afresh on every call, so from
// about 1.5 million nodes on the search's stack is faulted in each time; this
// counter shows that share of the time (GLIBC_TUNABLES=glibc.malloc.mmap_threshold=...
// moves the boundary).
void count_faults(benchmark::State& state, long before) {
  state.counters["faults_per_call"] =
      static_cast<double>(minor_faults() - before) / static_cast<double>(state.iterations());
}

// n nodes and m edges between uniformly drawn distinct ends, plus a path
// through all nodes so that the graph is connected; fixed seed.
std::string make_dimacs(int n, int m, unsigned seed = 4242) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> node(1, n);
  std::ostringstream os;
  os << "c random graph for the minimum cut benchmark\np edge " << n << " " << m << "\n";
  for (int i = 1; i < n; ++i) os << "e " << i << " " << i + 1 << "\n";
  for (int k = n - 1; k < m; ++k) {
    int u = node(rng), v = node(rng);
    while (v == u) v = node(rng);
    os << "e " << u << " " << v << "\n";
  }
  return os.str();
}

// The path 0 -> 1 -> ... -> n-1, closed by one arc back to 0 when `closed`:
// the search walks the whole path before it meets (or fails to meet) a circuit.
std::string make_gra_path(int n, bool closed) {
  std::string s = std::to_string(n) + "\n";
  s.reserve(static_cast<std::size_t>(n) * 20);
  for (int i = 0; i < n; ++i) {
    s += std::to_string(i);
    s += " : ";
    if (i + 1 < n) {
      s += std::to_string(i + 1);
      s += ' ';
    } else if (closed) {
      s += "0 ";
    }
    s += "-1\n";
  }
  return s;
}

void BM_MinimumCut(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int m = static_cast<int>(state.range(1));
  C_Graph g;
  {
    std::istringstream in(make_dimacs(n, m));
    g.read_undirected_DIMACS(in);
  }
  // Costs in [0, max): 10 keeps the total near 500 000 (the int run), 30 near
  // 1 500 000, above half the int range in thousandths (the 64-bit run).
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> cost(0.0, static_cast<double>(state.range(2)));
  for (C_link* l : g.links) l->set_algo_cost(cost(rng));
  state.counters["graph_rss_MB"] = peak_rss_mb();

  std::list<int> side;
  double value = 0.0;
  for (auto _ : state) {
    value = g.Undirected_MinimumCut(side);
    if (side.empty()) state.SkipWithError("the cut was refused");
    benchmark::DoNotOptimize(value);
  }
  state.counters["cut_value"] = value;
  state.counters["side_size"] = static_cast<double>(side.size());
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_MinimumCut)
    ->Args({2000, 100000, 10})
    ->Args({2000, 100000, 30})
    ->Unit(benchmark::kMillisecond);

void read_path(C_Graph& g, int n, bool closed) {
  std::istringstream in(make_gra_path(n, closed));
  g.read_directed_GRA(in);
}

// A path through every node, closed into one circuit by a last arc back to
// its start (range(1) = 1) or left open (0): the search walks the whole path
// either way.
void BM_DetectCircuit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool closed = state.range(1) != 0;
  C_Graph g;
  read_path(g, n, closed);
  const std::vector<int> selection(static_cast<std::size_t>(n), 1);
  state.counters["graph_rss_MB"] = peak_rss_mb();
  const long faults = minor_faults();
  for (auto _ : state) {
    const bool found = g.detect_circuit(selection);
    if (found != closed) state.SkipWithError("wrong answer on the path");
    benchmark::DoNotOptimize(found);
  }
  count_faults(state, faults);
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DetectCircuit)
    ->ArgNames({"n", "closed"})
    ->ArgsProduct({{1000000, 2000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_ReturnCircuit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  C_Graph g;
  read_path(g, n, true);
  const std::vector<int> selection(static_cast<std::size_t>(n), 1);
  state.counters["graph_rss_MB"] = peak_rss_mb();
  const long faults = minor_faults();
  for (auto _ : state) {
    std::list<int> circuit;
    const bool found = g.return_circuit(selection, circuit);
    if (!found || static_cast<int>(circuit.size()) != n)
      state.SkipWithError("the circuit should run through every node");
    benchmark::DoNotOptimize(circuit);
  }
  count_faults(state, faults);
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReturnCircuit)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
