// libFuzzer target: arbitrary bytes as a DIMACS file, read into a fresh graph.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Graph.h"
#include "invariants.h"

namespace {

// A node count from here up to the readers' limit is legitimate, but one such
// input takes seconds under the sanitizers while an input of this size
// describes at most a few hundred links; mutated counts land there so often
// that they would starve the search. Counts above the limit are still fed:
// the reader refuses them at no cost.
constexpr int kMaxFuzzedNodes = 1 << 12;
constexpr int kReaderNodeLimit = 1 << 26;

// The node count of the problem line, found as the reader finds it; 0 when
// there is none.
int announced_nodes(const std::string& text) {
  std::istringstream in(text);
  std::string w1, w2;
  int n = 0;
  if (!(in >> w1)) return 0;
  while (in >> w2) {
    if (w1 == "p" && (w2 == "edge" || w2 == "col")) return (in >> n) ? n : 0;
    w1.swap(w2);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int announced = announced_nodes(text);
  if (announced > kMaxFuzzedNodes && announced <= kReaderNodeLimit) return -1;  // not kept
  std::istringstream in(text);
  C_Graph g;
  std::string report;
  {
    fuzz::StderrCapture capture;
    g.read_undirected_DIMACS(in);
    report = capture.text();
  }
  fuzz::check_report(report);
  if (g.directed) fuzz::broken("directed after a DIMACS read", 0);
  fuzz::check_store(g);
  return 0;
}
