// Global minimum cut: the value in cost units from truncated thousandths, the
// reported side, and the refusal of inputs the algorithm cannot take.
#include "Graph.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Link {
  int u;
  int v;
  double cost;
};

// An undirected graph as the DIMACS reader lays it out: extrem1 <= extrem2,
// every link in the lists of both ends (twice in its node's list for a loop),
// then the undirected view and the costs.
void build(C_Graph& g, int n, const std::vector<Link>& links, bool with_view = true) {
  g.directed = false;
  g.node_count = n;
  g.nodes.resize(n);
  for (int i = 0; i < n; ++i) g.nodes[i].num = i;
  for (const Link& d : links) {
    C_link* l = new C_link;
    l->num = static_cast<int>(g.links.size());
    l->extrem1 = std::min(d.u, d.v);
    l->extrem2 = std::max(d.u, d.v);
    l->set_algo_cost(d.cost);
    g.nodes[d.u].incident_links.push_back(l);
    g.nodes[d.v].incident_links.push_back(l);
    g.links.push_back(l);
  }
  g.link_count = static_cast<int>(g.links.size());
  if (with_view) g.construct_Undirected_Lemon_Graph();
}

long long capacity(double cost) { return static_cast<long long>(cost * 1000.0); }

// Capacity, in thousandths, of the links with exactly one end in `side`.
long long crossing(const std::vector<Link>& links, const std::vector<bool>& side) {
  long long sum = 0;
  for (const Link& d : links)
    if (side[d.u] != side[d.v]) sum += capacity(d.cost);
  return sum;
}

std::vector<bool> membership(int n, const std::list<int>& cut_side) {
  std::vector<bool> in(n, false);
  for (int i : cut_side) in.at(i) = true;
  return in;
}

// What every reported cut must satisfy: the side is ascending, within range,
// a non-empty proper subset for two or more nodes, and its crossing capacity
// is the value returned.
void expect_consistent_cut(int n, const std::vector<Link>& links, double value,
                           const std::list<int>& cut_side) {
  ASSERT_FALSE(cut_side.empty());
  for (auto it = cut_side.begin(), next = std::next(it); next != cut_side.end(); ++it, ++next)
    EXPECT_LT(*it, *next) << "side not strictly ascending";
  EXPECT_GE(cut_side.front(), 0);
  EXPECT_LT(cut_side.back(), n);
  if (n >= 2) {
    EXPECT_LT(static_cast<int>(cut_side.size()), n) << "side is the whole node set";
  }
  EXPECT_EQ(static_cast<double>(crossing(links, membership(n, cut_side))) / 1000.0, value);
}

struct CutCase {
  std::string name;
  int n;
  std::vector<Link> links;
  double value;
  std::vector<std::list<int>> sides;  // the acceptable sides; empty: any consistent one
  // When not empty, the graph is read from this GRA text instead (its links
  // must be `links`, in order), after the DIMACS text `before` if any, and a
  // DIMACS read on a failed stream then builds its undirected view: each
  // link lies on one edge, listed by its tail alone.
  std::string gra = "";
  std::string before = "";
};

// The graph of a case: link k of `links` gets cost links[k].cost.
void build_case(C_Graph& g, const CutCase& c) {
  if (c.gra.empty()) {
    build(g, c.n, c.links);
    return;
  }
  testing::internal::CaptureStdout();
  if (!c.before.empty()) {
    std::istringstream before(c.before);
    g.read_undirected_DIMACS(before);
  }
  std::istringstream in(c.gra);
  g.read_directed_GRA(in);
  std::istringstream failed("p edge 1 0\n");
  failed.setstate(std::ios::failbit);
  g.read_undirected_DIMACS(failed);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(g.links.size(), c.links.size());
  for (std::size_t k = 0; k < c.links.size(); ++k) {
    ASSERT_EQ(g.links[k]->extrem1, c.links[k].u);
    ASSERT_EQ(g.links[k]->extrem2, c.links[k].v);
    g.links[k]->set_algo_cost(c.links[k].cost);
  }
}

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class MinimumCutCase : public testing::TestWithParam<CutCase> {};

TEST_P(MinimumCutCase, ValueAndSide) {
  const CutCase& c = GetParam();
  C_Graph g;
  ASSERT_NO_FATAL_FAILURE(build_case(g, c));
  std::list<int> cut_side{99, -3, 42};  // stale contents must not survive
  const double value = g.Undirected_MinimumCut(cut_side);
  EXPECT_EQ(value, c.value);
  expect_consistent_cut(c.n, c.links, value, cut_side);
  if (!c.sides.empty()) {
    bool listed = false;
    for (const std::list<int>& s : c.sides) listed = listed || s == cut_side;
    EXPECT_TRUE(listed) << "unexpected side of " << cut_side.size() << " nodes";
  }

  // A second call on the same graph computes the same cut afresh.
  std::list<int> again{7};
  EXPECT_EQ(g.Undirected_MinimumCut(again), value);
  EXPECT_EQ(again, cut_side);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MinimumCutCase,
    testing::Values(
        CutCase{"OneNode", 1, {}, 0.0, {{0}}},
        CutCase{"OneLink", 2, {{0, 1, 2.5}}, 2.5, {{0}, {1}}},
        CutCase{"Triangle", 3, {{0, 1, 1.0}, {1, 2, 2.0}, {0, 2, 3.0}}, 3.0, {{1}, {0, 2}}},
        // 1.005 * 1000.0 is just below 1005 and is truncated, not rounded.
        CutCase{"TruncatedNotRounded", 2, {{0, 1, 1.005}}, 1.004, {}},
        CutCase{"AllBelowOneThousandth", 4, {{0, 1, 0.0009}, {1, 2, 0.0009}, {2, 3, 0.0009}, {3, 0, 0.0009}}, 0.0, {}},
        CutCase{"TwoComponents", 4, {{0, 1, 5.0}, {2, 3, 7.0}}, 0.0, {{0, 1}, {2, 3}}},
        CutCase{"IsolatedNode", 3, {{0, 1, 5.0}}, 0.0, {{2}, {0, 1}}},
        CutCase{"DuplicateLinksBothCount", 2, {{0, 1, 1.0}, {1, 0, 2.0}}, 3.0, {{0}, {1}}},
        CutCase{"LoopsAddNothing", 2, {{0, 0, 50.0}, {0, 1, 1.0}, {1, 1, 50.0}}, 1.0, {{0}, {1}}},
        // Two heavy triangles joined by one light link: the cut is not at a single node.
        CutCase{"BridgeBetweenClusters", 6,
                {{0, 1, 9.0}, {1, 2, 9.0}, {0, 2, 9.0}, {3, 4, 9.0}, {4, 5, 9.0}, {3, 5, 9.0}, {2, 3, 0.5}},
                0.5, {{0, 1, 2}, {3, 4, 5}}},
        // 2 -> 0 is listed only by node 2, the end of higher index.
        CutCase{"DirectedTriangle", 3, {{0, 1, 1.0}, {1, 2, 1.0}, {2, 0, 1.0}}, 2.0, {},
                "3\n0: 1 -1\n1: 2 -1\n2: 0 -1\n"},
        CutCase{"DirectedAfterAnUndirectedRead", 4,
                {{0, 2, 1.0}, {1, 0, 8.0}, {2, 3, 2.0}, {3, 0, 4.0}}, 3.0, {{0, 1, 3}, {2}},
                "4\n0: 2 -1\n1: 0 -1\n2: 3 -1\n3: 0 -1\n", "p edge 2 1\ne 1 2\n"}),
    [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST(MinimumCut, GraphWithoutNodesGivesZeroAndEmptySide) {
  C_Graph g;
  std::list<int> cut_side{1, 2};
  testing::internal::CaptureStderr();
  EXPECT_EQ(g.Undirected_MinimumCut(cut_side), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(cut_side.empty());
}

TEST(MinimumCut, CompleteGraphReadFromTspCoordinates) {
  // The corners of a unit square and its centre, costs being the link
  // lengths: the centre's four half diagonals (707 thousandths each after
  // truncation) are the lightest cut; a corner weighs 1 + 1 + 1.414 + 0.707.
  std::istringstream in(
      "NAME : square\nDIMENSION : 5\nNODE_COORD_SECTION\n"
      "1 0 0\n2 1 0\n3 1 1\n4 0 1\n5 0.5 0.5\n");
  C_Graph g;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(g.read_undirected_complete_TSP(in));
  testing::internal::GetCapturedStdout();
  std::vector<Link> links;
  for (C_link* l : g.links) {
    l->set_algo_cost(l->length);
    links.push_back({l->extrem1, l->extrem2, l->algo_cost});
  }
  std::list<int> cut_side;
  const double value = g.Undirected_MinimumCut(cut_side);
  EXPECT_EQ(value, 2.828);
  EXPECT_TRUE(cut_side == std::list<int>{4} || cut_side == (std::list<int>{0, 1, 2, 3}));
  expect_consistent_cut(5, links, value, cut_side);
}

void set_costs(C_Graph& g, double cost) {
  for (C_link* l : g.links) l->set_algo_cost(cost);
}

// A view built twice keeps the nodes of the first build, unlinked to the
// rest. The cut must be that of the graph's own nodes, value and side, as a
// single read of the same file gives, ties included.
TEST(MinimumCut, GraphReadAgainCutsOnlyItsOwnNodes) {
  const std::string triangle = "p edge 3 3\ne 1 2\ne 2 3\ne 1 3\n";
  const std::string square = "p edge 4 4\ne 1 2\ne 2 3\ne 3 4\ne 4 1\n";  // every pair of opposite links is a minimum
  struct Case {
    std::string name;
    std::string first;   // read first, costs set to 5
    std::string second;  // then read; empty: a stream with its failbit set
    std::string alone;   // the graph the result must equal, read once
  };
  for (const Case& c : {Case{"failed stream", triangle, "", triangle},
                        Case{"second file", triangle, square, square},
                        Case{"second file, smaller", square, triangle, triangle}}) {
    SCOPED_TRACE(c.name);
    C_Graph once;
    std::istringstream alone(c.alone);
    once.read_undirected_DIMACS(alone);
    set_costs(once, 5.0);
    std::list<int> expected;
    const double value = once.Undirected_MinimumCut(expected);
    ASSERT_EQ(value, 10.0);
    ASSERT_FALSE(expected.empty());

    C_Graph g;
    std::istringstream first(c.first);
    g.read_undirected_DIMACS(first);
    set_costs(g, 5.0);
    std::istringstream second(c.second);
    if (c.second.empty()) second.setstate(std::ios::failbit);
    testing::internal::CaptureStdout();
    g.read_undirected_DIMACS(second);
    testing::internal::GetCapturedStdout();
    set_costs(g, 5.0);
    ASSERT_GT(lemon::countNodes(g.undirected_view), g.node_count);

    std::list<int> cut_side;
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.Undirected_MinimumCut(cut_side), value);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cut_side, expected);
  }
}

// The least crossing capacity over the 2^(n-1) - 1 bipartitions: node n-1 stays
// on the far side and every non-empty subset of the others is tried.
long long brute_force_min_cut(int n, const std::vector<Link>& links) {
  long long best = std::numeric_limits<long long>::max();
  for (unsigned mask = 1; mask < (1u << (n - 1)); ++mask) {
    std::vector<bool> side(n, false);
    for (int i = 0; i < n - 1; ++i) side[i] = (mask >> i) & 1u;
    best = std::min(best, crossing(links, side));
  }
  return best;
}

TEST(MinimumCut, MatchesBruteForceOnRandomGraphs) {
  std::mt19937 rng(20240604);
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 2 + static_cast<int>(rng() % 9);  // 2 .. 10
    const int m = static_cast<int>(rng() % (2 * n * n / 3 + 1));
    std::vector<Link> links;
    for (int k = 0; k < m; ++k) {
      const int u = static_cast<int>(rng() % n);
      const int v = static_cast<int>(rng() % n);  // loops and repeats included
      // Costs with fractions of a thousandth, sometimes below one thousandth.
      const double cost = (rng() % 5 == 0) ? (rng() % 10) * 0.0001 : (rng() % 100000) / 7000.0;
      links.push_back({u, v, cost});
    }
    C_Graph g;
    build(g, n, links);
    std::list<int> cut_side;
    const double value = g.Undirected_MinimumCut(cut_side);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", n = " + std::to_string(n) +
                 ", m = " + std::to_string(m));
    EXPECT_EQ(value, static_cast<double>(brute_force_min_cut(n, links)) / 1000.0);
    expect_consistent_cut(n, links, value, cut_side);
  }
}

struct RefusalCase {
  std::string name;
  int n;
  std::vector<Link> links;
  bool with_view;
  std::string reason;                // a word the message must contain
  void (*edit)(C_Graph&) = nullptr;  // applied to the built graph
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class MinimumCutRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(MinimumCutRefusal, SaysWhyAndReportsNoSide) {
  const RefusalCase& c = GetParam();
  C_Graph g;
  build(g, c.n, c.links, c.with_view);
  if (c.edit != nullptr) c.edit(g);
  std::list<int> cut_side{4, 5};
  testing::internal::CaptureStderr();
  EXPECT_EQ(g.Undirected_MinimumCut(cut_side), 0.0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(cut_side.empty());
  EXPECT_NE(err.find("Undirected_MinimumCut"), std::string::npos) << err;
  EXPECT_NE(err.find(c.reason), std::string::npos) << err;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, MinimumCutRefusal,
    testing::Values(
        RefusalCase{"NegativeCost", 3, {{0, 1, 1.0}, {1, 2, -0.5}}, true, "negative"},
        RefusalCase{"NotANumber", 2, {{0, 1, kNaN}}, true, "undefined"},
        RefusalCase{"CapacityBeyondInt", 2, {{0, 1, 2147483.648}}, true, "largest capacity"},
        RefusalCase{"InfiniteCost", 2, {{0, 1, kInf}}, true, "largest capacity"},
        // 2 * 1073741824 = 2^31: each fits, their sum does not.
        RefusalCase{"TotalBeyondInt", 3, {{0, 1, 1073741.824}, {1, 2, 1073741.824}}, true, "add up"},
        RefusalCase{"NoUndirectedView", 3, {{0, 1, 1.0}}, false, "undirected view"},
        // Node 1 has no link, so every edge check still passes.
        RefusalCase{"TwoNodesShareAViewNode", 3, {{0, 2, 1.0}}, true, "shares",
                    [](C_Graph& g) { g.nodes[1].undirected_id = g.nodes[0].undirected_id; }},
        RefusalCase{"LinkEndOutsideTheNodes", 2, {{0, 1, 1.0}}, true, "outside",
                    [](C_Graph& g) { g.links[0]->extrem2 = 2; }}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(MinimumCut, RefusesLinkAddedAfterTheViewWasBuilt) {
  C_Graph g;
  build(g, 2, {{0, 1, 1.0}});
  C_link* late = new C_link;  // no edge in the view: edge_id keeps -1
  late->num = 1;
  late->extrem1 = 0;
  late->extrem2 = 1;
  late->set_algo_cost(1.0);
  g.links.push_back(late);
  g.nodes[0].incident_links.push_back(late);
  g.nodes[1].incident_links.push_back(late);
  std::list<int> cut_side{0};
  testing::internal::CaptureStderr();
  EXPECT_EQ(g.Undirected_MinimumCut(cut_side), 0.0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no edge"), std::string::npos);
  EXPECT_TRUE(cut_side.empty());
}

struct LargeCase {
  std::string name;
  int n;
  std::vector<Link> links;
  double value;
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class MinimumCutLarge : public testing::TestWithParam<LargeCase> {};

// Totals up to the int range are accepted. Above half of it LEMON's int sums
// would overflow, so these also guard the 64-bit run (and fail under the
// sanitizers if it is lost).
TEST_P(MinimumCutLarge, AcceptedUpToTheIntRange) {
  const LargeCase& c = GetParam();
  C_Graph g;
  build(g, c.n, c.links);
  std::list<int> cut_side;
  testing::internal::CaptureStderr();
  const double value = g.Undirected_MinimumCut(cut_side);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(value, c.value);
  expect_consistent_cut(c.n, c.links, value, cut_side);
  EXPECT_EQ(value, static_cast<double>(brute_force_min_cut(c.n, c.links)) / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MinimumCutLarge,
    testing::Values(
        LargeCase{"OneLinkOfTheLargestCapacity", 2, {{0, 1, 2147483.647}}, 2147483.647},
        LargeCase{"BelowHalfTheRange", 3, {{0, 1, 536870.875}, {1, 2, 536870.912}}, 536870.875},
        LargeCase{"JustAboveHalfTheRange", 3, {{0, 1, 536870.912}, {1, 2, 536870.912}}, 536870.912},
        LargeCase{"TotalExactlyTheRange", 4,
                  {{0, 1, 700000.0}, {1, 2, 700000.0}, {2, 3, 700000.0}, {3, 0, 47483.647}}, 747483.647},
        // A loop adds nothing, however large its cost.
        LargeCase{"HugeLoopsIgnored", 2, {{0, 0, 1e300}, {0, 1, 2147483.647}, {1, 1, 5e9}}, 2147483.647}),
    [](const testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

}  // namespace
