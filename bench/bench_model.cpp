// Cost of the steps before the solver: reading a large TSP instance, and
// building + exporting the compact ring-star model.
//
//   bench_model --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   bench_model --read-only 2000   (reads one instance and exits: for /usr/bin/time -v)
//   bench_model --export FILE.tsp P OUT.lp
//                                  (writes the model the program would solve,
//                                   without solving it: bench/solver_defaults.sh)
//
// The read benchmark also reports the process's peak resident set size as the
// counter peak_rss_MB; run it alone (--benchmark_filter=BM_ReadTSP) for a
// figure that no other benchmark has inflated.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "CompactMIP_RS.h"
#include "Graph.h"
#include "Mip.h"

namespace {

// A TSPLIB-style instance of n uniform integer points in [0, 1000]^2; fixed
// seed so every run reads the same text.
std::string make_instance(int n, unsigned seed = 12345) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coord(0, 1000);
  std::ostringstream os;
  os << "NAME : bench" << n << "\nTYPE : TSP\nDIMENSION : " << n
     << "\nEDGE_WEIGHT_TYPE : EUC_2D\nNODE_COORD_SECTION\n";
  for (int i = 1; i <= n; ++i) {
    const int x = coord(rng);
    const int y = coord(rng);
    os << i << " " << x << " " << y << "\n";
  }
  os << "EOF\n";
  return os.str();
}

// The reader and the model builder print progress lines on standard output;
// inside a benchmark they would drown its table, so they go nowhere.
class QuietCout {
 public:
  QuietCout() : saved_(std::cout.rdbuf(nullptr)) {}
  ~QuietCout() { std::cout.rdbuf(saved_); }
  QuietCout(const QuietCout&) = delete;
  QuietCout& operator=(const QuietCout&) = delete;

 private:
  std::streambuf* saved_;
};

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void read_once(const std::string& text) {
  std::istringstream in(text);
  C_Graph g;
  std::string why;
  if (!g.read_undirected_complete_TSP(in, &why)) {
    std::cerr << "generated instance rejected: " << why << std::endl;
    std::exit(1);
  }
  benchmark::DoNotOptimize(g.link_count);
}

void BM_ReadTSP(benchmark::State& state) {
  const std::string text = make_instance(static_cast<int>(state.range(0)));
  QuietCout quiet;
  for (auto _ : state) read_once(text);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ReadTSP)->Arg(2000)->Unit(benchmark::kMillisecond);

std::string temp_lp_path() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/bench_model_" +
         std::to_string(getpid()) + ".lp";
}

void BM_BuildAndExport(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QuietCout quiet;
  C_Graph g;
  {
    std::istringstream in(make_instance(n));
    if (!g.read_undirected_complete_TSP(in)) {
      state.SkipWithError("generated instance rejected");
      return;
    }
  }
  const std::string path = temp_lp_path();
  for (auto _ : state) {
    mip::Env env;
    mip::Model model(env);
    VarTable y, x, z;
    build_compact_model(env, model, g, n / 2, y, x, z);
    mip::Solver solver(model);
    solver.exportModel(path);
    env.end();
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_BuildAndExport)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A single read and nothing else, so that an outside measure of peak
  // memory sees only the reader.
  if (argc == 3 && std::strcmp(argv[1], "--read-only") == 0) {
    const std::string text = make_instance(std::atoi(argv[2]));
    read_once(text);
    std::printf("peak_rss_MB %.1f\n", peak_rss_mb());
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "--export") == 0) {
    std::ifstream in(argv[2]);
    C_Graph g;
    std::string why;
    if (!in || !g.read_undirected_complete_TSP(in, &why)) {
      std::cerr << "cannot read " << argv[2] << ": " << why << std::endl;
      return 1;
    }
    mip::Env env;
    int status = 0;
    try {
      mip::Model model(env);
      VarTable y, x, z;
      build_compact_model(env, model, g, parse_p(argv[3]), y, x, z);
      mip::Solver solver(model);
      solver.exportModel(argv[4]);
    } catch (const std::exception& e) {
      std::cerr << "export failed: " << e.what() << std::endl;
      status = 1;
    }
    env.end();
    return status;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
