// Ring-star problem by a compact mixed-integer model: read the instance,
// build the model, export it as "sortie.lp", solve, write the result file.
#include "CompactMIP_RS.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <utility>

namespace {

std::string name2(const char* prefix, int i, int j) {
  return prefix + std::to_string(i) + "_" + std::to_string(j);
}

}  // namespace

void build_compact_model(mip::Env env, mip::Model model, const C_Graph& G, int p,
                         VarTable& y_vars, VarTable& x_vars, VarTable& z_vars) {
  const int n = G.node_count;
  // p - 1 is taken in 64 bits so that no p, however small, overflows.
  const double p_minus_1 = static_cast<double>(static_cast<long long>(p) - 1);

  y_vars.resize(n);
  x_vars.resize(n);
  z_vars.resize(n);
  for (int i = 0; i < n; ++i) {
    y_vars[i].resize(n);
    x_vars[i].resize(n);
    z_vars[i].resize(n);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      y_vars[i][j] = mip::Var(env, 0.0, 1.0, mip::VarType::Integer);
      y_vars[i][j].setName(name2("y_", i, j));
    }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      x_vars[i][j] = mip::Var(env, 0.0, 1.0, mip::VarType::Integer);
      x_vars[i][j].setName(name2("x_", i, j));
    }
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < i; ++k) x_vars[i][k] = x_vars[k][i];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      z_vars[i][j] = mip::Var(env, 0.0, static_cast<double>(p), mip::VarType::Continuous);
      z_vars[i][j].setName(name2("z_", i, j));
    }

  mip::RowArray rows(env);
  std::cout << "ici" << std::endl;

  // Exactly p ring nodes.
  {
    mip::Expr e(env, 0.0);
    for (int i = 0; i < n; ++i) e += y_vars[i][i];
    rows.add(e == static_cast<double>(p));
    rows[0].setName("Cst_pmed");
  }
  int k = 1;
  auto add = [&](mip::Range r, const std::string& name) {
    rows.add(std::move(r));
    rows[k].setName(name);
    ++k;
  };

  // Every node is a ring node or assigned to exactly one node.
  for (int i = 0; i < n; ++i) {
    mip::Expr e(env, 0.0);
    for (int j = 0; j < n; ++j) e += y_vars[i][j];
    add(e == 1.0, "Cst_assg_" + std::to_string(i));
  }
  // Only ring nodes take assignments. The j = i row is empty but kept, so
  // that row positions stay those of the full n x n family.
  for (int i = 0; i < n; ++i) {
    const std::string name = "Cst_logic_" + std::to_string(i);
    for (int j = 0; j < n; ++j) {
      mip::Expr e(env, 0.0);
      e += y_vars[j][i];
      e -= y_vars[i][i];
      add(e <= 0.0, name);
    }
  }
  // p - 1 units of flow leave node 0.
  {
    mip::Expr e(env, 0.0);
    for (int j = 1; j < n; ++j) e += z_vars[0][j];
    add(e == p_minus_1, "Cst_flot_sommet_1");
  }
  // A ring node has two ring edges, any other node none.
  for (int i = 0; i < n; ++i) {
    mip::Expr e(env, 0.0);
    for (int j = 0; j < n; ++j)
      if (j != i) e += x_vars[i][j];
    e -= 2 * y_vars[i][i];
    add(e == 0.0, "Cst_deg_" + std::to_string(i));
  }
  // Flow only along ring edges, at most p - 1 units per edge.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      mip::Expr e = z_vars[i][j] + z_vars[j][i] - p_minus_1 * x_vars[i][j];
      add(e <= 0.0, name2("Cst_zx_", i, j));
    }
  // Every ring node other than node 0 keeps one unit of flow.
  for (int i = 1; i < n; ++i) {
    mip::Expr e(env, 0.0);
    for (int j = 1; j < n; ++j)
      if (j != i) e += z_vars[i][j];
    for (int j = 0; j < n; ++j)
      if (j != i) e -= z_vars[j][i];
    e += y_vars[i][i];
    add(e == 0.0, "Cst_zy_" + std::to_string(i));
  }
  model.add(rows);

  mip::Objective obj(env, 0.0, mip::Sense::Minimize);
  model.add(obj);
  // Each x variable is met from both of its cells; the second visit sets the
  // same length again, so the edge is counted once.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      obj.setLinearCoef(y_vars[i][j], static_cast<double>(G.lengthTSP(i, j)));
      obj.setLinearCoef(x_vars[i][j], static_cast<double>(G.lengthTSP(i, j)));
    }
}

int parse_p(const char* text) {
  const long long v = std::strtoll(text, nullptr, 10);
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

namespace {

// A 0-1 value counts as one above this threshold.
constexpr double kOne = 0.99999;

}  // namespace

RingStarSolution read_solution(const mip::Solver& solver, const VarTable& y_vars,
                               const VarTable& x_vars, int n) {
  RingStarSolution s;
  for (int i = 0; i < n; ++i)
    if (solver.getValue(y_vars[i][i]) > kOne) s.ring_nodes.push_back(i);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (j != i && solver.getValue(y_vars[i][j]) > kOne) s.assignments.emplace_back(i, j);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (solver.getValue(x_vars[i][j]) > kOne) s.ring_edges.emplace_back(i, j);
  return s;
}

namespace {

// The shortest text that reads back as the same number, so that a length
// just above the limit never prints as the limit itself.
template <typename Number>
std::string exact(Number v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

std::string length_fault(const C_Graph& G) {
  const int n = G.node_count;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const float length = G.lengthTSP(i, j);
      if (std::isfinite(length) && length <= kLargestLength) continue;
      std::string why = "nodes " + std::to_string(i) + " at (" + exact(G.nodes[i].x) + ", " +
                        exact(G.nodes[i].y) + ") and " + std::to_string(j) + " at (" +
                        exact(G.nodes[j].x) + ", " + exact(G.nodes[j].y) + ") are ";
      if (std::isfinite(length))
        why += exact(length) + " apart";
      else
        why += "too far apart for their length to be a number";
      return why + "; the solver finds the optimum reliably only for lengths up to " +
             exact(kLargestLength) + " (nodes counted from 0)";
    }
  return std::string();
}

int ringstar_main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: " << (argc > 0 ? argv[0] : "ringstar")
              << " <TSP file name> (without .tsp) <p>" << std::endl;
    return 1;
  }
  // Beyond the file size limit a write then fails with an error that the
  // run reports, instead of the signal ending the run unannounced.
  std::signal(SIGXFSZ, SIG_IGN);

  const std::string base_name = argv[1];
  const std::string instance_file_name = base_name + ".tsp";
  const std::string result_file_name = base_name + ".rs";
  const int p = parse_p(argv[2]);

  std::ifstream instance(instance_file_name);
  if (!instance) {
    std::cerr << "file " << instance_file_name << " not found" << std::endl;
    return 1;
  }
  C_Graph G;
  std::string why;
  bool read_ok = false;
  try {
    read_ok = G.read_undirected_complete_TSP(instance, &why);
  } catch (const std::bad_alloc&) {
    why = "out of memory: the complete graph on this many nodes does not fit";
  }
  if (!read_ok) {
    std::cerr << "file " << instance_file_name << ": " << why << std::endl;
    return 1;
  }
  instance.close();
  const int n = G.node_count;
  const std::string too_long = length_fault(G);
  if (!too_long.empty()) {
    std::cerr << "file " << instance_file_name << ": " << too_long << std::endl;
    return 1;
  }

  RingStarSolution solution;
  mip::Env env;
  try {
    mip::Model model(env);
    VarTable y_vars, x_vars, z_vars;
    build_compact_model(env, model, G, p, y_vars, x_vars, z_vars);
    mip::Solver solver(model);
    std::cout << "Wrote LP on file" << std::endl;
    solver.exportModel("sortie.lp");
    if (!solver.solve()) {
      env.error() << "Failed to optimize LP" << std::endl;
      env.end();
      return 1;
    }
    env.out() << "Solution status = " << solver.getStatus() << std::endl;
    env.out() << "Solution value  = " << solver.getObjValue() << std::endl;

    solution = read_solution(solver, y_vars, x_vars, n);
  } catch (const std::bad_alloc&) {
    env.end();
    std::cerr << "out of memory while building or solving the model" << std::endl;
    return 1;
  } catch (const mip::FileError& e) {
    env.end();
    std::cerr << e.what() << std::endl;
    return 1;
  } catch (const std::exception& e) {
    env.end();
    std::cerr << "solver error: " << e.what() << std::endl;
    return 1;
  }
  env.end();

  double total = 0.0;
  std::ostringstream result;
  result << p << '\n';
  for (int v : solution.ring_nodes) result << v << '\n';
  for (const auto& [i, j] : solution.assignments) {
    result << i << ' ' << j << '\n';
    total += static_cast<double>(G.lengthTSP(i, j));
  }
  result << '\n';
  for (const auto& [i, j] : solution.ring_edges) {
    result << i << ' ' << j << '\n';
    total += static_cast<double>(G.lengthTSP(i, j));
  }
  // A plain write: one that fails, even part way (the file is then cut), is
  // reported with its reason and fails the run.
  try {
    mip::write_file(result_file_name, result.str());
  } catch (const mip::FileError& e) {
    std::cerr << "cannot write the result file " << result_file_name << ": " << e.reason() << std::endl;
    return 1;
  }
  std::cout << "RS found of value : " << total << '\n';

  // A full disk or a closed pipe on standard output must not pass for a
  // successful run. The solver's log goes through C's stdout, the program's
  // lines through std::cout into the same buffer; a write that failed
  // earlier, from either, leaves only an error flag. The last line is
  // flushed here rather than by std::endl so that a write failing now (as it
  // does again on a full disk) keeps its reason.
  if (std::fflush(stdout) != 0) {
    const int err = errno;
    std::cerr << "cannot write to standard output: " << std::strerror(err) << std::endl;
    return 1;
  }
  if (std::ferror(stdout) || !std::cout) {
    std::cerr << "cannot write to standard output: an earlier write failed" << std::endl;
    return 1;
  }
  return 0;
}

#ifndef RINGSTAR_NO_MAIN
int main(int argc, char* argv[]) { return ringstar_main(argc, argv); }
#endif
