// Dijkstra shortest path and shortest-path tree on the directed view.
//
// Calls outside the operations' limits are refused before anything is
// computed: one line on standard error, the path list left empty, the tree's
// vectors left untouched. A graph whose directed view was not built for its
// current nodes and links (a TSP or DIMACS graph, or one re-read after its
// view was built) is recognised by a node or link whose id names nothing in
// the view, or by a view node whose arcs its listed links do not account for,
// so no id is ever used to index past LEMON's tables. A view that was built
// from lists holding each link at both ends is refused as well: each link
// then has two opposite arcs, and only the one its arc_id names carries its
// cost, the other costing nothing.
#include "Graph.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include <lemon/dijkstra.h>

namespace {

using Digraph = lemon::ListDigraph;
using CostMap = Digraph::ArcMap<double>;
using Dijkstra = lemon::Dijkstra<Digraph, CostMap>;

void refuse(const char* operation, const std::string& why, const char* outcome) {
  std::cerr << operation << ": " << why << "; " << outcome << std::endl;
}

std::string outside(const char* what, int index, int node_count) {
  return std::string(what) + " " + std::to_string(index) +
         (node_count > 0 ? " is outside 0.." + std::to_string(node_count - 1)
                         : " is outside the graph, which has no nodes");
}

// Copies every listed link's cost onto its arc. Returns the reason when the
// view was not built for the graph's current nodes and links: a node without
// a view node, a listed link without an arc, or a view node with arcs that no
// listed link accounts for (left by an earlier graph). The map is then partly
// filled and must not be used.
std::string fill_costs(const C_Graph& g, CostMap& cost) {
  const Digraph& view = g.directed_view;
  const std::string none = "the graph has no directed view built for its nodes and links (";
  const std::string hint = "; read_directed_GRA builds one)";
  for (int i = 0; i < g.node_count; ++i)
    if (!view.valid(view.nodeFromId(g.nodes[i].directed_id)))
      return none + "node " + std::to_string(i) + " has no node in it" + hint;
  for (int i = 0; i < g.node_count; ++i) {
    const std::list<C_link*>& listed = g.nodes[i].incident_links;
    for (const C_link* l : listed) {
      const Digraph::Arc a = view.arcFromId(l->arc_id);
      if (!view.valid(a))
        return none + "link " + std::to_string(l->num) + " of node " + std::to_string(i) +
               " has no arc in it" + hint;
      cost[a] = l->algo_cost;
    }
    std::size_t arcs = 0;
    for (Digraph::OutArcIt a(view, view.nodeFromId(g.nodes[i].directed_id)); a != lemon::INVALID; ++a)
      ++arcs;
    if (arcs != listed.size())
      return none + "node " + std::to_string(i) + " has " + std::to_string(arcs) +
             " arcs in it for " + std::to_string(listed.size()) + " listed links" + hint;
  }
  return std::string();
}

// The view's node ids mapped to the graph's node indices, read from the
// nodes' own directed_id: the shared lemon_id_to_index also holds the
// undirected view's ids, and an undirected build after the directed one
// overwrites entries the directed view still uses. -1 where no node names
// the view node. Returns the reason when two nodes name one view node: the
// search cannot tell them apart, so the answer for one would be given for
// the other too.
std::string index_by_view_id(const C_Graph& g, std::vector<int>& table) {
  table.assign(static_cast<std::size_t>(g.directed_view.maxNodeId() + 1), -1);
  for (int i = 0; i < g.node_count; ++i) {
    // fill_costs has checked that every id names a node of the view.
    int& entry = table[static_cast<std::size_t>(g.nodes[i].directed_id)];
    if (entry != -1)
      return "node " + std::to_string(i) + " shares its node of the directed view with node " +
             std::to_string(entry);
    entry = i;
  }
  return std::string();
}

// Checks what the search needs beyond the indices and fills the cost map and
// the index table; returns the reason for refusing, empty when there is none.
// The view is checked before the flag, so that a graph without a directed
// view is told so.
std::string prepare(const C_Graph& g, CostMap& cost, std::vector<int>& index) {
  std::string fault = fill_costs(g, cost);
  if (fault.empty() && !g.directed)
    fault = "the graph is not directed (a TSP or DIMACS graph lists each link at both ends; "
            "read_directed_GRA reads a directed one)";
  if (fault.empty()) fault = index_by_view_id(g, index);
  return fault;
}

const char kMismatch[] = "the directed view does not match the graph (a view node maps to no node index)";

}  // namespace

double C_Graph::Directed_ShortestPath(int source, int target, std::list<int>& path) {
  static const char kOperation[] = "Directed_ShortestPath";
  static const char kOutcome[] = "no path computed";
  path.clear();
  if (source < 0 || source >= node_count) {
    refuse(kOperation, outside("source", source, node_count), kOutcome);
    return 0.0;
  }
  if (target < 0 || target >= node_count) {
    refuse(kOperation, outside("target", target, node_count), kOutcome);
    return 0.0;
  }
  CostMap cost(directed_view, 0.0);
  std::vector<int> index;
  const std::string fault = prepare(*this, cost, index);
  if (!fault.empty()) {
    refuse(kOperation, fault, kOutcome);
    return 0.0;
  }

  Dijkstra dijkstra(directed_view, cost);
  dijkstra.init();
  const Digraph::Node s = directed_view.nodeFromId(nodes[source].directed_id);
  const Digraph::Node t = directed_view.nodeFromId(nodes[target].directed_id);
  dijkstra.addSource(s);
  // Single-target run: nodes farther from s than t are never settled.
  while (!dijkstra.emptyQueue() && dijkstra.nextNode() != t) dijkstra.processNextNode();
  // t is now next to settle, or unreachable; this settles it without
  // scanning its arcs.
  dijkstra.start(t);

  if (dijkstra.predNode(t) == lemon::INVALID) return 0.0;
  std::list<int> found{target};
  // A predecessor chain has at most node_count nodes; a longer walk means
  // the ids lead back to the wrong nodes.
  for (Digraph::Node u = dijkstra.predNode(t); u != lemon::INVALID;) {
    const int i = index[static_cast<std::size_t>(directed_view.id(u))];
    if (i < 0 || found.size() >= static_cast<std::size_t>(node_count)) {
      refuse(kOperation, kMismatch, kOutcome);
      return 0.0;
    }
    found.push_front(i);
    u = dijkstra.predNode(directed_view.nodeFromId(nodes[i].directed_id));
  }
  path.swap(found);
  return dijkstra.dist(t);
}

void C_Graph::Directed_ShortestPathTree(int root, std::vector<int>& predecessor,
                                        std::vector<float>& distance) {
  static const char kOperation[] = "Directed_ShortestPathTree";
  static const char kOutcome[] = "the vectors are left untouched";
  if (root < 0 || root >= node_count) {
    refuse(kOperation, outside("root", root, node_count), kOutcome);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(node_count);
  if (predecessor.size() < n || distance.size() < n) {
    refuse(kOperation,
           "the predecessor and distance vectors hold " + std::to_string(predecessor.size()) +
               " and " + std::to_string(distance.size()) + " entries, fewer than the " +
               std::to_string(n) + " nodes",
           kOutcome);
    return;
  }
  CostMap cost(directed_view, 0.0);
  std::vector<int> index;
  const std::string fault = prepare(*this, cost, index);
  if (!fault.empty()) {
    refuse(kOperation, fault, kOutcome);
    return;
  }

  Dijkstra dijkstra(directed_view, cost);
  dijkstra.init();
  dijkstra.addSource(directed_view.nodeFromId(nodes[root].directed_id));
  while (!dijkstra.emptyQueue()) dijkstra.processNextNode();

  // Written to scratch first so that a view the nodes' ids do not lead back
  // from leaves the caller's vectors as they were.
  std::vector<int> pred(n);
  std::vector<float> dist(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == static_cast<std::size_t>(root)) {
      pred[i] = -1;
      dist[i] = 0.0f;
      continue;
    }
    const Digraph::Node v = directed_view.nodeFromId(nodes[i].directed_id);
    const Digraph::Node u = dijkstra.predNode(v);
    if (u == lemon::INVALID) {
      pred[i] = -2;
      dist[i] = -1.0f;
      continue;
    }
    pred[i] = index[static_cast<std::size_t>(directed_view.id(u))];
    if (pred[i] < 0) {
      refuse(kOperation, kMismatch, kOutcome);
      return;
    }
    dist[i] = static_cast<float>(dijkstra.dist(v));
  }
  std::copy(pred.begin(), pred.end(), predecessor.begin());
  std::copy(dist.begin(), dist.end(), distance.begin());
}
