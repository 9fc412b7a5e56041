// libFuzzer target: arbitrary bytes as a TSP coordinate file, read into a
// fresh graph and into one that holds an earlier instance. A refusal leaves
// the earlier instance as it was; a read gives the complete graph on the
// entries, the same whichever graph it was read into. The input's words are
// also laid out here, apart from the reader, to know what each entry must
// read as: a coordinate is its own word read by the stream's `>> float`, and
// a refusal over an entry names the first entry and word at fault. Checking
// the graph's shape alone let through a reader that took "15abc" as 15 and
// "abc" as the next label, shifting every later entry.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"
#include "invariants.h"

namespace {

// The reader builds all n(n-1)/2 links: a few hundred nodes already take
// a while under the sanitizers, and mutated counts would starve the search.
// Counts above the reader's limit are still fed: it refuses them at no cost.
constexpr int kMaxFuzzedNodes = 1 << 8;
constexpr int kReaderNodeLimit = 46341;

// The earlier instance: three nodes, so three links and six view edges.
const char kEarlier[] = "DIMENSION : 3\nNODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 0\n";
constexpr int kEarlierNodes = 3;
constexpr int kEarlierEdges = 6;

// A word as a reason shows it: whole up to 64 bytes, else its first 48 bytes
// and its length, so that a huge word cannot make a huge message; bytes that
// would not read back plainly (blanks, control and non-ASCII bytes, the quote
// and the escape itself) as \xhh.
std::string quoted(const std::string& word) {
  const bool cut = word.size() > 64;
  const std::size_t shown = cut ? 48 : word.size();
  static const char hex[] = "0123456789abcdef";
  std::string q = "\"";
  for (std::size_t k = 0; k < shown; ++k) {
    const unsigned char c = static_cast<unsigned char>(word[k]);
    if (c < 0x21 || c > 0x7e || c == '"' || c == '\\') {
      q += "\\x";
      q += hex[c >> 4];
      q += hex[c & 0xf];
    } else {
      q += static_cast<char>(c);
    }
  }
  if (cut) q += "...";
  q += '"';
  if (cut) q += " (" + std::to_string(word.size()) + " bytes)";
  return q;
}

// The stream's `>> float` of one word on its own: null when it takes the
// whole word, else why the word is no coordinate. The stream reports a
// number too large by failing with the largest float of its sign, having
// read the whole word.
const char* stream_float(const std::string& word, float& value) {
  std::istringstream in(word);
  value = 0.0f;
  in >> value;
  if (!in.eof()) return "is not a number";  // stopped inside the word
  if (!in.fail()) return nullptr;
  return value == FLT_MAX || value == -FLT_MAX ? "is beyond the range of a float"
                                               : "is not a number";
}

// The count glued into the word after DIMENSION: a sign, digits, anything
// after them ignored. Beyond an int it saturates out of the int range.
bool leading_count(const std::string& w, long long& value) {
  std::size_t k = 0;
  const bool negative = k < w.size() && w[k] == '-';
  if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
  if (k == w.size() || w[k] < '0' || w[k] > '9') return false;
  constexpr long long kBeyondInt = 1LL << 40;
  value = 0;
  for (; k < w.size() && w[k] >= '0' && w[k] <= '9'; ++k)
    value = std::min(value * 10 + (w[k] - '0'), kBeyondInt);
  if (negative) value = -value;
  return true;
}

// What the words call for. `entries` is false when the keywords or the count
// already refuse the input; otherwise `reason` is the refusal the entries
// call for (empty for a read) and x, y the coordinates of the entries.
struct Expected {
  long long announced = 0;  // the count as read; 0 when there is none
  bool entries = false;
  std::string reason;
  std::vector<float> x, y;
};

Expected expected_from_words(const std::string& text) {
  Expected e;
  std::istringstream in(text);
  std::string w;
  while (in >> w && w != "DIMENSION") {
  }
  if (!in || !(in >> w)) return e;
  if (w == ":") {
    int n = 0;
    if (!(in >> n)) return e;
    e.announced = n;
  } else if (!leading_count(w, e.announced)) {
    return e;
  }
  const long long n = e.announced;
  if (n < 0 || n > INT_MAX || n * (n - 1) > INT_MAX) return e;
  while (in >> w && w != "NODE_COORD_SECTION") {
  }
  if (!in) return e;
  // Counts the caller does not feed to the reader are not laid out.
  if (n > kMaxFuzzedNodes) return e;
  e.entries = true;
  const std::string entry_count = " of " + std::to_string(n);
  std::string label, x, y;
  for (long long i = 0; i < n; ++i) {
    const std::string entry = "node entry " + std::to_string(i + 1) + entry_count;
    if (!(in >> label >> x >> y)) {
      e.reason = entry + " is missing: the input ends before its label and two coordinates";
      return e;
    }
    float vx = 0.0f, vy = 0.0f;
    const char* why = stream_float(x, vx);
    const std::string* word = &x;
    if (!why) {
      why = stream_float(y, vy);
      word = &y;
    }
    if (why) {
      e.reason = entry + ": " + quoted(*word) + " " + why;
      return e;
    }
    e.x.push_back(vx);
    e.y.push_back(vy);
  }
  return e;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Read {
  bool ok;
  std::string error;
  std::string out;
};

Read read_into(C_Graph& g, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
  Read r;
  r.ok = g.read_undirected_complete_TSP(in, &r.error);
  std::cout.rdbuf(saved);
  r.out = out.str();
  return r;
}

// What the tables say, view ids counted from the first view node and edge of
// the read that made them.
std::vector<double> picture(const C_Graph& g, int first_node, int first_edge) {
  std::vector<double> p = {double(g.directed), double(g.node_count), double(g.link_count),
                           g.max_x, g.max_y, g.min_x, g.min_y};
  for (const C_node& v : g.nodes) {
    p.insert(p.end(), {double(v.num), v.weight, v.x, v.y, double(v.undirected_id - first_node),
                       double(v.directed_id)});
    for (const C_link* l : v.incident_links) p.push_back(l->num);
  }
  for (const C_link* l : g.links)
    p.insert(p.end(), {double(l->num), double(l->extrem1), double(l->extrem2), l->length,
                       double(l->edge_id - first_edge), double(l->arc_id)});
  return p;
}

// The complete graph on the nodes read, numbered pair by pair.
void check_complete(const C_Graph& g) {
  const int n = g.node_count;
  if (g.link_count != n * (n - 1) / 2) fuzz::broken("link count of a complete graph", n);
  float max_x = 0.0f, max_y = 0.0f, min_x = 1000000.0f, min_y = 1000000.0f;
  for (const C_node& v : g.nodes) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) fuzz::broken("coordinate not finite", v.num);
    if (v.incident_links.size() != static_cast<std::size_t>(n - 1)) fuzz::broken("node degree", v.num);
    max_x = std::fmax(max_x, v.x);
    max_y = std::fmax(max_y, v.y);
    min_x = std::fmin(min_x, v.x);
    min_y = std::fmin(min_y, v.y);
  }
  if (max_x != g.max_x || max_y != g.max_y || min_x != g.min_x || min_y != g.min_y)
    fuzz::broken("bounding box", n);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const int k = i * (n - 1) - i * (i - 1) / 2 + (j - i - 1);
      const C_link* l = g.links[k];
      if (l->extrem1 != i || l->extrem2 != j) fuzz::broken("link numbering", k);
      if (!(l->length == g.lengthTSP(i, j))) fuzz::broken("link length", k);
      if (l->edge_id != j * (n - 1) + i) fuzz::broken("edge id", k);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Expected expected = expected_from_words(text);
  if (expected.announced > kMaxFuzzedNodes && expected.announced <= kReaderNodeLimit)
    return -1;  // not kept

  C_Graph fresh;
  const Read r = read_into(fresh, text);
  fuzz::check_store(fresh, 0.0f);
  if (r.ok) {
    if (r.out != std::to_string(fresh.node_count) + "\n") fuzz::broken("count printed", fresh.node_count);
    check_complete(fresh);
    if (!expected.entries || !expected.reason.empty()) {
      std::fprintf(stderr, "read, where the words call for a refusal: %s\n",
                   expected.entries ? expected.reason.c_str() : "keywords or count");
      fuzz::broken("read an input its words refuse", fresh.node_count);
    }
    if (static_cast<std::size_t>(fresh.node_count) != expected.x.size())
      fuzz::broken("node count differs from the entries", fresh.node_count);
    for (int i = 0; i < fresh.node_count; ++i)
      if (!same_bits(fresh.nodes[i].x, expected.x[i]) || !same_bits(fresh.nodes[i].y, expected.y[i]))
        fuzz::broken("coordinate differs from its word read by the stream", i);
  } else {
    if (!r.out.empty()) fuzz::broken("printed on a refusal", static_cast<long long>(r.out.size()));
    if (r.error.empty() || r.error.find('\n') != std::string::npos)
      fuzz::broken("reason is not one line", static_cast<long long>(r.error.size()));
    if (fresh.node_count != 0) fuzz::broken("refusal filled a fresh graph", fresh.node_count);
    if (expected.entries && r.error != expected.reason) {
      std::fprintf(stderr, "reason: %s\nexpected: %s\n", r.error.c_str(),
                   expected.reason.empty() ? "(a read)" : expected.reason.c_str());
      fuzz::broken(expected.reason.empty() ? "refused entries that are all numbers"
                                           : "reason does not name the entry and word at fault",
                   static_cast<long long>(expected.x.size()));
    }
  }

  C_Graph used;
  if (!read_into(used, kEarlier).ok) fuzz::broken("earlier instance refused", 0);
  const std::vector<double> earlier = picture(used, 0, 0);
  const std::map<int, int> earlier_ids = used.lemon_id_to_index;
  const Read again = read_into(used, text);
  if (again.ok != r.ok || again.error != r.error || again.out != r.out)
    fuzz::broken("read differs on a used graph", again.ok);
  int view_nodes = kEarlierNodes, view_edges = kEarlierEdges;
  std::map<int, int> ids = earlier_ids;
  if (again.ok) {
    if (picture(used, kEarlierNodes, kEarlierEdges) != picture(fresh, 0, 0))
      fuzz::broken("tables differ on a used graph", used.node_count);
    view_nodes += used.node_count;
    view_edges += 2 * used.link_count;
    for (int i = 0; i < used.node_count; ++i) ids[kEarlierNodes + i] = i;
  } else if (picture(used, 0, 0) != earlier) {
    fuzz::broken("refusal changed the earlier graph", used.node_count);
  }
  if (lemon::countNodes(used.undirected_view) != view_nodes ||
      lemon::countEdges(used.undirected_view) != view_edges || used.lemon_id_to_index != ids)
    fuzz::broken("view or id map of a used graph", used.node_count);
  return 0;
}
