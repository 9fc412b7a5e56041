// The graph store filled by the TSP coordinate reader: counts, coordinates,
// link numbering, incidence lists, the undirected view's ids, and the errors.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <random>
#include <sstream>
#include <type_traits>

#include "Graph.h"
#include "TestFiles.h"

namespace {

struct ReadResult {
  bool ok;
  std::string error;
  std::string out;
};

ReadResult read(C_Graph& g, const std::string& text) {
  std::istringstream in(text);
  std::string error;
  testing::internal::CaptureStdout();
  const bool ok = g.read_undirected_complete_TSP(in, &error);
  return {ok, error, testing::internal::GetCapturedStdout()};
}

const char* const kCoords3 = "NODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 0\n";

struct CountCase {
  const char* name;
  std::string text;
  int count;
};

TEST(TspReader, CountForms) {
  const std::vector<CountCase> cases = {
      {"colon word", "DIMENSION : 3\n" + std::string(kCoords3), 3},
      {"over three lines", "DIMENSION\n:\n3\n" + std::string(kCoords3), 3},
      {"number alone", "DIMENSION 3\n" + std::string(kCoords3), 3},
      {"digits then junk", "DIMENSION 3x\n" + std::string(kCoords3), 3},
      {"plus sign", "DIMENSION +3\n" + std::string(kCoords3), 3},
      {"header words first", "NAME : t\nTYPE : TSP\nDIMENSION : 3\nEDGE_WEIGHT_TYPE : ATT\n" +
                                 std::string(kCoords3), 3},
      {"carriage returns", "DIMENSION : 3\r\nNODE_COORD_SECTION\r\n1 0 0\r\n2 3 4\r\n3 6 0\r\n", 3},
      {"zero nodes", "DIMENSION : 0\nNODE_COORD_SECTION\n", 0},
  };
  for (const CountCase& c : cases) {
    C_Graph g;
    const ReadResult r = read(g, c.text);
    EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(g.node_count, c.count) << c.name;
    EXPECT_EQ(r.out, std::to_string(c.count) + "\n") << c.name;
    EXPECT_EQ(g.link_count, c.count * (c.count - 1) / 2) << c.name;
  }
}

struct ErrorCase {
  const char* name;
  std::string text;
  std::string message_part;
};

// Three entries and "EOF", entry 2 having the coordinate words x and y.
std::string entry2(const std::string& x, const std::string& y) {
  return "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 " + x + " " + y + "\n3 6 0\nEOF\n";
}

TEST(TspReader, RefusesWhatItCannotRead) {
  const std::vector<ErrorCase> cases = {
      {"no keyword", "NAME : t\n" + std::string(kCoords3), "no \"DIMENSION\" keyword"},
      {"glued colon", "DIMENSION: 3\n" + std::string(kCoords3), "found \"DIMENSION:\""},
      {"lower case", "dimension : 3\n" + std::string(kCoords3), "DIMENSION : <n>"},
      {"colon glued to number", "DIMENSION :3\n" + std::string(kCoords3), "is not an integer"},
      {"count not a number", "DIMENSION : three\n" + std::string(kCoords3), "not an integer"},
      {"count missing", "DIMENSION :", "not an integer"},
      {"negative count", "DIMENSION : -2\n" + std::string(kCoords3), "negative"},
      {"count too large", "DIMENSION : 46342\n" + std::string(kCoords3), "too large"},
      {"count beyond int", "DIMENSION : 99999999999\n" + std::string(kCoords3), "not an integer"},
      {"no coordinate section", "DIMENSION : 3\n1 0 0\n2 3 4\n3 6 0\n", "NODE_COORD_SECTION"},
      {"entry missing", "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 3 4\n",
       "node entry 3 of 3 is missing"},
      {"coordinate not a number", "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 x 4\n3 6 0\n",
       "node entry 2 of 3: \"x\" is not a number"},
      {"y missing at end", "DIMENSION : 1\nNODE_COORD_SECTION\n1 5",
       "node entry 1 of 1 is missing"},
      // A number with something glued after it: reading only the number would
      // shift every later entry by a word and, with a word to spare at the
      // end, read a different instance.
      {"letters after y", entry2("3", "15abc"), "node entry 2 of 3: \"15abc\" is not a number"},
      {"decimal comma", entry2("15,5", "4"), "node entry 2 of 3: \"15,5\" is not a number"},
      {"hexadecimal", entry2("3", "0x0F"), "node entry 2 of 3: \"0x0F\" is not a number"},
      {"two points", entry2("7.5.5", "4"), "node entry 2 of 3: \"7.5.5\" is not a number"},
      {"hexadecimal float", entry2("0x1p3", "4"), "node entry 2 of 3: \"0x1p3\" is not a number"},
      {"exponent without digits", entry2("3", "1e+"), "node entry 2 of 3: \"1e+\" is not a number"},
      {"infinity", entry2("3", "inf"), "node entry 2 of 3: \"inf\" is not a number"},
      {"not a number", entry2("nan", "4"), "node entry 2 of 3: \"nan\" is not a number"},
      {"beyond a float", entry2("3", "1e39"),
       "node entry 2 of 3: \"1e39\" is beyond the range of a float"},
      {"beyond a float below", entry2("-3.5e38", "4"),
       "node entry 2 of 3: \"-3.5e38\" is beyond the range of a float"},
      // Past the zeros the conversion stops at the second point, and the
      // number it has read so far lies below a float's range.
      {"second point after a float's range", entry2("0." + std::string(46, '0') + "1.5", "4"),
       "node entry 2 of 3: \"0." + std::string(46, '0') + "1.5\" is not a number"},
      // Refusals show words on one short line.
      {"a megabyte word", entry2(std::string(1000000, 'x'), "4"),
       "node entry 2 of 3: \"" + std::string(48, 'x') + "...\" (1000000 bytes) is not a number"},
      {"bytes that do not print", entry2("1\x01\x7f\"\\\xc3\xa9", "4"),
       "node entry 2 of 3: \"1\\x01\\x7f\\x22\\x5c\\xc3\\xa9\" is not a number"},
      {"count with a byte that does not print", "DIMENSION \x1b[2J\n" + std::string(kCoords3),
       "the node count \"\\x1b[2J\" after"},
      // The printable bytes at either end are shown as they are.
      {"a tilde", entry2("1~2", "4"), "node entry 2 of 3: \"1~2\" is not a number"},
      {"an exclamation mark", entry2("1!2", "4"), "node entry 2 of 3: \"1!2\" is not a number"},
      {"a word of 64 bytes, shown whole", entry2(std::string(64, 'x'), "4"),
       "node entry 2 of 3: \"" + std::string(64, 'x') + "\" is not a number"},
      {"a word of 65 bytes, cut", entry2(std::string(65, 'x'), "4"),
       "node entry 2 of 3: \"" + std::string(48, 'x') + "...\" (65 bytes) is not a number"},
      {"keyword glued to a byte that does not print", "DIMENSION\x07: 3\n" + std::string(kCoords3),
       "found \"DIMENSION\\x07:\""},
      {"keyword glued to 100 kB", "DIMENSION" + std::string(100000, ':') + "\n" + std::string(kCoords3),
       "found \"DIMENSION" + std::string(39, ':') + "...\" (100009 bytes)"},
  };
  for (const ErrorCase& c : cases) {
    C_Graph g;
    const ReadResult r = read(g, c.text);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.message_part), std::string::npos) << c.name << ": " << r.error;
    EXPECT_LT(r.error.size(), 200u) << c.name;
    for (const char ch : r.error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << c.name << ": " << r.error;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(g.node_count, 0) << c.name;
    EXPECT_EQ(g.link_count, 0) << c.name;
    EXPECT_TRUE(g.links.empty()) << c.name;
    EXPECT_EQ(lemon::countNodes(g.undirected_view), 0) << c.name;
  }
}

TEST(TspReader, LargestCountIsAccepted) {
  // 46341 * 46340 still fits an int; the failure is the missing entries.
  C_Graph g;
  const ReadResult r = read(g, "DIMENSION : 46341\nNODE_COORD_SECTION\n1 0 0\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("node entry 2 of 46341"), std::string::npos) << r.error;
}

TEST(TspReader, TriangleStore) {
  C_Graph g;
  ASSERT_TRUE(read(g, "DIMENSION : 3\n" + std::string(kCoords3)).ok);
  EXPECT_FALSE(g.directed);
  ASSERT_EQ(g.link_count, 3);
  ASSERT_EQ(g.links.size(), 3u);
  const int ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  const float lengths[3] = {5.0f, 6.0f, 5.0f};
  const int edge_ids[3] = {2, 4, 5};  // j(n-1) + i: the later of the two parallel edges
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(g.links[k]->num, k);
    EXPECT_EQ(g.links[k]->extrem1, ends[k][0]);
    EXPECT_EQ(g.links[k]->extrem2, ends[k][1]);
    EXPECT_EQ(g.links[k]->length, lengths[k]);
    EXPECT_EQ(g.links[k]->edge_id, edge_ids[k]);
  }
  const std::vector<std::vector<int>> incident = {{0, 1}, {0, 2}, {1, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.nodes[i].num, i);
    EXPECT_EQ(g.nodes[i].undirected_id, i);
    EXPECT_EQ(g.lemon_id_to_index.at(i), i);
    std::vector<int> nums;
    for (const C_link* l : g.nodes[i].incident_links) nums.push_back(l->num);
    EXPECT_EQ(nums, incident[i]) << "node " << i;
  }
  // Edges in the order added, first end first: 0-1, 0-2, 1-0, 1-2, 2-0, 2-1.
  const int edges[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
  ASSERT_EQ(lemon::countEdges(g.undirected_view), 6);
  for (int e = 0; e < 6; ++e) {
    const lemon::ListGraph::Edge edge = g.undirected_view.edgeFromId(e);
    EXPECT_EQ(g.undirected_view.id(g.undirected_view.u(edge)), edges[e][0]) << "edge " << e;
    EXPECT_EQ(g.undirected_view.id(g.undirected_view.v(edge)), edges[e][1]) << "edge " << e;
  }
  EXPECT_EQ(g.max_x, 6.0f);
  EXPECT_EQ(g.max_y, 4.0f);
  EXPECT_EQ(g.min_x, 0.0f);
  EXPECT_EQ(g.min_y, 0.0f);
  EXPECT_EQ(lemon::countArcs(g.directed_view), 0);
}

TEST(TspReader, SmallGraphsAndTheirViews) {
  struct Case {
    int n;
    int view_edges;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{3, 6}, Case{7, 42}}) {
    std::string text = "DIMENSION : " + std::to_string(c.n) + "\nNODE_COORD_SECTION\n";
    for (int i = 0; i < c.n; ++i) text += std::to_string(i + 1) + " " + std::to_string(i) + " 1\n";
    C_Graph g;
    ASSERT_TRUE(read(g, text).ok) << c.n;
    EXPECT_EQ(lemon::countNodes(g.undirected_view), c.n);
    EXPECT_EQ(lemon::countEdges(g.undirected_view), c.view_edges);
    for (const C_link* l : g.links) EXPECT_EQ(l->edge_id, l->extrem2 * (c.n - 1) + l->extrem1);
    // Node i lists its links by ascending other end.
    for (int i = 0; i < c.n; ++i) {
      std::vector<int> others;
      for (const C_link* l : g.nodes[i].incident_links) {
        EXPECT_TRUE(l->extrem1 == i || l->extrem2 == i);
        others.push_back(l->return_other_extrem(i));
      }
      std::vector<int> expected;
      for (int j = 0; j < c.n; ++j)
        if (j != i) expected.push_back(j);
      EXPECT_EQ(others, expected) << "node " << i;
    }
  }
  C_Graph empty;
  ASSERT_TRUE(read(empty, "DIMENSION : 0\nNODE_COORD_SECTION\n").ok);
  // The box keeps its starting values when there is no node.
  EXPECT_EQ(empty.max_x, 0.0f);
  EXPECT_EQ(empty.min_x, 1000000.0f);
}

TEST(TspReader, LabelsIgnoredAndNumberForms) {
  C_Graph g;
  ASSERT_TRUE(read(g, "DIMENSION : 3\nNODE_COORD_SECTION\n7 1.5e1 -2\n3 -0.25 -3\n9 4 -1.0\nEOF\n").ok);
  EXPECT_EQ(g.nodes[0].x, 15.0f);
  EXPECT_EQ(g.nodes[1].x, -0.25f);
  EXPECT_EQ(g.nodes[2].y, -1.0f);
  // All y negative: the box's max_y stays at its start value 0.
  EXPECT_EQ(g.max_y, 0.0f);
  EXPECT_EQ(g.min_y, -3.0f);
}

// How `std::istringstream >> float` takes a word: whether it reads a number,
// the number, and whether the number is the whole word.
struct Streamed {
  bool ok;
  float value;
  bool whole;
};

Streamed stream_float(const std::string& word) {
  std::istringstream in(word);
  Streamed s{false, 0.0f, false};
  s.ok = static_cast<bool>(in >> s.value);
  in.clear();
  s.whole = in.peek() == std::char_traits<char>::eof();
  return s;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Files that read before read to the same floats.
TEST(TspReader, ShippedInstancesReadAsTheStreamReadsThem) {
  for (const std::string file :
       {DATA_DIR "/att48.tsp", DATA_DIR "/eil51.tsp", PROJECT_DIR "/examples/ring10.tsp"}) {
    const std::string text = slurp(file);
    C_Graph g;
    const ReadResult r = read(g, text);
    ASSERT_TRUE(r.ok) << file << ": " << r.error;
    std::istringstream words(text.substr(text.find("NODE_COORD_SECTION")));
    std::string word, label, x, y;
    words >> word;
    for (int i = 0; i < g.node_count; ++i) {
      ASSERT_TRUE(words >> label >> x >> y) << file;
      EXPECT_TRUE(same_bits(g.nodes[i].x, stream_float(x).value)) << file << " " << x;
      EXPECT_TRUE(same_bits(g.nodes[i].y, stream_float(y).value)) << file << " " << y;
    }
  }
}

// A coordinate word is read when the stream's extraction reads all of it, to
// the same float; when the stream stops at its largest float the word is
// refused as beyond the range, and otherwise as not a number.
TEST(TspReader, CoordinateWordsReadAsTheStreamReadsThem) {
  std::vector<std::string> words = {
      "1.5e1", "-0.25", "+3", ".5", "5.", "-.5", "+.5", "1E3", "1e+5", "1.e5", "00012", "-0", "+0",
      "1e0000000000000000000001", "0.1", "16777217", "3.4028235e38", "3.40282356e38",
      "-3.40282357e38", "1.17549435e-38", "1e-40", "1.4e-45", "7.1e-46", "7e-46", "1e-50", "-1e-50",
      "1e-99999", "1e99999", "0e999999999999999999999",
      // Exponents past a long long: they must not wrap round.
      "1e9223372036854775808", "1e-18446744073709551615",
      "1000000000000000000000000000000000000000000e-3",
      "0.00000000000000000000000000000000000000000000000000000000001e60",
      "1e", "e5", ".", "-", "+-1", "1e5e5", "1..2", "infinity", "-inf", "NAN", "0x1p3", "1,5",
      // Exponents beyond any count of digits in memory, weighed against a
      // million digits: far beyond a float, then far below one.
      "0." + std::string(1000001, '0') + "1e+1000000050", "1" + std::string(1000001, '0') + "e-1000000050"};
  std::mt19937 gen(7);
  const std::string alphabet = "0123456789012345678901234567890123456789..eE+-+-x,ainf";
  for (int k = 0; k < 2000; ++k) {
    std::string w(1 + gen() % 10, ' ');
    for (char& c : w) c = alphabet[gen() % alphabet.size()];
    words.push_back(w);
  }
  for (int k = 0; k < 2000; ++k) {
    char printed[64];
    const double value = std::ldexp(double(gen()) / 4294967296.0, int(gen() % 300) - 160);
    std::snprintf(printed, sizeof printed, k % 2 ? "%.9g" : "%.20e", k % 3 ? value : -value);
    words.push_back(printed);
  }
  for (const std::string& w : words) {
    const Streamed s = stream_float(w);
    C_Graph g;
    const ReadResult r = read(g, "DIMENSION : 1\nNODE_COORD_SECTION\n1 " + w + " 0\n");
    if (s.ok && s.whole) {
      ASSERT_TRUE(r.ok) << w << ": " << r.error;
      EXPECT_TRUE(same_bits(g.nodes[0].x, s.value)) << w << ": " << g.nodes[0].x << " vs "
                                                    << s.value;
    } else {
      const bool beyond = s.whole && std::fabs(s.value) == FLT_MAX;
      const std::string why = beyond ? "beyond the range of a float" : "not a number";
      if (w.size() <= 64)
        EXPECT_EQ(r.error, "node entry 1 of 1: \"" + w + "\" is " + why);
      else
        EXPECT_TRUE(r.error.size() > why.size() &&
                    r.error.compare(r.error.size() - why.size(), why.size(), why) == 0)
            << w.size() << " bytes: " << r.error;
    }
  }
}

TEST(TspReader, LengthIsUnroundedEuclidean) {
  C_Graph g;
  ASSERT_TRUE(read(g, "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 1 1\n3 0.1 0.7\n").ok);
  EXPECT_EQ(g.lengthTSP(0, 1), static_cast<float>(std::sqrt(2.0)));
  EXPECT_EQ(g.lengthTSP(1, 1), 0.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(g.lengthTSP(i, j), g.lengthTSP(j, i));
  // Differences in float, squares and root in double, rounded once to float.
  const float dx = 0.1f - 1.0f, dy = 0.7f - 1.0f;
  EXPECT_EQ(g.lengthTSP(2, 1),
            static_cast<float>(std::sqrt(double(dy) * double(dy) + double(dx) * double(dx))));
  EXPECT_EQ(g.links[0]->length, g.lengthTSP(0, 1));

  // Squares summed in float would lose the last bits of 1051396.3125 and give
  // 1025.3761.
  C_Graph h;
  ASSERT_TRUE(read(h, "DIMENSION : 2\nNODE_COORD_SECTION\n1 0 0\n2 1016.25 136.5\n").ok);
  EXPECT_EQ(h.lengthTSP(0, 1), 1025.37622f);
}

TEST(TspReader, ReadingAgainReplacesTheGraph) {
  // The first graph's links are freed (the sanitizer build's leak check sees
  // any that are not) and nothing of it stays in the tables.
  static_assert(std::is_same_v<decltype(C_node::incident_links), std::list<C_link*>>);
  C_Graph g;
  ASSERT_TRUE(read(g, "DIMENSION : 4\nNODE_COORD_SECTION\n1 0 0\n2 1 0\n3 1 1\n4 0 1\n").ok);
  ASSERT_TRUE(read(g, "DIMENSION : 3\n" + std::string(kCoords3)).ok);
  EXPECT_EQ(g.node_count, 3);
  ASSERT_EQ(g.link_count, 3);
  ASSERT_EQ(g.links.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(g.links[k]->num, k);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.nodes[i].incident_links.size(), 2u);
  EXPECT_EQ(g.links[2]->length, 5.0f);

  // A failed read leaves the graph as it was.
  EXPECT_FALSE(read(g, "DIMENSION : 2\nNODE_COORD_SECTION\n1 0 0\n").ok);
  EXPECT_EQ(g.node_count, 3);
  EXPECT_EQ(g.link_count, 3);
}

// The id map is shared by both views and only added to: the new view's
// entries go in, replacing those of older view nodes with the same ids.
TEST(TspReader, IdMapTakesTheNewViewsEntries) {
  C_Graph g;
  std::istringstream dimacs("p edge 2 1\ne 1 2\n");  // undirected view nodes 0, 1
  g.read_undirected_DIMACS(dimacs);
  std::istringstream gra("3\n0 : 1 -1\n1 : 2 -1\n2 : -1\n");  // directed view nodes 0, 1, 2
  g.read_directed_GRA(gra);
  ASSERT_TRUE(read(g, "DIMENSION : 3\n" + std::string(kCoords3)).ok);  // undirected 2, 3, 4
  EXPECT_EQ(g.lemon_id_to_index, (std::map<int, int>{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 2}}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.nodes[i].undirected_id, 2 + i);
}

TEST(GraphStore, SmallOperations) {
  C_link l;
  l.extrem1 = 2;
  l.extrem2 = 5;
  EXPECT_EQ(l.return_other_extrem(2), 5);
  EXPECT_EQ(l.return_other_extrem(5), 2);
  EXPECT_EQ(l.return_other_extrem(9), 2);
  l.set_algo_cost(1.25);
  EXPECT_EQ(l.algo_cost, 1.25);

  C_node v;
  EXPECT_FALSE(v.test_neighbour(0));
  C_Graph g;
  ASSERT_TRUE(read(g, "DIMENSION : 3\n" + std::string(kCoords3)).ok);
  EXPECT_TRUE(g.nodes[1].test_neighbour(2));
  EXPECT_TRUE(g.nodes[1].test_successor(0));
  EXPECT_FALSE(g.nodes[1].test_neighbour(1));
}

}  // namespace
