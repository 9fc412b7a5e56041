// The ringstar program end to end: each run in its own temporary directory,
// its output, exit status, result file and exported LP file checked, and the
// optimum compared with a brute force over every ring of small instances.
#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "ChildProcess.h"
#include "CompactMIP_RS.h"
#include "Graph.h"
#include "RingStarCheck.h"
#include "TestFiles.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

class RunDir : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("ringstar-run-");
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) found.insert(e.path().filename());
    return found;
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name)) << text;
  }
  // Arguments are test-controlled words; each is single-quoted for the shell.
  // Standard output goes to `out`, a name in this directory, and is read
  // back when that is a regular file (a device made here reads for ever).
  RunResult run(const std::vector<std::string>& args, const std::string& out = "out.txt") const {
    std::string cmd = "cd '" + dir_ + "' && '" RINGSTAR_BIN "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " > '" + out + "' 2> err.txt";
    const int raw = std::system(cmd.c_str());
    const bool regular = std::filesystem::is_regular_file(path(out));
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, regular ? slurp(path(out)) : "", slurp(path("err.txt"))};
  }

  // `ringstar inst 3` in this directory, run in a forked child with standard
  // output to `out`: `before` runs first with the test's rights, then the
  // child drops to `uid` if given.
  ChildResult run_in_child(const std::function<void()>& before, int uid = -1,
                           const std::string& out = "out.txt") const {
    return in_child(
        [&] {
          if (::chdir(dir_.c_str()) != 0) return 125;
          const char* argv[] = {"ringstar", "inst", "3", nullptr};
          return ringstar_main(3, const_cast<char**>(argv));
        },
        [&] {
          if (!std::freopen(path(out).c_str(), "w", stdout)) std::perror("standard output");
          if (before) before();
        },
        uid);
  }

  std::string dir_;
};

std::string instance_text(const std::vector<std::pair<double, double>>& pts) {
  std::ostringstream s;
  s << "NAME : t\nTYPE : TSP\nDIMENSION : " << pts.size() << "\nEDGE_WEIGHT_TYPE : EUC_2D\n"
    << "NODE_COORD_SECTION\n";
  for (std::size_t i = 0; i < pts.size(); ++i)
    s << i + 1 << " " << pts[i].first << " " << pts[i].second << "\n";
  return s.str() + "EOF\n";
}

std::vector<std::pair<double, double>> random_points(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> coord(0, 100);
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < n; ++i) pts.emplace_back(coord(gen), coord(gen));
  return pts;
}

// Checks the result file is a valid ring star for p and returns its length.
double check_result_file(const std::string& text, const C_Graph& g, int p) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, std::to_string(p));
  std::vector<int> ring;
  std::vector<std::pair<int, int>> assignments, edges;
  bool blank = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      EXPECT_FALSE(blank) << "two empty lines";
      blank = true;
      continue;
    }
    std::istringstream l(line);
    int a, b;
    l >> a;
    if (!(l >> b)) {
      EXPECT_FALSE(blank || !assignments.empty()) << "ring node out of place: " << line;
      ring.push_back(a);
    } else if (!blank) {
      assignments.emplace_back(a, b);
    } else {
      edges.emplace_back(a, b);
    }
  }
  EXPECT_TRUE(blank) << "no empty line before the ring edges";
  EXPECT_TRUE(std::is_sorted(ring.begin(), ring.end()));
  EXPECT_TRUE(std::is_sorted(assignments.begin(), assignments.end()));
  EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
  EXPECT_EQ(static_cast<int>(ring.size()), p);
  EXPECT_TRUE(!ring.empty() && ring[0] == 0) << "node 0 is not on the ring";

  const std::set<int> on_ring(ring.begin(), ring.end());
  std::vector<int> assigned(g.node_count, 0);
  double total = 0.0;
  for (auto [i, j] : assignments) {
    EXPECT_FALSE(on_ring.count(i)) << i << " is on the ring and assigned";
    EXPECT_TRUE(on_ring.count(j)) << i << " assigned to " << j << ", not a ring node";
    ++assigned[i];
    total += g.lengthTSP(i, j);
  }
  for (int i = 0; i < g.node_count; ++i)
    if (!on_ring.count(i)) {
      EXPECT_EQ(assigned[i], 1) << "node " << i;
    }

  // The edges form one cycle through exactly the ring nodes.
  EXPECT_EQ(edges.size(), ring.size());
  std::map<int, std::vector<int>> adj;
  for (auto [i, j] : edges) {
    EXPECT_LT(i, j);
    adj[i].push_back(j);
    adj[j].push_back(i);
    total += g.lengthTSP(i, j);
  }
  for (int r : ring) EXPECT_EQ(adj[r].size(), 2u) << "ring node " << r;
  int prev = -1, cur = 0, steps = 0;
  do {
    const std::vector<int>& nb = adj[cur];
    if (nb.size() != 2) break;
    const int next = nb[0] != prev ? nb[0] : nb[1];
    prev = cur;
    cur = next;
    ++steps;
  } while (cur != 0 && steps <= p);
  EXPECT_EQ(steps, p) << "the ring edges are not one cycle through node 0";
  return total;
}

double value_after(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return NAN;
  return std::stod(out.substr(at + label.size()));
}

TEST_F(RunDir, OptimumMatchesBruteForceForEveryP) {
  for (const auto& [n, seed] : {std::pair{5, 1u}, std::pair{7, 2u}, std::pair{9, 3u}}) {
    const std::string text = instance_text(random_points(n, seed));
    write("inst.tsp", text);
    C_Graph g;
    std::istringstream in(text);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(g.read_undirected_complete_TSP(in));
    testing::internal::GetCapturedStdout();
    for (int p = 3; p <= n; ++p) {
      SCOPED_TRACE("n=" + std::to_string(n) + " p=" + std::to_string(p));
      const RunResult r = run({"inst", std::to_string(p)});
      ASSERT_EQ(r.status, 0) << r.err;
      const double best = brute_force(g, p);
      const double total = check_result_file(slurp(path("inst.rs")), g, p);
      EXPECT_NEAR(total, best, 1e-9 * best);
      // Printed with six significant digits.
      EXPECT_NEAR(value_after(r.out, "RS found of value : "), best, 1e-5 * best);
      EXPECT_NEAR(value_after(r.out, "Solution value  = "), best, 1e-5 * best);
      EXPECT_NE(r.out.find("Solution status = Optimal\n"), std::string::npos);
    }
  }
}

TEST_F(RunDir, OutputOrderAndExampleInstance) {
  write("ring10.tsp", slurp(std::string(PROJECT_DIR) + "/examples/ring10.tsp"));
  const RunResult r = run({"ring10", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> in_order = {"10\n", "ici\n", "Wrote LP on file\n",
                                             "Solution status = Optimal\n", "Solution value  = ",
                                             "RS found of value : "};
  std::size_t at = 0;
  for (const std::string& s : in_order) {
    const std::size_t found = r.out.find(s, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s;
    at = found + s.size();
  }
  EXPECT_EQ(r.out.compare(0, 3, "10\n"), 0);
  EXPECT_EQ(r.out.substr(r.out.size() - 1), "\n");
  EXPECT_TRUE(exists(path("sortie.lp")));
  // Both values in the stream's default format: six significant digits.
  EXPECT_NE(r.out.find("\nSolution value  = 290.339\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 29), "\nRS found of value : 290.339\n");
}

// Every instance of 24 nodes or more is solved on CBC's parallel search; here
// it is forced on the brute-force instances. With n = 9, seed 1 and p = 6 the
// search passes where CBC leaks a branching object, which the sanitizer job
// suppresses: the case keeps that suppression needed and exact.
TEST(ParallelSearch, ReachesTheOptimum) {
  for (const auto& [n, seed] : {std::pair{5, 1u}, std::pair{7, 2u}, std::pair{9, 3u}, std::pair{9, 1u}}) {
    C_Graph g;
    std::istringstream in(instance_text(random_points(n, seed)));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(g.read_undirected_complete_TSP(in));
    testing::internal::GetCapturedStdout();
    for (int p = 3; p <= n; ++p) {
      SCOPED_TRACE("n=" + std::to_string(n) + " p=" + std::to_string(p));
      mip::Env env;
      mip::Model model(env);
      VarTable y, x, z;
      testing::internal::CaptureStdout();
      build_compact_model(env, model, g, p, y, x, z);
      mip::Solver solver(model);
      solver.setThreads(4);
      const bool solved = solver.solve();
      testing::internal::GetCapturedStdout();
      ASSERT_TRUE(solved);
      EXPECT_EQ(solver.getStatus(), mip::Status::Optimal);
      const RingStarSolution sol = read_solution(solver, y, x, n);
      EXPECT_EQ(ring_star_fault(g, p, sol), "");
      const double best = brute_force(g, p);
      EXPECT_NEAR(ring_star_length(g, sol), best, 1e-9 * best);
      EXPECT_NEAR(solver.getObjValue(), best, 1e-6 * best);
      env.end();
    }
  }
}

TEST_F(RunDir, AllNodesOnTheRing) {
  const std::string text = instance_text(random_points(6, 9));
  write("all.tsp", text);
  const RunResult r = run({"all", "6"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rs = slurp(path("all.rs"));
  // p, the six ring nodes, no assignment, the empty line, six edges.
  EXPECT_EQ(std::count(rs.begin(), rs.end(), '\n'), 1 + 6 + 1 + 6);
  EXPECT_EQ(rs.substr(0, 15), "6\n0\n1\n2\n3\n4\n5\n\n");
}

TEST_F(RunDir, RefusedCommandLinesAndInstances) {
  write("ok.tsp", instance_text(random_points(5, 4)));
  std::string glued = slurp(std::string(PROJECT_DIR) + "/examples/ring10.tsp");
  glued.replace(glued.find("\n3 85 15\n"), 9, "\n3 85 15abc\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string file;  // instance written as bad.tsp when not empty
    std::string err;   // expected start of standard error
  };
  const std::vector<Case> cases = {
      {"no argument", {}, "", std::string("usage: ") + RINGSTAR_BIN + " <TSP file name> (without .tsp) <p>\n"},
      {"one argument", {"ok"}, "", "usage: "},
      {"three arguments", {"ok", "3", "x"}, "", "usage: "},
      {"missing instance", {"nothere", "3"}, "", "file nothere.tsp not found\n"},
      {"suffix given", {"ok.tsp", "3"}, "", "file ok.tsp.tsp not found\n"},
      {"glued keyword", {"bad", "3"}, "DIMENSION: 3\nNODE_COORD_SECTION\n1 0 0\n2 1 1\n3 2 0\n",
       "file bad.tsp: no \"DIMENSION\" keyword"},
      {"coordinate not a number", {"bad", "3"},
       "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 one 1\n3 2 0\n", "file bad.tsp: node entry 2"},
      {"negative count", {"bad", "3"}, "DIMENSION : -1\nNODE_COORD_SECTION\n", "file bad.tsp: negative"},
      {"letters glued to a coordinate", {"bad", "4"}, glued,
       "file bad.tsp: node entry 3 of 10: \"15abc\" is not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path("sortie.lp").c_str());
    if (!c.file.empty()) write("bad.tsp", c.file);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.compare(0, c.err.size(), c.err), 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(exists(path("sortie.lp")));
    EXPECT_FALSE(exists(path("ok.rs")) || exists(path("bad.rs")));
  }
}

TEST_F(RunDir, InfeasibleP) {
  write("five.tsp", instance_text(random_points(5, 5)));
  write("two.tsp", instance_text(random_points(2, 5)));
  struct Case {
    std::string base, p;
  };
  for (const Case& c : std::vector<Case>{{"five", "0"}, {"five", "2"}, {"five", "-3"}, {"five", "6"},
                                         {"five", "x5"}, {"two", "3"}}) {
    SCOPED_TRACE(c.base + " " + c.p);
    std::remove(path("sortie.lp").c_str());
    const RunResult r = run({c.base, c.p});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to optimize LP\n");
    EXPECT_EQ(r.out.find("Solution status"), std::string::npos);
    EXPECT_TRUE(exists(path("sortie.lp")));
    EXPECT_FALSE(exists(path(c.base + ".rs")));
  }
}

TEST_F(RunDir, UnwritableFilesAreErrors) {
  write("inst.tsp", instance_text(random_points(5, 6)));
  // A directory where the result file should go.
  ASSERT_EQ(::mkdir(path("inst.rs").c_str(), 0755), 0);
  RunResult r = run({"inst", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot write the result file inst.rs: Is a directory\n");
  EXPECT_EQ(r.out.find("RS found of value"), std::string::npos);
  EXPECT_TRUE(exists(path("inst.rs")));  // the directory is left alone
  ::rmdir(path("inst.rs").c_str());

  // A directory where the LP file should go: the export fails.
  std::remove(path("sortie.lp").c_str());
  ASSERT_EQ(::mkdir(path("sortie.lp").c_str(), 0755), 0);
  r = run({"inst", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot write \"sortie.lp\": Is a directory\n");
  EXPECT_NE(r.out.find("Wrote LP on file\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Solution status"), std::string::npos);
  EXPECT_FALSE(exists(path("inst.rs")));
}

// Lengths beyond what the solver takes reliably, or not finite, are refused
// before any model is built.
TEST_F(RunDir, RefusesLengthsTheSolverCannotTake) {
  struct Case {
    const char* name;
    std::string coordinates;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"far node", "1 0 0\n2 1e30 0\n3 0 1\n4 1 1\n",
       "file big.tsp: nodes 0 at (0, 0) and 1 at (1e+30, 0) are 1e+30 apart; the solver finds the "
       "optimum reliably only for lengths up to 1e+08 (nodes counted from 0)\n"},
      {"length beyond float", "1 3e38 0\n2 -3e38 0\n3 0 1\n4 1 1\n",
       "file big.tsp: nodes 0 at (3e+38, 0) and 1 at (-3e+38, 0) are too far apart for their length "
       "to be a number;"},
      {"square of side 2e15", "1 0 0\n2 2e15 0\n3 0 2e15\n4 2e15 2e15\n",
       "file big.tsp: nodes 0 at (0, 0) and 1 at (2e+15, 0) are 2e+15 apart;"},
      // Just above the limit: every digit that tells it from the limit.
      {"8 beyond the limit", "1 0 0\n2 100000008 0\n3 0 1\n4 1 1\n",
       "file big.tsp: nodes 0 at (0, 0) and 1 at (100000008, 0) are 100000008 apart; the solver finds the "
       "optimum reliably only for lengths up to 1e+08 (nodes counted from 0)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("big.tsp", "NAME : big\nDIMENSION : 4\nNODE_COORD_SECTION\n" + c.coordinates + "EOF\n");
    const RunResult r = run({"big", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.compare(0, c.err.size(), c.err), 0) << r.err;
    EXPECT_EQ(r.out, "4\n");
    EXPECT_FALSE(exists(path("sortie.lp")));
    EXPECT_FALSE(exists(path("big.rs")));
  }
}

TEST(LengthFault, TheLargestLengthIsTaken) {
  const float largest = static_cast<float>(kLargestLength);
  ASSERT_EQ(static_cast<double>(largest), kLargestLength);
  for (const float far : {largest, std::nextafter(largest, INFINITY)}) {
    std::ostringstream text;
    text.precision(9);
    text << "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 5 5\n3 " << far << " 0\n";
    C_Graph g;
    std::istringstream in(text.str());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(g.read_undirected_complete_TSP(in));
    testing::internal::GetCapturedStdout();
    const std::string fault = length_fault(g);
    if (far == largest) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_EQ(fault.rfind("nodes 0 at (0, 0) and 2 at (", 0), 0u) << fault;
    }
  }
}

// Beyond the file size limit the model's write fails part way: the run says
// so with the reason and status 1 (the limit's signal does not end it
// unannounced), the model is cut where the limit fell, and the run stops
// before the result file, which an earlier run left.
TEST_F(RunDir, SizeLimitCutsTheModelAndStopsTheRun) {
  write("inst.tsp", instance_text(random_points(8, 12)));
  ASSERT_EQ(run({"inst", "3"}).status, 0);
  const std::string model = slurp(path("sortie.lp"));
  ASSERT_GT(model.size(), 2048u);
  write("inst.rs", "previous result\n");
  // bash counts the limit in blocks of 1024 bytes.
  const std::string cmd =
      "cd '" + dir_ + "' && bash -c \"ulimit -f 2; exec '" RINGSTAR_BIN "' inst 3\" > out.txt 2> err.txt";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(slurp(path("err.txt")), "cannot write \"sortie.lp\": File too large\n");
  EXPECT_TRUE(slurp(path("sortie.lp")) == model.substr(0, 2048)) << "not the model's first 2048 bytes";
  EXPECT_EQ(slurp(path("inst.rs")), "previous result\n");
  EXPECT_EQ(names(), (std::set<std::string>{"inst.tsp", "sortie.lp", "inst.rs", "out.txt", "err.txt"}));
}

// The model is written, then the result file's write fails at its first
// byte (a size limit of none; the model and standard output go to a null
// device, which the limit spares): the result is cut, here to nothing, and
// the run says so.
TEST_F(RunDir, SizeLimitCutsTheResult) {
  const std::string why = make_device(path("null"), Device::Null);
  if (!why.empty()) GTEST_SKIP() << why;
  write("inst.tsp", instance_text(random_points(5, 15)));
  write("inst.rs", "previous result\n");
  ASSERT_EQ(::symlink("null", path("sortie.lp").c_str()), 0);
  const ChildResult r = run_in_child(
      [] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
      },
      -1, "null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot write the result file inst.rs: File too large\n");
  EXPECT_EQ(slurp(path("inst.rs")), "");
  EXPECT_EQ(names(), (std::set<std::string>{"inst.tsp", "sortie.lp", "null", "inst.rs"}));
}

// What an ordinary user meets: files of its own in a working directory it
// may not write are written where they are; a file it may not write, or
// may not create, is refused with the reason, and a refused model stops the
// run before the result file.
TEST_F(RunDir, AsAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  struct Case {
    const char* name;
    bool model_there;
    mode_t result_mode;
    int status;
    std::string err;
    bool model_written, result_written;
  };
  for (const Case& c :
       {Case{"read-only working directory", true, 0644, 0, "", true, true},
        Case{"read-only result file", true, 0444, 1, "cannot write the result file inst.rs: Permission denied\n",
             true, false},
        Case{"no model file in a read-only working directory", false, 0644, 1,
             "cannot write \"sortie.lp\": Permission denied\n", false, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    std::remove(path("sortie.lp").c_str());
    write("inst.tsp", instance_text(random_points(5, 16)));
    write("inst.rs", "previous result\n");
    if (c.model_there) write("sortie.lp", "previous model\n");
    for (const char* name : {"sortie.lp", "inst.rs"}) ::chown(path(name).c_str(), kNobody, kNobody);
    ASSERT_EQ(::chmod(path("inst.rs").c_str(), c.result_mode), 0);
    const std::set<std::string> before = names();
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const ChildResult r = run_in_child({}, kNobody);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(exists(path("sortie.lp")) && slurp(path("sortie.lp")) != "previous model\n", c.model_written);
    EXPECT_EQ(slurp(path("inst.rs")) != "previous result\n", c.result_written);
    std::set<std::string> expected = before;
    expected.insert("out.txt");
    EXPECT_EQ(names(), expected);
  }
}

// An earlier result is written over where it is: the same file, mode kept.
TEST_F(RunDir, ResultFileWrittenInPlace) {
  write("inst.tsp", instance_text(random_points(5, 13)));
  write("inst.rs", "previous result\n");
  ASSERT_EQ(::chmod(path("inst.rs").c_str(), 0640), 0);
  struct stat before {}, after {};
  ASSERT_EQ(::stat(path("inst.rs").c_str(), &before), 0);
  const RunResult r = run({"inst", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(path("inst.rs")).rfind("3\n0\n", 0), 0u);
  ASSERT_EQ(::stat(path("inst.rs").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// A device that takes the open and fails every write, in the result's place
// (through a link) or as standard output: the reason, status 1, and the
// link left where it was.
TEST_F(RunDir, FullDeviceIsAnError) {
  const std::string why = make_device(path("full"), Device::Full);
  if (!why.empty()) GTEST_SKIP() << why;
  write("inst.tsp", instance_text(random_points(5, 14)));
  C_Graph g;
  std::istringstream in(slurp(path("inst.tsp")));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(g.read_undirected_complete_TSP(in));
  testing::internal::GetCapturedStdout();

  ASSERT_EQ(::symlink("full", path("inst.rs").c_str()), 0);
  RunResult r = run({"inst", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot write the result file inst.rs: No space left on device\n");
  EXPECT_EQ(r.out.find("RS found of value"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::lstat(path("inst.rs").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::unlink(path("inst.rs").c_str()), 0);

  r = run({"inst", "3"}, "full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot write to standard output: No space left on device\n");
  // The result file was complete before standard output was checked.
  check_result_file(slurp(path("inst.rs")), g, 3);
  EXPECT_EQ(names(), (std::set<std::string>{"inst.tsp", "full", "sortie.lp", "inst.rs", "out.txt", "err.txt"}));
}

#if defined(__x86_64__)
// Runs `body` in a forked child that this process traces: the `nth` write(2)
// to file descriptor 1 fails with `error` without reaching the file, and
// every other system call runs as it is. (The C library makes its own writes
// by internal calls, which no function of this program can stand in for.)
// Sets `failed` to the bytes of that write; a status of 125 means the child
// could not be traced.
ChildResult fail_one_write(const std::function<int()>& body, const std::function<void()>& before, int nth,
                           int error, std::string& failed) {
  std::cout.flush();
  std::fflush(nullptr);
  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return {-1, "pipe failed"};
  const pid_t child = ::fork();
  if (child < 0) return {-1, "fork failed"};
  if (child == 0) {
    ::close(err_pipe[0]);
    ::dup2(err_pipe[1], 2);
    ::close(err_pipe[1]);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      std::perror("ptrace");
      ::_exit(125);
    }
    ::raise(SIGSTOP);
    before();
    const int status = body();
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(status);
  }
  ::close(err_pipe[1]);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  if (WIFSTOPPED(raw)) {
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int writes = 0, signal = 0;
    bool entering = true, failing = false;
    for (;;) {
      if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0 || ::waitpid(child, &raw, 0) != child) break;
      signal = 0;
      if (!WIFSTOPPED(raw)) break;  // ended
      if (WSTOPSIG(raw) != (SIGTRAP | 0x80)) {
        signal = WSTOPSIG(raw);  // the child's own signal, passed on
        continue;
      }
      user_regs_struct regs {};
      ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
      if (entering && regs.orig_rax == SYS_write && regs.rdi == 1 && ++writes == nth) {
        failed.resize(regs.rdx);
        const iovec local{failed.data(), failed.size()};
        const iovec remote{reinterpret_cast<void*>(regs.rsi), failed.size()};
        ::process_vm_readv(child, &local, 1, &remote, 1, 0);
        regs.orig_rax = static_cast<unsigned long long>(-1);  // no such call: the write is skipped
        ::ptrace(PTRACE_SETREGS, child, nullptr, &regs);
        failing = true;
      } else if (!entering && failing) {
        regs.rax = static_cast<unsigned long long>(-error);
        ::ptrace(PTRACE_SETREGS, child, nullptr, &regs);
        failing = false;
      }
      entering = !entering;
    }
  }
  if (!WIFEXITED(raw) && !WIFSIGNALED(raw)) {  // tracing broke off
    ::kill(child, SIGKILL);
    ::waitpid(child, &raw, 0);
  }
  std::string err;
  char buf[4096];
  for (ssize_t n; (n = ::read(err_pipe[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
  ::close(err_pipe[0]);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), err};
}
#endif

// The solver's log goes through C's stdout, the program's lines through
// std::cout, both into stdout's buffer; whichever call fills or ends a line
// makes the write. Line-buffered, as on a terminal, the node count, "ici"
// and "Wrote LP on file" are the first three writes and the log's first
// line the fourth: failing that one alone leaves std::cout without an
// error, and only C's error flag tells the output is incomplete.
TEST_F(RunDir, FailedSolverLogWriteIsAnError) {
#if defined(__x86_64__)
  write("inst.tsp", instance_text(random_points(5, 17)));
  std::string failed;
  const ChildResult r = fail_one_write(
      [&] {
        if (::chdir(dir_.c_str()) != 0) return 124;
        const char* argv[] = {"ringstar", "inst", "3", nullptr};
        return ringstar_main(3, const_cast<char**>(argv));
      },
      [&] {
        if (!std::freopen(path("out.txt").c_str(), "w", stdout)) std::perror("standard output");
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
      },
      4, ENOSPC, failed);
  if (r.status == 125) GTEST_SKIP() << "this process may not trace its child: " << r.err;
  ASSERT_FALSE(failed.empty()) << "fewer than four writes to standard output";
  const std::string out = slurp(path("out.txt"));
  // The failed write was the log's: every line of the program's own is there.
  std::size_t at = 0;
  for (const std::string line : {"5\n", "ici\n", "Wrote LP on file\n", "Solution status = Optimal\n",
                                 "Solution value  = ", "RS found of value : "}) {
    const std::size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing: " << line << "the failed write: " << failed;
    at = found + line.size();
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot write to standard output: an earlier write failed\n");
#else
  GTEST_SKIP() << "failing one write of a traced child is written for x86-64 only";
#endif
}

TEST_F(RunDir, BaseNameWithDirectory) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  write("sub/inst.tsp", instance_text(random_points(4, 7)));
  const RunResult r = run({"sub/inst", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(path("sub/inst.rs")));
  EXPECT_TRUE(exists(path("sortie.lp")));  // in the working directory
}

// Rows of the "Subject To" section as name -> text after "name: ".
std::vector<std::pair<std::string, std::string>> lp_rows(const std::string& lp) {
  std::vector<std::pair<std::string, std::string>> rows;
  const std::size_t from = lp.find("Subject To\n"), to = lp.find("Bounds\n");
  std::istringstream in(lp.substr(from + 11, to - from - 11));
  std::string line, row;
  auto flush = [&] {
    if (row.empty()) return;
    const std::size_t colon = row.find(": ");
    rows.emplace_back(row.substr(1, colon - 1), row.substr(colon + 2));
    row.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("   ", 0) == 0) {
      row += " " + line.substr(3);  // continuation
    } else {
      flush();
      row = line;
    }
  }
  flush();
  return rows;
}

TEST_F(RunDir, ExportedModelForTinyGraphs) {
  for (int n = 0; n <= 3; ++n) {
    SCOPED_TRACE("n=" + std::to_string(n));
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) pts.emplace_back(3 * i, i * i);
    write("tiny.tsp", instance_text(pts));
    run({"tiny", "5"});
    const std::string lp = slurp(path("sortie.lp"));
    const auto rows = lp_rows(lp);
    EXPECT_EQ(static_cast<int>(rows.size()), n == 0 ? 2 : 2 * n * n + 2 * n + 1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().first, "Cst_pmed");
    std::set<std::string> names;
    for (const auto& r : rows) EXPECT_TRUE(names.insert(r.first).second) << "duplicate " << r.first;
    // Families in order, by the prefix of their names.
    const std::vector<std::string> order = {"Cst_pmed", "Cst_assg_", "Cst_logic_", "Cst_flot_sommet_1",
                                            "Cst_deg_", "Cst_zx_", "Cst_zy_"};
    std::size_t family = 0;
    for (const auto& r : rows) {
      while (family < order.size() && r.first.rfind(order[family], 0) != 0) ++family;
      EXPECT_LT(family, order.size()) << r.first << " out of order";
    }
    // Every variable of the tables is declared, the unused z_i_i included.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        EXPECT_NE(lp.find(" y_" + std::to_string(i) + "_" + std::to_string(j) + " <= 1\n"), std::string::npos);
        EXPECT_NE(lp.find(" z_" + std::to_string(i) + "_" + std::to_string(j) + " <= 5\n"), std::string::npos);
      }
  }
  // n = 2, p = 5: the rows written out in full.
  write("pair.tsp", instance_text({{0, 0}, {3, 4}}));
  run({"pair", "5"});
  const std::string lp = slurp(path("sortie.lp"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Cst_pmed", "y_0_0 + y_1_1 = 5"},
      {"Cst_assg_0", "y_0_0 + y_0_1 = 1"},
      {"Cst_assg_1", "y_1_0 + y_1_1 = 1"},
      {"Cst_logic_0#0", "0 y_0_0 <= 0"},
      {"Cst_logic_0#1", "y_1_0 - y_0_0 <= 0"},
      {"Cst_logic_1#0", "y_0_1 - y_1_1 <= 0"},
      {"Cst_logic_1#1", "0 y_1_1 <= 0"},
      {"Cst_flot_sommet_1", "z_0_1 = 4"},
      {"Cst_deg_0", "x_0_1 - 2 y_0_0 = 0"},
      {"Cst_deg_1", "x_0_1 - 2 y_1_1 = 0"},
      {"Cst_zx_0_1", "z_0_1 + z_1_0 - 4 x_0_1 <= 0"},
      {"Cst_zx_1_0", "z_1_0 + z_0_1 - 4 x_0_1 <= 0"},
      {"Cst_zy_1", "- z_0_1 + y_1_1 = 0"},
  };
  EXPECT_EQ(lp_rows(lp), expected);
  // Each length once: on y_0_1, y_1_0 and the single x_0_1; every column
  // listed in the model's order.
  EXPECT_NE(lp.find(" obj: 0 y_0_0 + 5 y_0_1 + 5 y_1_0 + 0 y_1_1 + 5 x_0_1 + 0 z_0_0 + 0 z_0_1 + 0 z_1_0\n"
                    "   + 0 z_1_1\n"),
            std::string::npos)
      << lp;
  EXPECT_NE(lp.find("Generals\n y_0_0 y_0_1 y_1_0 y_1_1 x_0_1\n"), std::string::npos);
}

// The exported file must read back, in other solvers, to the model we solved.
TEST_F(RunDir, OtherSolversReadTheExportAlike) {
  write("inst.tsp", instance_text(random_points(8, 11)));
  const RunResult r = run({"inst", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const double ours = value_after(r.out, "RS found of value : ");

  ASSERT_EQ(std::system(("cd '" + dir_ + "' && glpsol --lp sortie.lp -o glpk.txt > glpk.log 2>&1").c_str()), 0);
  const std::string glpk = slurp(path("glpk.txt"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(glpk, m, std::regex("Objective:\\s+obj = ([0-9.eE+-]+)"))) << glpk;
  EXPECT_NEAR(std::stod(m[1]), ours, 1e-5 * ours);
  EXPECT_NE(glpk.find("INTEGER OPTIMAL"), std::string::npos);

  ASSERT_EQ(std::system(("cd '" + dir_ + "' && cbc sortie.lp solve > cbc.log 2>&1").c_str()), 0);
  const std::string cbc = slurp(path("cbc.log"));
  ASSERT_TRUE(std::regex_search(cbc, m, std::regex("Objective value:\\s+([0-9.eE+-]+)"))) << cbc;
  EXPECT_NEAR(std::stod(m[1]), ours, 1e-5 * ours);

  // Tiny models, with rows that cancel out and no variable at all, still load.
  for (int n = 0; n <= 2; ++n) {
    std::vector<std::pair<double, double>> pts(n, {1.0, 2.0});
    write("tiny.tsp", instance_text(pts));
    run({"tiny", "3"});
    EXPECT_EQ(std::system(("cd '" + dir_ + "' && glpsol --lp sortie.lp --check > check.log 2>&1").c_str()), 0)
        << "n=" << n;
    EXPECT_EQ(std::system(("cd '" + dir_ + "' && cbc sortie.lp solve 2>&1 | grep -q 'infeasible'").c_str()), 0)
        << "n=" << n;
  }
}

TEST(ParseP, ReadsLikeTheCommandLine) {
  struct Case {
    const char* text;
    int p;
  };
  for (const Case c : {Case{"5", 5}, Case{"5x", 5}, Case{" 7", 7}, Case{"+3", 3}, Case{"-2", -2},
                       Case{"x5", 0}, Case{"", 0}, Case{"4294967297", 1},
                       Case{"99999999999999999999", -1}, Case{"-99999999999999999999", 0}})
    EXPECT_EQ(parse_p(c.text), c.p) << c.text;
}

}  // namespace
