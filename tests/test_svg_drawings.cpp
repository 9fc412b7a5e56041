// SVG drawings: whole pages for small graphs (scaling digits, degenerate
// boxes, segment lists), well-formedness for an XML parser, and files that
// cannot be created or written.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kHead =
    "<html><body><svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" width=\"100%\" height=\"100%\" "
    "viewBox=\"-2 -2 507 507\" preserveAspectRatio=\"yes\">\n"
    "<g>\n"
    "\n";
const std::string kFoot = "\n\n</g></svg></body></html>\n";

std::string circle(const char* x, const char* y) {
  return std::string("<circle cx=\"") + x + "\" cy=\"" + y +
         "\" r=\"2\" stroke=\"0\" stroke-width=\"1\" fill=\"0\" />\n";
}

std::string segment(const char* x1, const char* y1, const char* x2, const char* y2) {
  return std::string("<line x1=\"") + x1 + "\" y1=\"" + y1 + "\" x2=\"" + x2 + "\" y2=\"" + y2 +
         "\" style=\"stroke:rgb(255,0,0);stroke-width:2\" />\n";
}

class SvgDrawings : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("svg-drawings-");
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  fs::path dir_, old_cwd_;
};

void read_tsp(C_Graph& g, std::istream& in) {
  testing::internal::CaptureStdout();  // the reader prints the node count
  const bool read = g.read_undirected_complete_TSP(in);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(read);
}

void read_tsp(C_Graph& g, const std::string& text) {
  std::istringstream in(text);
  read_tsp(g, in);
}

// Nodes and box set by hand, as no reader but the TSP one stores them.
struct Hand {
  std::vector<std::pair<float, float>> xy;
  float min_x, max_x, min_y, max_y;
};

void fill(C_Graph& g, const Hand& h) {
  g.node_count = static_cast<int>(h.xy.size());
  g.nodes.resize(h.xy.size());
  for (std::size_t i = 0; i < h.xy.size(); ++i) {
    g.nodes[i].num = static_cast<int>(i);
    g.nodes[i].x = h.xy[i].first;
    g.nodes[i].y = h.xy[i].second;
  }
  g.min_x = h.min_x;
  g.max_x = h.max_x;
  g.min_y = h.min_y;
  g.max_y = h.max_y;
}

using Tour = std::list<std::pair<int, int>>;

// How a case fills its graph: from TSP text, or by hand.
using Build = std::function<void(C_Graph&)>;
Build tsp(const char* text) {
  return [text](C_Graph& g) { read_tsp(g, text); };
}
Build hand(Hand h) {
  return [h](C_Graph& g) { fill(g, h); };
}

struct PageCase {
  const char* name;
  Build build;
  std::optional<Tour> tour;  // absent: the node cloud
  std::string body;          // circle and segment lines
};

const char kTriangleTsp[] = "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 0\n";

TEST_F(SvgDrawings, PagesHoldExactLines) {
  const std::string triangle = circle("0", "0") + circle("250", "500") + circle("500", "0");
  const std::vector<PageCase> cases = {
      {"empty_graph", hand({{}, 0, 0, 0, 0}), std::nullopt, ""},
      {"empty_graph_tour", hand({{}, 0, 0, 0, 0}), Tour{}, ""},
      // Box corners land on 0 and 500, y keeping its direction.
      {"triangle_cloud", tsp(kTriangleTsp), std::nullopt, triangle},
      {"triangle_empty_tour", tsp(kTriangleTsp), Tour{}, triangle},
      {"triangle_tour", tsp(kTriangleTsp), Tour{{0, 1}, {1, 2}, {2, 0}},
       triangle + segment("0", "0", "250", "500") + segment("250", "500", "500", "0") +
           segment("500", "0", "0", "0")},
      // List order, not node order; a loop; a repeated pair.
      {"tour_any_pairs", tsp(kTriangleTsp), Tour{{2, 2}, {1, 0}, {1, 0}},
       triangle + segment("500", "0", "500", "0") + segment("250", "500", "0", "0") +
           segment("250", "500", "0", "0")},
      // Pairs naming no node are left out.
      {"tour_out_of_range", tsp(kTriangleTsp), Tour{{-1, 0}, {0, 3}, {1, 2}, {INT_MIN, INT_MAX}, {3, 3}},
       triangle + segment("250", "500", "500", "0")},
      // Single-precision steps: 500/52 in float is 9.61539, 500/3 is 166.667.
      {"float_digits", hand({{{1, 1}, {52, 3}}, 0, 52, 0, 3}), std::nullopt,
       circle("9.61539", "166.667") + circle("500", "500")},
      // x 1 on a box 0..1e7 is 5e-05; all y equal 0 make a zero-height box.
      {"exponent_and_zero_height", tsp("DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 1 0\n3 10000000 0\n"),
       std::nullopt, circle("0", "250") + circle("5e-05", "250") + circle("500", "250")},
      // Each axis scaled on its own.
      {"separate_axes", tsp("DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 1000 10\n3 500 5\n"), std::nullopt,
       circle("0", "0") + circle("500", "500") + circle("250", "250")},
      {"zero_width", tsp("DIMENSION : 2\nNODE_COORD_SECTION\n1 4 0\n2 4 10\n"), Tour{{0, 1}},
       circle("250", "0") + circle("250", "500") + segment("250", "0", "250", "500")},
      {"one_node", tsp("DIMENSION : 1\nNODE_COORD_SECTION\n1 5 7\n"), std::nullopt, circle("250", "250")},
      // What another reader leaves: coordinates and box all 0.
      {"not_tsp_filled", hand({{{0, 0}, {0, 0}}, 0, 0, 0, 0}), Tour{{0, 1}},
       circle("250", "250") + circle("250", "250") + segment("250", "250", "250", "250")},
      // A box inconsistent with a node: x/0 is infinite, drawn centred.
      {"node_off_zero_box", hand({{{3, -2}}, 0, 0, 0, 0}), std::nullopt, circle("250", "250")},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    C_Graph g;
    c.build(g);
    std::string file = c.name;
    if (c.tour) {
      g.write_SVG_tour(c.name, *c.tour);
      file += "_G_tour.svg";
    } else {
      g.write_SVG_node_cloud(c.name);
      file += "_G_nodes.svg";
    }
    EXPECT_EQ(slurp(file), kHead + c.body + kFoot);
  }
}

// Digits stay plain under a global locale with a decimal comma and grouping.
TEST_F(SvgDrawings, NumbersIgnoreGlobalLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\1"; }
  };
  C_Graph g;
  fill(g, {{{1, 1}}, 0, 3, 0, 52});
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
  g.write_SVG_node_cloud("comma");
  std::locale::global(saved);
  EXPECT_EQ(slurp("comma_G_nodes.svg"), kHead + circle("166.667", "9.61539") + kFoot);
}

// A real instance with a tour over it parses as XML.
TEST_F(SvgDrawings, PagesAreWellFormedXml) {
  C_Graph g;
  std::ifstream in(DATA_DIR "/eil51.tsp");
  ASSERT_TRUE(in.is_open());
  read_tsp(g, in);
  Tour tour;
  for (int i = 0; i < g.node_count; ++i) tour.emplace_back(i, (i + 1) % g.node_count);
  g.write_SVG_tour("eil51", tour);
  g.write_SVG_node_cloud("eil51");
  for (const char* f : {"eil51_G_tour.svg", "eil51_G_nodes.svg"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(std::system((std::string("xmllint --noout ") + f).c_str()), 0);
  }
}

TEST_F(SvgDrawings, UnwritableFileIsReported) {
  C_Graph g;
  read_tsp(g, kTriangleTsp);
  const std::string nul = std::string("nul") + '\0' + "x";
  struct Case {
    std::string stem;
    bool tour;
    std::string message;
  };
  std::vector<Case> cases = {
      {"no/such/dir/p", false, "cannot create drawing file \"no/such/dir/p_G_nodes.svg\": No such file or directory\n"},
      {"no/such/dir/p", true, "cannot create drawing file \"no/such/dir/p_G_tour.svg\": No such file or directory\n"},
      {nul, false, "cannot create drawing file \"" + nul + "_G_nodes.svg\": the name holds a NUL character\n"},
  };
  // A file that opens but refuses every byte: a full device made here.
  const std::string no_device = make_device("full_G_tour.svg", Device::Full);
  if (no_device.empty()) cases.push_back({"full", true, "cannot write drawing file \"full_G_tour.svg\"\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing::internal::CaptureStderr();
    if (c.tour)
      g.write_SVG_tour(c.stem, {{0, 1}});
    else
      g.write_SVG_node_cloud(c.stem);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
  // Nothing was created under a cut-down name.
  for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().filename(), "full_G_tour.svg");
  if (!no_device.empty()) GTEST_SKIP() << "the case of a full device was not run: " << no_device;
}

}  // namespace
