// The compact ring-star model and the program's run.
#ifndef RINGSTAR_COMPACTMIP_RS_H
#define RINGSTAR_COMPACTMIP_RS_H

#include <string>
#include <utility>
#include <vector>

#include "Graph.h"
#include "Mip.h"

using VarTable = std::vector<std::vector<mip::Var>>;

// Builds the compact ring-star model of graph G with p ring nodes into
// `model` and fills the three n x n tables: y_vars (assignments, the diagonal
// marking ring nodes), x_vars (ring edges, one variable per unordered pair,
// reachable from both cells, diagonal empty) and z_vars (flows).
void build_compact_model(mip::Env env, mip::Model model, const C_Graph& G, int p,
                         VarTable& y_vars, VarTable& x_vars, VarTable& z_vars);

// A ring star read back from a solution: the ring nodes ascending, the
// assignments (node, ring node) ascending, the ring edges (i, j), i < j,
// ascending. A 0-1 value counts as one when it is above 0.99999.
struct RingStarSolution {
  std::vector<int> ring_nodes;
  std::vector<std::pair<int, int>> assignments;
  std::vector<std::pair<int, int>> ring_edges;
};
RingStarSolution read_solution(const mip::Solver& solver, const VarTable& y_vars,
                               const VarTable& x_vars, int n);

// Largest link length the run takes. Measured with bench/length_limit: CBC
// found every optimum while no length exceeded 4.5e9; with lengths of 1.4e10
// and more next to short ones it returns ring stars slightly longer than the
// optimum, from about 1e15 it calls feasible instances infeasible, and from
// 1e25 it aborts. The limit keeps a margin of 45 below the last length found
// right in every case.
constexpr double kLargestLength = 1e8;

// Empty when every link length of G is finite and at most kLargestLength;
// otherwise a one-line reason naming the first pair of nodes at fault.
std::string length_fault(const C_Graph& G);

// p as the command line gives it: leading blanks, a sign, decimal digits up to
// the first other character; 0 when it does not start so. Read as a 64-bit
// integer (saturating) and kept in its low 32 bits.
int parse_p(const char* text);

// The whole run of the program; returns the exit status.
int ringstar_main(int argc, char* argv[]);

#endif  // RINGSTAR_COMPACTMIP_RS_H
