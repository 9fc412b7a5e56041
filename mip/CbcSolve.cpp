// Solving a taken-in model with CBC.
//
// The model is handed to CBC's own command driver (CbcMain0/CbcMain1) with
// "-solve", so it runs exactly the strategy of the `cbc` program: presolve
// and preprocessing, the default cut generators, the default heuristics,
// then branch and bound. A bare CbcModel::branchAndBound would skip all of
// that and be many times slower.
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <CoinError.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include "Internal.h"

namespace mip {

namespace {

// Models below this many non-zeros are solved on one thread: on smaller
// models the parallel search's start-up costs more than it saves (measured
// with bench/solver_defaults.sh: up to 1.7x slower below 3500 non-zeros,
// 0.6-0.85x from 5500 on).
constexpr std::size_t kParallelNonzeros = 5000;

// CBC's command driver (CbcMain0/CbcMain1) keeps its state in process-wide
// globals: two solves at once overwrite each other's and come back without a
// solution. One driver run at a time; CBC's own worker threads of a parallel
// search are the driver's and are not affected.
std::mutex cbc_driver;

bool every_variable_bounded(const Extracted& m) {
  for (std::size_t j = 0; j < m.col_lower.size(); ++j)
    if (std::isinf(m.col_lower[j]) || std::isinf(m.col_upper[j])) return false;
  return true;
}

}  // namespace

bool needs_always_row(const Extracted& m) {
  if (m.rows.empty()) return true;
  if (m.col_name.empty()) return false;
  for (const ExtractedRow& r : m.rows)
    for (const double v : r.value)
      if (v != 0.0) return false;
  return true;
}

int cbc_threads(int setting, std::size_t nonzeros, unsigned cores) {
  if (setting == 1) return 0;
  if (setting > 1) return 100 + setting;
  if (nonzeros < kParallelNonzeros || cores < 2) return 0;
  return 100 + static_cast<int>(cores > 8 ? 8 : cores);
}

CbcOutcome run_cbc(const Extracted& m, int threads_setting) {
  const int ncol = static_cast<int>(m.col_name.size());
  // A model without rows, or whose rows are all empty, is handed over as the
  // LP file holds it: with one row that always holds, on a column fixed at 1.
  // CBC answers some such models (an empty box beside a free variable, or
  // min x over a free x with the row 0 >= 1) with an error, and with that
  // row, as the `cbc` program says of the file, infeasible.
  const bool always_row = needs_always_row(m);
  const int solved_cols = ncol + (always_row ? 1 : 0);
  const int nrow = static_cast<int>(m.rows.size()) + (always_row ? 1 : 0);

  std::vector<CoinBigIndex> start(static_cast<std::size_t>(nrow) + 1, 0);
  std::vector<int> index;
  std::vector<double> value;
  std::vector<double> row_lower(static_cast<std::size_t>(nrow));
  std::vector<double> row_upper(static_cast<std::size_t>(nrow));
  if (always_row) {
    index.push_back(ncol);
    value.push_back(1.0);
    start[1] = 1;
    row_lower[0] = 0.0;
    row_upper[0] = COIN_DBL_MAX;
  }
  // The model's rows follow the one that always holds, as in the file.
  std::size_t k = always_row ? 1 : 0;
  for (const ExtractedRow& r : m.rows) {
    for (std::size_t t = 0; t < r.index.size(); ++t) {
      if (r.value[t] == 0.0) continue;
      index.push_back(r.index[t]);
      value.push_back(r.value[t]);
    }
    start[k + 1] = static_cast<CoinBigIndex>(index.size());
    row_lower[k] = std::isinf(r.lower) ? -COIN_DBL_MAX : r.lower;
    row_upper[k] = std::isinf(r.upper) ? COIN_DBL_MAX : r.upper;
    ++k;
  }
  std::vector<double> col_lower(m.col_lower), col_upper(m.col_upper), objective(m.objective);
  if (always_row) {
    col_lower.push_back(1.0);
    col_upper.push_back(1.0);
    objective.push_back(0.0);
  }
  for (double& v : col_lower)
    if (std::isinf(v)) v = v < 0 ? -COIN_DBL_MAX : COIN_DBL_MAX;
  for (double& v : col_upper)
    if (std::isinf(v)) v = v < 0 ? -COIN_DBL_MAX : COIN_DBL_MAX;

  CbcOutcome outcome;
  if (ncol == 0) {
    // Nothing to decide: feasible exactly when every (empty) row admits 0.
    bool feasible = true;
    for (const ExtractedRow& r : m.rows) feasible = feasible && r.lower <= 0.0 && 0.0 <= r.upper;
    outcome.status = feasible ? Status::Optimal : Status::Infeasible;
    outcome.objective_value = m.objective_constant;
    return outcome;
  }
  try {
    CoinPackedMatrix matrix(false, solved_cols, nrow, start.back(), value.data(), index.data(),
                            start.data(), nullptr);
    OsiClpSolverInterface lp;
    lp.loadProblem(matrix, col_lower.data(), col_upper.data(), objective.data(),
                   row_lower.data(), row_upper.data());
    lp.setObjSense(m.sense == Sense::Maximize ? -1.0 : 1.0);
    if (m.objective_constant != 0.0) lp.setDblParam(OsiObjOffset, -m.objective_constant);
    // Names are left out on purpose: CBC 2.10's preprocessing crashes in
    // its post-processing when columns carry names and rows do not, and the
    // solver needs neither.
    for (int j = 0; j < ncol; ++j)
      if (m.is_integer[static_cast<std::size_t>(j)]) lp.setInteger(j);

    CbcModel model(lp);
    CbcSolverUsefulData data;
    data.useSignalHandler_ = false;
    // Terms that cancelled out count as the size rule was measured with.
    std::size_t terms = 0;
    for (const ExtractedRow& r : m.rows) terms += r.index.size();
    const std::string threads =
        std::to_string(cbc_threads(threads_setting, terms, std::thread::hardware_concurrency()));
    const char* argv[] = {"ringstar", "-threads", threads.c_str(), "-solve", "-quit"};
    {
      const std::lock_guard<std::mutex> one_at_a_time(cbc_driver);
      CbcMain0(model, data);
      CbcMain1(static_cast<int>(sizeof argv / sizeof argv[0]), argv, model,
               [](CbcModel*, int) { return 0; }, data);
    }

    const double* best = model.bestSolution();
    if (best != nullptr && model.getNumCols() == solved_cols) {
      outcome.solution.assign(best, best + ncol);
      // The constant goes in last, as CBC and GLPK add it: first, it would
      // be lost in large partial sums that cancel out.
      double obj = 0.0;
      for (int j = 0; j < ncol; ++j)
        obj += m.objective[static_cast<std::size_t>(j)] * outcome.solution[static_cast<std::size_t>(j)];
      outcome.objective_value = obj + m.objective_constant;
      outcome.status = model.isProvenOptimal() ? Status::Optimal : Status::Feasible;
    } else if (model.isProvenInfeasible() && every_variable_bounded(m)) {
      outcome.status = Status::Infeasible;
    } else if (model.isProvenInfeasible() || model.isContinuousUnbounded()) {
      // CBC gives the same infeasible status to feasible, unbounded models
      // (its preprocessing says "infeasible (or unbounded)"), and nothing in
      // its state tells them apart: CLP itself calls the relaxation of
      // max 3 x + y, 0 <= 3 x <= 2, x, y >= -2, infeasible. Only a model in
      // which every variable is bounded cannot be unbounded.
      outcome.status = Status::InfeasibleOrUnbounded;
    } else if (model.isAbandoned()) {
      outcome.status = Status::Error;
    }
  } catch (const CoinError& e) {
    throw Error("CBC failed in " + e.className() + "::" + e.methodName() + ": " + e.message());
  }
  return outcome;
}

void Solver::setThreads(int threads) {
  live(env_);
  if (threads < 0 || threads > 99)
    throw Error("thread count " + std::to_string(threads) + " is outside 0..99");
  threads_ = threads;
}

bool Solver::solve() {
  live(env_);
  if (!refusal_.empty()) throw Error(refusal_);
  solution_.clear();
  status_ = Status::Unknown;
  objective_value_ = 0.0;
  CbcOutcome outcome = run_cbc(*model_, threads_);
  status_ = outcome.status;
  solution_.swap(outcome.solution);
  objective_value_ = outcome.objective_value;
  return status_ == Status::Optimal || status_ == Status::Feasible;
}

Status Solver::getStatus() const {
  live(env_);
  return status_;
}

double Solver::getObjValue() const {
  live(env_);
  if (status_ != Status::Optimal && status_ != Status::Feasible) throw Error("no solution available");
  return objective_value_;
}

double Solver::getValue(const Var& v) const {
  if (v.empty()) throw Error("value asked of an empty variable handle");
  live(env_);
  if (v.env().serial != env_.serial) throw Error("value asked of a variable of another environment");
  const std::size_t j = static_cast<std::size_t>(v.index());
  if (j >= solution_.size()) {
    // Named as the model's file names it; a variable made after the model
    // was taken in is in neither, and named among the environment's.
    std::vector<std::string> later;
    if (j >= model_->col_name.size())
      for (const VarData& d : live(env_)->vars) later.push_back(d.name);
    const std::vector<std::string>& names = later.empty() ? model_->col_name : later;
    throw Error("no solution value for variable \"" + written_name(names, 'C', j) + "\"");
  }
  return solution_[j];
}

}  // namespace mip
