// DIMACS and GRA readers and the directed view.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Graph.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Messages of one call, captured.
struct Output {
  std::string out;
  std::string err;
};

// Runs the callable with stdout and stderr both captured and returns what each received. Capture
// starts before the call and ends after it, so every message printed during the read is checked,
// and none leaks into the test log.
template <class Read>
Output captured(Read read) {
  CaptureStdout();
  CaptureStderr();
  read();
  Output o;
  o.out = GetCapturedStdout();
  o.err = GetCapturedStderr();
  return o;
}

// The store's invariants after any read: tables match the counts, numbers
// match positions, ends are node indexes, and each link sits in the lists it
// belongs to (both ends when undirected, its tail only when directed) and in
// no other.
testing::AssertionResult store_invariants(const C_Graph& g) {
  // The sign is checked before the cast because a negative count cast to size_t becomes a huge
  // number. The loop below indexes g.nodes[i] up to node_count, so the count must equal the table
  // size first.
  if (g.node_count < 0 || static_cast<std::size_t>(g.node_count) != g.nodes.size())
    return testing::AssertionFailure() << "node_count " << g.node_count << " vs " << g.nodes.size();
  if (static_cast<std::size_t>(g.link_count) != g.links.size())
    return testing::AssertionFailure() << "link_count " << g.link_count << " vs " << g.links.size();
  // listed[k] counts how many node lists hold link k. The final loop compares it with 2 when the
  // store is undirected and 1 when it is directed.
  std::vector<int> listed(g.links.size(), 0);
  for (int i = 0; i < g.node_count; ++i) {
    if (g.nodes[i].num != i) return testing::AssertionFailure() << "node " << i << " num";
    if (g.nodes[i].weight != 1.0f) return testing::AssertionFailure() << "node " << i << " weight";
    for (const C_link* l : g.nodes[i].incident_links) {
      // The range test on l->num comes before g.links[l->num], so a bad number cannot index
      // outside the table. The pointer comparison then proves that the list holds the table's own
      // object.
      if (l->num < 0 || l->num >= g.link_count || g.links[l->num] != l)
        return testing::AssertionFailure() << "node " << i << " lists a link not in the table";
      if (l->extrem1 != i && l->extrem2 != i)
        return testing::AssertionFailure() << "node " << i << " lists link " << l->num;
      // A directed link may be listed only by its tail extrem1. A node that is merely the head of
      // a link fails here.
      if (g.directed && l->extrem1 != i)
        return testing::AssertionFailure() << "node " << i << " lists incoming link " << l->num;
      // A loop link is counted once for each time it appears in the list. For "e 2 2", node 1
      // lists link 0 twice, giving the 2 that an undirected link needs.
      ++listed[l->num];
    }
  }
  for (int k = 0; k < g.link_count; ++k) {
    const C_link* l = g.links[k];
    // The null test guards the l->num read in the same condition.
    if (l == nullptr || l->num != k) return testing::AssertionFailure() << "slot " << k;
    if (l->extrem1 < 0 || l->extrem1 >= g.node_count || l->extrem2 < 0 || l->extrem2 >= g.node_count)
      return testing::AssertionFailure() << "link " << k << " has an end outside the nodes";
    if (l->length != 0.0f) return testing::AssertionFailure() << "link " << k << " length";
    // Undirected links keep the smaller index first. "e 5 2" is stored with extrem1 1 and extrem2
    // 4.
    if (!g.directed && l->extrem1 > l->extrem2)
      return testing::AssertionFailure() << "link " << k << " ends not ordered";
    if (listed[k] != (g.directed ? 1 : 2))
      return testing::AssertionFailure() << "link " << k << " listed " << listed[k] << " times";
  }
  return testing::AssertionSuccess();
}

// Link numbers in node i's list.
std::vector<std::vector<int>> lists_of(const C_Graph& g) {
  std::vector<std::vector<int>> lists;
  for (const C_node& v : g.nodes) {
    lists.emplace_back();
    for (const C_link* l : v.incident_links) lists.back().push_back(l->num);
  }
  return lists;
}

// Clears the error flags first, so a stream that a reader left failed or at end can still be read.
// It returns "" when no word remains, which is what a case's rest of "" expects.
std::string next_word(std::istream& in) {
  in.clear();
  std::string w;
  in >> w;
  return w;
}

// ---------------------------------------------------------------- DIMACS

struct DimacsCase {
  const char* name;
  const char* text;
  int n;
  std::vector<std::pair<int, int>> ends;  // extrem1, extrem2 of link k
  std::vector<std::vector<int>> lists;    // link numbers listed by node i
  const char* error;                      // expected in the stderr line; "" for silence
  const char* rest;                       // next word left in the stream; "" if none
};

// Node numbers in the text are 1-based and are stored 0-based, so "e 1 3" becomes ends {0, 2}. The
// rest field shows how far the reader went: in "no_links" the header announces 0 links, so the "e"
// that follows is never read.
const std::vector<DimacsCase> kDimacsCases = {
    {"edge_format", "c a graph\np edge 3 2\ne 1 2\ne 2 3\n", 3, {{0, 1}, {1, 2}},
     {{0}, {0, 1}, {1}}, "", ""},
    {"col_format", "p col 3 1\ne 1 3\n", 3, {{0, 2}}, {{0}, {}, {0}}, "", ""},
    {"p_in_comments", "c p\nc p 9 9 p x\np edge 2 1\ne 1 2\n", 2, {{0, 1}}, {{0}, {0}}, "", ""},
    {"any_tag_word", "p edge 2 1\nedge 2 1\n", 2, {{0, 1}}, {{0}, {0}}, "", ""},
    {"larger_number_first", "p edge 5 1\ne 5 2\n", 5, {{1, 4}}, {{}, {0}, {}, {}, {0}}, "", ""},
    {"loop_listed_twice", "p edge 2 1\ne 2 2\n", 2, {{1, 1}}, {{}, {0, 0}}, "", ""},
    {"duplicate_pair", "p edge 2 2\ne 1 2\ne 2 1\n", 2, {{0, 1}, {0, 1}}, {{0, 1}, {0, 1}}, "", ""},
    {"no_links", "p edge 3 0\ne 1 2\n", 3, {}, {{}, {}, {}}, "", "e"},
    {"no_nodes", "p edge 0 0\n", 0, {}, {}, "", ""},
    {"rest_not_read", "p edge 2 1\ne 1 2\ne 2 1 tail\n", 2, {{0, 1}}, {{0}, {0}}, "", "e"},
    // A count that is missing counts as 0, silently.
    {"counts_missing", "p edge\n", 0, {}, {}, "", ""},
    {"link_count_not_a_number", "p edge 2 x e 1 2\n", 2, {}, {{}, {}}, "", "x"},
    // Bad input: one line on stderr, what came before the fault is kept.
    {"empty_input", "", 0, {}, {}, "no problem line", ""},
    {"no_problem_line", "c p 3 1\np graph 3 1\ne 1 2\n", 0, {}, {}, "no problem line", ""},
    {"negative_node_count", "p edge -3 1\ne 1 2\n", 0, {}, {}, "refused node count -3", "1"},
    {"absurd_node_count", "p edge 2000000000 5\ne 1 2\n", 0, {}, {}, "refused node count 2000000000",
     "5"},
    {"node_count_overflows", "p edge 99999999999 1\n", 0, {}, {}, "node count does not fit", "1"},
    {"negative_link_count", "p edge 3 -1\ne 1 2\n", 3, {}, {{}, {}, {}}, "refused link count -1", "e"},
    {"node_number_too_large", "p edge 3 3\ne 1 2\ne 1 4\ne 2 3\n", 3, {{0, 1}}, {{0}, {0}, {}},
     "edge description 2 of 3 names node 4, outside 1..3; kept the 1 link read before it", "e"},
    {"node_number_zero", "p edge 3 1\ne 0 1\n", 3, {}, {{}, {}, {}}, "names node 0, outside 1..3",
     "1"},
    {"no_nodes_for_a_link", "p edge 0 1\ne 1 1\n", 0, {}, {}, "names node 1, but there are no nodes",
     "1"},
    {"cut_short_in_description", "p edge 3 2\ne 1 2\ne 2", 3, {{0, 1}}, {{0}, {0}, {}},
     "edge description 2 of 2 is cut short by the end of the input", ""},
    {"fewer_descriptions_than_m", "p edge 3 3\ne 1 2\n", 3, {{0, 1}}, {{0}, {0}, {}},
     "edge description 2 of 3 is cut short", ""},
    {"word_for_node_number", "p edge 3 2\ne 1 2\ne x 3\n", 3, {{0, 1}}, {{0}, {0}, {}},
     "not a node number", "x"},
    {"node_number_overflows", "p edge 3 1\ne 1 99999999999\n", 3, {}, {{}, {}, {}},
     "does not fit an int", ""},
};

class DimacsRead : public testing::TestWithParam<DimacsCase> {};

TEST_P(DimacsRead, FillsTheStoreAndItsUndirectedView) {
  const DimacsCase& c = GetParam();
  C_Graph g;
  // The graph starts directed so that each case proves the DIMACS reader clears the flag.
  g.directed = true;
  std::istringstream in(c.text);
  const Output o = captured([&] { g.read_undirected_DIMACS(in); });

  EXPECT_TRUE(store_invariants(g));
  EXPECT_FALSE(g.directed);
  EXPECT_EQ(g.node_count, c.n);
  // ASSERT rather than EXPECT, because the loop below indexes c.ends by link number and would run
  // past it on a mismatch.
  ASSERT_EQ(g.link_count, static_cast<int>(c.ends.size()));
  for (int k = 0; k < g.link_count; ++k) {
    EXPECT_EQ(g.links[k]->extrem1, c.ends[k].first) << "link " << k;
    EXPECT_EQ(g.links[k]->extrem2, c.ends[k].second) << "link " << k;
  }
  EXPECT_EQ(lists_of(g), c.lists);

  EXPECT_EQ(o.out, "");
  if (*c.error == '\0') {
    EXPECT_EQ(o.err, "");
  } else {
    // Only a fragment of the message is fixed here. The two checks that follow pin its prefix and
    // its single line.
    EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("read_undirected_DIMACS: "), 0u) << o.err;
    // The first newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  }
  EXPECT_EQ(next_word(in), c.rest);

  // The undirected view: two edges per link; the directed view untouched.
  EXPECT_EQ(lemon::countNodes(g.undirected_view), c.n);
  // The undirected view holds two edges per link, so the two links of "edge_format" give 4 edges.
  // The directed view stays empty because this reader fills only the undirected one.
  EXPECT_EQ(lemon::countEdges(g.undirected_view), 2 * g.link_count);
  EXPECT_EQ(lemon::countNodes(g.directed_view), 0);
  // On a fresh graph the view numbers its nodes from 0 in order, so each undirected_id equals the
  // node's index.
  for (int i = 0; i < g.node_count; ++i) EXPECT_EQ(g.nodes[i].undirected_id, i);
}

// The name generator uses each case's name, so every name must be a valid test name made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DimacsRead, testing::ValuesIn(kDimacsCases),
                         [](const testing::TestParamInfo<DimacsCase>& i) { return i.param.name; });

// ---------------------------------------------------------------- GRA

struct GraCase {
  const char* name;
  const char* text;
  std::vector<std::vector<int>> successors;  // node i's successors, in list order
  const char* error;
  const char* rest;
};

// A GRA text gives a node count, then one block per node: a label, a separator word, and
// successors ending at -1. Blocks are taken in order whatever their labels. In
// "missing_separator_loses_first_successor", the word after the label is consumed as the
// separator, so successor 1 is lost.
const std::vector<GraCase> kGraCases = {
    {"blocks", "3\n0 : 1 2 -1\n1 : 2 -1\n2 : -1\n", {{1, 2}, {2}, {}}, "", ""},
    {"labels_ignored", "3\n7 : 1 -1\n3 : 0 -1\n9 : -1\n", {{1}, {0}, {}}, "", ""},
    {"label_glued_to_separator", "2\n0: 1 -1\n1: 0 -1\n", {{1}, {0}}, "", ""},
    {"missing_separator_loses_first_successor", "3\n0 1 2 -1\n1 : -1\n2 : -1\n", {{2}, {}, {}}, "",
     ""},
    {"minus_one_as_separator_reads_on", "2\n0 -1\n1 -1\n0 : 1 -1\n", {{1}, {1}}, "", ""},
    {"loop", "1\n0 : 0 -1\n", {{0}}, "", ""},
    {"parallel_successors", "2\n0 : 1 1 -1\n1 : -1\n", {{1, 1}, {}}, "", ""},
    {"rest_not_read", "1\n0 : -1\n5 : 0 -1\n", {{}}, "", "5"},
    {"ends_between_blocks", "3\n0 : 1 -1\n", {{1}, {}, {}}, "", ""},
    {"count_alone", "2", {{}, {}}, "", ""},
    {"no_nodes", "0\n0 : -1\n", {}, "", "0"},
    {"empty_input", "", {}, "", ""},
    {"first_item_a_word", "graph 3\n", {}, "", "graph"},
    // Bad input: one line on stderr, what came before the fault is kept.
    {"negative_count", "-1\n0 : -1\n", {}, "refused node count -1", "0"},
    {"absurd_count", "2000000000\n0 : -1\n", {}, "refused node count 2000000000", "0"},
    {"count_overflows", "99999999999\n", {}, "node count does not fit an int", ""},
    {"successor_too_large", "3\n0 : 1 3 2 -1\n1 : -1\n", {{1}, {}, {}},
     "the block of node 0 names successor 3, outside 0..2; kept the 1 link read before it", "2"},
    {"successor_below_minus_one", "2\n0 : 1 -1\n1 : -2 -1\n", {{1}, {}},
     "the block of node 1 names successor -2", "-1"},
    {"ends_inside_list", "3\n0 : 1 -1\n1 : 2", {{1}, {2}, {}},
     "the block of node 1 is cut short by the end of the input", ""},
    {"ends_after_label", "2\n0 : -1\n1", {{}, {}}, "the block of node 1 is cut short", ""},
    {"word_for_successor", "2\n0 : 1 x -1\n", {{1}, {}}, "not a successor", "x"},
    {"word_for_label", "2\n0 : -1\nx : -1\n", {{}, {}}, "the block of node 1 starts with a word", "x"},
    {"successor_overflows", "2\n0 : 99999999999 -1\n", {{}, {}}, "does not fit an int", "-1"},
};

class GraRead : public testing::TestWithParam<GraCase> {};

TEST_P(GraRead, FillsTheStoreAndItsDirectedView) {
  const GraCase& c = GetParam();
  C_Graph g;
  std::istringstream in(c.text);
  const Output o = captured([&] { g.read_directed_GRA(in); });

  EXPECT_TRUE(store_invariants(g));
  EXPECT_TRUE(g.directed);
  // ASSERT, because the comparisons below are sized by node count.
  ASSERT_EQ(g.node_count, static_cast<int>(c.successors.size()));
  std::vector<std::vector<int>> successors, numbers, expected_numbers;
  // k numbers links consecutively across blocks. Successors {1, 2}, {2}, {} expect lists {0, 1},
  // {2}, {} and a link count of 3.
  int k = 0;
  for (const C_node& v : g.nodes) {
    successors.emplace_back();
    // In a directed store extrem2 is the head, so this rebuilds each node's successor list.
    for (const C_link* l : v.incident_links) successors.back().push_back(l->extrem2);
  }
  for (const std::vector<int>& s : c.successors) {
    expected_numbers.emplace_back();
    for (std::size_t j = 0; j < s.size(); ++j) expected_numbers.back().push_back(k++);
  }
  EXPECT_EQ(successors, c.successors);
  EXPECT_EQ(lists_of(g), expected_numbers) << "links numbered block by block";
  EXPECT_EQ(g.link_count, k);

  EXPECT_EQ(o.out, "");
  if (*c.error == '\0') {
    EXPECT_EQ(o.err, "");
  } else {
    EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("read_directed_GRA: "), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  }
  EXPECT_EQ(next_word(in), c.rest);

  // On a fresh view: node i is view node i, link k is arc k from its tail to
  // its head, and the id map is the identity.
  EXPECT_EQ(lemon::countNodes(g.directed_view), g.node_count);
  EXPECT_EQ(lemon::countArcs(g.directed_view), g.link_count);
  EXPECT_EQ(lemon::countNodes(g.undirected_view), 0);
  // lemon_id_to_index maps a view node id back to a node index. On a fresh view it has one entry
  // per node and maps each id to itself.
  EXPECT_EQ(g.lemon_id_to_index.size(), static_cast<std::size_t>(g.node_count));
  for (int i = 0; i < g.node_count; ++i) {
    EXPECT_EQ(g.nodes[i].directed_id, i);
    EXPECT_EQ(g.lemon_id_to_index.at(i), i);
  }
  for (const C_link* l : g.links) {
    // On a fresh view arcs are numbered in link order, so each arc_id equals the link number.
    EXPECT_EQ(l->arc_id, l->num);
    const auto arc = g.directed_view.arcFromId(l->arc_id);
    EXPECT_EQ(g.directed_view.id(g.directed_view.source(arc)), l->extrem1);
    EXPECT_EQ(g.directed_view.id(g.directed_view.target(arc)), l->extrem2);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GraRead, testing::ValuesIn(kGraCases),
                         [](const testing::TestParamInfo<GraCase>& i) { return i.param.name; });

// ---------------------------------------------------------------- both readers

TEST(ReadersOnAFailedStream, ReportAndBuildTheViewFromTheUnchangedGraph) {
  C_Graph dimacs;
  std::istringstream first("p edge 3 1\ne 1 3\n");
  // This first read leaves 3 nodes, 1 link and a view of 3 nodes and 2 edges.
  dimacs.read_undirected_DIMACS(first);
  std::istringstream failed("p edge 5 0\n");
  failed.setstate(std::ios::failbit);
  // On a stream that has already failed, the reader prints "File Error" on stdout and changes
  // neither table.
  Output o = captured([&] { dimacs.read_undirected_DIMACS(failed); });
  EXPECT_EQ(o.out, "File Error\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(dimacs.node_count, 3);
  EXPECT_EQ(dimacs.link_count, 1);
  EXPECT_TRUE(store_invariants(dimacs));
  // The view is built once more from the same contents.
  EXPECT_EQ(lemon::countNodes(dimacs.undirected_view), 6);
  EXPECT_EQ(lemon::countEdges(dimacs.undirected_view), 4);
  EXPECT_EQ(dimacs.nodes[2].undirected_id, 5);

  C_Graph gra;
  std::istringstream bad("2\n0 : 1 -1\n1 : -1\n");
  // With badbit set, the GRA reader writes its message on stderr instead.
  bad.setstate(std::ios::badbit);
  o = captured([&] { gra.read_directed_GRA(bad); });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Error occured of a gra format file\n");
  // The flag stays false, so the reader stops before it marks the graph directed.
  EXPECT_FALSE(gra.directed);
  EXPECT_EQ(gra.node_count, 0);
  EXPECT_EQ(lemon::countNodes(gra.directed_view), 0);

  // End of file alone is not a failed stream.
  std::istringstream at_end("");
  // eofbit alone is treated as empty input: there is no message, and the graph is marked directed.
  at_end.setstate(std::ios::eofbit);
  o = captured([&] { gra.read_directed_GRA(at_end); });
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(gra.directed);
}

// A reader fills whatever graph it is given: the tables end up describing the
// new file alone, while the views are only added to.
TEST(ReadersOnAFilledGraph, KeepOnlyTheNewFileInTheTables) {
  C_Graph g;
  std::istringstream big("4\n0 : 1 2 3 -1\n1 : 0 -1\n2 : 3 -1\n3 : 0 1 -1\n");
  g.read_directed_GRA(big);
  std::istringstream small("2\n0 : 1 -1\n1 : 1 -1\n");
  // The first read put 4 nodes and 7 arcs into the view.
  g.read_directed_GRA(small);

  EXPECT_TRUE(store_invariants(g));
  EXPECT_EQ(g.node_count, 2);
  EXPECT_EQ(g.link_count, 2);
  EXPECT_EQ(lists_of(g), (std::vector<std::vector<int>>{{0}, {1}}));
  // The tables now describe only the second file, while the view grows to 4 + 2 nodes and 7 + 2
  // arcs. The new nodes take ids 4 and 5, and the new links take arc ids 7 and 8.
  EXPECT_EQ(lemon::countNodes(g.directed_view), 6);
  EXPECT_EQ(lemon::countArcs(g.directed_view), 9);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g.nodes[i].directed_id, 4 + i);
    EXPECT_EQ(g.lemon_id_to_index.at(4 + i), i);
  }
  EXPECT_EQ(g.links[0]->arc_id, 7);
  EXPECT_EQ(g.links[1]->arc_id, 8);

  // An undirected file next: the directed flag and the tables follow it.
  std::istringstream dimacs("p edge 3 2\ne 1 2\ne 3 3\n");
  g.read_undirected_DIMACS(dimacs);
  EXPECT_TRUE(store_invariants(g));
  EXPECT_FALSE(g.directed);
  // "e 3 3" is a loop, so node 2 lists link 1 twice.
  EXPECT_EQ(lists_of(g), (std::vector<std::vector<int>>{{0}, {0}, {1, 1}}));

  // A fault keeps what came before it, here nothing of the previous graph.
  std::istringstream cut("p edge 4 3\ne 1 2\ne 2");
  const Output o = captured([&] { g.read_undirected_DIMACS(cut); });
  EXPECT_NE(o.err.find("edge description 2 of 3"), std::string::npos);
  EXPECT_TRUE(store_invariants(g));
  EXPECT_EQ(g.node_count, 4);
  EXPECT_EQ(lists_of(g), (std::vector<std::vector<int>>{{0}, {0}, {}, {}}));
}

// Every announced node is stored even when the file describes few of them;
// counts up to 4 194 304 are accepted, larger ones refused.
TEST(ReadersNodeCountLimit, LargeCountsWithFewBlocksAreStored) {
  C_Graph g;
  std::istringstream gra("100000\n0 : 99999 -1\n");
  // Only node 0 has a block, yet all 100000 announced nodes are stored and placed in the view. The
  // one link reaches the last node, 99999.
  Output o = captured([&] { g.read_directed_GRA(gra); });
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(g.node_count, 100000);
  ASSERT_EQ(g.link_count, 1);
  EXPECT_EQ(g.links[0]->extrem2, 99999);
  EXPECT_EQ(lemon::countNodes(g.directed_view), 100000);

  // The count is one above the bound named in the message, so it is refused and the graph is left
  // with no nodes.
  std::istringstream dimacs("p edge 67108865 0\n");
  o = captured([&] { g.read_undirected_DIMACS(dimacs); });
  EXPECT_NE(o.err.find("refused node count 67108865 (must be from 0 to 67108864)"), std::string::npos)
      << o.err;
  EXPECT_EQ(g.node_count, 0);
}

TEST(DimacsRealInstance, ReadsMyciel3) {
  // DATA_DIR is a string literal joined to the file name. The ASSERT stops the test if the file
  // cannot be opened, so it never reads an empty stream.
  std::ifstream in(DATA_DIR "/myciel3.col");
  ASSERT_TRUE(in.is_open());
  C_Graph g;
  const Output o = captured([&] { g.read_undirected_DIMACS(in); });
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_TRUE(store_invariants(g));
  EXPECT_EQ(g.node_count, 11);
  EXPECT_EQ(g.link_count, 20);
}

// ---------------------------------------------------------------- directed view

// Lists that hold both ends of each link give every link two opposite arcs,
// the later one (from the end of larger index) kept in arc_id.
TEST(DirectedView, OnUndirectedListsGivesTwoOppositeArcsPerLink) {
  C_Graph g;
  std::istringstream in("p edge 3 2\ne 1 3\ne 2 2\n");
  g.read_undirected_DIMACS(in);
  // The DIMACS lists are {0}, {1, 1}, {0}. Each list entry becomes one arc from its node to the
  // link's other end.
  g.construct_Directed_Lemon_Graph();
  EXPECT_EQ(lemon::countNodes(g.directed_view), 3);
  ASSERT_EQ(lemon::countArcs(g.directed_view), 4);
  // Arcs in list order: node 0 -> 2, node 1 -> 1 twice, node 2 -> 0.
  const int from[] = {0, 1, 1, 2}, to[] = {2, 1, 1, 0};
  for (int a = 0; a < 4; ++a) {
    const auto arc = g.directed_view.arcFromId(a);
    EXPECT_EQ(g.directed_view.id(g.directed_view.source(arc)), from[a]);
    EXPECT_EQ(g.directed_view.id(g.directed_view.target(arc)), to[a]);
  }
  // arc_id keeps the last arc made for a link. Link 0 is listed last by node 2, giving arc 3. Link
  // 1's second entry at node 1 gives arc 2.
  EXPECT_EQ(g.links[0]->arc_id, 3);
  EXPECT_EQ(g.links[1]->arc_id, 2);
}

TEST(DirectedView, EmptyGraphChangesNothing) {
  C_Graph g;
  // With no nodes, building the view adds nothing and leaves the id map empty.
  g.construct_Directed_Lemon_Graph();
  EXPECT_EQ(lemon::countNodes(g.directed_view), 0);
  EXPECT_TRUE(g.lemon_id_to_index.empty());
}

}  // namespace
