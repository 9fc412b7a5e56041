// Storage behind the handles of Mip.h, and the solver's taken-in copy of a
// model. Private to the layer.
#ifndef MIP_INTERNAL_H
#define MIP_INTERNAL_H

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
  EnvData* env = nullptr;
  std::vector<Range> rows;
};

struct ObjectiveData {
  EnvData* env = nullptr;
  double constant = 0.0;
  Sense sense = Sense::Minimize;
  std::string name;
  std::vector<double> coef;    // by variable index
  std::vector<char> present;   // whether the variable is in the objective
};

struct ModelData {
  EnvData* env = nullptr;
  std::string name;
  std::vector<const ArrayData*> arrays;  // in the order added
  const ObjectiveData* objective = nullptr;
};

struct EnvData {
  std::vector<VarData> vars;
  // deques keep element addresses stable while handles point at them
  std::deque<ArrayData> arrays;
  std::deque<ObjectiveData> objectives;
  std::deque<ModelData> models;
};

// One row as the solver holds it: each variable at most once, in order of
// first appearance; zero coefficients kept so the file can still show the
// row's own variables.
struct ExtractedRow {
  std::string name;
  double lower;
  double upper;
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

void write_lp(const Extracted& model, const std::string& file_name);

// CBC's -threads value for a solve: 0 for the serial search, 100 + k for k
// threads of CBC's deterministic parallel search (plain 1..99 would not be
// repeatable). `setting` is Solver::setThreads's: 1 serial, 2..99 that many
// threads, 0 by the model's size, counted in row terms, and the machine's
// cores: serial below 5000 terms or on one core, else min(8, cores) threads.
int cbc_threads(int setting, std::size_t nonzeros, unsigned cores);

// Raises Error naming the first number of the model that no solver or file
// can take: an objective or row coefficient, or the objective constant, that
// is not finite, or a row or column bound that is not a number.
void check_numbers(const Extracted& model);

}  // namespace mip

#endif  // MIP_INTERNAL_H
