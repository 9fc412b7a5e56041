// The modelling layer on small models: solving, statuses, objective
// replacement, an LP file that reads back to the very same numbers, the
// numbers it refuses, and files replaced in one step.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "Mip.h"
#include "TestFiles.h"

namespace {

std::string export_text(const mip::Model& model) {
  char name[] = "/tmp/mip_test_XXXXXX";
  const int fd = ::mkstemp(name);
  ::close(fd);
  mip::Solver solver(model);
  solver.exportModel(name);
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  std::remove(name);
  return s.str();
}

bool solve_quietly(mip::Solver& solver) {
  testing::internal::CaptureStdout();
  const bool ok = solver.solve();
  testing::internal::GetCapturedStdout();
  return ok;
}

TEST(Mip, StatusWords) {
  const std::vector<std::pair<mip::Status, const char*>> words = {
      {mip::Status::Unknown, "Unknown"},   {mip::Status::Feasible, "Feasible"},
      {mip::Status::Optimal, "Optimal"},   {mip::Status::Infeasible, "Infeasible"},
      {mip::Status::Unbounded, "Unbounded"}, {mip::Status::InfeasibleOrUnbounded, "Infeasible or Unbounded"},
      {mip::Status::Error, "Error"},       {static_cast<mip::Status>(42), "Error"}};
  for (const auto& [status, word] : words) {
    std::ostringstream s;
    s << status;
    EXPECT_EQ(s.str(), word);
  }
}

TEST(Mip, SolvesAKnapsackAndReplacesCoefficients) {
  mip::Env env;
  mip::Model model(env);
  std::vector<mip::Var> x;
  for (int i = 0; i < 3; ++i) x.emplace_back(env, 0.0, 1.0, mip::VarType::Integer, ("x" + std::to_string(i)).c_str());
  mip::RowArray rows(env);
  mip::Expr weight(env);
  weight += 3 * x[0];
  weight += 4 * x[1];
  weight += 5 * x[2];
  rows.add(weight <= 7.0);
  rows[0].setName("cap");
  model.add(rows);
  mip::Objective obj(env, 0.0, mip::Sense::Minimize);
  model.add(obj);
  for (int i = 0; i < 3; ++i) obj.setLinearCoef(x[i], 1.0);
  // Later values replace earlier ones: maximise 4 x0 + 5 x1 + 6 x2 by minimising its negative.
  for (int i = 0; i < 3; ++i) obj.setLinearCoef(x[i], -(4.0 + i));

  mip::Solver solver(model);
  ASSERT_TRUE(solve_quietly(solver));
  EXPECT_EQ(solver.getStatus(), mip::Status::Optimal);
  EXPECT_DOUBLE_EQ(solver.getObjValue(), -9.0);  // x0 + x1; x0 + x2 would weigh 8
  EXPECT_NEAR(solver.getValue(x[0]) + solver.getValue(x[1]) + solver.getValue(x[2]), 2.0, 1e-9);
  env.end();
}

TEST(Mip, InfeasibleModelGivesFalse) {
  mip::Env env;
  mip::Model model(env);
  mip::Var a(env, 0.0, 1.0, mip::VarType::Integer, "a");
  mip::Var b(env, 0.0, 1.0, mip::VarType::Integer, "b");
  mip::RowArray rows(env);
  rows.add(a + b == 3.0);
  model.add(rows);
  model.add(mip::Objective(env, 0.0, mip::Sense::Minimize));
  mip::Solver solver(model);
  EXPECT_FALSE(solve_quietly(solver));
  EXPECT_THROW(solver.getObjValue(), mip::Error);
  env.end();
}

TEST(Mip, LpFileNamesAndExactNumbers) {
  mip::Env env;
  mip::Model model(env);
  const double awkward = 0.1 + 0.2;  // not 0.3: needs 17 digits
  mip::Var u(env, 0.0, 1.0, mip::VarType::Integer, "u");
  mip::Var v(env, -1.5, awkward, mip::VarType::Continuous, "v");
  mip::Var unused(env, 0.0, 2.0, mip::VarType::Continuous, "w");
  mip::RowArray rows(env);
  mip::Expr cancel(env);
  cancel += u;
  cancel -= u;
  rows.add(cancel <= 0.0);  // every term cancels
  rows[0].setName("same");
  rows.add(u + v - awkward * u <= 1e-7);
  rows[1].setName("same");
  rows.add(u + v == 1.0);
  rows[2].setName("other");
  model.add(rows);
  mip::Objective obj(env, 0.0, mip::Sense::Minimize);
  model.add(obj);
  obj.setLinearCoef(v, -1.0 / 3.0);

  const std::string lp = export_text(model);
  EXPECT_NE(lp.find(" same#0: 0 u <= 0\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" same#1: 0.7 u + v <= 1e-07\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" other: u + v = 1\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" obj: 0 u - 0.3333333333333333 v + 0 w\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" -1.5 <= v <= 0.30000000000000004\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find("Generals\n u\n"), std::string::npos) << lp;
  EXPECT_EQ(std::stod("0.30000000000000004"), awkward);
  env.end();
}

TEST(Mip, ExportFailureRaises) {
  mip::Env env;
  mip::Model model(env);
  mip::Var v(env, 0.0, 1.0, mip::VarType::Continuous, "v");
  model.add(mip::Objective(env, 0.0, mip::Sense::Minimize));
  mip::Solver solver(model);
  const std::string dir = make_temp_dir("mip-export-");
  // A missing directory, a directory in the file's place, and a device that
  // takes the open but fails every write.
  for (const std::string& path : {std::string("/nonexistent-dir/x.lp"), dir, std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(solver.exportModel(path), mip::Error);
  }
  EXPECT_EQ(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
  std::filesystem::remove_all(dir);
  env.end();
}

// Numbers that no LP reader takes back are refused, and the file that was
// there stays as it was.
TEST(Mip, ExportRefusesNumbersAnLpFileCannotHold) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double objective;    // coefficient of x
    double coefficient;  // of x in the row
    double rhs;          // row: ... <= rhs
    double upper;        // of x
    bool solvable;       // a number CBC takes, which only the file cannot hold
  };
  for (const Case& c : {Case{"infinite objective", inf, 1.0, 1.0, 1.0, false},
                        Case{"undefined objective", nan, 1.0, 1.0, 1.0, false},
                        Case{"infinite row coefficient", 1.0, -inf, 1.0, 1.0, false},
                        Case{"undefined row coefficient", 1.0, nan, 1.0, 1.0, false},
                        Case{"row without a finite bound", 1.0, 1.0, inf, 1.0, true},
                        Case{"undefined right-hand side", 1.0, 1.0, nan, 1.0, false},
                        Case{"undefined variable bound", 1.0, 1.0, 1.0, nan, false},
                        Case{"upper bound of minus infinity", 1.0, 1.0, 1.0, -inf, true}}) {
    SCOPED_TRACE(c.name);
    mip::Env env;
    mip::Model model(env);
    mip::Var x(env, -inf, c.upper, mip::VarType::Continuous, "x");
    mip::RowArray rows(env);
    mip::Expr e(env);
    e += c.coefficient * x;
    rows.add(e <= c.rhs);
    rows[0].setName("r");
    model.add(rows);
    mip::Objective obj(env, 0.0, mip::Sense::Minimize);
    model.add(obj);
    obj.setLinearCoef(x, c.objective);
    mip::Solver solver(model);

    const std::string dir = make_temp_dir("mip-refuse-");
    const std::string file = dir + "/m.lp";
    std::ofstream(file) << "before\n";
    EXPECT_THROW(solver.exportModel(file), mip::Error);
    EXPECT_EQ(slurp(file), "before\n");
    if (!c.solvable) {
      EXPECT_THROW(solver.solve(), mip::Error);
    }
    std::filesystem::remove_all(dir);
    env.end();
  }
}

// CLP aborts the process on objective coefficients of 1e25 and more: the
// layer raises instead, and still solves just below.
TEST(Mip, SolveRefusesObjectiveCoefficientsCbcAbortsOn) {
  for (const double c : {9.9e24, 1e25, -1e30}) {
    SCOPED_TRACE(c);
    mip::Env env;
    mip::Model model(env);
    mip::Var x(env, 0.0, 1.0, mip::VarType::Integer, "x");
    mip::Objective obj(env, 0.0, mip::Sense::Minimize);
    model.add(obj);
    obj.setLinearCoef(x, c);
    mip::Solver solver(model);
    if (std::fabs(c) < 1e25) {
      EXPECT_TRUE(solve_quietly(solver));
    } else {
      EXPECT_THROW(solver.solve(), mip::Error);
    }
    env.end();
  }
}

TEST(Mip, ObjectiveConstantCounts) {
  mip::Env env;
  mip::Model model(env);
  mip::Var x(env, 0.0, 4.0, mip::VarType::Integer, "x");
  mip::RowArray rows(env);
  mip::Expr e(env);
  e += x;
  rows.add(e >= 1.5);
  model.add(rows);
  mip::Objective obj(env, 10.25, mip::Sense::Minimize);
  model.add(obj);
  obj.setLinearCoef(x, 3.0);
  mip::Solver solver(model);
  ASSERT_TRUE(solve_quietly(solver));
  EXPECT_EQ(solver.getObjValue(), 16.25);  // x = 2
  EXPECT_NE(export_text(model).find(" obj: 3 x + 10.25\n"), std::string::npos);
  env.end();
}

// A model without variables: its rows hold constants only, and it is feasible
// exactly when every row admits 0.
TEST(Mip, ModelWithoutVariables) {
  struct Case {
    double rhs;
    bool feasible;
  };
  for (const Case c : {Case{0.0, true}, Case{1.0, false}}) {
    SCOPED_TRACE(c.rhs);
    mip::Env env;
    mip::Model model(env);
    mip::RowArray rows(env);
    rows.add(mip::Expr(env, 0.0) == c.rhs);
    model.add(rows);
    model.add(mip::Objective(env, 2.5, mip::Sense::Minimize));
    mip::Solver solver(model);
    EXPECT_EQ(solve_quietly(solver), c.feasible);
    EXPECT_EQ(solver.getStatus(), c.feasible ? mip::Status::Optimal : mip::Status::Infeasible);
    if (c.feasible) {
      EXPECT_EQ(solver.getObjValue(), 2.5);
    }
    env.end();
  }
}

TEST(Mip, IntegerBoundsAreRoundedInwards) {
  mip::Env env;
  mip::Model model(env);
  mip::Var v(env, 0.5, 2.5, mip::VarType::Integer, "v");
  mip::Var w(env, -2.5, -0.5, mip::VarType::Integer, "w");
  mip::Var c(env, 0.5, 2.5, mip::VarType::Continuous, "c");
  EXPECT_EQ(v.getLB(), 1.0);
  EXPECT_EQ(v.getUB(), 2.0);
  EXPECT_EQ(w.getLB(), -2.0);
  EXPECT_EQ(w.getUB(), -1.0);
  EXPECT_EQ(c.getLB(), 0.5);
  EXPECT_EQ(c.getUB(), 2.5);
  mip::Objective obj(env, 0.0, mip::Sense::Maximize);
  model.add(obj);
  obj.setLinearCoef(v, 1.0);
  obj.setLinearCoef(w, -1.0);
  const std::string lp = export_text(model);
  EXPECT_NE(lp.find(" 1 <= v <= 2\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" -2 <= w <= -1\n"), std::string::npos) << lp;
  mip::Solver solver(model);
  ASSERT_TRUE(solve_quietly(solver));
  EXPECT_EQ(solver.getObjValue(), 4.0);
  env.end();
}

TEST(Mip, ThreadCounts) {
  mip::Env env;
  mip::Model model(env);
  model.add(mip::Objective(env, 0.0, mip::Sense::Minimize));
  mip::Solver solver(model);
  for (int bad : {-1, 100}) EXPECT_THROW(solver.setThreads(bad), mip::Error) << bad;
  for (int good : {0, 1, 2, 99}) EXPECT_NO_THROW(solver.setThreads(good)) << good;
  env.end();
}

// ---- replacing a file in one step ----

class ReplaceFile : public testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("replace-file-"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

TEST_F(ReplaceFile, WritesANewFileAndReplacesAnOldOne) {
  mip::replace_file(path("a"), "one\n");
  EXPECT_EQ(slurp(path("a")), "one\n");
  ASSERT_EQ(::chmod(path("a").c_str(), 0640), 0);
  mip::replace_file(path("a"), "two\n");
  EXPECT_EQ(slurp(path("a")), "two\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Through a link: the file it names is replaced, the link stays.
  ASSERT_EQ(::symlink("a", path("link").c_str()), 0);
  mip::replace_file(path("link"), "three\n");
  EXPECT_EQ(slurp(path("a")), "three\n");
  ASSERT_EQ(::lstat(path("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "link"}));
}

// A write that opens but cannot finish (here the file size limit, as on a
// full disk) leaves the old file whole and no partial file behind.
TEST_F(ReplaceFile, FailedWriteLeavesTheOldFile) {
  std::ofstream(path("a")) << "old\n";
  ASSERT_EQ(::symlink("/dev/full", path("full").c_str()), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int refused = 0;
    for (const char* name : {"a", "new", "full"}) {
      try {
        mip::replace_file(dir_ + "/" + name, std::string(5000, 'x'));
      } catch (const mip::Error&) {
        ++refused;
      }
    }
    ::_exit(refused == 3 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write beyond the limit did not raise";
  EXPECT_EQ(slurp(path("a")), "old\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "full"}));
}

}  // namespace
