// Storage behind the handles of Mip.h, and the solver's taken-in copy of a
// model. Private to the layer.
#ifndef MIP_INTERNAL_H
#define MIP_INTERNAL_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Mip.h"

namespace mip {

struct VarData {
  double lower;
  double upper;
  VarType type;
  std::string name;
};

struct ArrayData {
  std::vector<Range> rows;
};

struct ObjectiveData {
  double constant = 0.0;
  Sense sense = Sense::Minimize;
  std::string name;
  std::vector<double> coef;    // by variable index
  std::vector<char> present;   // whether the variable is in the objective
};

struct ModelData {
  std::string name;
  std::vector<const ArrayData*> arrays;  // in the order added
  const ObjectiveData* objective = nullptr;
};

// Where an environment lives. A slot is never freed: an ended
// environment's slot goes back to a pool, with serial 0 until a new
// environment takes it under a new serial, so an old handle compares serials
// and never reaches the freed EnvData.
struct EnvSlot {
  std::atomic<std::uint64_t> serial{0};
  EnvData* data = nullptr;
};

// The environment's storage, or Error when it has ended (or for an empty
// handle).
EnvData* live(const EnvId& id);

struct EnvData {
  std::vector<VarData> vars;
  // deques keep element addresses stable while handles point at them
  std::deque<ArrayData> arrays;
  std::deque<ObjectiveData> objectives;
  std::deque<ModelData> models;
};

// One row as the solver holds it: each variable at most once, in order of
// first appearance; zero coefficients kept so the file can still show the
// row's own variables. The expression's constant is moved into the bounds
// and kept to be checked: an infinite one would leave bounds that are
// infinite on the wrong side or not a number.
struct ExtractedRow {
  std::string name;
  double constant;
  double lower;  // the row's lower bound minus the constant
  double upper;  // the row's upper bound minus the constant
  double written_lower;  // the bounds as the row was made, for messages
  double written_upper;
  std::vector<int> index;
  std::vector<double> value;
};

struct Extracted {
  // columns: every variable of the environment, in creation order
  std::vector<double> col_lower;
  std::vector<double> col_upper;
  std::vector<char> is_integer;
  std::vector<std::string> col_name;
  std::vector<double> objective;
  double objective_constant = 0.0;
  Sense sense = Sense::Minimize;
  std::vector<ExtractedRow> rows;
};

// What each of `names`, the names of the variables (kind 'C') or of the
// rows (kind 'R'), is called in the LP file and in messages:
// - a name given once is itself;
// - a name given to several is followed by '#' and its rank among them
//   ("a#0", "a#1");
// - no name gives the kind, '#' and the position ("C#3", "R#0");
// - a ranked name that would meet one of those ("C#0" for the first of
//   several named "C", beside an unnamed first variable) takes "##" ("C##0").
// Given names hold no '#' (the writer refuses them), so the four forms are
// told apart by their count of '#', and within each by name, rank or
// position: every written name is distinct.
std::vector<std::string> written_names(const std::vector<std::string>& names, char kind);
// The k-th of written_names, without building the others: for a message.
std::string written_name(const std::vector<std::string>& names, char kind, std::size_t k);

// The rows' own names, in order, for written_names.
std::vector<std::string> row_names(const Extracted& m);

// Whether the model is given one row that always holds, on a column fixed
// at 1, in the solve and in the file: when it has no row, or has columns
// and no row holds a non-zero coefficient. CBC answers some such models
// with an error, and GLPK refuses a file without rows. A model without
// columns is solved without CBC, and its rows are written as they are, which
// both readers take.
bool needs_always_row(const Extracted& m);

// Writes the model in the CPLEX LP file format. The caller has checked the
// numbers (solver_refusal); this checks what only the file format limits:
// names, and rows with a range or no finite bound.
void write_lp(const Extracted& model, const std::string& file_name);

// CBC's -threads value for a solve: 0 for the serial search, 100 + k for k
// threads of CBC's deterministic parallel search (plain 1..99 would not be
// repeatable). `setting` is Solver::setThreads's: 1 serial, 2..99 that many
// threads, 0 by the model's size, counted in row terms, and the machine's
// cores: serial below 5000 terms or on one core, else min(8, cores) threads.
int cbc_threads(int setting, std::size_t nonzeros, unsigned cores);

// Why the solver does not take the model's numbers (see Mip.h), naming the
// variable or row at fault; empty when it takes them.
std::string solver_refusal(const Extracted& model);

struct CbcOutcome {
  Status status = Status::Unknown;
  std::vector<double> solution;  // empty unless Optimal or Feasible
  double objective_value = 0.0;
};

// Solves the model with CBC as it is, unchecked: Solver::solve after the
// checks, and bench/number_limits, which measures what the checks keep out.
CbcOutcome run_cbc(const Extracted& model, int threads_setting);

}  // namespace mip

#endif  // MIP_INTERNAL_H
