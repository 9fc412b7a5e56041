// Checks shared by the reader fuzz targets: what a fresh graph must look like
// after any input, and a trap that makes a broken invariant a crash the
// fuzzer reports.
#ifndef FUZZ_INVARIANTS_H
#define FUZZ_INVARIANTS_H

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"

namespace fuzz {

[[noreturn]] inline void broken(const char* what, long long detail) {
  std::fprintf(stderr, "invariant broken: %s (%lld)\n", what, detail);
  std::abort();
}

// Tables, numbering, ends, lists and the view built by the reader. A link is
// listed by both ends (twice by its one node for a loop) when undirected, by
// its tail alone when directed. Nodes weigh 1 from the DIMACS and GRA
// readers, 0 from the TSP reader.
inline void check_store(const C_Graph& g, float node_weight = 1.0f) {
  const int n = g.node_count;
  if (n < 0 || static_cast<std::size_t>(n) != g.nodes.size()) broken("node_count vs nodes", n);
  if (g.link_count < 0 || static_cast<std::size_t>(g.link_count) != g.links.size())
    broken("link_count vs links", g.link_count);
  std::vector<int> listed(g.links.size(), 0);
  for (int i = 0; i < n; ++i) {
    const C_node& v = g.nodes[i];
    if (v.num != i) broken("node num", i);
    if (v.weight != node_weight) broken("node weight", i);
    for (const C_link* l : v.incident_links) {
      if (l == nullptr || l->num < 0 || l->num >= g.link_count || g.links[l->num] != l)
        broken("listed link not in the table", i);
      if (g.directed ? l->extrem1 != i : (l->extrem1 != i && l->extrem2 != i))
        broken("link listed by a node it does not leave or touch", i);
      ++listed[l->num];
    }
  }
  for (int k = 0; k < g.link_count; ++k) {
    const C_link* l = g.links[k];
    if (l == nullptr) broken("empty link slot", k);
    if (l->num != k) broken("link num", k);
    if (l->extrem1 < 0 || l->extrem1 >= n || l->extrem2 < 0 || l->extrem2 >= n)
      broken("link end outside the nodes", k);
    if (!g.directed && l->extrem1 > l->extrem2) broken("undirected ends not ordered", k);
    if (listed[k] != (g.directed ? 1 : 2)) broken("link listed a wrong number of times", k);
  }
  if (g.lemon_id_to_index.size() != static_cast<std::size_t>(n)) broken("id map size", n);
  if (g.directed) {
    if (lemon::countNodes(g.directed_view) != n) broken("directed view nodes", n);
    if (lemon::countArcs(g.directed_view) != g.link_count) broken("directed view arcs", g.link_count);
    if (lemon::countNodes(g.undirected_view) != 0) broken("undirected view after GRA", 0);
    for (int i = 0; i < n; ++i)
      if (g.nodes[i].directed_id != i || g.lemon_id_to_index.at(i) != i) broken("directed id", i);
    for (const C_link* l : g.links) {
      const lemon::ListDigraph::Arc a = g.directed_view.arcFromId(l->arc_id);
      if (l->arc_id != l->num || g.directed_view.id(g.directed_view.source(a)) != l->extrem1 ||
          g.directed_view.id(g.directed_view.target(a)) != l->extrem2)
        broken("arc of a link", l->num);
    }
  } else {
    if (lemon::countNodes(g.undirected_view) != n) broken("undirected view nodes", n);
    if (lemon::countEdges(g.undirected_view) != 2 * g.link_count)
      broken("undirected view edges", g.link_count);
    if (lemon::countNodes(g.directed_view) != 0) broken("directed view after DIMACS", 0);
    for (int i = 0; i < n; ++i)
      if (g.nodes[i].undirected_id != i || g.lemon_id_to_index.at(i) != i) broken("undirected id", i);
  }
}

// Collects what a call writes to standard error, so that a report can be
// checked to be a single line and the fuzzer's own output stays readable.
class StderrCapture {
 public:
  StderrCapture() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~StderrCapture() { std::cerr.rdbuf(saved_); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

// At most one report, one line ending in a newline.
inline void check_report(const std::string& text) {
  if (text.empty()) return;
  if (text.find('\n') != text.size() - 1) broken("report is not one line", static_cast<long long>(text.size()));
}

}  // namespace fuzz

#endif  // FUZZ_INVARIANTS_H
