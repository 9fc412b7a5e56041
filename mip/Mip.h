// A small mixed-integer modelling layer over COIN-OR CBC.
//
// Every object is made in an Env and belongs to it; handles (Env, Var,
// RowArray, Objective, Model) are cheap references into the environment and
// stay valid until Env::end(), which frees everything at once. A handle used
// after that, through any copy, raises Error instead of reaching freed
// memory; so does a Solver, and an expression or term made before then
// raises where it is used. A Solver takes in the model as it stands when the
// solver is created, can write it as an LP file and solve it with CBC's full
// default strategy (preprocessing, cuts, heuristics, as the `cbc` program's
// own `solve`).
//
// Failures of the layer itself (a file that cannot be written, a solver
// error, misuse such as mixing environments or a number CBC cannot take)
// raise mip::Error; a file that cannot be written raises its subclass
// mip::FileError.
//
// Numbers the solver takes (checked when the Solver takes the model in,
// raised by both solve() and exportModel()): finite coefficients, objective
// constant and bounds; infinite bounds only on their own side (a lower bound
// of -inf, an upper bound of +inf: the other way round the bound can never
// hold, and CBC would read it as no bound); magnitudes at most kLargestValue
// for row coefficients, finite bounds of variables and rows (right-hand
// sides, where an expression's constant ends up) and the objective constant,
// and at most kLargestObjective for objective coefficients. Measured with
// bench/number_limits on small models, one number at a time, CBC 2.10 goes
// wrong from: right-hand sides 1e15 (a bounded model called unbounded),
// variable bounds 5.6e19 and row coefficients 1.8e20 (taken for infinite:
// feasible models called infeasible), objective coefficients 1e25 (CLP
// aborts the process), the objective constant 1e30; each limit keeps a
// margin of 1000 below the least of the magnitudes it guards.
//
// The limits keep out those failures only. Within them CBC may still
// misjudge a model whose rows mix magnitudes far apart: min x + y with the
// row 1e8 x + y >= -1e8, x integer in [-5, 5], y in [-5, 5], is called
// infeasible, though x = 0, y = -5 is feasible (the `cbc` program says the
// same of the exported file). A model whose optimum needs a variable value
// below CBC's tolerances may come back "Optimal" far from its optimum:
// max y with 1.78e9 x - y == 0, x in [0, 1], y integer in [0, 10], gives 0
// where the optimum is 10 (x = 10 / 1.78e9). The README lists the other
// faults of the engine that were measured.
//
// Environments may be used from several threads, each its own; solves then
// run one at a time, since CBC's driver keeps process-wide state.
#ifndef MIP_MIP_H
#define MIP_MIP_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mip {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be written: what() reads "cannot write \"<path>\":
// <reason>", the reason being the system's text for the error.
class FileError : public Error {
 public:
  FileError(const std::string& path, int error);
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }
  int error() const { return error_; }

 private:
  std::string path_;
  std::string reason_;
  int error_;
};

// Largest magnitudes the solver takes; see the top of this file.
constexpr double kLargestValue = 1e12;
constexpr double kLargestObjective = 1e22;

struct EnvData;
struct EnvSlot;
struct ArrayData;
struct ObjectiveData;
struct ModelData;

// Which environment a handle belongs to: the slot it lives in and its serial
// number there. Slots are never freed and a serial is never given twice, so a
// handle can tell that its environment has ended without touching it.
struct EnvId {
  EnvSlot* slot = nullptr;
  std::uint64_t serial = 0;
};

class Env {
 public:
  Env();
  // Frees every object made in this environment; every handle of it, and
  // every copy of this Env, is dead afterwards. Ending it again does nothing.
  void end();
  // Where the solver writes its log and status: standard output and error.
  std::ostream& out() const;
  std::ostream& error() const;

  // Raises Error once the environment has ended.
  EnvData* data() const;
  const EnvId& id() const { return id_; }

 private:
  EnvId id_;
};

enum class VarType { Integer = 1, Continuous = 2 };

class Var {
 public:
  Var() = default;  // empty handle
  Var(Env env, double lower, double upper, VarType type, const char* name = nullptr);

  void setName(const std::string& name);
  const std::string& getName() const;
  double getLB() const;
  double getUB() const;
  VarType getType() const;

  bool empty() const { return env_.slot == nullptr; }
  int index() const { return index_; }  // creation order within its environment
  const EnvId& env() const { return env_; }

 private:
  EnvId env_;
  int index_ = -1;
};

// coef * var; made by the operators below, which tie it to the serial of the
// variable's environment.
struct Term {
  int var;
  double coef;
  std::uint64_t env;
};
Term operator*(int coef, const Var& v);
Term operator*(double coef, const Var& v);

// A linear expression: terms in the order appended, plus a constant.
// Repeated variables are allowed; they are merged when the model is taken in.
class Expr {
 public:
  explicit Expr(Env env, double constant = 0.0);

  // Each raises Error once the environment has ended.

  Expr& operator+=(const Var& v);
  Expr& operator-=(const Var& v);
  Expr& operator+=(const Term& t);
  Expr& operator-=(const Term& t);

  const EnvId& env() const { return env_; }
  const std::vector<Term>& terms() const { return terms_; }
  double constant() const { return constant_; }

 private:
  friend Expr operator+(const Var& a, const Var& b);
  Expr(const EnvId& env, double constant) : env_(env), constant_(constant) {}
  EnvId env_;
  std::vector<Term> terms_;
  double constant_;
};
Expr operator+(const Var& a, const Var& b);
Expr operator-(Expr e, const Term& t);

// lower <= expression <= upper, the expression's constant included however
// the row is made; an infinite bound is +-infinity. Raises Error once the
// expression's environment has ended.
class Range {
 public:
  Range(Expr expr, double lower, double upper);

  void setName(const std::string& name) { name_ = name; }
  const std::string& getName() const { return name_; }
  const Expr& expr() const { return expr_; }
  double getLB() const { return lower_; }
  double getUB() const { return upper_; }

 private:
  Expr expr_;
  double lower_;
  double upper_;
  std::string name_;
};
// e == rhs, e <= rhs, e >= rhs: the side without a bound stays without one.
Range operator==(Expr e, double rhs);
Range operator<=(Expr e, double rhs);
Range operator>=(Expr e, double rhs);

// An ordered array of rows; element k is the k-th row added.
class RowArray {
 public:
  explicit RowArray(Env env);
  void add(Range row);
  Range& operator[](int k) const;
  int getSize() const;
  // Raises Error once the environment has ended.
  ArrayData* data() const;
  const EnvId& env() const { return env_; }

 private:
  EnvId env_;
  ArrayData* data_;
};

enum class Sense { Maximize = -1, Minimize = 1 };

class Objective {
 public:
  Objective(Env env, double constant, Sense sense, const char* name = nullptr);
  // Replaces any coefficient set before; a variable not yet in the objective
  // enters it.
  void setLinearCoef(const Var& v, double coef);
  // Raises Error once the environment has ended.
  ObjectiveData* data() const;
  const EnvId& env() const { return env_; }

 private:
  EnvId env_;
  ObjectiveData* data_;
};

class Model {
 public:
  explicit Model(Env env, const char* name = nullptr);
  void add(const RowArray& rows) const;
  void add(const Objective& objective) const;
  // Raises Error once the environment has ended.
  ModelData* data() const;
  const EnvId& env() const { return env_; }

 private:
  EnvId env_;
  ModelData* data_;
};

// Mirrors the usual MIP solver outcomes; printed as the words below.
enum class Status {
  Unknown = 0,
  Feasible = 1,
  Optimal = 2,
  Infeasible = 3,
  Unbounded = 4,
  InfeasibleOrUnbounded = 5,
  Error = 6
};
// "Unknown", "Feasible", "Optimal", "Infeasible", "Unbounded",
// "Infeasible or Unbounded", anything else "Error".
std::ostream& operator<<(std::ostream& os, Status status);

struct Extracted;

// Keeps its own copy of the model, yet, as every handle, raises Error from
// every operation but its destructor once the environment has ended.
class Solver {
 public:
  explicit Solver(const Model& model);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Writes the model in the CPLEX LP file format. Raises Error, writing
  // nothing, when the model holds a number the solver does not take (see the
  // top of this file), or something an LP file cannot carry: a variable name
  // that LP readers take for a keyword ("End", "st", "Bounds", ...) or that
  // the format does not allow, a row with two different finite bounds, or
  // one with no finite bound. Raises FileError when the file cannot be
  // written.
  void exportModel(const std::string& file_name) const;
  // Threads of CBC's search. 0, the default, chooses by the model's size:
  // the serial search below 5000 non-zeros, CBC's deterministic parallel
  // search on min(8, cores) threads from there on. 1 forces the serial
  // search, 2 to 99 the deterministic parallel search on that many threads.
  void setThreads(int threads);
  // True exactly when a feasible solution is available afterwards. Raises
  // Error, solving nothing, when the model holds a number the solver does not
  // take. Safe to call from several threads on different solvers; the solves
  // then run one after another.
  bool solve();
  // Infeasible only where CBC finds no solution and every variable has
  // finite bounds, so that the model cannot be unbounded: CBC gives
  // feasible, unbounded models the same infeasible status. With a variable
  // without a bound, InfeasibleOrUnbounded. Either is CBC's word, not a
  // proof: its preprocessing calls some feasible models infeasible (the
  // README gives examples).
  Status getStatus() const;
  double getObjValue() const;
  // Raises Error for a variable of another environment, or when no solution
  // is available.
  double getValue(const Var& v) const;

 private:
  std::unique_ptr<Extracted> model_;
  EnvId env_;
  // Why the solver does not take the model; empty when it does.
  std::string refusal_;
  int threads_ = 0;
  Status status_ = Status::Unknown;
  std::vector<double> solution_;
  double objective_value_ = 0.0;
};

// Writes `text` to the file at `path` as a plain write does (`cat > path`):
// opened with O_WRONLY|O_CREAT|O_TRUNC and mode 0666, every byte written,
// closed. The kernel's open alone follows links and decides what may be
// written. Any failure raises FileError with the system's reason; a write
// failing part way leaves the file cut. A process under a file size limit
// should ignore SIGXFSZ, so that a write beyond it fails with an error
// instead of killing the process.
void write_file(const std::string& path, const std::string& text);

}  // namespace mip

#endif  // MIP_MIP_H
