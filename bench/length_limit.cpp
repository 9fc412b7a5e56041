// How long the links of an instance may be before CBC stops finding the
// optimum of the compact model. Every answer is checked: a solution found, a
// valid ring star, and its length the optimum to within 16 units in the last
// place (the same ring star summed in another order).
//
//   length_limit brute   [largest exponent, default 18]
//   length_limit scaled  [largest exponent of 2, default 46]
//
// brute: instances of 8 nodes whose optimum a brute force gives, for every p
// from 3 to 8 and five seeds, at scales 10^(k/2), on the serial search and on
// the parallel one. Two shapes: "uniform" scales integer points of
// [0, 100]^2 by s (lengths from about s to 141 s); "outlier" keeps such points
// unscaled and moves the last node to (s, s), so short and long lengths meet
// in one model; "outlier/100" does the same with points of [0, 1]^2, to tell
// whether the longest length or its ratio to the short ones matters.
// scaled: instances of 16 and 24 nodes (integer points of [0, 1000]^2) solved
// at scale 1 and at scales 2^k, each with the search the run chooses (the
// parallel one from 24 nodes). Scaling by a power of two scales every float
// length exactly, so the optimum at scale s is exactly s times the optimum at
// scale 1.
//
// Prints one line per case group and scale, then the longest length below
// which every case was right.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CompactMIP_RS.h"
#include "Graph.h"
#include "Mip.h"
#include "RingStarCheck.h"

namespace {

constexpr double kTolerance = 16 * 2.220446049250313e-16;

bool same_length(double total, double best) { return std::fabs(total - best) <= kTolerance * best; }

// Integer points of [0, range]^2, multiplied by s ("uniform"), or with the
// last node moved to (s, s) ("outlier"), or both multiplied by 0.01 and with
// the last node moved to (s, s) ("outlier/100").
std::string instance(const std::string& shape, int n, unsigned seed, int range, double s) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coord(0, range);
  std::ostringstream os;
  os.precision(17);
  os << "DIMENSION : " << n << "\nNODE_COORD_SECTION\n";
  for (int i = 0; i < n; ++i) {
    double x = coord(rng), y = coord(rng);
    if (shape == "uniform") {
      x *= s;
      y *= s;
    } else if (shape == "outlier/100" && i < n - 1) {
      x *= 0.01;
      y *= 0.01;
    } else if (i == n - 1) {
      x = y = s;
    }
    os << i + 1 << " " << x << " " << y << "\n";
  }
  return os.str();
}

double longest_length(const C_Graph& g) {
  double longest = 0.0;
  for (int i = 0; i < g.node_count; ++i)
    for (int j = i + 1; j < g.node_count; ++j) longest = std::max(longest, double(g.lengthTSP(i, j)));
  return longest;
}

// Solves and reads back; `total` receives the ring star's length, and the
// result is empty or what went wrong. threads as Solver::setThreads.
std::string solve(const C_Graph& g, int p, int threads, double& total) {
  std::string fault;
  mip::Env env;
  try {
    mip::Model model(env);
    VarTable y, x, z;
    build_compact_model(env, model, g, p, y, x, z);
    mip::Solver solver(model);
    solver.setThreads(threads);
    if (!solver.solve()) {
      fault = "no solution";
    } else {
      const RingStarSolution s = read_solution(solver, y, x, g.node_count);
      fault = ring_star_fault(g, p, s);
      total = ring_star_length(g, s);
    }
  } catch (const std::exception& e) {
    fault = std::string("error: ") + e.what();
  }
  env.end();
  return fault;
}

std::string wrong_length(double total, double best) {
  std::ostringstream why;
  why.precision(17);
  why << "length " << total << " for the optimum " << best;
  return why.str();
}

struct Tally {
  int right = 0, cases = 0;
  double longest = 0.0;
  std::string first_fault;
  void add(const std::string& fault, const std::string& which) {
    ++cases;
    if (fault.empty()) ++right;
    else if (first_fault.empty()) first_fault = which + ": " + fault;
  }
};

// Follows the scales upwards; the longest length of the last scale before the
// first one with a wrong case.
struct Limit {
  double largest_right = 0.0;
  bool all_right_so_far = true;
  void add(const std::string& group, double s, const Tally& t) {
    if (t.right == t.cases && all_right_so_far) largest_right = t.longest;
    all_right_so_far = all_right_so_far && t.right == t.cases;
    std::fprintf(stderr, "%-22s scale %-9.3g longest %-10.4g right %2d/%-2d %s\n", group.c_str(), s,
                 t.longest, t.right, t.cases, t.first_fault.c_str());
  }
  void report(const std::string& group) const {
    std::fprintf(stderr, "%s: every case right up to the longest length %.4g\n\n", group.c_str(),
                 largest_right);
  }
};

void brute(int top) {
  const int n = 8;
  for (const std::string shape : {"uniform", "outlier", "outlier/100"}) {
    for (const int threads : {1, 4}) {
      const std::string group = shape + " threads " + std::to_string(threads);
      Limit limit;
      for (int k = shape == "uniform" ? -4 : 4; k <= 2 * top; ++k) {
        const double s = std::pow(10.0, k / 2.0);
        Tally t;
        for (unsigned seed = 1; seed <= 5; ++seed) {
          C_Graph g;
          std::istringstream in(instance(shape, n, seed, 100, s));
          if (!g.read_undirected_complete_TSP(in)) std::exit(1);
          t.longest = std::max(t.longest, longest_length(g));
          for (int p = 3; p <= n; ++p) {
            double total = 0.0;
            std::string fault = solve(g, p, threads, total);
            if (fault.empty()) {
              const double best = brute_force(g, p);
              if (!same_length(total, best)) fault = wrong_length(total, best);
            }
            t.add(fault, "seed " + std::to_string(seed) + " p " + std::to_string(p));
          }
        }
        limit.add(group, s, t);
      }
      limit.report(group);
    }
  }
}

void scaled(int top) {
  for (const int n : {16, 24}) {
    const std::string group = "n " + std::to_string(n) + " threads by size";
    struct Base {
      unsigned seed;
      int p;
      double total;
    };
    std::vector<Base> bases;
    for (unsigned seed = 1; seed <= 2; ++seed)
      for (int p : {n / 4, n / 2}) {
        C_Graph g;
        std::istringstream in(instance("uniform", n, seed, 1000, 1.0));
        if (!g.read_undirected_complete_TSP(in)) std::exit(1);
        double total = 0.0;
        const std::string fault = solve(g, p, 0, total);
        if (!fault.empty()) {
          std::fprintf(stderr, "n %d seed %u p %d at scale 1: %s\n", n, seed, p, fault.c_str());
          std::exit(1);
        }
        bases.push_back({seed, p, total});
      }
    Limit limit;
    for (int k = 8; k <= top; k += 3) {
      const double s = std::ldexp(1.0, k);
      Tally t;
      for (const Base& b : bases) {
        C_Graph g;
        std::istringstream in(instance("uniform", n, b.seed, 1000, s));
        if (!g.read_undirected_complete_TSP(in)) std::exit(1);
        t.longest = std::max(t.longest, longest_length(g));
        double total = 0.0;
        std::string fault = solve(g, b.p, 0, total);
        if (fault.empty() && !same_length(total, s * b.total)) fault = wrong_length(total, s * b.total);
        t.add(fault, "seed " + std::to_string(b.seed) + " p " + std::to_string(b.p));
      }
      limit.add(group, s, t);
    }
    limit.report(group);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "brute" && mode != "scaled") {
    std::fprintf(stderr, "usage: %s brute|scaled [largest exponent]\n", argv[0]);
    return 2;
  }
  // The solver's log, the graph reader and the model builder all write on
  // standard output; only the findings, on standard error, are wanted.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  std::cout.rdbuf(nullptr);
  if (mode == "brute") brute(argc > 2 ? std::atoi(argv[2]) : 18);
  else scaled(argc > 2 ? std::atoi(argv[2]) : 46);
  return 0;
}
