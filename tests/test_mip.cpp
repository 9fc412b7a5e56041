// The modelling layer on small models: solving, statuses, objective
// replacement, and an LP file that reads back to the very same numbers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "Mip.h"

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
  model.add(mip::Objective(env, 0.0, mip::Sense::Minimize));
  mip::Solver solver(model);
  EXPECT_THROW(solver.exportModel("/nonexistent-dir/x.lp"), mip::Error);
  env.end();
}

}  // namespace
