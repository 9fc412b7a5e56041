// Checks of ring-star solutions shared by the tests and the measurements: the
// optimum by brute force, and whether a solution read back is a ring star.
#ifndef TESTS_RINGSTARCHECK_H
#define TESTS_RINGSTARCHECK_H

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CompactMIP_RS.h"
#include "Graph.h"

// Cheapest ring star with p ring nodes, node 0 among them: every subset, every
// cycle through it, every other node assigned to its nearest ring node.
inline double brute_force(const C_Graph& g, int p) {
  const int n = g.node_count;
  double best = INFINITY;
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    if (!(mask & 1u) || __builtin_popcount(mask) != p) continue;
    std::vector<int> ring;
    for (int i = 0; i < n; ++i)
      if (mask & (1u << i)) ring.push_back(i);
    double assign = 0.0;
    for (int i = 0; i < n; ++i) {
      if (mask & (1u << i)) continue;
      double nearest = INFINITY;
      for (int r : ring) nearest = std::min(nearest, double(g.lengthTSP(i, r)));
      assign += nearest;
    }
    std::vector<int> rest(ring.begin() + 1, ring.end());
    double cycle = INFINITY;
    do {
      double len = g.lengthTSP(0, rest.front()) + double(g.lengthTSP(rest.back(), 0));
      for (std::size_t k = 0; k + 1 < rest.size(); ++k) len += g.lengthTSP(rest[k], rest[k + 1]);
      cycle = std::min(cycle, len);
    } while (std::next_permutation(rest.begin(), rest.end()));
    best = std::min(best, assign + cycle);
  }
  return best;
}

// Empty when `s` is a ring star of p ring nodes on g: node 0 on the ring,
// every other node assigned once to a ring node, the ring edges one cycle
// through exactly the ring nodes; otherwise what is wrong.
inline std::string ring_star_fault(const C_Graph& g, int p, const RingStarSolution& s) {
  const std::set<int> ring(s.ring_nodes.begin(), s.ring_nodes.end());
  if (static_cast<int>(ring.size()) != p) return "ring of " + std::to_string(ring.size()) + " nodes";
  if (!ring.count(0)) return "node 0 is not on the ring";
  std::vector<int> assigned(static_cast<std::size_t>(g.node_count), 0);
  for (auto [i, j] : s.assignments) {
    if (ring.count(i)) return std::to_string(i) + " is on the ring and assigned";
    if (!ring.count(j)) return std::to_string(i) + " assigned to " + std::to_string(j) + ", off the ring";
    ++assigned[static_cast<std::size_t>(i)];
  }
  for (int i = 0; i < g.node_count; ++i)
    if (!ring.count(i) && assigned[static_cast<std::size_t>(i)] != 1)
      return "node " + std::to_string(i) + " assigned " + std::to_string(assigned[i]) + " times";
  if (s.ring_edges.size() != ring.size()) return "ring edges do not match the ring nodes";
  std::map<int, std::vector<int>> adj;
  for (auto [i, j] : s.ring_edges) {
    if (!ring.count(i) || !ring.count(j)) return "ring edge off the ring";
    adj[i].push_back(j);
    adj[j].push_back(i);
  }
  for (int r : ring)
    if (adj[r].size() != 2) return "ring node " + std::to_string(r) + " of degree " + std::to_string(adj[r].size());
  int prev = -1, cur = 0, steps = 0;
  do {
    const std::vector<int>& nb = adj[cur];
    const int next = nb[0] != prev ? nb[0] : nb[1];
    prev = cur;
    cur = next;
    ++steps;
  } while (cur != 0 && steps <= p);
  if (steps != p) return "the ring edges are not one cycle through node 0";
  return std::string();
}

// The solution's length as the run totals it: assignments, then ring edges.
inline double ring_star_length(const C_Graph& g, const RingStarSolution& s) {
  double total = 0.0;
  for (auto [i, j] : s.assignments) total += static_cast<double>(g.lengthTSP(i, j));
  for (auto [i, j] : s.ring_edges) total += static_cast<double>(g.lengthTSP(i, j));
  return total;
}

#endif  // TESTS_RINGSTARCHECK_H
