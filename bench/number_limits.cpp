// How large the numbers of a model may be before CBC stops solving it right:
// row coefficients, variable bounds, right-hand sides, objective
// coefficients and the objective constant. Not a timing.
//
//   number_limits [largest exponent, default 308]
//
// Small models with one continuous variable x and one integer variable y,
// each with a single number of magnitude 10^(k/4) (k = 0, 1, ...), of either
// sign, next to small ones. The right answer comes from a brute force over
// y, with x at the best end of the interval the rows leave it. Every model
// is solved in a child process, unchecked by the layer, so that CBC's
// crashes and aborts are counted too. A case is right when the status and
// the objective (to 1e-9 relative) are the brute force's.
//
// Prints, per case, the first exponent at which it went wrong and how; then,
// per kind of number, the largest power of ten below which every case was
// right.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Internal.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Row {
  double a, b;  // a x + b y
  double lower, upper;
};

// x continuous (or integer) in [x_lo, x_up], y integer in [y_lo, y_up].
struct Small {
  double x_lo, x_up;
  bool x_integer;
  double y_lo, y_up;
  double cx, cy, constant;
  mip::Sense sense;
  std::vector<Row> rows;
};

mip::Extracted extract(const Small& s) {
  mip::Extracted m;
  m.col_lower = {s.x_lo, s.y_lo};
  m.col_upper = {s.x_up, s.y_up};
  m.is_integer = {s.x_integer, 1};
  m.col_name = {"x", "y"};
  m.objective = {s.cx, s.cy};
  m.objective_constant = s.constant;
  m.sense = s.sense;
  for (std::size_t k = 0; k < s.rows.size(); ++k)
    m.rows.push_back(
        {"r" + std::to_string(k), 0.0, s.rows[k].lower, s.rows[k].upper, s.rows[k].lower, s.rows[k].upper,
         {0, 1}, {s.rows[k].a, s.rows[k].b}});
  return m;
}

struct Answer {
  bool feasible = false;
  double objective = 0.0;
};

// y over its range (at most a few dozen values); x at the best end of what
// the rows leave it.
Answer brute_force(const Small& s) {
  Answer best;
  const double sign = s.sense == mip::Sense::Maximize ? -1.0 : 1.0;
  for (double y = s.y_lo; y <= s.y_up; ++y) {
    double lo = s.x_lo, up = s.x_up;
    bool ok = true;
    for (const Row& r : s.rows) {
      const double rest = r.b * y;
      if (r.a == 0.0) {
        ok = ok && r.lower <= rest && rest <= r.upper;
        continue;
      }
      double from = (r.lower - rest) / r.a, to = (r.upper - rest) / r.a;
      if (r.a < 0) std::swap(from, to);
      lo = std::max(lo, from);
      up = std::min(up, to);
    }
    if (s.x_integer) {
      lo = std::ceil(lo);
      up = std::floor(up);
    }
    if (!ok || lo > up) continue;
    double x = sign * s.cx > 0 ? lo : up;
    if (s.cx == 0.0) x = std::isfinite(lo) ? lo : up;
    const double value = s.cx * x + s.cy * y + s.constant;
    if (!best.feasible || sign * value < sign * best.objective) best = {true, value};
  }
  return best;
}

// Solves in a child; the outcome as text, "right" when it is the expected one.
std::string judge(const Small& s) {
  const Answer expected = brute_force(s);
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    double reply[2] = {-1, 0};
    try {
      const mip::CbcOutcome out = mip::run_cbc(extract(s), 1);
      reply[0] = static_cast<double>(out.status);
      reply[1] = out.objective_value;
    } catch (...) {
      reply[0] = -2;
    }
    if (::write(fds[1], reply, sizeof reply) != sizeof reply) ::_exit(3);
    ::_exit(0);
  }
  ::close(fds[1]);
  double reply[2] = {-1, 0};
  const bool got = ::read(fds[0], reply, sizeof reply) == sizeof reply;
  ::close(fds[0]);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  if (WIFSIGNALED(raw)) return "killed by signal " + std::to_string(WTERMSIG(raw));
  if (!got) return "no answer";
  if (reply[0] == -2) return "exception";
  const auto status = static_cast<mip::Status>(static_cast<int>(reply[0]));
  const bool solved = status == mip::Status::Optimal;
  char buf[160];
  if (!expected.feasible) {
    // With a variable without a bound the layer cannot tell an infeasible
    // model from an unbounded one, and promises no more.
    const bool bounded = std::isfinite(s.x_lo) && std::isfinite(s.x_up) && std::isfinite(s.y_lo) &&
                         std::isfinite(s.y_up);
    if (status == mip::Status::Infeasible ||
        (!bounded && status == mip::Status::InfeasibleOrUnbounded))
      return "right";
    std::snprintf(buf, sizeof buf, "status %d (objective %.17g) where infeasible", static_cast<int>(status),
                  reply[1]);
    return buf;
  }
  if (!solved) {
    std::snprintf(buf, sizeof buf, "status %d where the optimum is %.17g", static_cast<int>(status),
                  expected.objective);
    return buf;
  }
  if (std::fabs(reply[1] - expected.objective) <= 1e-9 * std::max(1.0, std::fabs(expected.objective)))
    return "right";
  std::snprintf(buf, sizeof buf, "objective %.17g where the optimum is %.17g", reply[1], expected.objective);
  return buf;
}

struct Case {
  const char* kind;
  const char* name;
  std::function<Small(double)> make;  // given the signed magnitude
};

const mip::Sense kMin = mip::Sense::Minimize, kMax = mip::Sense::Maximize;

std::vector<Case> cases() {
  return {
      {"row coefficient", "max y: c x + y <= 5, x in [0,1]",
       [](double c) {
         return Small{0, 1, false, 0, 10, 0, 1, 0, kMax, {{c, 1, -kInf, 5}}};
       }},
      {"row coefficient", "max y: c x + y <= 5, x in {0,1}",
       [](double c) {
         return Small{0, 1, true, 0, 10, 0, 1, 0, kMax, {{c, 1, -kInf, 5}}};
       }},
      {"row coefficient", "min x + y: c x + y >= 5, x in {0,1}",
       [](double c) {
         return Small{0, 1, true, 0, 10, 1, 1, 0, kMin, {{c, 1, 5, kInf}}};
       }},
      {"row coefficient", "max y: c x - y <= 0, x in [0,1]",
       [](double c) {
         return Small{0, 1, false, 0, 10, 0, 1, 0, kMax, {{c, -1, -kInf, 0}}};
       }},
      // The optimum needs x = 5 / c: beyond 1e7 that is below CBC's
      // tolerances, whatever the magnitudes (a fault of scale, not size).
      {"tolerance", "min x + y: c x + y >= 5, x in [0,1]",
       [](double c) {
         return Small{0, 1, false, 0, 10, 1, 1, 0, kMin, {{c, 1, 5, kInf}}};
       }},
      {"tolerance", "max y: c x - y == 0, x in [0,1]",
       [](double c) {
         return Small{0, 1, false, 0, 10, 0, 1, 0, kMax, {{c, -1, 0, 0}}};
       }},
      {"bound", "min x + y: y >= 3, x in [b, 2b]",
       [](double b) {
         return Small{std::min(b, 2 * b), std::max(b, 2 * b), false, 0, 10, 1, 1, 0, kMin, {{0, 1, 3, kInf}}};
       }},
      {"bound", "max y: -x + y <= 5, x in [b, 10b]",
       [](double b) {
         return Small{std::min(b, 10 * b), std::max(b, 10 * b), false, 0, 10, 0, 1, 0, kMax,
                      {{-1, 1, -kInf, 5}}};
       }},
      {"bound", "max y: x + y <= 5, x between 0 and b",
       [](double b) {
         return Small{std::min(0.0, b), std::max(0.0, b), false, 0, 10, 0, 1, 0, kMax, {{1, 1, -kInf, 5}}};
       }},
      // Only y in the objective: with x there too, CBC 2.10.8's preprocessing
      // calls this model infeasible whenever b is not a whole number (b =
      // 0.5, 17.8: a fault of its own, at any magnitude).
      {"bound", "max y: x + y <= 10 b, x fixed at b",
       [](double b) {
         return Small{b, b, false, 0, 10, 0, 1, 0, kMax, {{1, 1, -kInf, 10 * b}}};
       }},
      {"bound", "max y: x + y <= 5, x integer between 0 and b",
       [](double b) {
         return Small{std::min(0.0, b), std::max(0.0, b), true, 0, 10, 0, 1, 0, kMax, {{1, 1, -kInf, 5}}};
       }},
      {"bound", "max x + y: y <= 3, x between 0 and b",
       [](double b) {
         return Small{std::min(0.0, b), std::max(0.0, b), false, 0, 10, 1, 1, 0, kMax, {{0, 1, -kInf, 3}}};
       }},
      {"bound", "min x - y: y <= 3, x between 0 and b",
       [](double b) {
         return Small{std::min(0.0, b), std::max(0.0, b), false, 0, 10, 1, -1, 0, kMin, {{0, 1, -kInf, 3}}};
       }},
      {"right-hand side", "min x: x + y >= r, x >= 0",
       [](double r) {
         return Small{0, kInf, false, 0, 10, 1, 0, 0, kMin, {{1, 1, r, kInf}}};
       }},
      {"right-hand side", "max x + y: x + y <= r, x >= 0",
       [](double r) {
         return Small{0, kInf, false, 0, 10, 1, 1, 0, kMax, {{1, 1, -kInf, r}}};
       }},
      {"right-hand side", "min x: x == r, x free",
       [](double r) {
         return Small{-kInf, kInf, false, 0, 10, 1, 0, 0, kMin, {{1, 0, r, r}}};
       }},
      {"right-hand side", "max y: y - x <= r, x in [0,1]",
       [](double r) {
         return Small{0, 1, false, 0, 10, 0, 1, 0, kMax, {{-1, 1, -kInf, r}}};
       }},
      {"objective coefficient", "min c x + y: x + y >= 1, x in [0,1]",
       [](double c) {
         return Small{0, 1, false, 0, 10, c, 1, 0, kMin, {{1, 1, 1, kInf}}};
       }},
      {"objective coefficient", "min c x + y: x + y >= 1, x in {0,1}",
       [](double c) {
         return Small{0, 1, true, 0, 10, c, 1, 0, kMin, {{1, 1, 1, kInf}}};
       }},
      {"objective coefficient", "max x + c y: x + y <= 3.5, x in [0,2]",
       [](double c) {
         return Small{0, 2, false, 0, 10, 1, c, 0, kMax, {{1, 1, -kInf, 3.5}}};
       }},
      {"objective constant", "min x + y + k: x + y >= 1.5, x in [0,1]",
       [](double k) {
         return Small{0, 1, false, 0, 10, 1, 1, k, kMin, {{1, 1, 1.5, kInf}}};
       }},
  };
}

// 10^(k/4), rounded to three significant digits so that the values read
// as they are written (1e15, 1.78e15, 3.16e15, 5.62e15, 1e16, ...).
double magnitude(int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", std::pow(10.0, k / 4.0));
  return std::strtod(buf, nullptr);
}

std::string shown(int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", magnitude(k));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  const int top = argc > 1 ? std::atoi(argv[1]) : 308;
  std::map<std::string, int> first_wrong;  // by kind: the least exponent with a wrong case
  for (const Case& c : cases()) {
    for (const double sign : {1.0, -1.0}) {
      int wrong_at = -1;
      std::string how;
      for (int k = 0; k <= 4 * top && wrong_at < 0; ++k) {
        const std::string outcome = judge(c.make(sign * magnitude(k)));
        if (outcome != "right") {
          wrong_at = k;
          how = outcome;
        }
      }
      std::printf(
          "%-22s %-46s %s: %s\n", c.kind, c.name, sign > 0 ? "+" : "-",
          wrong_at < 0 ? "right throughout" : ("first wrong at " + shown(wrong_at) + ": " + how).c_str());
      std::fflush(stdout);
      auto [it, fresh] = first_wrong.emplace(c.kind, wrong_at < 0 ? 4 * top + 1 : wrong_at);
      if (!fresh && wrong_at >= 0 && wrong_at < it->second) it->second = wrong_at;
    }
  }
  std::printf("\n");
  for (const auto& [kind, k] : first_wrong)
    std::printf("%-22s every case right up to %s\n", kind.c_str(), shown(k - 1).c_str());
  return 0;
}
