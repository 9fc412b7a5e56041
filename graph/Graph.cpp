// Store, small operations, Euclidean length, TSP coordinate reader and the
// undirected LEMON view.
#include "Graph.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <system_error>

bool C_node::test_neighbour(int a) const {
  for (const C_link* l : incident_links)
    if (l->return_other_extrem(num) == a) return true;
  return false;
}

bool C_node::test_successor(int a) const { return test_neighbour(a); }

C_Graph::~C_Graph() {
  // The id map and the views release themselves; the links are owned through
  // `links` only, the nodes' lists merely point at them.
  lemon_id_to_index.clear();
  for (C_link* l : links) delete l;
  links.clear();
}

namespace {

float euclidean(const C_node& a, const C_node& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const double s = static_cast<double>(dy) * dy + static_cast<double>(dx) * dx;
  return static_cast<float>(std::sqrt(s));
}

// Links that a reader owns until the graph takes them over; whatever it
// holds when it goes is freed.
struct OwnedLinks {
  std::vector<C_link*> links;
  OwnedLinks() = default;
  OwnedLinks(const OwnedLinks&) = delete;
  OwnedLinks& operator=(const OwnedLinks&) = delete;
  ~OwnedLinks() {
    for (C_link* l : links) delete l;
  }
};

// Adds one view node per node of nodes[0..n-1], then one edge per entry of
// their lists, writing the new ids into those nodes and links only: the TSP
// reader builds on tables that are not the graph's yet.
void add_undirected_view(lemon::ListGraph& view, std::vector<C_node>& nodes, int n) {
  if (n <= 0) return;
  std::size_t entries = 0;
  for (int i = 0; i < n; ++i) entries += nodes[i].incident_links.size();
  // Reserving avoids repeated regrowth of LEMON's arc table on big graphs.
  const std::size_t edges = static_cast<std::size_t>(view.maxEdgeId() + 1) + entries;
  if (edges <= static_cast<std::size_t>(INT_MAX / 2)) {
    view.reserveNode(view.maxNodeId() + 1 + n);
    view.reserveEdge(static_cast<int>(edges));
  }
  for (int i = 0; i < n; ++i) nodes[i].undirected_id = view.id(view.addNode());
  for (int i = 0; i < n; ++i) {
    const lemon::ListGraph::Node u = view.nodeFromId(nodes[i].undirected_id);
    for (C_link* l : nodes[i].incident_links) {
      const int o = l->return_other_extrem(i);
      const lemon::ListGraph::Node v = view.nodeFromId(nodes[o].undirected_id);
      l->edge_id = view.id(view.addEdge(u, v));
    }
  }
}

}  // namespace

float C_Graph::lengthTSP(int i, int j) const { return euclidean(nodes[i], nodes[j]); }

void C_Graph::construct_Undirected_Lemon_Graph() {
  add_undirected_view(undirected_view, nodes, node_count);
  for (int i = 0; i < node_count; ++i) lemon_id_to_index[nodes[i].undirected_id] = i;
}

namespace {

// Reads words until one equals `keyword` exactly; false at end of input.
// `near` receives the first word that begins with the keyword without being
// it ("DIMENSION:"), to tell the user why the keyword was not found.
bool skip_to_word(std::istream& in, const std::string& keyword, std::string& near) {
  std::string w;
  while (in >> w) {
    if (w == keyword) return true;
    if (near.empty() && w.compare(0, keyword.size(), keyword) == 0) near = w;
  }
  return false;
}

// A word of the input as a refusal shows it: quoted, each byte that would
// not print (and the quote and the backslash) written as \xhh, and a word
// too long for a line cut short with its length given, so that a megabyte
// word or a binary file still makes a short one-line message.
std::string quoted(const std::string& word) {
  constexpr std::size_t kWhole = 64, kCut = 48;
  const std::size_t shown = word.size() <= kWhole ? word.size() : kCut;
  static const char hex[] = "0123456789abcdef";
  std::string q = "\"";
  for (std::size_t k = 0; k < shown; ++k) {
    const unsigned char c = static_cast<unsigned char>(word[k]);
    if (c < 0x21 || c > 0x7e || c == '"' || c == '\\') {
      q += "\\x";
      q += hex[c >> 4];
      q += hex[c & 15];
    } else {
      q += static_cast<char>(c);
    }
  }
  if (shown == word.size()) return q + "\"";
  return q + "...\" (" + std::to_string(word.size()) + " bytes)";
}

std::string missing_keyword(const std::string& keyword, const std::string& near,
                            const char* form) {
  std::string why = "no \"" + keyword + "\" keyword";
  if (!near.empty()) why += " (found " + quoted(near) + ", which is not the keyword alone)";
  return why + "; expected " + form;
}

// The count written glued into one word: an optional sign, then digits; what
// follows the digits is ignored. False when the word does not start so or the
// number does not fit an int.
bool leading_int(const std::string& w, int& value) {
  std::size_t k = 0;
  if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
  if (k >= w.size() || !std::isdigit(static_cast<unsigned char>(w[k]))) return false;
  errno = 0;
  const long long v = std::strtoll(w.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Converts a whole word to the float that the stream's `>> float` gives for
// it, so that every file read before reads to the same bits. The word must be
// a decimal number and nothing else, [+-]digits[.digits][(e|E)[+-]digits] with
// a digit on at least one side of the point: the stream's extraction would
// take the leading number of "15abc", "15,5" or "0x0F" and leave the rest to
// be read as the next word, shifting every later entry. from_chars alone would
// also take "inf", "nan" and hexadecimal forms, which are not coordinates.
// Unlike the stream, the conversion ignores any locale the stream carries:
// instances are written with a decimal point.
//
// A value too small for a float reads as a zero of its sign, subnormals as
// themselves, as the stream reads them; one too large is refused, as the
// stream refuses it. Returns why the word is refused, or null when it is read.
const char* read_coordinate(const std::string& word, float& value) {
  const char* const begin = word.data();
  const char* const end = begin + word.size();
  const char* p = begin;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  // The decimal order of the mantissa: the value is below 10^order and at
  // least 10^(order-1). Only the sign of order + exponent matters, to tell
  // overflow from underflow, which from_chars reports alike. The order is at
  // most the word's length; the exponent saturates far above any length a
  // word held in memory can have, so the sign comes out right at any length.
  long long order = 0;
  bool significant = false, digits = false;
  for (; p != end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    digits = true;
    if (*p != '0') significant = true;
    if (significant) ++order;
  }
  if (p != end && *p == '.') {
    for (++p; p != end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
      digits = true;
      if (*p != '0') significant = true;
      if (!significant) --order;
    }
  }
  const char* const not_a_number = "is not a number";
  if (!digits) return not_a_number;
  long long exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !std::isdigit(static_cast<unsigned char>(*p))) return not_a_number;
    constexpr long long kSaturated = 100000000000000000;  // 1e17
    for (; p != end && std::isdigit(static_cast<unsigned char>(*p)); ++p)
      if (exponent < kSaturated) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  if (p != end) return not_a_number;

  // from_chars takes a minus sign but no plus sign.
  const char* const from = *begin == '+' ? begin + 1 : begin;
  const std::from_chars_result r = std::from_chars(from, end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (order + exponent > 0) return "is beyond the range of a float";
    value = *begin == '-' ? -0.0f : 0.0f;
    return nullptr;
  }
  return r.ec == std::errc() && r.ptr == end ? nullptr : not_a_number;
}

std::string entry_name(int i, int n) {
  return "node entry " + std::to_string(i + 1) + " of " + std::to_string(n);
}

}  // namespace

bool C_Graph::read_undirected_complete_TSP(std::istream& in, std::string* error) {
  std::string near;
  if (!skip_to_word(in, "DIMENSION", near))
    return fail(error, missing_keyword("DIMENSION", near, "\"DIMENSION : <n>\""));

  int n = 0;
  std::string w;
  if (!(in >> w)) return fail(error, "no node count after \"DIMENSION\"");
  if (w == ":") {
    if (!(in >> n)) return fail(error, "the node count after \"DIMENSION :\" is not an integer");
  } else if (!leading_int(w, n)) {
    return fail(error, "the node count " + quoted(w) + " after \"DIMENSION\" is not an integer");
  }
  if (n < 0) return fail(error, "negative node count " + std::to_string(n));
  // The link count is formed as n(n-1)/2 in int arithmetic.
  if (n > 0 && static_cast<long long>(n) * (n - 1) > INT_MAX)
    return fail(error, "node count " + std::to_string(n) + " is too large");

  near.clear();
  if (!skip_to_word(in, "NODE_COORD_SECTION", near))
    return fail(error, missing_keyword("NODE_COORD_SECTION", near,
                                       "\"NODE_COORD_SECTION\" after the node count, then one "
                                       "\"<label> <x> <y>\" per node"));

  // Everything is built beside the graph (its nodes, links, view ids and id
  // map entries) and handed over in steps that cannot throw, so that a bad
  // entry or a failed allocation leaves the graph as it was.
  std::vector<C_node> read(static_cast<std::size_t>(n));
  float bx_max = 0.0f, by_max = 0.0f, bx_min = 1000000.0f, by_min = 1000000.0f;
  std::string label, x, y;
  for (int i = 0; i < n; ++i) {
    C_node& v = read[i];
    v.num = i;
    if (!(in >> label >> x >> y))
      return fail(error, entry_name(i, n) +
                             " is missing: the input ends before its label and two coordinates");
    const std::string* word = &x;
    const char* refused = read_coordinate(x, v.x);
    if (!refused) {
      word = &y;
      refused = read_coordinate(y, v.y);
    }
    if (refused) return fail(error, entry_name(i, n) + ": " + quoted(*word) + " " + refused);
    if (v.x > bx_max) bx_max = v.x;
    if (v.y > by_max) by_max = v.y;
    if (v.x < bx_min) bx_min = v.x;
    if (v.y < by_min) by_min = v.y;
  }

  std::cout << n << std::endl;

  // Until the hand-over the new links belong to `made`; after it `made` holds
  // the earlier graph's links and frees them.
  OwnedLinks made;
  const int m = n > 0 ? n * (n - 1) / 2 : 0;
  made.links.assign(static_cast<std::size_t>(m), nullptr);
  int k = 0;
  for (int i = 0; i < n - 1; ++i) {
    for (int j = i + 1; j < n; ++j) {
      C_link* l = new C_link;
      l->num = k;
      l->extrem1 = i;
      l->extrem2 = j;
      l->length = euclidean(read[i], read[j]);
      made.links[k] = l;
      ++k;
    }
  }
  // Node i lists the links to 0 .. i-1, then to i+1 .. n-1. The lists are
  // filled one node at a time, not link by link, so that each list's cells
  // lie together in memory: walking the lists (the view build, the
  // algorithms) then reads memory in order instead of missing the cache at
  // nearly every cell, which made reading n = 2000 over twice as slow.
  for (int i = 0; i < n; ++i) {
    std::list<C_link*>& listed = read[i].incident_links;
    // The link of (j, i), j < i, has number j(n-1) - j(j-1)/2 + (i-j-1).
    for (int j = 0, number = i - 1; j < i; number += n - 2 - j, ++j)
      listed.push_back(made.links[number]);
    const int first = i * (n - 1) - i * (i - 1) / 2;  // the link of (i, i+1)
    for (int number = first; number < first + (n - 1 - i); ++number)
      listed.push_back(made.links[number]);
  }
  // The view only grows: a failure from here on leaves it with nodes and
  // edges that no node or link of the graph names.
  add_undirected_view(undirected_view, read, n);
  std::map<int, int> entries;
  for (int i = 0; i < n; ++i) entries.emplace_hint(entries.end(), read[i].undirected_id, i);

  // The hand-over: swaps, assignments and the relinking of map nodes, none of
  // which allocates or throws.
  node_count = n;
  nodes.swap(read);
  links.swap(made.links);
  link_count = m;
  max_x = bx_max;
  max_y = by_max;
  min_x = bx_min;
  min_y = by_min;
  directed = false;
  while (!entries.empty()) {
    auto entry = entries.extract(entries.begin());
    const auto at = lemon_id_to_index.find(entry.key());
    if (at != lemon_id_to_index.end())
      at->second = entry.mapped();
    else
      lemon_id_to_index.insert(lemon_id_to_index.end(), std::move(entry));
  }
  return true;
}
