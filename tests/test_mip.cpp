// The modelling layer on small models: solving, statuses, objective
// replacement, an LP file that reads back to the very same numbers, the
// numbers it refuses, environments kept apart, and solves from several
// threads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include "Internal.h"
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
  std::vector<std::pair<std::string, std::string>> cases = {{dir + "/no/x.lp", "No such file or directory"},
                                                            {dir, "Is a directory"}};
  const std::string no_device = make_device(dir + "/full", Device::Full);
  if (no_device.empty()) cases.emplace_back(dir + "/full", "No space left on device");
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    try {
      solver.exportModel(path);
      ADD_FAILURE() << "no error raised";
    } catch (const mip::FileError& e) {
      EXPECT_EQ(e.reason(), reason);
      EXPECT_EQ(std::string(e.what()), "cannot write \"" + path + "\": " + reason);
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "full");
  std::filesystem::remove_all(dir);
  env.end();
  if (!no_device.empty()) GTEST_SKIP() << "the case of a full device was not run: " << no_device;
}

// Numbers that no LP reader takes back are refused, and the file that was
// there stays as it was.
TEST(Mip, ExportRefusesNumbersAnLpFileCannotHold) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double objective = 1.0;    // coefficient of x
    double constant = 0.0;     // of the objective
    double coefficient = 1.0;  // of x in the row
    bool equality = false;     // row: ... == rhs, else ... <= rhs
    double rhs = 1.0;
    double lower = -inf;       // of x
    double upper = 1.0;        // of x
    bool solvable = false;     // a number CBC takes, which only the file cannot hold
  };
  auto with = [](Case c, auto change) {
    change(c);
    return c;
  };
  const Case cases[] = {
      with(Case{"infinite objective"}, [&](Case& c) { c.objective = inf; }),
      with(Case{"undefined objective"}, [&](Case& c) { c.objective = nan; }),
      with(Case{"infinite objective constant"}, [&](Case& c) { c.constant = -inf; }),
      with(Case{"infinite row coefficient"}, [&](Case& c) { c.coefficient = -inf; }),
      with(Case{"undefined row coefficient"}, [&](Case& c) { c.coefficient = nan; }),
      with(Case{"row without a finite bound"}, [&](Case& c) { c.rhs = inf, c.solvable = true; }),
      with(Case{"equality with infinity"}, [&](Case& c) { c.equality = true, c.rhs = inf, c.solvable = true; }),
      with(Case{"undefined right-hand side"}, [&](Case& c) { c.rhs = nan; }),
      with(Case{"undefined upper bound"}, [&](Case& c) { c.upper = nan; }),
      with(Case{"undefined lower bound"}, [&](Case& c) { c.lower = nan; }),
      with(Case{"upper bound of minus infinity"}, [&](Case& c) { c.upper = -inf, c.solvable = true; }),
      with(Case{"lower bound of plus infinity"}, [&](Case& c) { c.lower = inf, c.solvable = true; }),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mip::Env env;
    mip::Model model(env);
    mip::Var x(env, c.lower, c.upper, mip::VarType::Continuous, "x");
    mip::RowArray rows(env);
    mip::Expr e(env);
    e += c.coefficient * x;
    rows.add(c.equality ? e == c.rhs : e <= c.rhs);
    rows[0].setName("r");
    model.add(rows);
    mip::Objective obj(env, c.constant, mip::Sense::Minimize);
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

// A negative zero reads back the same, but must not be written "-0".
TEST(Mip, NegativeZeroIsWrittenAsZero) {
  mip::Env env;
  mip::Model model(env);
  mip::Var a(env, -0.0, 1.0, mip::VarType::Continuous, "a");
  mip::Var b(env, 0.0, 1.0, mip::VarType::Continuous, "b");
  mip::RowArray rows(env);
  mip::Expr e(env);
  e += a;
  e += -0.0 * b;
  rows.add(e <= -0.0);
  rows[0].setName("r");
  model.add(rows);
  mip::Objective obj(env, 0.0, mip::Sense::Minimize);
  model.add(obj);
  obj.setLinearCoef(a, 1.0);
  obj.setLinearCoef(b, -0.0);
  const std::string lp = export_text(model);
  EXPECT_EQ(lp.find("-0"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" obj: a + 0 b\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" r: a <= 0\n"), std::string::npos) << lp;
  EXPECT_NE(lp.find(" 0 <= a <= 1\n"), std::string::npos) << lp;
  env.end();
}

// Every way of putting a variable into a row, an objective or a model
// refuses one of another environment; none reaches the solver, where it would
// index past the columns or land on the wrong one.
TEST(Mip, VariablesOfAnotherEnvironmentAreRefused) {
  mip::Env mine, other;
  mip::Var v(mine, 0.0, 1.0, mip::VarType::Integer, "v");
  std::vector<mip::Var> theirs;
  for (int k = 0; k < 1000; ++k) theirs.emplace_back(other, 0.0, 1.0, mip::VarType::Integer);
  const mip::Var& far = theirs.back();
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"e += var", [&] { mip::Expr(mine) += far; }},
      {"e -= var", [&] { mip::Expr(mine) -= far; }},
      {"e += 2.0 * var", [&] { mip::Expr(mine) += 2.0 * far; }},
      {"e -= 3 * var", [&] { mip::Expr(mine) -= 3 * far; }},
      {"e - c * var", [&] { (void)(mip::Expr(mine) - 1.5 * far); }},
      {"var + var", [&] { (void)(v + far); }},
      {"a row of another environment", [&] { mip::RowArray(mine).add(mip::Expr(other) <= 1.0); }},
      {"an objective coefficient", [&] { mip::Objective(mine, 0.0, mip::Sense::Minimize).setLinearCoef(far, 1.0); }},
      {"rows of another environment", [&] { mip::Model(mine).add(mip::RowArray(other)); }},
      {"a term made by hand past the columns", [&] {
         mip::Model model(mine);
         mip::RowArray rows(mine);
         mip::Expr e(mine);
         e += mip::Term{999, 2.0, mine.data()};
         rows.add(e <= 1.0);
         model.add(rows);
         mip::Solver solver(model);
       }},
  };
  for (const auto& [name, way] : ways) EXPECT_THROW(way(), mip::Error) << name;
  mine.end();
  other.end();
}

// Solves from several threads at once, each on a model of its own, all reach
// their optimum.
TEST(Mip, SolvesFromSeveralThreads) {
  constexpr int kThreads = 8, kRounds = 3;
  std::vector<int> optimal(kThreads, 0);
  std::vector<std::thread> threads;
  testing::internal::CaptureStdout();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &optimal] {
      for (int round = 0; round < kRounds; ++round) {
        // Pick items of weights 3, 4, 5, 6 within capacity 9 + t % 3, each
        // worth its weight plus one: the best value is known by hand.
        mip::Env env;
        mip::Model model(env);
        std::vector<mip::Var> x;
        mip::RowArray rows(env);
        mip::Expr weight(env);
        mip::Objective obj(env, 0.0, mip::Sense::Maximize);
        for (int w = 3; w <= 6; ++w) {
          x.emplace_back(env, 0.0, 1.0, mip::VarType::Integer);
          weight += w * x.back();
        }
        rows.add(weight <= 9.0 + t % 3);
        model.add(rows);
        model.add(obj);
        for (int i = 0; i < 4; ++i) obj.setLinearCoef(x[i], 4.0 + i);
        mip::Solver solver(model);
        const double best[] = {11.0, 12.0, 13.0};  // weights 3+6, 4+6, 5+6
        if (solver.solve() && solver.getStatus() == mip::Status::Optimal &&
            solver.getObjValue() == best[t % 3])
          ++optimal[t];
        env.end();
      }
    });
  for (std::thread& th : threads) th.join();
  testing::internal::GetCapturedStdout();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(optimal[t], kRounds) << "thread " << t;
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

// CBC's -threads value: 0 serial, 100 + k for k deterministic threads.
TEST(Mip, ThreadChoice) {
  struct Case {
    int setting;
    std::size_t terms;
    unsigned cores;
    int cbc;
  };
  for (const Case c : {Case{0, 4999, 8, 0}, Case{0, 5000, 8, 108}, Case{0, 5000, 2, 102},
                       Case{0, 5000, 16, 108}, Case{0, 5000, 1, 0}, Case{0, 5000, 0, 0},
                       Case{1, 4999, 8, 0}, Case{1, 100000, 8, 0}, Case{2, 10, 1, 102},
                       Case{4, 100000, 8, 104}, Case{99, 10, 8, 199}})
    EXPECT_EQ(mip::cbc_threads(c.setting, c.terms, c.cores), c.cbc)
        << "setting " << c.setting << ", " << c.terms << " terms, " << c.cores << " cores";
}

}  // namespace
