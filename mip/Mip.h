// A small mixed-integer modelling layer over COIN-OR CBC.
//
// Every object is made in an Env and belongs to it; handles (Var, RowArray,
// Objective, Model) are cheap references into the environment and stay valid
// until Env::end(), which frees everything at once. A Solver takes in the
// model as it stands when the solver is created, can write it as an LP file
// and solve it with CBC's full default strategy (preprocessing, cuts,
// heuristics, as the `cbc` program's own `solve`).
//
// Failures of the layer itself (a file that cannot be written, a solver
// error, misuse such as mixing environments) raise mip::Error; a file that
// cannot be written raises its subclass mip::FileError.
//
// Solvers may solve from several threads at once, each on its own model:
// CBC's driver keeps process-wide state, so the solves run one at a time.
#ifndef MIP_MIP_H
#define MIP_MIP_H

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

struct EnvData;
struct ArrayData;
struct ObjectiveData;
struct ModelData;

class Env {
 public:
  Env();
  // Frees every object made in this environment; handles are dead afterwards.
  void end();
  // Where the solver writes its log and status: standard output and error.
  std::ostream& out() const;
  std::ostream& error() const;

  EnvData* data() const;

 private:
  EnvData* impl_;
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

  bool empty() const { return env_ == nullptr; }
  int index() const { return index_; }  // creation order within its environment
  EnvData* env() const { return env_; }

 private:
  EnvData* env_ = nullptr;
  int index_ = -1;
};

// coef * var; made by the operators below, which tie it to the variable's
// environment.
struct Term {
  int var;
  double coef;
  EnvData* env;
};
Term operator*(int coef, const Var& v);
Term operator*(double coef, const Var& v);

// A linear expression: terms in the order appended, plus a constant.
// Repeated variables are allowed; they are merged when the model is taken in.
class Expr {
 public:
  explicit Expr(Env env, double constant = 0.0);

  Expr& operator+=(const Var& v);
  Expr& operator-=(const Var& v);
  Expr& operator+=(const Term& t);
  Expr& operator-=(const Term& t);

  EnvData* env() const { return env_; }
  const std::vector<Term>& terms() const { return terms_; }
  double constant() const { return constant_; }

 private:
  friend Expr operator+(const Var& a, const Var& b);
  Expr(EnvData* env, double constant) : env_(env), constant_(constant) {}
  EnvData* env_;
  std::vector<Term> terms_;
  double constant_;
};
Expr operator+(const Var& a, const Var& b);
Expr operator-(Expr e, const Term& t);

// lower <= expression <= upper; an infinite bound is +-infinity.
class Range {
 public:
  Range(Expr expr, double lower, double upper)
      : expr_(std::move(expr)), lower_(lower), upper_(upper) {}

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
  ArrayData* data() const { return data_; }

 private:
  ArrayData* data_;
};

enum class Sense { Maximize = -1, Minimize = 1 };

class Objective {
 public:
  Objective(Env env, double constant, Sense sense, const char* name = nullptr);
  // Replaces any coefficient set before; a variable not yet in the objective
  // enters it.
  void setLinearCoef(const Var& v, double coef);
  ObjectiveData* data() const { return data_; }

 private:
  ObjectiveData* data_;
};

class Model {
 public:
  explicit Model(Env env, const char* name = nullptr);
  void add(const RowArray& rows) const;
  void add(const Objective& objective) const;
  ModelData* data() const { return data_; }

 private:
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

class Solver {
 public:
  explicit Solver(const Model& model);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Writes the model in the CPLEX LP file format through replace_file.
  // Raises FileError when the file cannot be written, and Error, writing
  // nothing, when the model holds a number that an LP file cannot carry: a
  // coefficient or constant that is not finite, a bound that is not a number
  // or infinite on the wrong side, or a row without a finite right-hand
  // side.
  void exportModel(const std::string& file_name) const;
  // Threads of CBC's search. 0, the default, chooses by the model's size:
  // the serial search below 5000 non-zeros, CBC's deterministic parallel
  // search on min(8, cores) threads from there on. 1 forces the serial
  // search, 2 to 99 the deterministic parallel search on that many threads.
  void setThreads(int threads);
  // True exactly when a feasible solution is available afterwards. Safe to
  // call from several threads on different solvers; the solves then run one
  // after another.
  bool solve();
  Status getStatus() const;
  double getObjValue() const;
  double getValue(const Var& v) const;

 private:
  std::unique_ptr<Extracted> model_;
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
