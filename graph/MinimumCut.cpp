// Global minimum cut of the undirected view with LEMON's Nagamochi-Ibaraki
// algorithm, on integer capacities counted in thousandths of a cost unit.
#include "Graph.h"

#include <lemon/adaptors.h>
#include <lemon/core.h>
#include <lemon/nagamochi_ibaraki.h>

#include <climits>
#include <iostream>
#include <string>

namespace {

using View = lemon::ListGraph;
using CapacityMap = View::EdgeMap<int>;
using CutMap = View::NodeMap<bool>;
using OwnNodes = lemon::FilterNodes<const View, const View::NodeMap<bool>>;

// Inputs the algorithm cannot take: say why on standard error and report no
// side, so that a caller never mistakes the refusal for a real cut.
double refuse(std::list<int>& cut_side, const std::string& why) {
  std::cerr << "Undirected_MinimumCut: " << why << std::endl;
  cut_side.clear();
  return 0.0;
}

// One run of LEMON's algorithm: init, then phase after phase until it reports
// the end; copies the side into `cut` and returns the value in thousandths.
template <typename Graph, typename Capacities>
long long run_nagamochi_ibaraki(const Graph& view, const Capacities& capacity, CutMap& cut) {
  lemon::NagamochiIbaraki<Graph, Capacities> algorithm(view, capacity);
  algorithm.init();
  while (!algorithm.processNextPhase()) {
  }
  algorithm.minCutMap(cut);
  return algorithm.minCutValue();
}

// Whether edge e joins the view nodes of ids a and b, in either direction.
bool joins(const View& view, View::Edge e, int a, int b) {
  const int u = view.id(view.u(e)), v = view.id(view.v(e));
  return (u == a && v == b) || (u == b && v == a);
}

}  // namespace

double C_Graph::Undirected_MinimumCut(std::list<int>& cut_side) {
  // LEMON's algorithm needs at least one node.
  if (node_count <= 0) {
    cut_side.clear();
    return 0.0;
  }

  // Without this the algorithm would run on a view that is not this graph (a
  // directed read builds none) or index its maps with foreign ids.
  const int view_nodes = lemon::countNodes(undirected_view);
  if (view_nodes < node_count)
    return refuse(cut_side, "the graph has no undirected view (it holds " +
                                std::to_string(view_nodes) + " nodes for " +
                                std::to_string(node_count) + " graph nodes)");
  // The view nodes that this graph's nodes name; a view built more than once
  // holds others too (see the run below).
  View::NodeMap<bool> own(undirected_view, false);
  for (int i = 0; i < node_count; ++i) {
    const View::Node v = undirected_view.nodeFromId(nodes[i].undirected_id);
    if (!undirected_view.valid(v))
      return refuse(cut_side, "node " + std::to_string(i) + " has no node in the undirected view");
    if (own[v])
      return refuse(cut_side, "node " + std::to_string(i) +
                                  " shares its node of the undirected view with another node");
    own[v] = true;
  }

  CapacityMap capacity(undirected_view, 0);
  CutMap cut(undirected_view, false);

  // Each link counts once, on the edge its edge_id names, whichever ends list
  // it: the view holds two parallel edges per link listed at both ends, one
  // per link listed at its tail alone (a directed read whose undirected view
  // was built after it). Loops cannot cross a cut and are passed over.
  long long total = 0;
  for (const C_link* l : links) {
    const int a = l->extrem1, b = l->extrem2;
    if (a == b) continue;
    // Named only when refused: the loop runs over every link of the graph.
    auto which = [&] {
      return "link " + std::to_string(l->num) + " (" + std::to_string(a) + ", " +
             std::to_string(b) + ")";
    };
    if (a < 0 || a >= node_count || b < 0 || b >= node_count)
      return refuse(cut_side, which() + " has an end outside the graph's nodes");
    const View::Edge e = undirected_view.edgeFromId(l->edge_id);
    if (!undirected_view.valid(e) ||
        !joins(undirected_view, e, nodes[a].undirected_id, nodes[b].undirected_id))
      return refuse(cut_side, which() + " has no edge in the undirected view");
    const double cost = l->algo_cost;
    if (!(cost >= 0.0))
      return refuse(cut_side,
                    which() + " has a negative or undefined cost " + std::to_string(cost));
    const double thousandths = cost * 1000.0;
    if (thousandths >= 2147483648.0)
      return refuse(cut_side, which() + " has cost " + std::to_string(cost) +
                                  ", beyond the largest capacity 2147483.647");
    // The conversion truncates toward zero: a fraction of a thousandth is
    // dropped, never rounded up.
    const int c = static_cast<int>(thousandths);
    total += c;
    if (total > INT_MAX)
      return refuse(cut_side,
                    "the capacities of all links add up beyond 2147483647 thousandths "
                    "(total cost above 2147483.647)");
    capacity[e] = c;
  }

  // LEMON's int arithmetic breaks above half the int range: within a phase it
  // adds a node's capacity sum to the running cut value before subtracting
  // twice a priority (up to twice the total), and when no node's sum is below
  // the largest int its init marks no node and writes out of bounds. There the
  // same run is made on 64-bit capacities. Every value it compares is a cut or
  // a sum of at most the total, so it reports the cut that the int run would
  // report if its sums could not overflow.
  auto run = [&](const auto& graph) {
    if (total <= INT_MAX / 2) return run_nagamochi_ibaraki(graph, capacity, cut);
    View::EdgeMap<long long> wide(undirected_view);
    for (View::EdgeIt e(undirected_view); e != lemon::INVALID; ++e) wide[e] = capacity[e];
    return run_nagamochi_ibaraki(graph, wide, cut);
  };
  // A view read into twice (a reader called again, or on a failed stream)
  // still holds the nodes of the earlier build: a separate component that
  // would always win with a cut of 0. The run then sees only the nodes that
  // this graph's nodes name. Filtering keeps the view's node and edge order,
  // so the side is the one a single read would give.
  const long long thousandths =
      view_nodes == node_count ? run(undirected_view) : run(OwnNodes(undirected_view, own));
  const double value = static_cast<double>(thousandths) / 1000.0;

  // Emptied only now, after the run, so that the side is the only content.
  cut_side.clear();
  for (int i = 0; i < node_count; ++i)
    if (cut[undirected_view.nodeFromId(nodes[i].undirected_id)]) cut_side.push_back(i);
  return value;
}
