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

// Why `value` is not a number CBC takes as a finite coefficient of at most
// `largest` in magnitude; empty when it is.
std::string coefficient_fault(double value, double largest) {
  if (!std::isfinite(value)) return "is " + text(value);
  if (std::fabs(value) > largest)
    return "is " + text(value) + ", beyond what the solver takes (magnitudes up to " + text(largest) + ")";
  return std::string();
}

// Why a pair of bounds is not one CBC takes: not a number, infinite on the
// wrong side (a bound that can never hold, which CBC would read as no bound
// at all), or finite beyond kLargestValue. Empty when it takes them.
std::string bounds_fault(double lower, double upper) {
  if (std::isnan(lower) || std::isnan(upper)) return "has a bound that is not a number";
  if (lower == kInf) return "has a lower bound of +inf, which nothing meets";
  if (upper == -kInf) return "has an upper bound of -inf, which nothing meets";
  for (const double v : {lower, upper})
    if (std::isfinite(v) && std::fabs(v) > kLargestValue)
      return "has a bound of " + text(v) + ", beyond what the solver takes (magnitudes up to " +
             text(kLargestValue) + ")";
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
  for (std::size_t j = 0; j < m.col_name.size(); ++j) {
    if (!taken(m.objective[j], kLargestObjective))
      return "objective coefficient of variable \"" + m.col_name[j] + "\" " +
             coefficient_fault(m.objective[j], kLargestObjective);
    if (!bound_taken(m.col_lower[j], -kInf) || !bound_taken(m.col_upper[j], kInf))
      return "variable \"" + m.col_name[j] + "\" " + bounds_fault(m.col_lower[j], m.col_upper[j]);
  }
  if (!taken(m.objective_constant, kLargestValue))
    return "the objective constant " + coefficient_fault(m.objective_constant, kLargestValue);
  for (const ExtractedRow& r : m.rows) {
    for (std::size_t t = 0; t < r.index.size(); ++t)
      if (!taken(r.value[t], kLargestValue))
        return "coefficient of variable \"" + m.col_name[static_cast<std::size_t>(r.index[t])] +
               "\" in row \"" + r.name + "\" " + coefficient_fault(r.value[t], kLargestValue);
    // Checked before the bounds it was moved into, which it would leave
    // infinite on the wrong side or not a number.
    if (!std::isfinite(r.constant))
      return "row \"" + r.name + "\" has an expression constant that " + coefficient_fault(r.constant, kInf);
    if (!bound_taken(r.lower, -kInf) || !bound_taken(r.upper, kInf))
      return "row \"" + r.name + "\" " + bounds_fault(r.lower, r.upper);
  }
  return std::string();
}

}  // namespace mip
