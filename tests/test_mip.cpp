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
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "Internal.h"
#include "Mip.h"
#include "OtherSolvers.h"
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
  try {
    const bool ok = solver.solve();
    testing::internal::GetCapturedStdout();
    return ok;
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
}

// Reads dir/m.lp back with the cbc and glpsol programs: both must find
// `optimum`.
void expect_read_back_everywhere(const std::string& dir, double optimum) {
  const ReadBack cbc = cbc_read_back(dir, "m.lp"), glpk = glpsol_read_back(dir, "m.lp");
  EXPECT_EQ(cbc.optimum, optimum) << cbc.log;
  EXPECT_EQ(glpk.optimum, optimum) << glpk.log;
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

// The status and value of models at the edges: Infeasible only where it is
// proven (CBC calls some feasible, unbounded models infeasible), and an
// objective value whose constant is not lost in large terms that cancel.
TEST(Mip, StatusAndValueAtTheEdges) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(mip::Env&, mip::Model&)> build;
    mip::Status status;
    double value = 0.0;  // where there is a solution
  };
  const Case cases[] = {
      // maximise 1e-6 x + 3 y, x integer >= -2, y binary, y <= 1: feasible
      // at x = 0, y = 1, and unbounded.
      {"unbounded, called infeasible by CBC's preprocessing",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, -2.0, inf, mip::VarType::Integer, "x");
         mip::Var y(env, 0.0, 1.0, mip::VarType::Integer, "y");
         mip::RowArray rows(env);
         rows.add((mip::Expr(env) += y) <= 1.0);
         model.add(rows);
         mip::Objective obj(env, 0.0, mip::Sense::Maximize);
         model.add(obj);
         obj.setLinearCoef(x, 1e-6);
         obj.setLinearCoef(y, 3.0);
       },
       mip::Status::InfeasibleOrUnbounded},
      // max 3 x + y, 0 <= 3 x <= 2, x, y integer >= -2: feasible at 0, 0,
      // and unbounded; CLP calls even its relaxation infeasible.
      {"unbounded, relaxation called infeasible",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, -2.0, inf, mip::VarType::Integer, "x");
         mip::Var y(env, -2.0, inf, mip::VarType::Integer, "y");
         mip::RowArray rows(env);
         rows.add(mip::Range(mip::Expr(env) += 3 * x, 0.0, 2.0));
         model.add(rows);
         mip::Objective obj(env, 0.0, mip::Sense::Maximize);
         model.add(obj);
         obj.setLinearCoef(x, 3.0);
         obj.setLinearCoef(y, 1.0);
       },
       mip::Status::InfeasibleOrUnbounded},
      // The mirror image: x has an upper bound only, and the model is still
      // unbounded.
      {"unbounded below, called infeasible by CBC's preprocessing",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, -inf, 2.0, mip::VarType::Integer, "x");
         mip::Var y(env, 0.0, 1.0, mip::VarType::Integer, "y");
         mip::RowArray rows(env);
         rows.add((mip::Expr(env) += y) <= 1.0);
         model.add(rows);
         mip::Objective obj(env, 0.0, mip::Sense::Maximize);
         model.add(obj);
         obj.setLinearCoef(x, -1e-6);
         obj.setLinearCoef(y, 3.0);
       },
       mip::Status::InfeasibleOrUnbounded},
      // No rows, an empty box beside a free variable: solved as the LP file
      // holds it, where cbc calls it infeasible.
      {"no rows, an empty box",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, 0.5, 0.0, mip::VarType::Continuous, "x");
         mip::Var y(env, -inf, inf, mip::VarType::Continuous, "y");
         mip::Objective obj(env, 0.0, mip::Sense::Maximize);
         model.add(obj);
         obj.setLinearCoef(x, -1.0);
         obj.setLinearCoef(y, -3.0);
       },
       mip::Status::InfeasibleOrUnbounded},
      // The row that always holds is on a column of its own: on x it would
      // read x >= 0.
      {"no rows, a variable below zero",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, -4.0, -1.0, mip::VarType::Integer, "x");
         mip::Objective obj(env, 0.0, mip::Sense::Minimize);
         model.add(obj);
         obj.setLinearCoef(x, 1.0);
       },
       mip::Status::Optimal, -4.0},
      // Rows with nothing in them are solved as a model without rows, which
      // CBC answers; alone, they made it give an error.
      {"an empty row that never holds, beside a free variable",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, -inf, inf, mip::VarType::Continuous, "x");
         mip::RowArray rows(env);
         rows.add(mip::Expr(env) >= 1.0);
         model.add(rows);
         mip::Objective obj(env, 0.0, mip::Sense::Minimize);
         model.add(obj);
         obj.setLinearCoef(x, 1.0);
       },
       mip::Status::InfeasibleOrUnbounded},
      {"a row whose terms cancel, an empty box beside a free variable",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, 3.0, 2.0, mip::VarType::Continuous, "x");
         mip::Var y(env, -inf, inf, mip::VarType::Continuous, "y");
         mip::RowArray rows(env);
         mip::Expr e(env);
         e += x;
         e -= x;
         rows.add(e >= -1.0);
         model.add(rows);
         mip::Objective obj(env, 0.0, mip::Sense::Minimize);
         model.add(obj);
         obj.setLinearCoef(x, 1.0);
         obj.setLinearCoef(y, 1.0);
       },
       mip::Status::InfeasibleOrUnbounded},
      // The row's constant moves into both of its bounds: 3 + x >= 5.
      {"constant of a row with a lower bound",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, 0.0, 10.0, mip::VarType::Continuous, "x");
         mip::RowArray rows(env);
         rows.add((mip::Expr(env, 3.0) += x) >= 5.0);
         model.add(rows);
         mip::Objective obj(env, 0.0, mip::Sense::Minimize);
         model.add(obj);
         obj.setLinearCoef(x, 1.0);
       },
       mip::Status::Optimal, 2.0},
      // A model whose variables are all bounded cannot be unbounded: what
      // CBC finds infeasible stays so.
      {"infeasible, relaxation bounded",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, 0.0, 5.0, mip::VarType::Integer, "x");
         mip::RowArray rows(env);
         rows.add((mip::Expr(env) += 2 * x) == 1.0);
         model.add(rows);
       },
       mip::Status::Infeasible},
      // 1e22 x - 1e22 y + 1e12 at x = y = 1e12: cbc and glpsol on the file
      // both give 1e12.
      {"objective constant beside large terms that cancel",
       [](mip::Env& env, mip::Model& model) {
         mip::Var x(env, 1e12, 1e12, mip::VarType::Continuous, "x");
         mip::Var y(env, 1e12, 1e12, mip::VarType::Continuous, "y");
         mip::RowArray rows(env);
         mip::Expr e(env);
         e += x;
         e -= y;
         rows.add(e <= 1.0);
         model.add(rows);
         mip::Objective obj(env, 1e12, mip::Sense::Minimize);
         model.add(obj);
         obj.setLinearCoef(x, 1e22);
         obj.setLinearCoef(y, -1e22);
       },
       mip::Status::Optimal, 1e12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mip::Env env;
    mip::Model model(env);
    c.build(env, model);
    mip::Solver solver(model);
    const bool solved = solve_quietly(solver);
    EXPECT_EQ(solver.getStatus(), c.status);
    EXPECT_EQ(solved, c.status == mip::Status::Optimal);
    if (solved) {
      EXPECT_EQ(solver.getObjValue(), c.value);
    }
    env.end();
  }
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

// The numbers CBC cannot take (it crashes, aborts, drops the row or calls a
// feasible model infeasible), and what an LP file cannot carry, are refused
// before CBC or the file sees them, naming the variable or the row; the file
// that was there stays as it was. The model: maximise y + (objective) x with
// x continuous in [lower, upper], y integer in [0, 10], and the row
// r: constant + coefficient x + y (<=, >=, ==) rhs.
TEST(Mip, RefusesWhatTheSolverOrTheFileCannotTake) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  enum class Refused { Nowhere, InTheFile, Everywhere };
  struct Case {
    const char* name;
    double objective = 0.0;  // coefficient of x
    double constant = 0.0;   // of the objective
    double expr_constant = 0.0;
    double coefficient = 1.0;  // of x in the row
    char sense = '<';
    double rhs = 5.0;
    double lower = 0.0;  // of x
    double upper = 1.0;  // of x
    Refused refused = Refused::Everywhere;
    const char* named = "row \"r\"";  // in the refusal
    double optimum = 5.0;             // where it is solved
  };
  auto with = [](Case c, auto change) {
    change(c);
    return c;
  };
  const std::string x = "variable \"x\"";
  const char* const constant = "row \"r\" has an expression constant that is ";
  const Case cases[] = {
      with(Case{"nothing wrong"}, [](Case& c) { c.refused = Refused::Nowhere; }),
      // x = -1, y = 10: every number at the limit, nothing cancelling out
      // beyond what doubles hold exactly.
      with(Case{"largest numbers taken"},
           [](Case& c) {
             c.objective = mip::kLargestObjective, c.constant = mip::kLargestValue;
             c.coefficient = mip::kLargestValue, c.lower = -mip::kLargestValue, c.upper = -1.0;
             c.expr_constant = -mip::kLargestValue, c.rhs = -mip::kLargestValue;
             c.refused = Refused::Nowhere, c.optimum = 10.0 + mip::kLargestValue - mip::kLargestObjective;
           }),
      with(Case{"infinite objective coefficient"}, [&](Case& c) { c.objective = inf, c.named = "\"x\""; }),
      with(Case{"objective coefficient not a number"}, [&](Case& c) { c.objective = nan, c.named = "\"x\""; }),
      with(Case{"objective coefficient beyond the limit"},
           [&](Case& c) { c.objective = std::nextafter(mip::kLargestObjective, inf), c.named = "\"x\""; }),
      with(Case{"objective coefficient CLP aborts on"}, [&](Case& c) { c.objective = -1e25, c.named = "\"x\""; }),
      with(Case{"infinite objective constant"}, [](Case& c) { c.constant = -inf, c.named = "objective constant"; }),
      with(Case{"objective constant beyond the limit"},
           [](Case& c) { c.constant = 1e30, c.named = "objective constant"; }),
      with(Case{"infinite row coefficient"}, [](Case& c) { c.coefficient = -inf; }),
      with(Case{"row coefficient not a number"}, [&](Case& c) { c.coefficient = nan; }),
      with(Case{"row coefficient beyond the limit"},
           [](Case& c) { c.coefficient = std::nextafter(mip::kLargestValue, inf); }),
      // CBC calls the model infeasible from about 1.8e20 on.
      with(Case{"row coefficient 1e21"}, [](Case& c) { c.coefficient = 1e21; }),
      with(Case{"row coefficient 1e300"}, [](Case& c) { c.coefficient = 1e300; }),
      with(Case{"right-hand side not a number"}, [&](Case& c) { c.rhs = nan; }),
      with(Case{"right-hand side -1e300 (CLP aborts)"}, [](Case& c) { c.sense = '>', c.rhs = -1e300; }),
      with(Case{"expression constant 1e300 (CLP aborts)"}, [](Case& c) { c.expr_constant = 1e300; }),
      // Bounds that can never hold, which CBC would take for no bound.
      with(Case{"e <= -inf"}, [](Case& c) { c.rhs = -inf; }),
      // An expression's constant, infinite or not a number, on either side
      // of the row and however the row is made.
      with(Case{"(inf + e) <= 5"}, [&](Case& c) { c.expr_constant = inf, c.named = constant; }),
      with(Case{"(-inf + e) >= 5"}, [&](Case& c) { c.expr_constant = -inf, c.sense = '>', c.named = constant; }),
      with(Case{"(inf + e) >= 5"}, [&](Case& c) { c.expr_constant = inf, c.sense = '>', c.named = constant; }),
      with(Case{"(-inf + e) <= 5"}, [&](Case& c) { c.expr_constant = -inf, c.named = constant; }),
      with(Case{"(nan + e) <= 5"}, [&](Case& c) { c.expr_constant = nan, c.named = constant; }),
      with(Case{"Range(inf + e, -inf, 5)"}, [&](Case& c) { c.expr_constant = inf, c.sense = 'R', c.named = constant; }),
      with(Case{"Range(-inf + e, 1, 2)"}, [&](Case& c) { c.expr_constant = -inf, c.sense = 'r', c.named = constant; }),
      with(Case{"Range(nan + e, 1, 2)"}, [&](Case& c) { c.expr_constant = nan, c.sense = 'r', c.named = constant; }),
      with(Case{"e == inf"}, [](Case& c) { c.sense = '=', c.rhs = inf; }),
      with(Case{"e == -inf"}, [](Case& c) { c.sense = '=', c.rhs = -inf; }),
      with(Case{"bounds [inf, inf] (CLP crashes)"}, [&](Case& c) { c.lower = c.upper = inf, c.named = x.c_str(); }),
      with(Case{"bounds [-inf, -inf] (CLP aborts)"}, [&](Case& c) { c.lower = c.upper = -inf, c.named = x.c_str(); }),
      with(Case{"lower bound not a number"}, [&](Case& c) { c.lower = nan, c.named = x.c_str(); }),
      with(Case{"upper bound not a number"}, [&](Case& c) { c.upper = nan, c.named = x.c_str(); }),
      with(Case{"bounds [1e300, 1e300], right-hand side 1e301 (CLP crashes)"},
           [&](Case& c) { c.lower = c.upper = c.rhs = 1e300, c.rhs = 1e301, c.named = x.c_str(); }),
      with(Case{"bounds [-1e300, -1e300] (CLP aborts)"}, [&](Case& c) { c.lower = c.upper = -1e300, c.named = x.c_str(); }),
      with(Case{"bounds [1e30, 1e31], CBC says infeasible"},
           [&](Case& c) { c.lower = 1e30, c.upper = 1e31, c.coefficient = -1.0, c.named = x.c_str(); }),
      with(Case{"bound beyond the limit"},
           [&](Case& c) { c.lower = -std::nextafter(mip::kLargestValue, inf), c.named = x.c_str(); }),
      // Only the file cannot carry these; the solve reaches their optimum.
      with(Case{"row with no finite bound"},
           [](Case& c) { c.rhs = inf, c.refused = Refused::InTheFile, c.optimum = 10.0; }),
      with(Case{"a range"}, [](Case& c) { c.sense = 'r', c.refused = Refused::InTheFile, c.optimum = 2.0; }),
      // A row made as a Range keeps its expression's constant, as the
      // operators do: 0.5 + x + y in [1, 2], and 3 + x + y <= 5.
      with(Case{"a range keeps its constant"},
           [](Case& c) { c.expr_constant = 0.5, c.sense = 'r', c.refused = Refused::InTheFile, c.optimum = 1.0; }),
      with(Case{"Range(3 + e, -inf, 5)"},
           [](Case& c) { c.expr_constant = 3.0, c.sense = 'R', c.refused = Refused::Nowhere, c.optimum = 2.0; }),
  };
  const std::string dir = make_temp_dir("mip-refuse-");
  const std::string file = dir + "/m.lp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mip::Env env;
    mip::Model model(env);
    mip::Var x(env, c.lower, c.upper, mip::VarType::Continuous, "x");
    mip::Var y(env, 0.0, 10.0, mip::VarType::Integer, "y");
    mip::RowArray rows(env);
    mip::Expr e(env, c.expr_constant);
    e += c.coefficient * x;
    e += y;
    rows.add(c.sense == '<' ? e <= c.rhs
             : c.sense == '>' ? e >= c.rhs
             : c.sense == '=' ? e == c.rhs
             : c.sense == 'R' ? mip::Range(e, -inf, c.rhs)
                              : mip::Range(e, 1.0, 2.0));
    rows[0].setName("r");
    model.add(rows);
    mip::Objective obj(env, c.constant, mip::Sense::Maximize);
    model.add(obj);
    obj.setLinearCoef(x, c.objective);
    obj.setLinearCoef(y, 1.0);
    mip::Solver solver(model);

    std::ofstream(file) << "before\n";
    if (c.refused == Refused::Nowhere) {
      // The file reads back to the model solved.
      EXPECT_NO_THROW(solver.exportModel(file));
      const ReadBack cbc = cbc_read_back(dir, "m.lp");
      ASSERT_TRUE(cbc.optimum.has_value()) << cbc.log;
      EXPECT_NEAR(*cbc.optimum, c.optimum, 1e-9 * (std::fabs(c.optimum) + std::fabs(c.constant))) << cbc.log;
    } else {
      try {
        solver.exportModel(file);
        ADD_FAILURE() << "exported";
      } catch (const mip::FileError& e) {
        ADD_FAILURE() << e.what();
      } catch (const mip::Error& e) {
        EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      }
      EXPECT_EQ(slurp(file), "before\n");
    }
    if (c.refused == Refused::Everywhere) {
      try {
        solver.solve();
        ADD_FAILURE() << "solved";
      } catch (const mip::Error& e) {
        EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      }
      EXPECT_EQ(solver.getStatus(), mip::Status::Unknown);
    } else {
      ASSERT_TRUE(solve_quietly(solver));
      EXPECT_EQ(solver.getStatus(), mip::Status::Optimal);
      EXPECT_NEAR(solver.getObjValue(), c.optimum, 1e-9 * (std::fabs(c.optimum) + std::fabs(c.constant)));
    }
    env.end();
  }
  std::filesystem::remove_all(dir);
}

// A refusal names what the user wrote: the side at fault, with its bound
// and the expression's constant where the constant moved it, and a variable
// or row as the LP file calls it. The model: x and y (unnamed) in [0, 1], row
// a and the case's own.
TEST(Mip, RefusalsNameWhatWasWritten) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  enum class Asked { Solve, Export, ValueOfY };
  struct Case {
    const char* name;
    std::function<void(mip::Env&, mip::Var& x, mip::Var& y, mip::RowArray& rows)> build;
    std::string message;
    Asked asked = Asked::Solve;
  };
  const Case cases[] = {
      {"a bound that the constant takes beyond the limit",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add((mip::Expr(env, -1.0) += x) >= 1e12);
         rows[1].setName("r");
       },
       "row \"r\": lower bound 1e+12 minus the expression constant -1 is 1000000000001, beyond what the "
       "solver takes (magnitudes up to 1e+12)"},
      {"the upper side taken beyond the limit",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add((mip::Expr(env, 1.0) += x) <= -1e12);
       },
       "row \"R#1\": upper bound -1e+12 minus the expression constant 1 is -1000000000001, beyond what the "
       "solver takes (magnitudes up to 1e+12)"},
      // A range is judged on each side as solved: 2e12 - 1.5e12 is taken.
      {"a range whose upper side the constant leaves beyond the limit",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add(mip::Range(mip::Expr(env, 1.5e12) += x, 2e12, 4e12));
       },
       "row \"R#1\": upper bound 4e+12 minus the expression constant 1.5e+12 is 2.5e+12, beyond what the "
       "solver takes (magnitudes up to 1e+12)"},
      {"a range whose lower side is beyond the limit only as written",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add(mip::Range(mip::Expr(env, -5e11) += x, -1.2e12, 6e11));
       },
       "row \"R#1\": upper bound 6e+11 minus the expression constant -5e+11 is 1.1e+12, beyond what the "
       "solver takes (magnitudes up to 1e+12)"},
      {"a bound beyond the limit, no constant",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add((mip::Expr(env) += x) == 1e13);
       },
       "row \"R#1\" has a lower bound of 1e+13, beyond what the solver takes (magnitudes up to 1e+12)"},
      {"an upper bound that can never hold",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add((mip::Expr(env) += x) <= -inf);
       },
       "row \"R#1\" has an upper bound of -inf, which nothing meets"},
      {"a coefficient of an unnamed variable in an unnamed row",
       [](mip::Env& env, mip::Var&, mip::Var& y, mip::RowArray& rows) {
         rows.add((mip::Expr(env) += inf * y) <= 1.0);
       },
       "coefficient of variable \"C#1\" in row \"R#1\" is +inf"},
      {"the second of two rows of one name",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add((mip::Expr(env) += x) >= inf);
         rows[1].setName("a");
       },
       "row \"a#1\" has a lower bound of +inf, which nothing meets"},
      {"a bound of an unnamed variable",
       [](mip::Env& env, mip::Var&, mip::Var&, mip::RowArray&) {
         mip::Var(env, -1e13, 0.0, mip::VarType::Continuous);
       },
       "variable \"C#2\" has a lower bound of -1e+13, beyond what the solver takes (magnitudes up to 1e+12)"},
      // The second "C" would be C#1, the unnamed y's name.
      {"a variable whose ranked name meets an unnamed one's",
       [](mip::Env& env, mip::Var&, mip::Var&, mip::RowArray&) {
         mip::Var(env, 0.0, 1.0, mip::VarType::Continuous, "C");
         mip::Var(env, -1e13, 0.0, mip::VarType::Continuous, "C");
       },
       "variable \"C##1\" has a lower bound of -1e+13, beyond what the solver takes (magnitudes up to "
       "1e+12)"},
      {"a term past the columns in an unnamed row",
       [](mip::Env& env, mip::Var&, mip::Var&, mip::RowArray& rows) {
         mip::Expr e(env);
         e += mip::Term{999, 2.0, env.id().serial};
         rows.add(e <= 1.0);
       },
       "row \"R#1\" refers to variable 999, which its environment does not hold"},
      {"the value of an unnamed variable without a solution",
       [](mip::Env&, mip::Var& x, mip::Var& y, mip::RowArray& rows) { rows.add(x + y >= 5.0); },
       "no solution value for variable \"C#1\"", Asked::ValueOfY},
      // The solve takes it; only the file cannot carry it.
      {"a range in an unnamed row",
       [](mip::Env& env, mip::Var& x, mip::Var&, mip::RowArray& rows) {
         rows.add(mip::Range(mip::Expr(env) += x, 0.0, 1.0));
       },
       "row \"R#1\" has two different finite bounds; the LP writer does not write ranges", Asked::Export},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mip::Env env;
    mip::Model model(env);
    mip::Var x(env, 0.0, 1.0, mip::VarType::Continuous, "x");
    mip::Var y(env, 0.0, 1.0, mip::VarType::Continuous);
    mip::RowArray rows(env);
    rows.add(x + y <= 2.0);
    rows[0].setName("a");
    c.build(env, x, y, rows);
    model.add(rows);
    model.add(mip::Objective(env, 0.0, mip::Sense::Minimize));
    const std::string dir = make_temp_dir("mip-names-");
    try {
      mip::Solver solver(model);
      if (c.asked == Asked::Export) {
        solver.exportModel(dir + "/m.lp");
      } else {
        solve_quietly(solver);
        if (c.asked == Asked::ValueOfY) (void)solver.getValue(y);
      }
      ADD_FAILURE() << "taken";
    } catch (const mip::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    std::filesystem::remove_all(dir);
    env.end();
  }
}

// Every name in the file is distinct, whatever names the user gives: an
// unnamed variable or row is called by its kind and position, and a name
// given to several by its rank, which could meet. The file reads back in cbc
// and glpsol to the model solved; names that cannot meet are written as they
// always were. The model: minimise the sum of the variables, each an integer
// in [1, 2], under rows k: sum >= k.
TEST(Mip, WrittenNamesAreDistinct) {
  struct Case {
    const char* name;
    std::vector<const char*> variables;  // nullptr: unnamed
    std::vector<const char*> rows;
    std::string written;  // the variables' names as the file writes them, then the rows'
    double optimum;
  };
  const Case cases[] = {
      {"a name given twice meets an unnamed variable's", {nullptr, "C", "C"}, {}, "C#0 C##0 C#1", 3.0},
      {"a name given twice meets an unnamed row's", {"x"}, {nullptr, "R", "R"}, "x R#0 R##0 R#1", 2.0},
      {"names like generated ones, given once", {"C1", nullptr}, {"R1", nullptr}, "C1 C#1 R1 R#1", 2.0},
      {"ranks that meet no unnamed one", {"x", "C", "C"}, {"R", "R"}, "x C#0 C#1 R#0 R#1", 3.0},
  };
  const std::string dir = make_temp_dir("mip-written-names-");
  const std::regex bound(" 1 <= (\\S+) <= 2\n"), row("\n (\\S+): ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mip::Env env;
    mip::Model model(env);
    mip::Objective obj(env, 0.0, mip::Sense::Minimize);
    model.add(obj);
    mip::Expr sum(env);
    for (const char* name : c.variables) {
      const mip::Var v(env, 1.0, 2.0, mip::VarType::Integer, name);
      obj.setLinearCoef(v, 1.0);
      sum += v;
    }
    mip::RowArray rows(env);
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      rows.add(sum >= static_cast<double>(k));
      if (c.rows[k] != nullptr) rows[static_cast<int>(k)].setName(c.rows[k]);
    }
    model.add(rows);
    mip::Solver solver(model);
    solver.exportModel(dir + "/m.lp");
    const std::string lp = slurp(dir + "/m.lp");
    std::string written;
    for (std::sregex_iterator it(lp.begin(), lp.end(), bound), end; it != end; ++it)
      written += " " + (*it)[1].str();
    for (std::sregex_iterator it(lp.begin(), lp.end(), row), end; it != end; ++it)
      if ((*it)[1] != "obj" && (*it)[1] != "always#") written += " " + (*it)[1].str();
    EXPECT_EQ(written, " " + c.written) << lp;
    ASSERT_TRUE(solve_quietly(solver));
    EXPECT_EQ(solver.getObjValue(), c.optimum);
    expect_read_back_everywhere(dir, c.optimum);
    env.end();
  }
  std::filesystem::remove_all(dir);
}

// The names of every list of a few names are distinct, and a message names
// each as the file does.
TEST(Mip, WrittenNamesOfEveryShortList) {
  const std::vector<std::string> choices = {"", "C", "C1", "a"};
  for (std::size_t length = 1; length <= 5; ++length) {
    std::size_t lists = 1;
    for (std::size_t k = 0; k < length; ++k) lists *= choices.size();
    for (std::size_t code = 0; code < lists; ++code) {
      std::vector<std::string> names;
      for (std::size_t rest = code, k = 0; k < length; ++k, rest /= choices.size())
        names.push_back(choices[rest % choices.size()]);
      const std::vector<std::string> written = mip::written_names(names, 'C');
      ASSERT_EQ(written.size(), names.size());
      std::set<std::string> distinct(written.begin(), written.end());
      EXPECT_EQ(distinct.size(), names.size()) << ::testing::PrintToString(written);
      for (std::size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(mip::written_name(names, 'C', k), written[k]) << ::testing::PrintToString(names);
        if (!names[k].empty() && std::count(names.begin(), names.end(), names[k]) == 1) {
          EXPECT_EQ(written[k], names[k]);
        }
      }
    }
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
         e += mip::Term{999, 2.0, mine.id().serial};
         rows.add(e <= 1.0);
         model.add(rows);
         mip::Solver solver(model);
       }},
  };
  for (const auto& [name, way] : ways) EXPECT_THROW(way(), mip::Error) << name;
  mine.end();
  other.end();
}

// After Env::end(), every handle of the environment, however it was copied,
// raises instead of reaching freed memory, and says why; so do old handles
// once a new environment has taken the old one's place. The solver and terms
// hold copies of their own and must raise all the same.
TEST(Mip, HandlesOfAnEndedEnvironmentAreRefused) {
  mip::Env env;
  mip::Env copy = env;
  mip::Var v(env, 0.0, 1.0, mip::VarType::Integer, "v");
  mip::RowArray rows(env);
  rows.add(v + v <= 1.0);
  mip::Objective obj(env, 0.0, mip::Sense::Minimize);
  mip::Model model(env);
  model.add(rows);
  mip::Expr early(env);
  const mip::Term term = 2.0 * v;
  mip::Solver solver(model);
  ASSERT_TRUE(solve_quietly(solver));
  const std::string dir = make_temp_dir("mip-ended-");
  mip::Env live_env;
  mip::RowArray live_rows(live_env);
  mip::Objective live_obj(live_env, 0.0, mip::Sense::Minimize);
  copy.end();  // through the copy: the original is ended with it

  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"v.getName()", [&] { (void)v.getName(); }},
      {"v.setName()", [&] { v.setName("w"); }},
      {"v.getLB()", [&] { (void)v.getLB(); }},
      {"2.0 * v", [&] { (void)(2.0 * v); }},
      {"3 * v", [&] { (void)(3 * v); }},
      {"v + v", [&] { (void)(v + v); }},
      {"Expr(env) += v", [&] { mip::Expr(env) += v; }},
      {"an earlier expression += v", [&] { early += v; }},
      {"a new Var through the original", [&] { mip::Var(env, 0.0, 1.0, mip::VarType::Continuous); }},
      {"a new Var through the copy", [&] { mip::Var(copy, 0.0, 1.0, mip::VarType::Continuous); }},
      {"new rows", [&] { mip::RowArray{copy}; }},
      {"rows.add()", [&] { rows.add(early <= 1.0); }},
      {"rows.getSize()", [&] { (void)rows.getSize(); }},
      {"rows[0]", [&] { (void)rows[0]; }},
      {"an earlier expression += an earlier term", [&] { early += term; }},
      {"an earlier expression -= an earlier term", [&] { early -= term; }},
      {"an earlier expression <= 1", [&] { (void)(early <= 1.0); }},
      {"an earlier expression == 1", [&] { (void)(early == 1.0); }},
      {"Range(an earlier expression, 0, 1)", [&] { mip::Range(early, 0.0, 1.0); }},
      {"obj.setLinearCoef()", [&] { obj.setLinearCoef(v, 1.0); }},
      {"model.add(rows)", [&] { model.add(rows); }},
      // Only the model's own check can tell: what it is handed still lives.
      {"model.add(rows of a live environment)", [&] { model.add(live_rows); }},
      {"model.add(an objective of a live environment)", [&] { model.add(live_obj); }},
      {"a new Model", [&] { mip::Model{env}; }},
      {"a Solver on the model", [&] { mip::Solver s(model); }},
      {"solver.solve()", [&] { solver.solve(); }},
      {"solver.exportModel()", [&] { solver.exportModel(dir + "/m.lp"); }},
      {"solver.getValue()", [&] { (void)solver.getValue(v); }},
      {"solver.getObjValue()", [&] { (void)solver.getObjValue(); }},
      {"solver.getStatus()", [&] { (void)solver.getStatus(); }},
      {"solver.setThreads()", [&] { solver.setThreads(1); }},
  };
  for (const auto& [name, way] : ways) {
    try {
      way();
      ADD_FAILURE() << name << ": nothing raised";
    } catch (const mip::Error& e) {
      EXPECT_EQ(std::string(e.what()), "use of an object of an ended environment") << name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);

  env.end();  // ending again does nothing
  mip::Env next;
  ASSERT_EQ(next.id().slot, env.id().slot) << "the new environment should reuse the freed slot";
  mip::Var w(next, 0.0, 1.0, mip::VarType::Integer, "w");
  EXPECT_THROW((void)v.getName(), mip::Error);
  EXPECT_THROW(mip::Expr(next) += v, mip::Error);
  EXPECT_THROW(mip::Solver{model}, mip::Error);
  EXPECT_EQ(w.getName(), "w");
  next.end();
  live_env.end();
}

// A solver answers only for its own environment's variables: another's
// would read the value of whichever column has the same index.
TEST(Mip, ValuesOfAnotherEnvironmentAreRefused) {
  mip::Env mine, other;
  mip::Var x(mine, 0.0, 3.0, mip::VarType::Integer, "x");
  mip::Var y(other, 0.0, 3.0, mip::VarType::Integer, "y");
  mip::Model model(mine);
  mip::Objective obj(mine, 0.0, mip::Sense::Maximize);
  model.add(obj);
  obj.setLinearCoef(x, 1.0);
  mip::Solver solver(model);
  ASSERT_TRUE(solve_quietly(solver));
  EXPECT_EQ(solver.getValue(x), 3.0);
  EXPECT_THROW(solver.getValue(y), mip::Error);
  EXPECT_THROW(solver.getValue(mip::Var()), mip::Error);
  mine.end();
  other.end();
}

// A variable named like a keyword of the LP format would end a section or
// open another in the file; such names are refused. Names that merely look
// like one are written, and cbc and glpsol read them back to the model
// solved.
TEST(Mip, LpKeywordsAreNoVariableNames) {
  const std::string dir = make_temp_dir("mip-keywords-");
  auto model_named = [&](const std::string& name, auto&& check) {
    // Maximise 3 k + 2 u with k integer in [0, 10] and k + u <= 4.5, u in
    // [0, 1]: k = 4, u = 0.5, value 13.
    mip::Env env;
    mip::Model model(env);
    mip::Var k(env, 0.0, 10.0, mip::VarType::Integer, name.c_str());
    mip::Var u(env, 0.0, 1.0, mip::VarType::Continuous, "u");
    mip::RowArray rows(env);
    rows.add(k + u <= 4.5);
    rows[0].setName(name);  // a row may carry the word: its ':' makes it a name
    model.add(rows);
    mip::Objective obj(env, 0.0, mip::Sense::Maximize);
    model.add(obj);
    obj.setLinearCoef(k, 3.0);
    obj.setLinearCoef(u, 2.0);
    mip::Solver solver(model);
    check(solver);
    env.end();
  };
  for (const char* name : {"End", "Bounds", "Generals", "binary", "integer", "semi", "st", "subject", "S.T.",
                           "bound", "gen", "bin", "sos", "free", "INF", "infinity", "min", "Maximize"}) {
    SCOPED_TRACE(name);
    model_named(name, [&](mip::Solver& solver) {
      try {
        solver.exportModel(dir + "/m.lp");
        ADD_FAILURE() << "exported";
      } catch (const mip::Error& e) {
        EXPECT_NE(std::string(e.what()).find("variable name \"" + std::string(name) + "\""), std::string::npos)
            << e.what();
      }
      EXPECT_FALSE(std::filesystem::exists(dir + "/m.lp"));
      EXPECT_TRUE(solve_quietly(solver));  // the name matters to the file alone
    });
  }
  for (const char* name : {"Ends", "st_1", "x_End", "free_flow", "e1", "sub.ject"}) {
    SCOPED_TRACE(name);
    model_named(name, [&](mip::Solver& solver) {
      solver.exportModel(dir + "/m.lp");
      ASSERT_TRUE(solve_quietly(solver));
      EXPECT_EQ(solver.getObjValue(), 13.0);
      expect_read_back_everywhere(dir, 13.0);
    });
  }
  std::filesystem::remove_all(dir);
}

// The objective's constant reaches every reader of the file: cbc drops a bare
// constant term in silence, glpsol refuses it.
TEST(Mip, ObjectiveConstantAndModelsWithoutRowsReadBackEverywhere) {
  const std::string dir = make_temp_dir("mip-constant-");
  enum class Row { Real, None, Empty };
  struct Case {
    mip::Sense sense;
    double constant;
    Row row;
    double optimum;
  };
  // 3 x with x integer in [1, 4], and x >= 1.5 where the case has a row, or
  // x - x >= -1 where it has an empty one. A model without rows, whatever its
  // constant, still has a constraint section with something in it: GLPK
  // refuses an empty one. Empty rows are written as no rows are.
  for (const Case c : {Case{mip::Sense::Minimize, 10.25, Row::Real, 16.25},
                       Case{mip::Sense::Maximize, -0.5, Row::Real, 11.5},
                       Case{mip::Sense::Minimize, -7.0, Row::Real, -1.0},
                       Case{mip::Sense::Minimize, 0.0, Row::None, 3.0},
                       Case{mip::Sense::Maximize, 0.0, Row::None, 12.0},
                       Case{mip::Sense::Minimize, -7.0, Row::None, -4.0},
                       Case{mip::Sense::Maximize, 0.0, Row::Empty, 12.0},
                       Case{mip::Sense::Minimize, -7.0, Row::Empty, -4.0}}) {
    SCOPED_TRACE(std::to_string(c.constant) + " row " + std::to_string(static_cast<int>(c.row)));
    mip::Env env;
    mip::Model model(env);
    mip::Var x(env, 1.0, 4.0, mip::VarType::Integer, "x");
    mip::RowArray rows(env);
    mip::Expr e(env);
    e += x;
    if (c.row == Row::Real) rows.add(e >= 1.5);
    if (c.row == Row::Empty) rows.add(e - 1.0 * x >= -1.0);
    model.add(rows);
    mip::Objective obj(env, c.constant, c.sense);
    model.add(obj);
    obj.setLinearCoef(x, 3.0);
    mip::Solver solver(model);
    ASSERT_TRUE(solve_quietly(solver));
    EXPECT_EQ(solver.getObjValue(), c.optimum);
    solver.exportModel(dir + "/m.lp");
    const std::string lp = slurp(dir + "/m.lp");
    std::ostringstream term;
    term << " obj: 3 x";
    if (c.constant != 0.0) term << (c.constant < 0 ? " - " : " + ") << std::fabs(c.constant) << " constant#";
    term << "\n";
    EXPECT_NE(lp.find(term.str()), std::string::npos) << lp;
    EXPECT_NE(lp.find(" constant# = 1\n"), std::string::npos) << lp;
    EXPECT_EQ(lp.find(" always#: constant# >= 0\n") != std::string::npos, c.row != Row::Real) << lp;
    expect_read_back_everywhere(dir, c.optimum);
    env.end();
  }
  std::filesystem::remove_all(dir);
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
