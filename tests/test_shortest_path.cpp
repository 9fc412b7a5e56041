// Dijkstra shortest path and shortest-path tree on the directed view.
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <lemon/dijkstra.h>

#include "Graph.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A directed graph read from GRA text, link k costing costs[k]. `before`,
// when not empty, is DIMACS text read into the same graph first; with
// failed_read_after a DIMACS read on a failed stream follows, which builds
// the undirected view again. Both leave entries of the other view in the
// shared id map, which the directed operations must not be misled by.
std::unique_ptr<C_Graph> digraph(const std::string& gra, const std::vector<double>& costs,
                                 const std::string& before = "", bool failed_read_after = false) {
  auto g = std::make_unique<C_Graph>();
  CaptureStdout();
  if (!before.empty()) {
    std::istringstream first(before);
    g->read_undirected_DIMACS(first);
  }
  std::istringstream in(gra);
  g->read_directed_GRA(in);
  if (failed_read_after) {
    std::istringstream failed("p edge 1 0\n");
    failed.setstate(std::ios::failbit);
    g->read_undirected_DIMACS(failed);
  }
  GetCapturedStdout();
  EXPECT_EQ(g->links.size(), costs.size()) << gra;
  for (std::size_t k = 0; k < costs.size() && k < g->links.size(); ++k)
    g->links[k]->set_algo_cost(costs[k]);
  return g;
}

// 0 -> 2 -> 3 and no arc 0 -> 3: read back through the other view's ids,
// 2's view node stands for node 0.
const char kNoArc03[] = "4\n0: 2 -1\n1: -1\n2: 3 -1\n3: -1\n";
const char kTwoNodes[] = "p edge 2 1\ne 1 2\n";

// 0 -> 1 (1), 0 -> 2 (2), 1 -> 3 (5), 2 -> 3 (1), 3 -> 4 (1).
const char kChain[] = "5\n0 : 1 2 -1\n1 : 3 -1\n2 : 3 -1\n3 : 4 -1\n4 : -1\n";
const std::vector<double> kChainCosts = {1, 2, 5, 1, 1};

// ---------------------------------------------------------------- known answers

struct PathCase {
  const char* name;
  const char* gra;
  std::vector<double> costs;
  int source, target;
  std::list<int> path;
  double cost;
  std::string before = "";         // see digraph()
  bool failed_read_after = false;  // see digraph()
};

const std::vector<PathCase> kPathCases = {
    {"cheaper_detour", kChain, kChainCosts, 0, 4, {0, 2, 3, 4}, 4.0},
    {"single_arc", kChain, kChainCosts, 0, 1, {0, 1}, 1.0},
    {"source_is_target", kChain, kChainCosts, 3, 3, {}, 0.0},
    {"unreachable", kChain, kChainCosts, 4, 0, {}, 0.0},
    {"no_links", "3\n", {}, 0, 2, {}, 0.0},
    {"zero_cost_arcs", "3\n0 : 1 -1\n1 : 2 -1\n2 : -1\n", {0, 0}, 0, 2, {0, 1, 2}, 0.0},
    {"cheaper_parallel_arc", "2\n0 : 1 1 -1\n1 : -1\n", {5, 2}, 0, 1, {0, 1}, 2.0},
    {"loop_ignored", "2\n0 : 0 1 -1\n1 : -1\n", {0, 3}, 0, 1, {0, 1}, 3.0},
    {"fractional_costs", "3\n0 : 1 -1\n1 : 2 -1\n2 : -1\n", {0.1, 0.2}, 0, 2, {0, 1, 2}, 0.1 + 0.2},
    {"after_other_views_were_built", kNoArc03, {1, 1}, 0, 3, {0, 2, 3}, 2.0, kTwoNodes, true},
};

class ShortestPath : public testing::TestWithParam<PathCase> {};

TEST_P(ShortestPath, GivesTheListAndItsCost) {
  const PathCase& c = GetParam();
  auto g = digraph(c.gra, c.costs, c.before, c.failed_read_after);
  std::list<int> path = {99, 98};  // discarded by every call
  CaptureStderr();
  const double cost = g->Directed_ShortestPath(c.source, c.target, path);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(path, c.path);
  EXPECT_EQ(cost, c.cost);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortestPath, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& i) { return i.param.name; });

struct TreeCase {
  const char* name;
  const char* gra;
  std::vector<double> costs;
  int root;
  std::vector<int> predecessor;
  std::vector<float> distance;
  std::string before = "";         // see digraph()
  bool failed_read_after = false;  // see digraph()
};

const std::vector<TreeCase> kTreeCases = {
    {"chain_from_0", kChain, kChainCosts, 0, {-1, 0, 0, 2, 3}, {0, 1, 2, 3, 4}},
    {"chain_from_3", kChain, kChainCosts, 3, {-2, -2, -2, -1, 3}, {-1, -1, -1, 0, 1}},
    {"no_links", "3\n", {}, 1, {-2, -1, -2}, {-1, 0, -1}},
    {"zero_cost_arcs", "3\n0 : 1 -1\n1 : 2 -1\n2 : -1\n", {0, 0}, 0, {-1, 0, 1}, {0, 0, 0}},
    {"zero_cost_back_to_root", "2\n0 : 1 -1\n1 : 0 -1\n", {0, 0}, 0, {-1, 0}, {0, 0}},
    {"cheaper_parallel_arc", "2\n0 : 1 1 -1\n1 : -1\n", {5, 2}, 0, {-1, 0}, {0, 2}},
    {"not_rounded_to_integers", "3\n0 : 1 -1\n1 : 2 -1\n2 : -1\n", {2.5, 0.2}, 0, {-1, 0, 1},
     {0, 2.5f, static_cast<float>(2.5 + 0.2)}},
    {"double_sum_then_float", "3\n0 : 1 -1\n1 : 2 -1\n2 : -1\n", {0.1, 0.2}, 0, {-1, 0, 1},
     {0, 0.1f, static_cast<float>(0.1 + 0.2)}},
    {"negative_cost_used_unchanged", "2\n0 : 1 -1\n1 : -1\n", {-1.5}, 0, {-1, 0}, {0, -1.5f}},
    {"after_other_views_were_built", kNoArc03, {1, 1}, 0, {-1, -2, 0, 2}, {0, -1, 1, 2}, kTwoNodes,
     true},
};

class ShortestPathTree : public testing::TestWithParam<TreeCase> {};

TEST_P(ShortestPathTree, WritesTheFirstNodeCountEntries) {
  const TreeCase& c = GetParam();
  auto g = digraph(c.gra, c.costs, c.before, c.failed_read_after);
  const std::size_t n = c.predecessor.size();
  // Two entries past node_count that must keep their values.
  std::vector<int> predecessor(n + 2, 77);
  std::vector<float> distance(n + 2, 7.5f);
  CaptureStderr();
  g->Directed_ShortestPathTree(c.root, predecessor, distance);
  EXPECT_EQ(GetCapturedStderr(), "");
  std::vector<int> tail_p(predecessor.begin() + n, predecessor.end());
  std::vector<float> tail_d(distance.begin() + n, distance.end());
  predecessor.resize(n);
  distance.resize(n);
  EXPECT_EQ(predecessor, c.predecessor);
  EXPECT_EQ(distance, c.distance);
  EXPECT_EQ(tail_p, std::vector<int>(2, 77));
  EXPECT_EQ(tail_d, std::vector<float>(2, 7.5f));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortestPathTree, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& i) { return i.param.name; });

TEST(ShortestPaths, SeeTheCostsAsTheyStandAtEachCall) {
  auto g = digraph(kChain, kChainCosts);
  std::list<int> path;
  EXPECT_EQ(g->Directed_ShortestPath(0, 3, path), 3.0);
  EXPECT_EQ(path, (std::list<int>{0, 2, 3}));
  g->links[1]->set_algo_cost(10.0);  // 0 -> 2
  EXPECT_EQ(g->Directed_ShortestPath(0, 3, path), 6.0);
  EXPECT_EQ(path, (std::list<int>{0, 1, 3}));
  std::vector<int> pred(5);
  std::vector<float> dist(5);
  g->Directed_ShortestPathTree(0, pred, dist);
  EXPECT_EQ(pred, (std::vector<int>{-1, 0, 0, 1, 3}));
  EXPECT_EQ(dist, (std::vector<float>{0, 1, 10, 6, 7}));
}

// With several shortest paths the choice is LEMON's own on the view: the same
// predecessors as a plain lemon::Dijkstra run, never a tie-break of ours.
TEST(ShortestPaths, TiesFollowLemonsDijkstraOnTheView) {
  // Four ways of cost 2 from 0 to 5, through 1, 2, 3 or 4.
  auto g = digraph("6\n0 : 4 3 1 2 -1\n1 : 5 -1\n2 : 5 -1\n3 : 5 -1\n4 : 5 -1\n5 : -1\n",
                   {1, 1, 1, 1, 1, 1, 1, 1});
  lemon::ListDigraph::ArcMap<double> cost(g->directed_view);
  for (const C_link* l : g->links) cost[g->directed_view.arcFromId(l->arc_id)] = l->algo_cost;
  lemon::Dijkstra<lemon::ListDigraph, lemon::ListDigraph::ArcMap<double>> lemon_run(
      g->directed_view, cost);
  lemon_run.run(g->directed_view.nodeFromId(0));
  const int via = g->directed_view.id(lemon_run.predNode(g->directed_view.nodeFromId(5)));

  std::list<int> path;
  EXPECT_EQ(g->Directed_ShortestPath(0, 5, path), 2.0);
  EXPECT_EQ(path, (std::list<int>{0, via, 5}));
  std::vector<int> pred(6);
  std::vector<float> dist(6);
  g->Directed_ShortestPathTree(0, pred, dist);
  EXPECT_EQ(pred[5], via);
  EXPECT_EQ(dist[5], 2.0f);
}

// ---------------------------------------------------------------- calls outside the limits

struct RefusedCase {
  const char* name;
  std::string gra;       // GRA text; empty for the graph given by `dimacs`
  std::string dimacs;    // DIMACS text read after the GRA text, if any
  int source, target;    // target < -100: tree call rooted at source
  std::size_t vector_size;
  const char* message;
  void (*edit)(C_Graph&) = nullptr;  // applied after the reads
};

// The view built a second time, then node 2 sent back to its first view node,
// whose arc count still matches its list: the new view node that the path and
// the tree pass through is named by no node.
void point_node_2_at_the_first_view(C_Graph& g) {
  g.construct_Directed_Lemon_Graph();
  g.nodes[2].directed_id = 2;
}

// Lists that hold each link at both ends, costs 5 and 7, and a directed view
// built from them: each link then has two opposite arcs, only one of which
// carries its cost, so a search would answer 0 along 0 1 2 where 12 is
// right, and the tree 0 for every node.
const char kUndirectedPath3[] = "p edge 3 2\ne 1 2\ne 2 3\n";

void set_costs_5_and_7(C_Graph& g) {
  g.links[0]->set_algo_cost(5.0);
  g.links[1]->set_algo_cost(7.0);
}

// A GRA read on a failed stream leaves the graph as it is and builds the
// directed view from it.
void view_from_a_failed_gra_read(C_Graph& g) {
  set_costs_5_and_7(g);
  std::istringstream failed("3\n0 : 1 -1\n1 : 2 -1\n2 : -1\n");
  failed.setstate(std::ios::failbit);
  CaptureStderr();
  g.read_directed_GRA(failed);
  GetCapturedStderr();
}

void view_built_directly(C_Graph& g) {
  set_costs_5_and_7(g);
  g.construct_Directed_Lemon_Graph();
}

void tsp_triangle_with_a_directed_view(C_Graph& g) {
  std::istringstream in("DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 0\n");
  CaptureStdout();
  ASSERT_TRUE(g.read_undirected_complete_TSP(in));
  GetCapturedStdout();
  for (C_link* l : g.links) l->set_algo_cost(l->length);
  g.construct_Directed_Lemon_Graph();
}

// Nodes 1 and 2 made to name one view node; neither has arcs, so the view
// still accounts for every listed link, and no search passes through the
// view node that no node names any more: 2 would seem reached from 0 over
// the arc to 1.
const char kOneArc[] = "3\n0 : 1 -1\n1 : -1\n2 : -1\n";
void nodes_1_and_2_share_a_view_node(C_Graph& g) {
  g.links[0]->set_algo_cost(1.0);
  g.nodes[2].directed_id = g.nodes[1].directed_id;
}

const std::vector<RefusedCase> kRefusedCases = {
    {"source_negative", kChain, "", -1, 2, 0, "source -1 is outside 0..4"},
    {"target_too_large", kChain, "", 0, 5, 0, "target 5 is outside 0..4"},
    {"root_too_large", kChain, "", 5, -999, 5, "root 5 is outside 0..4"},
    {"root_in_empty_graph", "0\n", "", 0, -999, 0, "root 0 is outside the graph"},
    {"path_in_empty_graph", "", "", 0, 0, 0, "source 0 is outside the graph"},
    {"short_predecessor_vector", kChain, "", 0, -999, 4, "hold 4 and 4 entries, fewer than the 5"},
    {"path_on_undirected_graph", "", "p edge 3 2\ne 1 2\ne 2 3\n", 0, 2, 0, "no directed view"},
    {"tree_on_undirected_graph", "", "p edge 3 2\ne 1 2\ne 2 3\n", 0, -999, 3, "no directed view"},
    // The directed view left by an earlier directed graph does not serve.
    {"links_without_arcs", kChain, "p edge 3 1\ne 1 2\n", 0, 1, 0, "link 0 of node 0 has no arc"},
    {"arcs_without_links", kChain, "p edge 3 0\n", 0, 1, 0, "node 0 has 2 arcs in it for 0"},
    {"tree_arcs_without_links", kChain, "p edge 3 0\n", 0, -999, 3, "node 0 has 2 arcs"},
    {"path_through_unnamed_view_node", kChain, "", 0, 3, 0, "does not match",
     point_node_2_at_the_first_view},
    {"tree_through_unnamed_view_node", kChain, "", 0, -999, 5, "does not match",
     point_node_2_at_the_first_view},
    {"path_with_view_from_failed_gra_read", "", kUndirectedPath3, 0, 2, 0, "not directed",
     view_from_a_failed_gra_read},
    {"tree_with_view_from_failed_gra_read", "", kUndirectedPath3, 0, -999, 3, "not directed",
     view_from_a_failed_gra_read},
    {"path_with_view_built_directly", "", kUndirectedPath3, 0, 2, 0, "not directed",
     view_built_directly},
    {"tree_with_view_built_directly", "", kUndirectedPath3, 0, -999, 3, "not directed",
     view_built_directly},
    {"path_on_tsp_graph_with_view", "", "", 0, 2, 0, "not directed",
     tsp_triangle_with_a_directed_view},
    {"tree_on_tsp_graph_with_view", "", "", 0, -999, 3, "not directed",
     tsp_triangle_with_a_directed_view},
    {"path_to_a_node_sharing_its_view_node", kOneArc, "", 0, 2, 0,
     "node 2 shares its node of the directed view with node 1", nodes_1_and_2_share_a_view_node},
    {"tree_with_nodes_sharing_a_view_node", kOneArc, "", 0, -999, 3,
     "node 2 shares its node of the directed view with node 1", nodes_1_and_2_share_a_view_node},
};

class RefusedCall : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCall, WritesOneLineAndLeavesAnEmptyResult) {
  const RefusedCase& c = GetParam();
  C_Graph g;
  if (!c.gra.empty()) {
    std::istringstream in(c.gra);
    g.read_directed_GRA(in);
  }
  if (!c.dimacs.empty()) {
    std::istringstream in(c.dimacs);
    g.read_undirected_DIMACS(in);
  }
  if (c.edit != nullptr) c.edit(g);
  std::string err;
  if (c.target < -100) {
    std::vector<int> pred(c.vector_size, 77);
    std::vector<float> dist(c.vector_size, 7.5f);
    CaptureStderr();
    g.Directed_ShortestPathTree(c.source, pred, dist);
    err = GetCapturedStderr();
    EXPECT_EQ(pred, std::vector<int>(c.vector_size, 77));
    EXPECT_EQ(dist, std::vector<float>(c.vector_size, 7.5f));
    EXPECT_EQ(err.find("Directed_ShortestPathTree: "), 0u) << err;
  } else {
    std::list<int> path = {99};
    CaptureStderr();
    EXPECT_EQ(g.Directed_ShortestPath(c.source, c.target, path), 0.0);
    err = GetCapturedStderr();
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(err.find("Directed_ShortestPath: "), 0u) << err;
  }
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCall, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

// Vectors of exactly node_count entries are enough; a longer one keeps its tail.
TEST(ShortestPathTree, AcceptsVectorsOfExactlyNodeCount) {
  auto g = digraph(kChain, kChainCosts);
  std::vector<int> pred(5, 77);
  std::vector<float> dist(9, 7.5f);
  g->Directed_ShortestPathTree(0, pred, dist);
  EXPECT_EQ(pred, (std::vector<int>{-1, 0, 0, 2, 3}));
  EXPECT_EQ(dist, (std::vector<float>{0, 1, 2, 3, 4, 7.5f, 7.5f, 7.5f, 7.5f}));
}

// A GRA file read twice: the second view follows the first in the same
// LEMON graph, and the operations work on the second.
TEST(ShortestPaths, WorkOnAViewBuiltAfterAnEarlierOne) {
  auto g = digraph(kChain, kChainCosts);
  std::istringstream again("3\n0 : 2 -1\n1 : -1\n2 : 1 -1\n");
  g->read_directed_GRA(again);
  g->links[0]->set_algo_cost(1.25);
  g->links[1]->set_algo_cost(1.0);
  std::list<int> path;
  EXPECT_EQ(g->Directed_ShortestPath(0, 1, path), 2.25);
  EXPECT_EQ(path, (std::list<int>{0, 2, 1}));
  std::vector<int> pred(3);
  std::vector<float> dist(3);
  g->Directed_ShortestPathTree(1, pred, dist);
  EXPECT_EQ(pred, (std::vector<int>{-2, -1, -2}));
}

// ---------------------------------------------------------------- cross-check

// Textbook O(n^2) Dijkstra on the arc list; infinity for unreached nodes.
std::vector<double> textbook_distances(int n, const std::vector<std::vector<std::pair<int, double>>>& out,
                                       int root) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> d(n, inf);
  std::vector<bool> done(n, false);
  d[root] = 0.0;
  for (;;) {
    int u = -1;
    for (int i = 0; i < n; ++i)
      if (!done[i] && d[i] < inf && (u < 0 || d[i] < d[u])) u = i;
    if (u < 0) break;
    done[u] = true;
    for (const auto& [v, c] : out[u])
      if (d[u] + c < d[v]) d[v] = d[u] + c;
  }
  return d;
}

TEST(ShortestPaths, AgreeWithATextbookDijkstraOnRandomDigraphs) {
  std::mt19937 rng(20240521);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 12);
    const int density = static_cast<int>(rng() % 4);  // 0: sparse .. 3: dense
    std::vector<std::vector<std::pair<int, double>>> out(n);
    std::ostringstream gra;
    std::vector<double> costs;
    gra << n << "\n";
    for (int i = 0; i < n; ++i) {
      gra << i << " :";
      const int degree = static_cast<int>(rng() % (1 + density * 2));
      for (int j = 0; j < degree; ++j) {
        const int t = static_cast<int>(rng() % n);
        // Quarter units: sums are exact in double, whatever the order.
        const double c = static_cast<double>(rng() % 40) / 4.0;
        gra << " " << t;
        out[i].emplace_back(t, c);
        costs.push_back(c);
      }
      gra << " -1\n";
    }
    auto g = digraph(gra.str(), costs);
    SCOPED_TRACE(gra.str());

    for (int r = 0; r < n; ++r) {
      const std::vector<double> d = textbook_distances(n, out, r);
      std::vector<int> pred(n);
      std::vector<float> dist(n);
      g->Directed_ShortestPathTree(r, pred, dist);
      for (int i = 0; i < n; ++i) {
        if (i == r) {
          EXPECT_EQ(pred[i], -1);
          EXPECT_EQ(dist[i], 0.0f);
        } else if (d[i] == std::numeric_limits<double>::infinity()) {
          EXPECT_EQ(pred[i], -2);
          EXPECT_EQ(dist[i], -1.0f);
        } else {
          EXPECT_EQ(dist[i], static_cast<float>(d[i])) << "root " << r << " node " << i;
          ASSERT_GE(pred[i], 0);
          // The predecessor lies on a shortest path: one of its arcs closes it.
          bool tight = false;
          for (const auto& [v, c] : out[pred[i]]) tight |= v == i && d[pred[i]] + c == d[i];
          EXPECT_TRUE(tight) << "root " << r << " node " << i << " pred " << pred[i];
        }
      }

      for (int t = 0; t < n; ++t) {
        std::list<int> path = {-7};
        const double cost = g->Directed_ShortestPath(r, t, path);
        if (t == r || d[t] == std::numeric_limits<double>::infinity()) {
          EXPECT_TRUE(path.empty());
          EXPECT_EQ(cost, 0.0);
          continue;
        }
        EXPECT_EQ(cost, d[t]) << "from " << r << " to " << t;
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.front(), r);
        EXPECT_EQ(path.back(), t);
        // Walked over its cheapest arcs, the path costs the distance.
        double walked = 0.0;
        for (auto a = path.begin(), b = std::next(a); b != path.end(); ++a, ++b) {
          double cheapest = std::numeric_limits<double>::infinity();
          for (const auto& [v, c] : out[*a])
            if (v == *b && c < cheapest) cheapest = c;
          walked += cheapest;
        }
        EXPECT_EQ(walked, d[t]) << "from " << r << " to " << t;
      }
    }
  }
}

}  // namespace
