// The compact ring-star model and the program's run.
#ifndef RINGSTAR_COMPACTMIP_RS_H
#define RINGSTAR_COMPACTMIP_RS_H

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

// p as the command line gives it: leading blanks, a sign, decimal digits up to
// the first other character; 0 when it does not start so. Read as a 64-bit
// integer (saturating) and kept in its low 32 bits.
int parse_p(const char* text);

// The whole run of the program; returns the exit status.
int ringstar_main(int argc, char* argv[]);

#endif  // RINGSTAR_COMPACTMIP_RS_H
