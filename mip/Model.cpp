// Environment, variables, expressions, rows, objective and model, and the
// solver's taking-in of a model.
#include <cmath>
#include <iostream>
#include <limits>

#include "Internal.h"

namespace mip {

namespace {

EnvData* live(EnvData* env) {
  if (env == nullptr) throw Error("use of an ended or empty environment");
  return env;
}

void same_env(const EnvData* a, const EnvData* b) {
  if (a != b) throw Error("objects of two different environments mixed in one model");
}

const VarData& var_data(const Var& v) {
  if (v.empty()) throw Error("use of an empty variable handle");
  return v.env()->vars[static_cast<std::size_t>(v.index())];
}

}  // namespace

// ---- Env ----

Env::Env() : impl_(new EnvData) {}

void Env::end() {
  delete impl_;
  impl_ = nullptr;
}

std::ostream& Env::out() const { return std::cout; }
std::ostream& Env::error() const { return std::cerr; }
EnvData* Env::data() const { return live(impl_); }

// ---- Var ----

Var::Var(Env env, double lower, double upper, VarType type, const char* name)
    : env_(env.data()) {
  if (type == VarType::Integer) {
    // Integer bounds are rounded inward, as integer variables mean them.
    lower = std::ceil(lower);
    upper = std::floor(upper);
  }
  index_ = static_cast<int>(env_->vars.size());
  env_->vars.push_back(VarData{lower, upper, type, name ? name : ""});
}

void Var::setName(const std::string& name) {
  var_data(*this);
  env_->vars[static_cast<std::size_t>(index_)].name = name;
}
const std::string& Var::getName() const { return var_data(*this).name; }
double Var::getLB() const { return var_data(*this).lower; }
double Var::getUB() const { return var_data(*this).upper; }
VarType Var::getType() const { return var_data(*this).type; }

Term operator*(int coef, const Var& v) { return static_cast<double>(coef) * v; }
Term operator*(double coef, const Var& v) {
  var_data(v);
  return Term{v.index(), coef, v.env()};
}

// ---- Expr ----

Expr::Expr(Env env, double constant) : env_(env.data()), constant_(constant) {}

Expr& Expr::operator+=(const Var& v) { return *this += 1.0 * v; }
Expr& Expr::operator-=(const Var& v) { return *this += -1.0 * v; }
Expr& Expr::operator+=(const Term& t) {
  same_env(env_, t.env);
  terms_.push_back(t);
  return *this;
}
Expr& Expr::operator-=(const Term& t) {
  same_env(env_, t.env);
  terms_.push_back(Term{t.var, -t.coef, t.env});
  return *this;
}

Expr operator+(const Var& a, const Var& b) {
  var_data(a);
  var_data(b);
  same_env(a.env(), b.env());
  Expr e(a.env(), 0.0);
  e += a;
  e += b;
  return e;
}

Expr operator-(Expr e, const Term& t) {
  e -= t;
  return e;
}

// ---- Range ----

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// The constant of an expression moves to the right-hand side.
Range make_range(Expr e, double lower, double upper) {
  const double c = e.constant();
  return Range(std::move(e), lower - c, upper - c);
}
}  // namespace

Range operator==(Expr e, double rhs) { return make_range(std::move(e), rhs, rhs); }
Range operator<=(Expr e, double rhs) { return make_range(std::move(e), -kInf, rhs); }
Range operator>=(Expr e, double rhs) { return make_range(std::move(e), rhs, kInf); }

// ---- RowArray ----

RowArray::RowArray(Env env) : data_(&env.data()->arrays.emplace_back()) {
  data_->env = env.data();
}

void RowArray::add(Range row) {
  same_env(data_->env, row.expr().env());
  data_->rows.push_back(std::move(row));
}

Range& RowArray::operator[](int k) const {
  if (k < 0 || static_cast<std::size_t>(k) >= data_->rows.size())
    throw Error("row array index " + std::to_string(k) + " out of range");
  return data_->rows[static_cast<std::size_t>(k)];
}

int RowArray::getSize() const { return static_cast<int>(data_->rows.size()); }

// ---- Objective ----

Objective::Objective(Env env, double constant, Sense sense, const char* name)
    : data_(&env.data()->objectives.emplace_back()) {
  data_->env = env.data();
  data_->constant = constant;
  data_->sense = sense;
  data_->name = name ? name : "";
}

void Objective::setLinearCoef(const Var& v, double coef) {
  var_data(v);
  same_env(data_->env, v.env());
  const std::size_t k = static_cast<std::size_t>(v.index());
  if (data_->coef.size() <= k) {
    const std::size_t n = v.env()->vars.size();
    data_->coef.resize(n, 0.0);
    data_->present.resize(n, 0);
  }
  data_->coef[k] = coef;
  data_->present[k] = 1;
}

// ---- Model ----

Model::Model(Env env, const char* name) : data_(&env.data()->models.emplace_back()) {
  data_->env = env.data();
  data_->name = name ? name : "";
}

void Model::add(const RowArray& rows) const {
  same_env(data_->env, rows.data()->env);
  data_->arrays.push_back(rows.data());
}

void Model::add(const Objective& objective) const {
  if (data_->objective != nullptr) throw Error("a model holds one objective only");
  same_env(data_->env, objective.data()->env);
  data_->objective = objective.data();
}

// ---- Solver: taking the model in ----

Solver::Solver(const Model& model) : model_(new Extracted) {
  const ModelData& md = *model.data();
  Extracted& m = *model_;
  const std::vector<VarData>* vars = &md.env->vars;
  const std::size_t n = vars->size();

  m.col_lower.resize(n);
  m.col_upper.resize(n);
  m.is_integer.resize(n);
  m.col_name.resize(n);
  m.objective.assign(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const VarData& v = (*vars)[j];
    m.col_lower[j] = v.lower;
    m.col_upper[j] = v.upper;
    m.is_integer[j] = v.type == VarType::Integer;
    m.col_name[j] = v.name;
  }
  if (md.objective != nullptr) {
    m.sense = md.objective->sense;
    m.objective_constant = md.objective->constant;
    for (std::size_t j = 0; j < md.objective->coef.size() && j < n; ++j)
      if (md.objective->present[j]) m.objective[j] = md.objective->coef[j];
  }

  // Merge repeated variables of a row; `slot` maps a column to its place in
  // the row being merged (-1 when absent) and is reset after each row.
  std::vector<int> slot(n, -1);
  std::size_t total = 0;
  for (const ArrayData* a : md.arrays) total += a->rows.size();
  m.rows.reserve(total);
  for (const ArrayData* a : md.arrays) {
    for (const Range& r : a->rows) {
      ExtractedRow row;
      row.name = r.getName();
      row.lower = r.getLB();
      row.upper = r.getUB();
      for (const Term& t : r.expr().terms()) {
        // Terms are checked as they are added; this keeps a term made by
        // hand, outside the operators, from indexing past the columns.
        if (t.var < 0 || static_cast<std::size_t>(t.var) >= n)
          throw Error("row \"" + r.getName() + "\" refers to variable " + std::to_string(t.var) +
                      ", which its environment does not hold");
        int& s = slot[static_cast<std::size_t>(t.var)];
        if (s < 0) {
          s = static_cast<int>(row.index.size());
          row.index.push_back(t.var);
          row.value.push_back(t.coef);
        } else {
          row.value[static_cast<std::size_t>(s)] += t.coef;
        }
      }
      for (int j : row.index) slot[static_cast<std::size_t>(j)] = -1;
      m.rows.push_back(std::move(row));
    }
  }
}

Solver::~Solver() = default;

void check_numbers(const Extracted& m) {
  auto what = [](double v) { return std::isnan(v) ? std::string("not a number") : std::to_string(v); };
  for (std::size_t j = 0; j < m.col_name.size(); ++j) {
    if (!std::isfinite(m.objective[j]))
      throw Error("objective coefficient of variable \"" + m.col_name[j] + "\" is " + what(m.objective[j]));
    if (std::isnan(m.col_lower[j]) || std::isnan(m.col_upper[j]))
      throw Error("a bound of variable \"" + m.col_name[j] + "\" is not a number");
  }
  if (!std::isfinite(m.objective_constant))
    throw Error("the objective constant is " + what(m.objective_constant));
  for (const ExtractedRow& r : m.rows) {
    for (std::size_t t = 0; t < r.index.size(); ++t)
      if (!std::isfinite(r.value[t]))
        throw Error("coefficient of variable \"" + m.col_name[static_cast<std::size_t>(r.index[t])] +
                    "\" in row \"" + r.name + "\" is " + what(r.value[t]));
    if (std::isnan(r.lower) || std::isnan(r.upper))
      throw Error("a bound of row \"" + r.name + "\" is not a number");
  }
}

void Solver::exportModel(const std::string& file_name) const { write_lp(*model_, file_name); }

std::ostream& operator<<(std::ostream& os, Status status) {
  switch (status) {
    case Status::Unknown: return os << "Unknown";
    case Status::Feasible: return os << "Feasible";
    case Status::Optimal: return os << "Optimal";
    case Status::Infeasible: return os << "Infeasible";
    case Status::Unbounded: return os << "Unbounded";
    case Status::InfeasibleOrUnbounded: return os << "Infeasible or Unbounded";
    default: return os << "Error";
  }
}

}  // namespace mip
