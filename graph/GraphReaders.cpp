// DIMACS and GRA readers and the directed LEMON view.
//
// Both readers meet bad input the same way: they stop at the first item at
// fault, report it in one line on standard error, and keep what they had read
// before it as if the input had ended there. A count at fault thus counts as
// 0, like a count that is missing. The tables then describe exactly the items
// kept, so the store's invariants hold and the view is built as on every
// other path.
#include "Graph.h"

#include <climits>
#include <cstddef>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Largest node count a reader accepts. Both formats let a few bytes announce
// any number of nodes, and every announced node is stored even when the file
// never mentions it again, so an absurd count in a tiny file would otherwise
// claim gigabytes or abort on a failed allocation. Each node costs about 110
// bytes with its view node and id-map entry; the bound leaves room for the
// largest public graphs (tens of millions of nodes) while a count alone can
// claim no more than about 7 GB.
constexpr int kMaxNodeCount = 1 << 26;

enum class IntRead { ok, end, not_a_number, out_of_range };

// One int by stream extraction (leading blanks skipped, the number ending at
// the first character that cannot continue it), telling apart why it failed.
IntRead read_int(std::istream& in, int& value) {
  value = 0;
  if (in >> value) return IntRead::ok;
  // On overflow the extraction stores the nearest limit; on any other failure 0.
  if (value == INT_MAX || value == INT_MIN) return IntRead::out_of_range;
  return in.eof() ? IntRead::end : IntRead::not_a_number;
}

void report(const char* reader, const std::string& what) {
  std::cerr << reader << ": " << what << std::endl;
}

// Checks a count read from a file; on a fault returns the message naming it.
std::string count_fault(const char* what, IntRead r, int value, int max) {
  if (r == IntRead::out_of_range)
    return std::string(what) + " does not fit an int";
  if (r == IntRead::ok && (value < 0 || value > max))
    return "refused " + std::string(what) + " " + std::to_string(value) + " (must be from 0 to " +
           std::to_string(max) + ")";
  return std::string();
}

std::string kept(std::size_t links) {
  return "kept the " + std::to_string(links) + " link" + (links == 1 ? "" : "s") +
         " read before it";
}

// Frees every link of the graph, the lists emptied first so that none is
// left pointing at a freed link. Cannot throw: it also cleans up after a
// failed allocation.
void drop_links(C_Graph& g) noexcept {
  for (C_node& v : g.nodes) v.incident_links.clear();
  for (C_link* l : g.links) delete l;
  g.links.clear();
  g.link_count = 0;
}

// Makes the node table hold exactly n nodes with emptied lists and frees every
// link of the graph, so that the tables hold nothing of an earlier graph. If
// the table cannot grow, the graph keeps its nodes, without links.
void reset_tables(C_Graph& g, int n) {
  drop_links(g);
  g.nodes.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    C_node& v = g.nodes[i];
    v.num = i;
    v.weight = 1.0f;
  }
  g.node_count = n;
}

// Unless told the reading is done, drops the links read so far when it goes:
// after a failed allocation the graph keeps its nodes and consistent tables,
// as for a file without links.
class DropLinksUnlessDone {
 public:
  explicit DropLinksUnlessDone(C_Graph& g) : g_(g) {}
  DropLinksUnlessDone(const DropLinksUnlessDone&) = delete;
  DropLinksUnlessDone& operator=(const DropLinksUnlessDone&) = delete;
  ~DropLinksUnlessDone() {
    if (!done_) drop_links(g_);
  }
  void done() { done_ = true; }

 private:
  C_Graph& g_;
  bool done_ = false;
};

// Stores a new link in the graph's table; it is freed if the table cannot
// take it.
C_link* add_link(C_Graph& g, int num, int extrem1, int extrem2) {
  auto l = std::make_unique<C_link>();
  l->num = num;
  l->extrem1 = extrem1;
  l->extrem2 = extrem2;
  l->length = 0.0f;
  g.links.push_back(l.get());
  return l.release();
}

// Puts every link in the lists of both its ends (twice in its node's list
// for a loop), each list in link number order: the lists that appending each
// link as it is read would give. They are filled one node after another, so
// that each list's cells lie together in memory; filled link by link, the
// cells of one list scatter over the whole graph and every walk of a list
// (the view build, the minimum cut) misses the cache at nearly every cell.
void list_links_at_both_ends(C_Graph& g) {
  const std::size_t n = g.nodes.size();
  std::vector<std::size_t> start(n + 1, 0);
  for (const C_link* l : g.links) {
    ++start[static_cast<std::size_t>(l->extrem1) + 1];
    ++start[static_cast<std::size_t>(l->extrem2) + 1];
  }
  for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
  std::vector<C_link*> listed(start[n]);
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (C_link* l : g.links) {
    listed[next[static_cast<std::size_t>(l->extrem1)]++] = l;
    listed[next[static_cast<std::size_t>(l->extrem2)]++] = l;
  }
  for (std::size_t i = 0; i < n; ++i)
    g.nodes[i].incident_links.insert(g.nodes[i].incident_links.end(), listed.begin() + start[i],
                                     listed.begin() + start[i + 1]);
}

}  // namespace

void C_Graph::read_undirected_DIMACS(std::istream& in) {
  static const char kReader[] = "read_undirected_DIMACS";
  if (in.fail()) {  // fail() covers the bad flag too; end of file alone does not count
    std::cout << "File Error" << std::endl;
    construct_Undirected_Lemon_Graph();
    return;
  }

  // The problem line is found with a window of two consecutive words, so a
  // "p" in a comment does not stop the search unless a format word follows.
  bool found = false;
  std::string w1, w2;
  if (in >> w1) {
    while (in >> w2) {
      if (w1 == "p" && (w2 == "edge" || w2 == "col")) {
        found = true;
        break;
      }
      w1.swap(w2);
    }
  }

  std::string fault;
  int n = 0;
  int m = 0;
  if (!found) {
    fault = "no problem line (\"p edge <nodes> <links>\" or \"p col <nodes> <links>\") before the "
            "end of the input; the graph is left empty";
  } else {
    // A count that is missing counts as 0 and ends the reading silently.
    const IntRead rn = read_int(in, n);
    fault = count_fault("node count", rn, n, kMaxNodeCount);
    if (!fault.empty()) {
      fault += "; the graph is left empty";
      n = 0;
    } else if (rn == IntRead::ok) {
      const IntRead rm = read_int(in, m);
      fault = count_fault("link count", rm, m, INT_MAX);
      if (!fault.empty()) {
        fault += "; no link is read";
        m = 0;
      }
    }
  }

  directed = false;
  reset_tables(*this, n);

  DropLinksUnlessDone unfinished(*this);
  // Links are stored as they are read instead of into m slots made up front:
  // a complete file ends with the same table, and a count larger than the
  // file reserves nothing.
  for (int k = 0; k < m && fault.empty(); ++k) {
    std::string tag;
    int ends[2] = {0, 0};
    IntRead r = (in >> tag) ? IntRead::ok : IntRead::end;
    int e = 0;
    for (; e < 2 && r == IntRead::ok; ++e) {
      r = read_int(in, ends[e]);
      if (r == IntRead::ok && (ends[e] < 1 || ends[e] > n)) break;
    }
    if (r != IntRead::ok || e < 2) {
      fault = "edge description " + std::to_string(k + 1) + " of " + std::to_string(m);
      if (r == IntRead::end)
        fault += " is cut short by the end of the input";
      else if (r == IntRead::not_a_number)
        fault += " holds a word that is not a node number";
      else if (r == IntRead::out_of_range)
        fault += " holds a node number that does not fit an int";
      else if (n == 0)
        fault += " names node " + std::to_string(ends[e]) + ", but there are no nodes";
      else
        fault += " names node " + std::to_string(ends[e]) + ", outside 1.." + std::to_string(n);
      fault += "; " + kept(links.size());
      break;
    }
    const int u = ends[0] - 1;
    const int v = ends[1] - 1;
    add_link(*this, k, u < v ? u : v, u < v ? v : u);
  }
  link_count = static_cast<int>(links.size());
  list_links_at_both_ends(*this);
  unfinished.done();

  if (!fault.empty()) report(kReader, fault);
  construct_Undirected_Lemon_Graph();
}

void C_Graph::read_directed_GRA(std::istream& in) {
  static const char kReader[] = "read_directed_GRA";
  if (in.fail()) {
    std::cerr << "Error occured of a gra format file" << std::endl;
    construct_Directed_Lemon_Graph();
    return;
  }

  directed = true;
  int n = 0;
  const IntRead rn = read_int(in, n);
  std::string fault = count_fault("node count", rn, n, kMaxNodeCount);
  if (!fault.empty()) {
    fault += "; the graph is left empty";
    n = 0;
  } else if (rn != IntRead::ok) {
    n = 0;  // a missing count counts as 0, silently
  }
  reset_tables(*this, n);

  DropLinksUnlessDone unfinished(*this);
  // Links are numbered block by block in list order, which is also the order
  // of the link table, so each goes into its slot as soon as it is read.
  for (int i = 0; i < n && fault.empty(); ++i) {
    // Input that ends between two blocks leaves the remaining nodes without
    // successors; that is a complete file, not a fault.
    in >> std::ws;
    if (in.eof()) break;

    int label = 0;
    std::string separator;
    const IntRead rl = read_int(in, label);
    if (rl == IntRead::not_a_number) {
      fault = "starts with a word that is not a node label";
    } else if (rl == IntRead::out_of_range) {
      fault = "has a label that does not fit an int";
    } else if (rl == IntRead::end || !(in >> separator)) {
      fault = "is cut short by the end of the input";
    }
    while (fault.empty()) {
      int t = 0;
      const IntRead r = read_int(in, t);
      if (r == IntRead::end)
        fault = "is cut short by the end of the input (no -1 closes its list)";
      else if (r == IntRead::not_a_number)
        fault = "holds a word that is not a successor";
      else if (r == IntRead::out_of_range)
        fault = "holds a successor that does not fit an int";
      else if (t == -1)
        break;
      else if (t < 0 || t >= n)
        fault = "names successor " + std::to_string(t) + ", outside 0.." + std::to_string(n - 1);
      if (!fault.empty()) break;
      nodes[i].incident_links.push_back(add_link(*this, static_cast<int>(links.size()), i, t));
    }
    if (!fault.empty())
      fault = "the block of node " + std::to_string(i) + " " + fault + "; " + kept(links.size());
  }
  link_count = static_cast<int>(links.size());
  unfinished.done();

  if (!fault.empty()) report(kReader, fault);
  construct_Directed_Lemon_Graph();
}

void C_Graph::construct_Directed_Lemon_Graph() {
  if (node_count <= 0) return;
  std::size_t entries = 0;
  for (int i = 0; i < node_count; ++i) entries += nodes[i].incident_links.size();
  // Reserving avoids repeated regrowth of LEMON's tables on big graphs.
  const std::size_t arcs = static_cast<std::size_t>(directed_view.maxArcId() + 1) + entries;
  const std::size_t view_nodes = static_cast<std::size_t>(directed_view.maxNodeId() + 1) +
                                 static_cast<std::size_t>(node_count);
  if (arcs <= static_cast<std::size_t>(INT_MAX) && view_nodes <= static_cast<std::size_t>(INT_MAX)) {
    directed_view.reserveNode(static_cast<int>(view_nodes));
    directed_view.reserveArc(static_cast<int>(arcs));
  }
  for (int i = 0; i < node_count; ++i) {
    const int id = directed_view.id(directed_view.addNode());
    nodes[i].directed_id = id;
    // New ids are normally the largest keys, so the end is the usual place.
    lemon_id_to_index.insert_or_assign(lemon_id_to_index.end(), id, i);
  }
  for (int i = 0; i < node_count; ++i) {
    const lemon::ListDigraph::Node u = directed_view.nodeFromId(nodes[i].directed_id);
    for (C_link* l : nodes[i].incident_links) {
      const int j = l->return_other_extrem(i);
      const lemon::ListDigraph::Node v = directed_view.nodeFromId(nodes[j].directed_id);
      l->arc_id = directed_view.id(directed_view.addArc(u, v));
    }
  }
}
