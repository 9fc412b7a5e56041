// Circuit detection among a selection of nodes: one depth-first search that
// follows links from extrem1 to extrem2, shared by detect_circuit and
// return_circuit.
#include "Graph.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <utility>
#include <vector>

namespace {

enum : int { kLeftOut = -1, kUnvisited = 0, kOnPath = 1, kFinished = 2 };

// Predecessor values besides node indices.
enum : int { kNeverEntered = -2, kRoot = -1 };

// Runs the search and returns the entry node of the first circuit found, or -1
// when the selected nodes hold none. When `predecessor` is given it is filled
// as the search goes: for each node entered, the extrem1 of the link that led
// into it (kRoot for a root); for the entry node, the extrem1 of the closing
// link.
//
// The search keeps its path on an explicit stack rather than the call stack,
// so a path through millions of nodes needs no deep recursion. Entries past
// the end of `selection` count as left out, and a link whose extrem2 is not a
// node index is passed over like a link into a left-out node.
int find_circuit(const C_Graph& g, const std::vector<int>& selection,
                 std::vector<int>* predecessor) {
  const int n = g.node_count;
  if (n <= 0) return -1;

  std::vector<int> state(static_cast<std::size_t>(n), kLeftOut);
  const int given = static_cast<int>(std::min(selection.size(), static_cast<std::size_t>(n)));
  int selected = 0;
  for (int i = 0; i < given; ++i) {
    if (selection[i] == 1) {
      state[i] = kUnvisited;
      ++selected;
    }
  }
  if (predecessor) predecessor->assign(static_cast<std::size_t>(n), kNeverEntered);

  // (node, the next link to follow in its incident_links)
  std::vector<std::pair<int, std::list<C_link*>::const_iterator>> stack;
  int visited = 0;
  int next_root = 0;  // states never return to unvisited, so roots only move up
  while (visited != selected) {
    while (state[next_root] != kUnvisited) ++next_root;
    const int root = next_root;
    stack.emplace_back(root, g.nodes[root].incident_links.cbegin());
    state[root] = kOnPath;
    ++visited;
    if (predecessor) (*predecessor)[root] = kRoot;

    while (!stack.empty()) {
      auto& top = stack.back();
      if (top.second == g.nodes[top.first].incident_links.cend()) {
        state[top.first] = kFinished;
        stack.pop_back();
        continue;
      }
      const C_link* l = *top.second++;
      const int w = l->extrem2;
      if (w < 0 || w >= n) continue;
      if (state[w] == kUnvisited) {
        if (predecessor) (*predecessor)[w] = l->extrem1;
        state[w] = kOnPath;
        ++visited;
        stack.emplace_back(w, g.nodes[w].incident_links.cbegin());  // `top` is not used past this point
      } else if (state[w] == kOnPath) {
        if (predecessor) (*predecessor)[w] = l->extrem1;
        return w;
      }
    }
  }
  return -1;
}

}  // namespace

bool C_Graph::detect_circuit(const std::vector<int>& selection) {
  return find_circuit(*this, selection, nullptr) >= 0;
}

bool C_Graph::return_circuit(const std::vector<int>& selection, std::list<int>& circuit) {
  // The circuit is read back along the predecessors, which are the extrem1 of
  // the links followed; that walk leads back to the entry node only when every
  // link followed starts at the node whose list holds it. An undirected read
  // lists each link at both ends, so such a graph is refused instead of
  // handing back nodes that do not form a circuit.
  const std::size_t given =
      std::min(selection.size(), static_cast<std::size_t>(std::max(node_count, 0)));
  for (std::size_t i = 0; i < given; ++i) {
    if (selection[i] != 1) continue;
    for (const C_link* l : nodes[i].incident_links) {
      if (l->extrem1 != static_cast<int>(i)) {
        std::cerr << "return_circuit: link " << l->num << " (" << l->extrem1 << ", " << l->extrem2
                  << ") in the list of node " << i
                  << " does not leave that node; circuits are read back only on directed graphs"
                  << std::endl;
        return false;
      }
    }
  }

  std::vector<int> predecessor;
  const int entry = find_circuit(*this, selection, &predecessor);
  if (entry < 0) return false;
  circuit.push_back(entry);
  for (int v = predecessor[entry]; v != entry; v = predecessor[v]) circuit.push_back(v);
  return true;
}
