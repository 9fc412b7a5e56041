// Environment, variables, expressions, rows, objective and model, and the
// solver's taking-in of a model.
#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>

#include "Internal.h"

namespace mip {

namespace {

// Slots of ended environments, for the next ones to take. Reachable for the
// whole run (never destroyed), so that handles used late in the exit of the
// process still find their slot.
struct SlotPool {
  std::mutex lock;
  std::vector<EnvSlot*> free;
  std::uint64_t last_serial = 0;
};
SlotPool& pool() {
  static SlotPool* const the_pool = new SlotPool;
  return *the_pool;
}

void same_env(std::uint64_t a, std::uint64_t b) {
  if (a != b) throw Error("objects of two different environments mixed in one model");
}

const VarData& var_data(const Var& v) {
  if (v.empty()) throw Error("use of an empty variable handle");
  return live(v.env())->vars[static_cast<std::size_t>(v.index())];
}

}  // namespace

EnvData* live(const EnvId& id) {
  if (id.slot == nullptr) throw Error("use of an empty handle");
  if (id.slot->serial.load(std::memory_order_acquire) != id.serial)
    throw Error("use of an object of an ended environment");
  return id.slot->data;
}

// ---- Env ----

Env::Env() {
  std::unique_ptr<EnvData> data(new EnvData);
  SlotPool& p = pool();
  const std::lock_guard<std::mutex> hold(p.lock);
  if (p.free.empty()) {
    p.free.push_back(new EnvSlot);
  }
  EnvSlot* slot = p.free.back();
  p.free.pop_back();
  slot->data = data.release();
  id_ = EnvId{slot, ++p.last_serial};
  slot->serial.store(id_.serial, std::memory_order_release);
}

void Env::end() {
  EnvData* data = nullptr;
  {
    SlotPool& p = pool();
    const std::lock_guard<std::mutex> hold(p.lock);
    EnvSlot* slot = id_.slot;
    if (slot == nullptr || slot->serial.load(std::memory_order_relaxed) != id_.serial) return;
    slot->serial.store(0, std::memory_order_release);
    data = slot->data;
    slot->data = nullptr;
    p.free.push_back(slot);
  }
  delete data;
}

std::ostream& Env::out() const { return std::cout; }
std::ostream& Env::error() const { return std::cerr; }
EnvData* Env::data() const { return live(id_); }

// ---- Var ----

Var::Var(Env env, double lower, double upper, VarType type, const char* name) {
  EnvData* data = env.data();
  if (type == VarType::Integer) {
    // Integer bounds are rounded inward, as integer variables mean them.
    lower = std::ceil(lower);
    upper = std::floor(upper);
  }
  data->vars.push_back(VarData{lower, upper, type, name ? name : ""});
  env_ = env.id();
  index_ = static_cast<int>(data->vars.size()) - 1;
}

void Var::setName(const std::string& name) {
  var_data(*this);
  live(env_)->vars[static_cast<std::size_t>(index_)].name = name;
}
const std::string& Var::getName() const { return var_data(*this).name; }
double Var::getLB() const { return var_data(*this).lower; }
double Var::getUB() const { return var_data(*this).upper; }
VarType Var::getType() const { return var_data(*this).type; }

Term operator*(int coef, const Var& v) { return static_cast<double>(coef) * v; }
Term operator*(double coef, const Var& v) {
  var_data(v);
  return Term{v.index(), coef, v.env().serial};
}

// ---- Expr ----

Expr::Expr(Env env, double constant) : env_(env.id()), constant_(constant) { env.data(); }

Expr& Expr::operator+=(const Var& v) { return *this += 1.0 * v; }
Expr& Expr::operator-=(const Var& v) { return *this += -1.0 * v; }
// A term keeps only its environment's serial: the expression's own record
// tells whether that environment still lives.
Expr& Expr::operator+=(const Term& t) {
  live(env_);
  same_env(env_.serial, t.env);
  terms_.push_back(t);
  return *this;
}
Expr& Expr::operator-=(const Term& t) {
  live(env_);
  same_env(env_.serial, t.env);
  terms_.push_back(Term{t.var, -t.coef, t.env});
  return *this;
}

Expr operator+(const Var& a, const Var& b) {
  var_data(a);
  var_data(b);
  same_env(a.env().serial, b.env().serial);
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
}  // namespace

// A row keeps its expression whole, constant included; the constant moves
// into the bounds in one place only, when a solver takes the model in.
Range::Range(Expr expr, double lower, double upper)
    : expr_(std::move(expr)), lower_(lower), upper_(upper) {
  live(expr_.env());
}

Range operator==(Expr e, double rhs) { return Range(std::move(e), rhs, rhs); }
Range operator<=(Expr e, double rhs) { return Range(std::move(e), -kInf, rhs); }
Range operator>=(Expr e, double rhs) { return Range(std::move(e), rhs, kInf); }

// ---- RowArray ----

RowArray::RowArray(Env env) : env_(env.id()), data_(&env.data()->arrays.emplace_back()) {}

ArrayData* RowArray::data() const {
  live(env_);
  return data_;
}

void RowArray::add(Range row) {
  live(env_);
  same_env(env_.serial, row.expr().env().serial);
  data_->rows.push_back(std::move(row));
}

Range& RowArray::operator[](int k) const {
  const std::vector<Range>& rows = data()->rows;
  if (k < 0 || static_cast<std::size_t>(k) >= rows.size())
    throw Error("row array index " + std::to_string(k) + " out of range");
  return data_->rows[static_cast<std::size_t>(k)];
}

int RowArray::getSize() const { return static_cast<int>(data()->rows.size()); }

// ---- Objective ----

Objective::Objective(Env env, double constant, Sense sense, const char* name)
    : env_(env.id()), data_(&env.data()->objectives.emplace_back()) {
  data_->constant = constant;
  data_->sense = sense;
  data_->name = name ? name : "";
}

ObjectiveData* Objective::data() const {
  live(env_);
  return data_;
}

void Objective::setLinearCoef(const Var& v, double coef) {
  var_data(v);
  live(env_);
  same_env(env_.serial, v.env().serial);
  const std::size_t k = static_cast<std::size_t>(v.index());
  if (data_->coef.size() <= k) {
    const std::size_t n = live(env_)->vars.size();
    data_->coef.resize(n, 0.0);
    data_->present.resize(n, 0);
  }
  data_->coef[k] = coef;
  data_->present[k] = 1;
}

// ---- Model ----

Model::Model(Env env, const char* name) : env_(env.id()), data_(&env.data()->models.emplace_back()) {
  data_->name = name ? name : "";
}

ModelData* Model::data() const {
  live(env_);
  return data_;
}

// The model's own environment is checked first, so that an ended model is
// refused as such whatever it is handed.
void Model::add(const RowArray& rows) const {
  ModelData* md = data();
  same_env(env_.serial, rows.env().serial);
  md->arrays.push_back(rows.data());
}

void Model::add(const Objective& objective) const {
  ModelData* md = data();
  if (md->objective != nullptr) throw Error("a model holds one objective only");
  same_env(env_.serial, objective.env().serial);
  md->objective = objective.data();
}

// ---- Solver: taking the model in ----

Solver::Solver(const Model& model) : model_(new Extracted) {
  const ModelData& md = *model.data();
  env_ = model.env();
  Extracted& m = *model_;
  const std::vector<VarData>* vars = &live(model.env())->vars;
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
      row.constant = r.expr().constant();
      row.written_lower = r.getLB();
      row.written_upper = r.getUB();
      row.lower = row.written_lower - row.constant;
      row.upper = row.written_upper - row.constant;
      for (const Term& t : r.expr().terms()) {
        // Terms are checked as they are added; this keeps a term made by
        // hand, outside the operators, from indexing past the columns.
        if (t.var < 0 || static_cast<std::size_t>(t.var) >= n) {
          std::vector<std::string> names;
          for (const ArrayData* b : md.arrays)
            for (const Range& other : b->rows) names.push_back(other.getName());
          throw Error("row \"" + written_name(names, 'R', m.rows.size()) + "\" refers to variable " +
                      std::to_string(t.var) + ", which its environment does not hold");
        }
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
  refusal_ = solver_refusal(m);
}

Solver::~Solver() = default;

void Solver::exportModel(const std::string& file_name) const {
  live(env_);
  if (!refusal_.empty()) throw Error(refusal_);
  write_lp(*model_, file_name);
}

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
