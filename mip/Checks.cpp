// The numbers the solver takes, checked once when a Solver takes the model
// in; both solving and exporting refuse a model that fails them, so the file
// written is always a model that is solved right.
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
    return "is " + text(value) + ", beyond what CBC solves right (magnitudes up to " + text(largest) + ")";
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
      return "has a bound of " + text(v) + ", beyond what CBC solves right (magnitudes up to " +
             text(kLargestValue) + ")";
  return std::string();
}

}  // namespace

std::string solver_refusal(const Extracted& m) {
  for (std::size_t j = 0; j < m.col_name.size(); ++j) {
    const std::string var = "variable \"" + m.col_name[j] + "\"";
    std::string why = coefficient_fault(m.objective[j], kLargestObjective);
    if (!why.empty()) return "objective coefficient of " + var + " " + why;
    why = bounds_fault(m.col_lower[j], m.col_upper[j]);
    if (!why.empty()) return var + " " + why;
  }
  const std::string why = coefficient_fault(m.objective_constant, kLargestValue);
  if (!why.empty()) return "the objective constant " + why;
  for (const ExtractedRow& r : m.rows) {
    const std::string row = "row \"" + r.name + "\"";
    for (std::size_t t = 0; t < r.index.size(); ++t) {
      const std::string why = coefficient_fault(r.value[t], kLargestValue);
      if (!why.empty())
        return "coefficient of variable \"" + m.col_name[static_cast<std::size_t>(r.index[t])] + "\" in " +
               row + " " + why;
    }
    const std::string why = bounds_fault(r.lower, r.upper);
    if (!why.empty()) return row + " " + why;
  }
  return std::string();
}

}  // namespace mip
