// The readers when an allocation fails, at each allocation they make in
// turn: the TSP reader leaves the graph it reads into as it was, the DIMACS
// and GRA readers leave consistent tables, and none of them leaks.
//
// This program replaces the global operator new and delete to count live
// allocations and to fail the k-th one once armed; being its own program, it
// changes nothing for the other tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <list>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"

namespace {

struct AllocationCounter {
  long long live = 0;     // made through operator new and not yet deleted
  long long counted = 0;  // made since armed
  long long fail_at = 0;  // the one to fail, counted from arming; 0: none
  bool failed = false;
};

AllocationCounter allocations;

}  // namespace

// Plain malloc and free underneath, so that the sanitizers still see every
// allocation (their leak check included) and pairs always match. Not inlined:
// GCC would otherwise see free() meet the result of a new expression and warn
// of a mismatch that is none.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (allocations.fail_at > 0 && ++allocations.counted == allocations.fail_at) {
    allocations.fail_at = 0;  // only the one: the clean-up may allocate again
    allocations.failed = true;
    throw std::bad_alloc();
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  ++allocations.live;
  return p;
}

void* operator new[](std::size_t size) { return operator new(size); }

__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  --allocations.live;
  std::free(p);
}

void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

void arm(long long k) {
  allocations.counted = 0;
  allocations.failed = false;
  allocations.fail_at = k;
}

// Whether the armed allocation was reached (and failed).
bool disarm() {
  allocations.fail_at = 0;
  return allocations.failed;
}

// The readers' lines on standard output and error go nowhere: a stream
// without a buffer writes nothing and allocates nothing.
class Quiet {
 public:
  Quiet() : out_(std::cout.rdbuf(nullptr)), err_(std::cerr.rdbuf(nullptr)) {}
  ~Quiet() {
    std::cout.rdbuf(out_);  // also clears the error state left by the writes
    std::cerr.rdbuf(err_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  std::streambuf* out_;
  std::streambuf* err_;
};

enum class Outcome { completed, threw, refused };

// Runs read(g, in) on `text` with the k-th allocation from the call on
// failing; `reached` tells whether the reader came that far.
template <class Read>
Outcome read_failing_at(long long k, C_Graph& g, const std::string& text, Read read,
                        bool& reached) {
  std::istringstream in(text);
  Quiet quiet;
  Outcome outcome = Outcome::completed;
  arm(k);
  try {
    if (!read(g, in)) outcome = Outcome::refused;
  } catch (const std::bad_alloc&) {
    outcome = Outcome::threw;
  }
  reached = disarm();
  return outcome;
}

bool read_tsp(C_Graph& g, std::istream& in) { return g.read_undirected_complete_TSP(in); }
bool read_dimacs(C_Graph& g, std::istream& in) {
  g.read_undirected_DIMACS(in);
  return true;
}
bool read_gra(C_Graph& g, std::istream& in) {
  g.read_directed_GRA(in);
  return true;
}

// Reads text into g with nothing failing.
template <class Read>
void read_plainly(C_Graph& g, const std::string& text, Read read) {
  std::istringstream in(text);
  Quiet quiet;
  ASSERT_TRUE(read(g, in));
}

// ---------------------------------------------------------------- TSP reader

const char kEarlierTsp[] = "DIMENSION : 4\nNODE_COORD_SECTION\n1 0 0\n2 3 0\n3 3 4\n4 -1 6\n";
const char kLaterTsp[] =
    "DIMENSION : 6\nNODE_COORD_SECTION\n1 10 10\n2 13 10\n3 12 17\n4 8 2\n5 0 0\n6 20 5\n";

struct NodeState {
  int num, undirected_id, directed_id;
  float weight, x, y;
  std::vector<const C_link*> listed;
  bool operator==(const NodeState& o) const {
    return num == o.num && undirected_id == o.undirected_id && directed_id == o.directed_id &&
           weight == o.weight && x == o.x && y == o.y && listed == o.listed;
  }
};

struct LinkState {
  const C_link* at;
  int num, extrem1, extrem2, edge_id, arc_id;
  float length;
  double algo_cost;
  bool operator==(const LinkState& o) const {
    return at == o.at && num == o.num && extrem1 == o.extrem1 && extrem2 == o.extrem2 &&
           edge_id == o.edge_id && arc_id == o.arc_id && length == o.length &&
           algo_cost == o.algo_cost;
  }
};

// Everything of the graph that a caller can see, and what the operations
// answer on it.
struct GraphState {
  bool directed;
  int node_count, link_count;
  float max_x, max_y, min_x, min_y;
  std::vector<NodeState> nodes;
  std::vector<LinkState> links;
  std::map<int, int> ids;
  std::vector<float> lengths;  // lengthTSP over all pairs
  std::vector<float> walked;   // each listed link's length, from its ends' coordinates
  double cut;
  std::list<int> cut_side;
};

// Reads what the tables describe, through the counts as a drawing would:
// with counts larger than the tables this reads past them, which the
// sanitizer build reports.
GraphState state_of(C_Graph& g) {
  GraphState s{g.directed, g.node_count, g.link_count, g.max_x, g.max_y, g.min_x, g.min_y,
               {}, {}, g.lemon_id_to_index, {}, {}, 0.0, {}};
  for (int i = 0; i < g.node_count; ++i) {
    const C_node& v = g.nodes[i];
    s.nodes.push_back({v.num, v.undirected_id, v.directed_id, v.weight, v.x, v.y,
                       {v.incident_links.begin(), v.incident_links.end()}});
    for (const C_link* l : v.incident_links)
      s.walked.push_back(g.lengthTSP(i, l->return_other_extrem(i)));
    for (int j = 0; j < g.node_count; ++j) s.lengths.push_back(g.lengthTSP(i, j));
  }
  for (int k = 0; k < g.link_count; ++k) {
    const C_link* l = g.links[k];
    s.links.push_back({l, l->num, l->extrem1, l->extrem2, l->edge_id, l->arc_id, l->length,
                       l->algo_cost});
  }
  Quiet quiet;
  s.cut = g.Undirected_MinimumCut(s.cut_side);
  return s;
}

void expect_same(const GraphState& a, const GraphState& b) {
  EXPECT_EQ(a.directed, b.directed);
  EXPECT_EQ(a.node_count, b.node_count);
  EXPECT_EQ(a.link_count, b.link_count);
  EXPECT_EQ(a.max_x, b.max_x);
  EXPECT_EQ(a.max_y, b.max_y);
  EXPECT_EQ(a.min_x, b.min_x);
  EXPECT_EQ(a.min_y, b.min_y);
  EXPECT_TRUE(a.nodes == b.nodes) << "nodes: numbers, coordinates, view ids or lists";
  EXPECT_TRUE(a.links == b.links) << "links: pointers or contents";
  EXPECT_EQ(a.ids, b.ids);
  EXPECT_EQ(a.lengths, b.lengths);
  EXPECT_EQ(a.walked, b.walked);
  EXPECT_EQ(a.cut, b.cut);
  EXPECT_EQ(a.cut_side, b.cut_side);
}

// Fails each allocation of a read in turn, k = 1, 2, ... until a read
// completes without reaching the k-th: `attempt(k, reached)` makes one such
// read and checks it. Each attempt must free all it allocated. Returns how
// many allocations failed.
template <class Read, class Attempt>
long long each_failure_point(const char* text, Read read, Attempt attempt) {
  [&] {
    // The stream library caches number formats on first use, and Google Test
    // its per-thread records (made by ASSERT_NO_FATAL_FAILURE), for good:
    // that is no leak of the reader's.
    C_Graph warm_up;
    ASSERT_NO_FATAL_FAILURE(read_plainly(warm_up, text, read));
  }();
  long long failure_points = 0;
  if (testing::Test::HasFailure()) return failure_points;
  for (long long k = 1;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    const long long live = allocations.live;
    bool reached = false;
    attempt(k, reached);
    EXPECT_EQ(allocations.live, live) << "allocations not freed";
    if (!reached || testing::Test::HasFailure()) break;
    ++failure_points;
  }
  return failure_points;
}

TEST(TspReaderOutOfMemory, LeavesTheEarlierGraphAsItWas) {
  const long long failure_points = each_failure_point(kLaterTsp, read_tsp, [](long long k, bool& reached) {
    C_Graph g;
    ASSERT_NO_FATAL_FAILURE(read_plainly(g, kEarlierTsp, read_tsp));
    for (C_link* l : g.links) l->set_algo_cost(l->length);
    const GraphState before = state_of(g);
    ASSERT_FALSE(before.cut_side.empty());  // a real cut, not a refusal

    const Outcome outcome = read_failing_at(k, g, kLaterTsp, read_tsp, reached);
    if (reached) {
      EXPECT_NE(outcome, Outcome::completed);
      expect_same(state_of(g), before);
    } else {
      EXPECT_EQ(outcome, Outcome::completed);
      EXPECT_EQ(g.node_count, 6);
      EXPECT_EQ(g.link_count, 15);
      EXPECT_EQ(g.nodes[5].x, 20.0f);
    }
  });
  // Each of the 15 new links is one allocation at least: fewer points would
  // mean the counting operator new is not the one in use.
  EXPECT_GT(failure_points, 15);
  testing::Test::RecordProperty("failure_points", std::to_string(failure_points));
  std::printf("TSP reader: %lld failure points\n", failure_points);
}

// ---------------------------------------------------------------- DIMACS and GRA readers

// The store's invariants: tables that match their counts, every slot a link
// numbered by its position, every end a node, and each link listed where it
// belongs (at both ends when undirected, at its tail when directed) and
// nowhere else, so that no list holds a freed or foreign link.
testing::AssertionResult consistent(const C_Graph& g) {
  if (g.node_count < 0 || static_cast<std::size_t>(g.node_count) != g.nodes.size())
    return testing::AssertionFailure() << "node_count " << g.node_count << " for "
                                       << g.nodes.size();
  if (static_cast<std::size_t>(g.link_count) != g.links.size())
    return testing::AssertionFailure() << "link_count " << g.link_count << " for "
                                       << g.links.size();
  std::map<const C_link*, int> listed;
  for (int k = 0; k < g.link_count; ++k) {
    const C_link* l = g.links[k];
    if (l == nullptr || l->num != k) return testing::AssertionFailure() << "slot " << k;
    if (l->extrem1 < 0 || l->extrem1 >= g.node_count || l->extrem2 < 0 ||
        l->extrem2 >= g.node_count)
      return testing::AssertionFailure() << "link " << k << " has an end outside the nodes";
    listed[l] = 0;
  }
  for (int i = 0; i < g.node_count; ++i) {
    for (const C_link* l : g.nodes[i].incident_links) {
      const auto it = listed.find(l);
      if (it == listed.end())
        return testing::AssertionFailure() << "node " << i << " lists a stray link";
      if (g.directed ? l->extrem1 != i : l->extrem1 != i && l->extrem2 != i)
        return testing::AssertionFailure() << "node " << i << " lists link " << l->num;
      ++it->second;
    }
  }
  for (const auto& [l, times] : listed)
    if (times != (g.directed ? 1 : 2))
      return testing::AssertionFailure() << "link " << l->num << " listed " << times << " times";
  return testing::AssertionSuccess();
}

struct FileCase {
  const char* name;
  bool (*read)(C_Graph&, std::istream&);
  const char* earlier;
  const char* later;
  int later_nodes, later_links;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class FileReaderOutOfMemory : public testing::TestWithParam<FileCase> {};

TEST_P(FileReaderOutOfMemory, LeavesConsistentTablesAndNoLeak) {
  const FileCase& c = GetParam();
  const long long failure_points = each_failure_point(c.later, c.read, [&](long long k, bool& reached) {
    C_Graph g;
    ASSERT_NO_FATAL_FAILURE(read_plainly(g, c.earlier, c.read));
    read_failing_at(k, g, c.later, c.read, reached);
    EXPECT_TRUE(consistent(g));
    if (reached) {
      // The graph can be read into again, as if nothing had happened.
      ASSERT_NO_FATAL_FAILURE(read_plainly(g, c.later, c.read));
      EXPECT_TRUE(consistent(g));
    }
    EXPECT_EQ(g.node_count, c.later_nodes);
    EXPECT_EQ(g.link_count, c.later_links);
  });
  EXPECT_GT(failure_points, c.later_links);
  testing::Test::RecordProperty("failure_points", std::to_string(failure_points));
  std::printf("%s reader: %lld failure points\n", c.name, failure_points);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, FileReaderOutOfMemory,
    testing::Values(
        FileCase{"DIMACS", read_dimacs, "p edge 4 3\ne 1 2\ne 2 3\ne 3 4\n",
                 "p edge 6 8\ne 1 2\ne 2 3\ne 3 1\ne 4 5\ne 5 6\ne 6 4\ne 1 4\ne 6 6\n",
                 6, 8},
        FileCase{"GRA", read_gra, "4\n0 : 1 2 -1\n1 : 3 -1\n2 : 3 -1\n3 : -1\n",
                 "6\n0 : 1 2 -1\n1 : 2 -1\n2 : 0 3 -1\n3 : 4 -1\n4 : 5 5 -1\n5 : 3 -1\n", 6, 9}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

}  // namespace
