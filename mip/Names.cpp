// What the LP file and the messages call variables and rows.
#include <unordered_map>

#include "Internal.h"

namespace mip {

namespace {

// The rule of written_names for the k-th name, given how many of `names`
// are that name (count) and how many of them come before it (rank).
std::string written(const std::vector<std::string>& names, char kind, std::size_t k,
                    std::size_t count, std::size_t rank) {
  const std::string& name = names[k];
  if (name.empty()) return std::string(1, kind) + "#" + std::to_string(k);
  if (count == 1) return name;
  const bool meets_unnamed =
      name.size() == 1 && name[0] == kind && rank < names.size() && names[rank].empty();
  return name + (meets_unnamed ? "##" : "#") + std::to_string(rank);
}

}  // namespace

std::vector<std::string> written_names(const std::vector<std::string>& names, char kind) {
  std::unordered_map<std::string, std::size_t> count;
  count.reserve(names.size());
  for (const std::string& s : names)
    if (!s.empty()) ++count[s];
  std::unordered_map<std::string, std::size_t> seen;
  std::vector<std::string> out;
  out.reserve(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& s = names[k];
    if (s.empty()) {
      out.push_back(written(names, kind, k, 0, 0));
      continue;
    }
    const std::size_t n = count[s];
    out.push_back(written(names, kind, k, n, n == 1 ? 0 : seen[s]++));
  }
  return out;
}

std::string written_name(const std::vector<std::string>& names, char kind, std::size_t k) {
  std::size_t count = 0, rank = 0;
  if (!names[k].empty())
    for (std::size_t j = 0; j < names.size(); ++j)
      if (names[j] == names[k]) {
        ++count;
        if (j < k) ++rank;
      }
  return written(names, kind, k, count, rank);
}

std::vector<std::string> row_names(const Extracted& m) {
  std::vector<std::string> names;
  names.reserve(m.rows.size());
  for (const ExtractedRow& r : m.rows) names.push_back(r.name);
  return names;
}

}  // namespace mip
