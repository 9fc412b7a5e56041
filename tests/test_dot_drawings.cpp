// DOT drawings and their rendering through Graphviz: file text, the command
// handed to the shell, file names that must survive the shell untouched, and
// drawing files that cannot be created.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A graph filled by hand: nodes 0..n-1 and the given links, in order.
struct Shape {
  int n = 0;
  std::vector<std::pair<int, int>> links;
  bool directed = false;
};

void fill(C_Graph& g, const Shape& s) {
  g.directed = s.directed;
  g.node_count = s.n;
  g.nodes.resize(static_cast<std::size_t>(s.n));
  for (int i = 0; i < s.n; ++i) g.nodes[i].num = i;
  for (const auto& [a, b] : s.links) {
    C_link* l = new C_link;
    l->num = g.link_count++;
    l->extrem1 = a;
    l->extrem2 = b;
    g.links.push_back(l);
  }
}

const Shape kTriangle{3, {{0, 1}, {1, 2}, {0, 2}}, false};
const Shape kDirectedTriangle{3, {{0, 1}, {1, 2}, {0, 2}}, true};

// The four writers, by name, with the file suffixes each one uses.
struct Writer {
  const char* name;
  const char* dot_suffix;
  const char* pdf_suffix;
  std::function<void(C_Graph&, const std::string&)> draw;
};

const std::vector<Writer>& all_writers() {
  static const std::vector<Writer> writers = {
      {"G", "_G.dot", "_G.pdf", [](C_Graph& g, const std::string& s) { g.write_dot_G(s); }},
      {"stable", "_G_stable.dot", "_G_stable.pdf",
       [](C_Graph& g, const std::string& s) { g.write_dot_G_stableset(s, {1, 0, 1}); }},
      {"induced", "_G_stable.dot", "_G_acyclic.pdf",
       [](C_Graph& g, const std::string& s) { g.write_dot_directed_G_induced(s, {1, 1, 0}); }},
      {"color", "_G_color.dot", "_G_color.pdf",
       [](C_Graph& g, const std::string& s) { g.write_dot_G_color(s, {0, 1, 2}); }},
  };
  return writers;
}

// Graphviz's real `dot` is on PATH; the stand-in, in a directory whose name
// holds blanks, quotes and a dollar sign, records every run's arguments
// (each followed by a NUL byte, a run opened by "RUN") and exits with
// $DOT_STANDIN_STATUS.
const char kStandIn[] =
    "#!/bin/sh\n"
    "dir=$(dirname -- \"$0\")\n"
    "{ printf 'RUN\\0'; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >> \"$dir/runs\"\n"
    "exit \"${DOT_STANDIN_STATUS:-0}\"\n";

class DotDrawings : public testing::Test {
 protected:
  void SetUp() override {
    work_ = make_temp_dir("dot-drawings-");
    bin_ = make_temp_dir("dot bin $HOME 'q' \"d\" ");
    {
      std::ofstream script(bin_ + "/dot");
      script << kStandIn;
    }
    fs::permissions(bin_ + "/dot", fs::perms::owner_all);
    old_cwd_ = fs::current_path();
    fs::current_path(work_);
    if (const char* v = getenv("REDIDUDI_GRAPHVIZ")) old_var_ = v;
    use_stand_in(0);
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    if (old_var_)
      setenv("REDIDUDI_GRAPHVIZ", old_var_->c_str(), 1);
    else
      unsetenv("REDIDUDI_GRAPHVIZ");
    unsetenv("DOT_STANDIN_STATUS");
    fs::remove_all(work_);
    fs::remove_all(bin_);
  }

  void use_stand_in(int status) {
    setenv("REDIDUDI_GRAPHVIZ", (bin_ + "/").c_str(), 1);
    setenv("DOT_STANDIN_STATUS", std::to_string(status).c_str(), 1);
  }

  // Arguments of each recorded run of the stand-in, in order.
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> result;
    const std::string text = slurp(bin_ + "/runs");
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\0', at);
      const std::string arg = text.substr(at, end - at);
      if (arg == "RUN")
        result.emplace_back();
      else
        result.back().push_back(arg);
      at = end + 1;
    }
    fs::remove(bin_ + "/runs");
    return result;
  }

  // A new empty working directory, so that a listing shows one case's files.
  void enter_fresh_dir() { fs::current_path(make_temp_dir((fs::path(work_) / "case-").string())); }

  std::string work_, bin_;
  fs::path old_cwd_;
  std::optional<std::string> old_var_;
};

// ---------------------------------------------------------------------------
// File text, command text and success message of every writer.

// A TSP triangle and its drawing.
const char kTspTriangle[] = "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 0\nEOF\n";
const char kTspTriangleDrawing[] =
    "graph G {\n"
    "  0[shape = octagon]\n"
    "  1[shape = octagon]\n"
    "  2[shape = octagon]\n"
    "  \"0\"--\"1\";\n"
    "  \"0\"--\"2\";\n"
    "  \"1\"--\"2\";\n"
    "}\n";

struct TextCase {
  const char* name;
  Shape shape;
  const char* tsp;  // when set, this TSP text is then read into the graph
  std::function<void(C_Graph&, const std::string&)> draw;
  const char* dot_suffix;
  const char* pdf_suffix;
  const char* warning;
  const char* text;
};

TEST_F(DotDrawings, WritersProduceExactFilesAndMessages) {
  using V = std::vector<int>;
  const std::vector<TextCase> cases = {
      {"empty_graph", {0, {}, false}, nullptr, [](C_Graph& g, const std::string& s) { g.write_dot_G(s); },
       "_G.dot", "_G.pdf", "", "graph G {\n}\n"},
      {"undirected", {3, {{0, 1}, {1, 2}}, false}, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G(s); }, "_G.dot", "_G.pdf", "",
       "graph G {\n"
       "  0[shape = octagon]\n"
       "  1[shape = octagon]\n"
       "  2[shape = octagon]\n"
       "  \"0\"--\"1\";\n"
       "  \"1\"--\"2\";\n"
       "}\n"},
      {"directed", {3, {{0, 1}, {2, 1}}, true}, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G(s); }, "_G.dot", "_G.pdf", "",
       "digraph G {\n"
       "  0[shape = octagon]\n"
       "  1[shape = octagon]\n"
       "  2[shape = octagon]\n"
       "  \"0\"->\"1\";\n"
       "  \"2\"->\"1\";\n"
       "}\n"},
      {"tsp_read", {}, kTspTriangle, [](C_Graph& g, const std::string& s) { g.write_dot_G(s); },
       "_G.dot", "_G.pdf", "", kTspTriangleDrawing},
      // The TSP graph replaces a directed one: its drawing is undirected.
      {"tsp_read_over_directed", kDirectedTriangle, kTspTriangle,
       [](C_Graph& g, const std::string& s) { g.write_dot_G(s); }, "_G.dot", "_G.pdf", "",
       kTspTriangleDrawing},
      // Undirected form whatever the graph; 2 counts as selected; a link with
      // one unselected end is white.
      {"stable_on_directed", kDirectedTriangle, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G_stableset(s, V{1, 0, 2}); }, "_G_stable.dot",
       "_G_stable.pdf", "",
       "graph G {\n"
       "  0[shape = octagon]\n"
       "  1[shape = octagon, color=white]\n"
       "  2[shape = octagon]\n"
       "  \"0\"--\"1\" [color=white];\n"
       "  \"1\"--\"2\" [color=white];\n"
       "  \"0\"--\"2\";\n"
       "}\n"},
      // Directed form whatever the graph; -1 counts as unselected.
      {"induced_on_undirected", kTriangle, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_directed_G_induced(s, V{-1, 1, 2}); },
       "_G_stable.dot", "_G_acyclic.pdf", "",
       "digraph G {\n"
       "  0[shape = octagon, color=white]\n"
       "  1[shape = octagon]\n"
       "  2[shape = octagon]\n"
       "  \"0\"->\"1\" [color=white];\n"
       "  \"1\"->\"2\";\n"
       "  \"0\"->\"2\" [color=white];\n"
       "}\n"},
      {"stable_all_zero", kTriangle, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G_stableset(s, V{0, 0, 0}); }, "_G_stable.dot",
       "_G_stable.pdf", "",
       "graph G {\n"
       "  0[shape = octagon, color=white]\n"
       "  1[shape = octagon, color=white]\n"
       "  2[shape = octagon, color=white]\n"
       "  \"0\"--\"1\" [color=white];\n"
       "  \"1\"--\"2\" [color=white];\n"
       "  \"0\"--\"2\" [color=white];\n"
       "}\n"},
      // Entries missing from a short selection count as unselected.
      {"stable_short_selection", kTriangle, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G_stableset(s, V{0, 1}); }, "_G_stable.dot",
       "_G_stable.pdf", "",
       "graph G {\n"
       "  0[shape = octagon, color=white]\n"
       "  1[shape = octagon]\n"
       "  2[shape = octagon, color=white]\n"
       "  \"0\"--\"1\" [color=white];\n"
       "  \"1\"--\"2\" [color=white];\n"
       "  \"0\"--\"2\" [color=white];\n"
       "}\n"},
      {"induced_empty_selection", kTriangle, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_directed_G_induced(s, V{}); }, "_G_stable.dot",
       "_G_acyclic.pdf", "",
       "digraph G {\n"
       "  0[shape = octagon, color=white]\n"
       "  1[shape = octagon, color=white]\n"
       "  2[shape = octagon, color=white]\n"
       "  \"0\"->\"1\" [color=white];\n"
       "  \"1\"->\"2\" [color=white];\n"
       "  \"0\"->\"2\" [color=white];\n"
       "}\n"},
      // 13 wraps to the first name; negatives wrap as unsigned 64-bit
      // numbers; the undirected form even on a directed graph.
      {"colours_wrap", {7, {{0, 1}, {5, 6}}, true}, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G_color(s, V{0, 12, 13, -1, -2, -3, -4}); },
       "_G_color.dot", "_G_color.pdf",
       "We only have 13 colors and this solutions needs 13 colors... some nodes will have wrong colors!\n",
       "graph G {\n"
       "  0[shape = octagon, style = filled , fillcolor = green ]\n"
       "  1[shape = octagon, style = filled , fillcolor = violetred ]\n"
       "  2[shape = octagon, style = filled , fillcolor = green ]\n"
       "  3[shape = octagon, style = filled , fillcolor = red ]\n"
       "  4[shape = octagon, style = filled , fillcolor = blue ]\n"
       "  5[shape = octagon, style = filled , fillcolor = green ]\n"
       "  6[shape = octagon, style = filled , fillcolor = violetred ]\n"
       "  \"0\"--\"1\";\n"
       "  \"5\"--\"6\";\n"
       "}\n"},
      {"colours_all_zero", {2, {{0, 1}}, false}, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G_color(s, V{0, 0}); }, "_G_color.dot",
       "_G_color.pdf", "",
       "graph G {\n"
       "  0[shape = octagon, style = filled , fillcolor = green ]\n"
       "  1[shape = octagon, style = filled , fillcolor = green ]\n"
       "  \"0\"--\"1\";\n"
       "}\n"},
      {"colours_up_to_12", {2, {}, false}, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G_color(s, V{-1, 12}); }, "_G_color.dot",
       "_G_color.pdf", "",
       "graph G {\n"
       "  0[shape = octagon, style = filled , fillcolor = red ]\n"
       "  1[shape = octagon, style = filled , fillcolor = violetred ]\n"
       "}\n"},
      // The warning names the largest number itself; missing entries are 0.
      {"colours_short_vector", {3, {}, false}, nullptr,
       [](C_Graph& g, const std::string& s) { g.write_dot_G_color(s, V{40}); }, "_G_color.dot",
       "_G_color.pdf",
       "We only have 13 colors and this solutions needs 40 colors... some nodes will have wrong colors!\n",
       "graph G {\n"
       "  0[shape = octagon, style = filled , fillcolor = blue ]\n"
       "  1[shape = octagon, style = filled , fillcolor = green ]\n"
       "  2[shape = octagon, style = filled , fillcolor = green ]\n"
       "}\n"},
  };

  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    C_Graph g;
    fill(g, c.shape);
    if (c.tsp) {
      std::istringstream in(c.tsp);
      testing::internal::CaptureStdout();  // the reader prints the node count
      const bool read = g.read_undirected_complete_TSP(in);
      testing::internal::GetCapturedStdout();
      ASSERT_TRUE(read);
    }
    const std::string stem = c.name;
    testing::internal::CaptureStdout();
    c.draw(g, stem);
    const std::string out = testing::internal::GetCapturedStdout();

    const std::string dot = stem + c.dot_suffix, pdf = stem + c.pdf_suffix;
    EXPECT_EQ(slurp(dot), c.text);
    EXPECT_EQ(out, std::string(c.warning) + "\"${REDIDUDI_GRAPHVIZ}dot\" -Tpdf -o '" + pdf + "' '" + dot +
                       "'\nPDF generated successfully\n");
    EXPECT_EQ(runs(), (std::vector<std::vector<std::string>>{{"-Tpdf", "-o", pdf, dot}}));
  }
}

// Numbers stay plain digits under a global locale that groups thousands.
TEST_F(DotDrawings, NodeNumbersIgnoreGlobalLocale) {
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Grouping));
  C_Graph g;
  fill(g, {1001, {{1000, 999}}, false});
  testing::internal::CaptureStdout();
  g.write_dot_G("big");
  testing::internal::GetCapturedStdout();
  std::locale::global(saved);
  const std::string text = slurp("big_G.dot");
  EXPECT_NE(text.find("\n  1000[shape = octagon]\n  \"1000\"--\"999\";\n}\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The rendering step.

// The real dot, found on PATH when the variable is unset or empty, makes a
// PDF of every writer's file; the two selection writers share a DOT file but
// not a PDF.
TEST_F(DotDrawings, RealDotRendersEveryWriter) {
  for (const bool set_empty : {false, true}) {
    SCOPED_TRACE(set_empty ? "variable empty" : "variable unset");
    if (set_empty)
      setenv("REDIDUDI_GRAPHVIZ", "", 1);
    else
      unsetenv("REDIDUDI_GRAPHVIZ");
    enter_fresh_dir();
    for (const Writer& w : all_writers()) {
      SCOPED_TRACE(w.name);
      C_Graph g;
      fill(g, kTriangle);
      testing::internal::CaptureStdout();
      w.draw(g, w.name);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(starts_with(slurp(std::string(w.name) + w.pdf_suffix), "%PDF"));
      EXPECT_EQ(out.substr(out.find('\n') + 1), "PDF generated successfully\n");
    }

    C_Graph g;
    fill(g, kTriangle);
    testing::internal::CaptureStdout();
    g.write_dot_G_stableset("shared", {1, 1, 1});
    g.write_dot_directed_G_induced("shared", {1, 1, 1});
    testing::internal::GetCapturedStdout();
    std::set<std::string> shared;
    for (const std::string& e : entries("."))
      if (starts_with(e, "shared")) shared.insert(e);
    EXPECT_EQ(shared, (std::set<std::string>{"shared_G_stable.dot", "shared_G_stable.pdf", "shared_G_acyclic.pdf"}));
    EXPECT_TRUE(starts_with(slurp("shared_G_stable.dot"), "digraph G {\n"));
  }
  EXPECT_EQ(runs().size(), 0u);
}

// The program comes from the variable's directory (its name holding blanks,
// quotes and a dollar sign); only status 0 earns the success line; a missing
// program is a failed status and leaves the DOT file.
TEST_F(DotDrawings, StatusOfRenderingDecidesSuccessLine) {
  const std::string command = "\"${REDIDUDI_GRAPHVIZ}dot\" -Tpdf -o 'p_G.pdf' 'p_G.dot'\n";
  struct Case {
    const char* name;
    int status;
    bool program_present;
    const char* after_command;
  };
  const std::vector<Case> cases = {
      {"status 0", 0, true, "PDF generated successfully\n"},
      {"status 1", 1, true, ""},
      {"status 2", 2, true, ""},
      {"no program", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_stand_in(c.status);
    const std::string empty_dir = make_temp_dir("dot-nobin-");
    if (!c.program_present) setenv("REDIDUDI_GRAPHVIZ", (empty_dir + "/").c_str(), 1);
    C_Graph g;
    fill(g, kTriangle);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    g.write_dot_G("p");
    testing::internal::GetCapturedStderr();  // the shell's complaint, if any
    EXPECT_EQ(testing::internal::GetCapturedStdout(), command + c.after_command);
    EXPECT_EQ(runs().size(), c.program_present ? 1u : 0u);
    EXPECT_TRUE(fs::exists("p_G.dot"));
    fs::remove_all(empty_dir);
  }
}

// Stems that would change a carelessly built command: each file bears exactly
// its name, dot receives exactly the names, and nothing else runs.
TEST_F(DotDrawings, HostileStemsReachDotWhole) {
  const std::vector<std::string> stems = {
      "two words",
      "tab\there",
      "it's",
      "say \"hi\"",
      "a; touch pwned",
      "a && touch pwned",
      "a | touch pwned",
      "a > pwned",
      "$(touch pwned)",
      "`touch pwned`",
      "${HOME}$PATH",
      "x'; touch pwned; echo '",
      "x\"; touch pwned; echo \"",
      "x'\\''; touch pwned; '",
      "line\nbreak; touch pwned",
      "back\\slash",
      "*",
      "~root",
      "-V",  // taken by dot as its version option unless kept an operand
  };
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    const std::string dot = stem + "_G.dot", pdf = stem + "_G.pdf";
    const std::string prefix = stem[0] == '-' ? "./" : "";
    C_Graph g;
    fill(g, kTriangle);

    enter_fresh_dir();
    use_stand_in(0);
    testing::internal::CaptureStdout();
    g.write_dot_G(stem);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(runs(), (std::vector<std::vector<std::string>>{{"-Tpdf", "-o", prefix + pdf, prefix + dot}}));
    EXPECT_EQ(entries("."), std::set<std::string>{dot});

    enter_fresh_dir();
    unsetenv("REDIDUDI_GRAPHVIZ");
    testing::internal::CaptureStdout();
    g.write_dot_G(stem);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(entries("."), (std::set<std::string>{dot, pdf}));
    EXPECT_TRUE(starts_with(slurp(pdf), "%PDF"));
    EXPECT_EQ(out.substr(out.size() - 27), "PDF generated successfully\n");
  }
  // A quote in a name is closed, escaped and reopened in the command text.
  testing::internal::CaptureStdout();
  C_Graph g;
  fill(g, kTriangle);
  g.write_dot_G("it's");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\"${REDIDUDI_GRAPHVIZ}dot\" -Tpdf -o 'it'\\''s_G.pdf' 'it'\\''s_G.dot'\n"
            "PDF generated successfully\n");
}

// ---------------------------------------------------------------------------
// Drawing files that cannot be created or written.

TEST_F(DotDrawings, UnwritableFileIsReportedAndNotRendered) {
  std::string no_device;
  for (const Writer& w : all_writers()) {
    SCOPED_TRACE(w.name);
    C_Graph g;
    fill(g, kTriangle);
    struct Case {
      std::string stem;
      std::string message;
    };
    const std::string missing = std::string("no/such/dir/") + w.name;
    const std::string nul = std::string("nul") + '\0' + w.name;
    std::vector<Case> cases = {
        {missing, "cannot create drawing file \"" + missing + w.dot_suffix + "\": No such file or directory\n"},
        {nul, "cannot create drawing file \"" + nul + w.dot_suffix + "\": the name holds a NUL character\n"},
    };
    // A file that opens but refuses every byte: a full device made here.
    const std::string full = std::string("full_") + w.name;
    no_device = make_device(full + w.dot_suffix, Device::Full);
    if (no_device.empty()) cases.push_back({full, "cannot write drawing file \"" + full + w.dot_suffix + "\"\n"});
    for (const Case& c : cases) {
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      w.draw(g, c.stem);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(runs().size(), 0u);
    }
  }
  // Nothing was created beside the full devices.
  for (const std::string& e : entries(".")) EXPECT_TRUE(starts_with(e, "full_")) << e;
  if (!no_device.empty()) GTEST_SKIP() << "the case of a full device was not run: " << no_device;
}

}  // namespace
