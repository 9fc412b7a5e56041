// The numbers the solver takes, checked once when a Solver takes the model
// in; both solving and exporting refuse a model that fails them, so no file
// is written of a model that the solve itself refuses.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "Internal.h"

namespace mip {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The shortest text that reads back as the same number.
std::string text(double v) {
  if (std::isnan(v)) return "not a number";
  if (std::isinf(v)) return v > 0 ? "+inf" : "-inf";
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string beyond(double largest) {
  return "beyond what the solver takes (magnitudes up to " + text(largest) + ")";
}

// Why `value` is not a number CBC takes as a finite coefficient of at most
// `largest` in magnitude; empty when it is.
std::string coefficient_fault(double value, double largest) {
  if (!std::isfinite(value)) return "is " + text(value);
  if (std::fabs(value) > largest) return "is " + text(value) + ", " + beyond(largest);
  return std::string();
}

// Why a bound on the given side is not one CBC takes, to follow its value:
// infinite on the wrong side (a bound that can never hold, which CBC would
// read as no bound at all), or finite beyond kLargestValue. Empty when it
// takes it; a bound that is not a number is told apart by the callers.
std::string bound_fault(double v, bool lower) {
  if (v == (lower ? kInf : -kInf)) return "which nothing meets";
  if (std::isfinite(v) && std::fabs(v) > kLargestValue) return beyond(kLargestValue);
  return std::string();
}

const char* side(bool lower) { return lower ? "a lower bound" : "an upper bound"; }

// Why a pair of bounds is not one CBC takes, to follow the variable or row
// it belongs to; empty when it takes them.
std::string bounds_fault(double lower, double upper) {
  for (const bool is_lower : {true, false}) {
    const double v = is_lower ? lower : upper;
    if (std::isnan(v)) return std::string("has ") + side(is_lower) + " that is not a number";
    const std::string why = bound_fault(v, is_lower);
    if (!why.empty()) return std::string("has ") + side(is_lower) + " of " + text(v) + ", " + why;
  }
  return std::string();
}

// A row's bounds are judged as CBC sees them, less its expression's
// constant: a written bound beyond the limit is taken where the constant
// brings it back within. The message names the side at fault with its bound
// as written and, where the constant moved it, the constant and the result,
// not only a number the user never wrote.
std::string row_bounds_fault(const ExtractedRow& r) {
  for (const bool is_lower : {true, false}) {
    const double seen = is_lower ? r.lower : r.upper;
    const double written = is_lower ? r.written_lower : r.written_upper;
    if (std::isnan(seen)) return std::string(" has ") + side(is_lower) + " that is not a number";
    const std::string why = bound_fault(seen, is_lower);
    if (why.empty()) continue;
    if (seen == written) return std::string(" has ") + side(is_lower) + " of " + text(written) + ", " + why;
    return std::string(": ") + (is_lower ? "lower" : "upper") + " bound " + text(written) +
           " minus the expression constant " + text(r.constant) + " is " + text(seen) + ", " + why;
  }
  return std::string();
}

}  // namespace

// The checks run on every number of the model and build a message only for
// the one at fault: a model of n^2 variables is taken in without a string
// made per variable.
std::string solver_refusal(const Extracted& m) {
  const auto taken = [](double value, double largest) { return std::fabs(value) <= largest; };
  const auto bound_taken = [](double v, double infinite_side) {
    return v == infinite_side || std::fabs(v) <= kLargestValue;
  };
  const auto variable = [&m](std::size_t j) {
    return "variable \"" + written_name(m.col_name, 'C', j) + "\"";
  };
  const auto row = [&m](std::size_t k) { return "row \"" + written_name(row_names(m), 'R', k) + "\""; };
  for (std::size_t j = 0; j < m.col_name.size(); ++j) {
    if (!taken(m.objective[j], kLargestObjective))
      return "objective coefficient of " + variable(j) + " " +
             coefficient_fault(m.objective[j], kLargestObjective);
    if (!bound_taken(m.col_lower[j], -kInf) || !bound_taken(m.col_upper[j], kInf))
      return variable(j) + " " + bounds_fault(m.col_lower[j], m.col_upper[j]);
  }
  if (!taken(m.objective_constant, kLargestValue))
    return "the objective constant " + coefficient_fault(m.objective_constant, kLargestValue);
  for (std::size_t k = 0; k < m.rows.size(); ++k) {
    const ExtractedRow& r = m.rows[k];
    for (std::size_t t = 0; t < r.index.size(); ++t)
      if (!taken(r.value[t], kLargestValue))
        return "coefficient of " + variable(static_cast<std::size_t>(r.index[t])) + " in " + row(k) + " " +
               coefficient_fault(r.value[t], kLargestValue);
    // Checked before the bounds it was moved into, which it would leave
    // infinite on the wrong side or not a number.
    if (!std::isfinite(r.constant))
      return row(k) + " has an expression constant that " + coefficient_fault(r.constant, kInf);
    if (!bound_taken(r.lower, -kInf) || !bound_taken(r.upper, kInf)) return row(k) + row_bounds_fault(r);
  }
  return std::string();
}

}  // namespace mip
