// Reading an exported LP file back with the `cbc` and `glpsol` programs, as
// any other user of the file would, and taking the optimum they report.
#ifndef TESTS_OTHERSOLVERS_H
#define TESTS_OTHERSOLVERS_H

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "TestFiles.h"

struct ReadBack {
  std::optional<double> optimum;  // empty when the file was refused or no optimum found
  std::string log;                // what the program said, for failure messages
};

// `file` lies in `dir`; both are the test's own paths, quoted for the shell.
inline ReadBack cbc_read_back(const std::string& dir, const std::string& file) {
  ReadBack r;
  std::system(("cd '" + dir + "' && cbc '" + file + "' solve > cbc.log 2>&1").c_str());
  r.log = slurp(dir + "/cbc.log");
  std::smatch m;
  if (r.log.find("Optimal solution found") != std::string::npos &&
      std::regex_search(r.log, m, std::regex("Objective value:\\s+([-0-9.eE+]+)")))
    r.optimum = std::stod(m[1]);
  return r;
}

inline ReadBack glpsol_read_back(const std::string& dir, const std::string& file) {
  ReadBack r;
  const int status =
      std::system(("cd '" + dir + "' && glpsol --lp '" + file + "' -o glpk.txt > glpk.log 2>&1").c_str());
  r.log = slurp(dir + "/glpk.log") + slurp(dir + "/glpk.txt");
  std::smatch m;
  if (status == 0 && std::regex_search(r.log, m, std::regex("Status:\\s+(INTEGER )?OPTIMAL")) &&
      std::regex_search(r.log, m, std::regex("Objective:\\s+\\S+ = ([-0-9.eE+]+)")))
    r.optimum = std::stod(m[1]);
  return r;
}

#endif  // TESTS_OTHERSOLVERS_H
