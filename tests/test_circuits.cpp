// Circuit detection on a node selection: which circuit is found and in what
// order it is handed back, agreement with a plain recursive search, and the
// inputs outside a directed graph's usual shape.
#include "Graph.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Arc = std::pair<int, int>;  // tail, head

// A directed graph as the GRA reader lays it out: each link in its tail's
// list only, in the order given. No LEMON view is needed.
void build(C_Graph& g, int n, const std::vector<Arc>& arcs) {
  g.directed = true;
  g.node_count = n;
  g.nodes.resize(n);
  for (int i = 0; i < n; ++i) g.nodes[i].num = i;
  for (const Arc& a : arcs) {
    C_link* l = new C_link;
    l->num = static_cast<int>(g.links.size());
    l->extrem1 = a.first;
    l->extrem2 = a.second;
    g.nodes[a.first].incident_links.push_back(l);
    g.links.push_back(l);
  }
  g.link_count = static_cast<int>(g.links.size());
}

struct CircuitCase {
  std::string name;
  int n;
  std::vector<Arc> arcs;
  std::vector<int> selection;
  std::list<int> before;  // what `circuit` holds before the call
  bool found;
  std::list<int> after;
};

void PrintTo(const CircuitCase& c, std::ostream* os) { *os << c.name; }

class CircuitCaseTest : public testing::TestWithParam<CircuitCase> {};

TEST_P(CircuitCaseTest, DetectAndReturn) {
  const CircuitCase& c = GetParam();
  C_Graph g;
  build(g, c.n, c.arcs);
  EXPECT_EQ(g.detect_circuit(c.selection), c.found);
  std::list<int> circuit = c.before;
  EXPECT_EQ(g.return_circuit(c.selection, circuit), c.found);
  EXPECT_EQ(circuit, c.after);
  // Nothing is kept between calls.
  EXPECT_EQ(g.detect_circuit(c.selection), c.found);
}

const std::vector<Arc> kTriangle{{0, 1}, {1, 2}, {2, 0}};

INSTANTIATE_TEST_SUITE_P(
    Examples, CircuitCaseTest,
    testing::Values(
        CircuitCase{"NoNodes", 0, {}, {}, {5}, false, {5}},
        CircuitCase{"NothingSelected", 3, kTriangle, {0, 0, 0}, {}, false, {}},
        CircuitCase{"SelfLoop", 3, {{0, 1}, {1, 1}}, {1, 1, 1}, {}, true, {1}},
        CircuitCase{"Triangle", 3, kTriangle, {1, 1, 1}, {}, true, {0, 2, 1}},
        CircuitCase{"TriangleWithNodeLeftOut", 3, kTriangle, {1, 0, 1}, {}, false, {}},
        CircuitCase{"TwoPathsIntoFinishedNode", 3, {{0, 1}, {0, 2}, {1, 2}}, {1, 1, 1}, {}, false, {}},
        CircuitCase{"PathLeadingIntoCircuit", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 1}}, {1, 1, 1, 1}, {}, true, {1, 3, 2}},
        CircuitCase{"CircuitFromSecondRoot", 4, {{0, 1}, {2, 3}, {3, 2}}, {1, 1, 1, 1}, {}, true, {2, 3}},
        CircuitCase{"EarlierContentKept", 3, kTriangle, {1, 1, 1}, {7}, true, {7, 0, 2, 1}},
        // Only the value 1 selects.
        CircuitCase{"ValueTwoLeavesOut", 2, {{0, 1}, {1, 0}}, {1, 2}, {}, false, {}},
        CircuitCase{"ValueMinusOneLeavesOut", 2, {{0, 1}, {1, 0}}, {-1, 1}, {}, false, {}},
        // Links are followed in list order, so the first circuit closed is 0->2->0.
        CircuitCase{"FirstCircuitInListOrder", 3, {{0, 2}, {0, 1}, {1, 0}, {2, 0}}, {1, 1, 1}, {}, true, {0, 2}},
        // The root's circuit through 0 is closed from deep in the search path.
        CircuitCase{"LongerCircuitBackToRoot", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, {1, 1, 1, 1, 1}, {}, true,
                    {0, 4, 3, 2, 1}}),
    [](const testing::TestParamInfo<CircuitCase>& info) { return info.param.name; });

// Inputs a caller is not meant to give: neither operation reads out of range.
INSTANTIATE_TEST_SUITE_P(
    OutsideTheDomain, CircuitCaseTest,
    testing::Values(
        // Entries past the end of the selection count as left out.
        CircuitCase{"ShortSelectionLeavesRestOut", 3, kTriangle, {1, 1}, {}, false, {}},
        CircuitCase{"EmptySelection", 3, kTriangle, {}, {}, false, {}},
        CircuitCase{"ShortSelectionCircuitWithin", 4, {{0, 1}, {1, 0}, {2, 3}, {3, 2}}, {0, 1, 1}, {}, false, {}},
        CircuitCase{"LongerSelectionIgnoresExtra", 2, {{0, 1}, {1, 0}}, {1, 1, 1, 1}, {}, true, {0, 1}},
        // Links whose head is not a node are passed over.
        CircuitCase{"HeadsOutsideTheNodes", 3, {{0, 3}, {0, -1}, {0, 1}, {1, 1000000}, {1, 0}}, {1, 1, 1}, {}, true,
                    {0, 1}},
        CircuitCase{"OnlyHeadsOutsideTheNodes", 2, {{0, 2}, {1, -5}}, {1, 1}, {}, false, {}}),
    [](const testing::TestParamInfo<CircuitCase>& info) { return info.param.name; });

// An undirected read lists each link at both ends with the lower index first.
// The search then meets a link in its upper end's list as a loop.
class UndirectedGraph : public testing::Test {
 protected:
  void SetUp() override {
    std::istringstream in("DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 0\n");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(g.read_undirected_complete_TSP(in));
    testing::internal::GetCapturedStdout();
  }
  C_Graph g;
};

TEST_F(UndirectedGraph, DetectSeesLinkToLowerIndexAsCircuit) {
  EXPECT_FALSE(g.detect_circuit({1, 0, 0}));  // node 0's links lead up, to left-out nodes
  EXPECT_TRUE(g.detect_circuit({0, 1, 0}));   // link (0, 1) seen from node 1
  EXPECT_TRUE(g.detect_circuit({1, 1, 1}));
}

TEST_F(UndirectedGraph, ReturnCircuitRefusesAndLeavesCircuitUntouched) {
  for (const std::vector<int>& selection : {std::vector<int>{1, 1, 1}, std::vector<int>{0, 1, 0}}) {
    std::list<int> circuit{9};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.return_circuit(selection, circuit));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(circuit, std::list<int>{9});
    EXPECT_NE(err.find("return_circuit"), std::string::npos) << err;
  }
  // Only the lists of selected nodes matter: node 0 lists its links as their
  // tail, so selecting it alone is an ordinary search that finds nothing.
  for (const std::vector<int>& selection : {std::vector<int>{1, 0, 0}, std::vector<int>{0, 0, 0}}) {
    std::list<int> circuit;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.return_circuit(selection, circuit));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(circuit.empty());
  }
}

TEST(ReturnCircuit, RefusesTailThatIsNotTheListOwner) {
  // 0->1, 1->0 are genuine; node 1 also lists a link whose tail says 0 and a
  // bad tail outside the graph, which a predecessor walk could not follow.
  for (int bad_tail : {0, -7, 40}) {
    C_Graph g;
    build(g, 2, {{0, 1}, {1, 0}});
    C_link* stray = new C_link;
    stray->num = 2;
    stray->extrem1 = bad_tail;
    stray->extrem2 = 1;
    g.links.push_back(stray);
    g.nodes[1].incident_links.insert(g.nodes[1].incident_links.begin(), stray);
    std::list<int> circuit;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.return_circuit({1, 1}, circuit)) << bad_tail;
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(circuit.empty());
    EXPECT_TRUE(g.detect_circuit({1, 1}));
  }
}

// Reference: the textbook recursive three-colour search on the subgraph
// induced by the selected nodes.
bool has_circuit_reference(int n, const std::vector<Arc>& arcs, const std::vector<int>& selection) {
  std::vector<std::vector<int>> out(n);
  for (const Arc& a : arcs) out[a.first].push_back(a.second);
  std::vector<int> colour(n, 0);
  std::function<bool(int)> visit = [&](int v) {
    colour[v] = 1;
    for (int w : out[v]) {
      if (selection[w] != 1) continue;
      if (colour[w] == 1) return true;
      if (colour[w] == 0 && visit(w)) return true;
    }
    colour[v] = 2;
    return false;
  };
  for (int v = 0; v < n; ++v)
    if (selection[v] == 1 && colour[v] == 0 && visit(v)) return true;
  return false;
}

TEST(Circuits, AgreeWithRecursiveSearchOnRandomDigraphs) {
  std::mt19937 rng(7311);
  const int values[] = {1, 1, 1, 0, 2, -1};
  int circuits = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 8);
    const int m = static_cast<int>(rng() % (2 * n + 1));
    std::vector<Arc> arcs;
    std::set<Arc> arc_set;
    for (int k = 0; k < m; ++k) {
      const Arc a{static_cast<int>(rng() % n), static_cast<int>(rng() % n)};
      arcs.push_back(a);  // loops and repeated arcs included
      arc_set.insert(a);
    }
    std::vector<int> selection(n);
    for (int& s : selection) s = values[rng() % 6];
    SCOPED_TRACE("trial " + std::to_string(trial));

    C_Graph g;
    build(g, n, arcs);
    const bool expected = has_circuit_reference(n, arcs, selection);
    EXPECT_EQ(g.detect_circuit(selection), expected);

    std::list<int> circuit{-9};
    ASSERT_EQ(g.return_circuit(selection, circuit), expected);
    ASSERT_EQ(circuit.front(), -9);
    circuit.pop_front();
    if (!expected) {
      EXPECT_TRUE(circuit.empty());
      continue;
    }
    ++circuits;
    // A closed path of distinct selected nodes, listed against the links:
    // a link from each entry's successor in the list to it, and one from the
    // first entry to the last.
    const std::vector<int> c(circuit.begin(), circuit.end());
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(std::set<int>(c.begin(), c.end()).size(), c.size()) << "a node repeats";
    for (std::size_t k = 0; k < c.size(); ++k) {
      ASSERT_GE(c[k], 0);
      ASSERT_LT(c[k], n);
      EXPECT_EQ(selection[c[k]], 1) << "node " << c[k] << " is not selected";
      const int from = k + 1 < c.size() ? c[k + 1] : c[0];
      const int to = k + 1 < c.size() ? c[k] : c.back();
      EXPECT_TRUE(arc_set.count({from, to})) << "no link " << from << "->" << to;
    }
  }
  EXPECT_GT(circuits, 300);  // the trials exercise both outcomes
}

TEST(Circuits, LongPathNeedsNoDeepCallStack) {
  // A recursive search would need one frame per node of this path.
  const int n = 300000;
  std::vector<Arc> arcs;
  for (int i = 0; i + 1 < n; ++i) arcs.push_back({i, i + 1});
  C_Graph g;
  build(g, n, arcs);
  const std::vector<int> all(n, 1);
  EXPECT_FALSE(g.detect_circuit(all));

  C_link* back = new C_link;
  back->num = n - 1;
  back->extrem1 = n - 1;
  back->extrem2 = 0;
  g.links.push_back(back);
  g.nodes[n - 1].incident_links.push_back(back);
  std::list<int> circuit;
  ASSERT_TRUE(g.return_circuit(all, circuit));
  ASSERT_EQ(static_cast<int>(circuit.size()), n);
  EXPECT_EQ(circuit.front(), 0);
  EXPECT_EQ(*std::next(circuit.begin()), n - 1);
  EXPECT_EQ(circuit.back(), 1);
}

}  // namespace
