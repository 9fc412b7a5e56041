// Graph store: nodes with plane coordinates, links, and two LEMON views of
// the same graph (undirected and directed).
//
// A graph is constructed empty, filled by exactly one reader
// (read_undirected_complete_TSP, read_undirected_DIMACS or read_directed_GRA)
// and then used by the algorithms and drawings below. Each reader builds its
// own LEMON view at its end: the TSP and DIMACS readers the undirected one,
// the GRA reader the directed one.
//
// Implementation is split by concern:
//   Graph.cpp          store, small operations, lengthTSP, TSP reader,
//                      undirected view
//   GraphReaders.cpp   DIMACS and GRA readers, directed view
//   ShortestPath.cpp   Dijkstra path and shortest-path tree
//   MinimumCut.cpp     Nagamochi-Ibaraki global minimum cut
//   Circuits.cpp       circuit detection on a node selection
//   DotDrawings.cpp    Graphviz DOT files rendered to PDF
//   SvgDrawings.cpp    SVG pictures wrapped in HTML
#ifndef GRAPH_GRAPH_H
#define GRAPH_GRAPH_H

#include <istream>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <lemon/list_graph.h>

class C_link {
 public:
  int num = 0;
  int extrem1 = 0;  // tail of a directed link
  int extrem2 = 0;  // head of a directed link
  float length = 0.0f;
  double algo_cost = 0.0;  // set only through set_algo_cost
  int edge_id = -1;        // edge in the undirected view (the later of two)
  int arc_id = -1;         // arc in the directed view

  // The extremity other than a; extrem1 when a is neither extremity.
  int return_other_extrem(int a) const { return a == extrem1 ? extrem2 : extrem1; }
  void set_algo_cost(double c) { algo_cost = c; }
};

class C_node {
 public:
  int num = 0;
  float weight = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  // Links touching this node (undirected) or leaving it (directed). These are
  // references: the graph's `links` table owns every link.
  std::list<C_link*> incident_links;
  int undirected_id = 0;
  int directed_id = 0;

  // Whether one of this node's links leads to a.
  bool test_neighbour(int a) const;
  // Same test; reads as "is a a successor" on a directed graph.
  bool test_successor(int a) const;
};

class C_Graph {
 public:
  bool directed = false;
  int node_count = 0;
  int link_count = 0;
  // Bounding box of the coordinates; meaningful only after
  // read_undirected_complete_TSP. A graph filled otherwise keeps 0.0 in all
  // four, a box of zero width and height.
  float max_x = 0.0f;
  float max_y = 0.0f;
  float min_x = 0.0f;
  float min_y = 0.0f;
  std::vector<C_node> nodes;
  std::vector<C_link*> links;  // owning: each link is deleted once, from here
  lemon::ListGraph undirected_view;
  lemon::ListDigraph directed_view;
  // LEMON node id -> node index, written by both view builds into the same
  // map: a build overwrites the entries of the other view's nodes that have
  // the same ids, and nothing is ever removed. The operations therefore read
  // their view back through the nodes' own undirected_id or directed_id,
  // never through this map.
  std::map<int, int> lemon_id_to_index;

  C_Graph() = default;
  ~C_Graph();
  C_Graph(const C_Graph&) = delete;
  C_Graph& operator=(const C_Graph&) = delete;

  // ---- store and TSP reader (Graph.cpp) ----

  // Reads a TSPLIB coordinate instance from `in` into the complete undirected
  // graph on its nodes, each link carrying its Euclidean length, prints the
  // node count on standard output and builds the undirected view.
  //
  // Returns false, with a one-line reason in *error when error is not null,
  // when the instance cannot be read: a missing "DIMENSION" or
  // "NODE_COORD_SECTION" keyword, a count that cannot be read, a negative
  // count or one for which n(n-1) overflows an int, a missing coordinate, a
  // coordinate word that is not wholly a decimal number ("15abc", "0x0F",
  // "inf"), or one beyond a float's range. On failure nothing is printed and
  // the graph is left as it was (a new graph stays empty). On success the
  // tables describe the new instance alone: the links of a graph read before
  // are freed.
  //
  // A failed allocation (std::bad_alloc, passed on to the caller) also leaves
  // the graph as it was: tables, counts, bounding box, ids and id map. Only
  // the undirected view may have gained nodes and edges that nothing names.
  // The node count may have been printed by then.
  bool read_undirected_complete_TSP(std::istream& in, std::string* error = nullptr);

  // Euclidean distance between nodes i and j: the float differences, squared
  // and summed in double, the square root rounded to float. Not rounded to an
  // integer.
  float lengthTSP(int i, int j) const;

  // Adds one view node per graph node and one edge per entry of every node's
  // incident_links, so each undirected link gets two parallel edges and keeps
  // the id of the later one (a link listed by one end only gets one); sets
  // undirected_id, edge_id and lemon_id_to_index. Never clears the view first.
  void construct_Undirected_Lemon_Graph();

  // ---- DIMACS and GRA readers, directed view (GraphReaders.cpp) ----

  // read_undirected_DIMACS reads a DIMACS graph ("p edge n m" or "p col n m",
  // then m edge descriptions "<tag> u v", nodes numbered from 1) into an
  // undirected graph, link k joining min(u,v)-1 and max(u,v)-1 and listed by
  // both ends, and builds the undirected view. read_directed_GRA reads a GRA
  // file (n, then per node a label, a separator word and 0-based successors
  // ended by -1) into a directed graph, links numbered block by block and
  // listed by their tail only, and builds the directed view. Reading a
  // complete file prints nothing. Both make the tables describe the new file
  // alone (earlier links are freed); the LEMON views and lemon_id_to_index
  // are only added to.
  //
  // A stream already failed on entry: "File Error" on standard output
  // (DIMACS) or "Error occured of a gra format file" on standard error (GRA);
  // the graph is left unchanged and its view is built from it again.
  //
  // Bad input: the reader stops at the first item at fault, writes one line
  // naming it on standard error (prefixed with the reader's name), and keeps
  // what it read before it, as if the input had ended there.
  //   - DIMACS without a problem line, or a node count that is negative,
  //     above 67108864 (2^26) or beyond int: an empty graph.
  //   - A DIMACS link count that is negative or beyond int: the n nodes, no
  //     links.
  //   - A node number outside 1..n (DIMACS), a successor outside 0..n-1 that
  //     is not the closing -1 (GRA), or a read failing inside an edge
  //     description or a node block (end of input, a word that is not a
  //     number): the nodes, and the links read before it.
  // A count that is missing or not a number counts as 0 without a message,
  // and GRA input ending between two blocks leaves the remaining nodes
  // without successors, also without a message. In every case link_count
  // equals links.size(), slot k holds the link numbered k, every end is a
  // node index, and the view is built.
  //
  // A failed allocation (std::bad_alloc, passed on to the caller) leaves
  // consistent tables and leaks nothing: the links read so far are dropped
  // and the nodes kept (the earlier graph's nodes, without links, if the node
  // table could not grow). If the view build itself fails, the tables are
  // complete and the view only partly built for them; the operations check
  // their view and refuse rather than answer from it wrongly.
  void read_undirected_DIMACS(std::istream& in);
  void read_directed_GRA(std::istream& in);
  // Adds one view node per graph node and one arc per entry of every node's
  // incident_links, leaving that node; sets directed_id, arc_id (the later
  // arc when a link is listed twice) and lemon_id_to_index. Does nothing
  // when node_count is 0.
  void construct_Directed_Lemon_Graph();

  // ---- shortest paths (ShortestPath.cpp) ----

  // Both run LEMON's Dijkstra on the directed view, the links' algo_cost
  // (read afresh at each call, not checked) as arc lengths.
  //
  // Directed_ShortestPath fills `path` with source ... target along a
  // cheapest path, stopping once target is settled; empty when target equals
  // source or cannot be reached. Returns the path's cost, 0.0 without a path.
  //
  // Directed_ShortestPathTree writes entries 0..node_count-1 of both vectors
  // and nothing past them: -1 and 0.0 for the root, -2 and -1.0 for a node
  // not reachable from it, otherwise the predecessor's index and the
  // distance rounded to float.
  //
  // View nodes are turned back into node indices through the nodes'
  // directed_id, so an undirected view built later (it shares
  // lemon_id_to_index) changes nothing.
  //
  // Calls outside the limits are refused before anything is computed, with
  // one line on standard error naming the fault: an index outside
  // 0..node_count-1, vectors shorter than node_count, a graph without a
  // directed view built for its current nodes and links (a node or listed
  // link whose id names nothing in directed_view, or a view node with more or
  // fewer arcs than its node lists links: a TSP or DIMACS graph, or one read
  // again after its view was built), a graph that is not directed even when
  // such a view was built for it (a TSP or DIMACS graph lists each link at
  // both ends, so the view gives the link a second arc that carries no cost),
  // or two nodes whose directed_id names the same view node. The result is
  // refused too when the path or tree passes through a view node that no node
  // names (as after ids are edited by hand): one line saying the directed
  // view does not match the graph. A refused path call returns 0.0 with
  // `path` emptied; a refused tree call leaves both vectors untouched.
  double Directed_ShortestPath(int source, int target, std::list<int>& path);
  void Directed_ShortestPathTree(int root, std::vector<int>& predecessor,
                                 std::vector<float>& distance);

  // ---- minimum cut (MinimumCut.cpp) ----

  // Global minimum cut of the undirected view with capacities
  // trunc(algo_cost * 1000); returns the value and fills cut_side.
  //
  // Each link of the links table counts once, on the edge its edge_id names,
  // whether both ends list it or only one (a GRA graph whose undirected view
  // was built by a DIMACS read on a failed stream); loops count for nothing.
  // The value is LEMON's Nagamochi-Ibaraki cut in thousandths divided by
  // 1000.0. cut_side is emptied after the run and receives the
  // node indices of one side in ascending order (for two or more nodes a
  // non-empty proper subset). Repeated calls give the same value and side.
  //
  // Outside its domain the operation does not run the algorithm:
  //  - a graph without nodes: returns 0.0 with cut_side empty, silently;
  //  - no undirected view (fewer view nodes than node_count, a node's
  //    undirected_id that names nothing in the view or the same view node as
  //    another node's, or a link's edge_id that names no edge between its
  //    ends' view nodes, as after a GRA read), a link other than a loop with
  //    an end that is no node index, or a cost that is negative or NaN or a
  //    capacity beyond 2147483647, or capacities adding up beyond
  //    2147483647: prints one line
  //    "Undirected_MinimumCut: <reason>" on standard error and returns 0.0
  //    with cut_side empty. On a graph with nodes an empty side therefore
  //    always means a refusal.
  // A view built more than once (the graph read into again, or a reader
  // called on a failed stream) still holds the earlier nodes; the cut is
  // taken over the view nodes that the graph's nodes name, value and side as
  // after a single read.
  // Costs of loops are not examined. Totals above 1073741823 thousandths,
  // where LEMON's int arithmetic would overflow, are computed on 64-bit
  // capacities; value and side are those of the int computation.
  double Undirected_MinimumCut(std::list<int>& cut_side);

  // ---- circuits (Circuits.cpp) ----

  // Circuits among the nodes whose selection entry is exactly 1, following
  // links from extrem1 to extrem2 (made for directed graphs, whose lists hold
  // each node's outgoing links). One iterative depth-first search, roots in
  // ascending index order, each list in its order. return_circuit appends the
  // first circuit found behind what `circuit` holds: the entry node first,
  // then the circuit's other nodes against the direction of the links. Both
  // return false, `circuit` untouched, when there is none (no nodes, nothing
  // selected, no circuit).
  //
  // Inputs a caller is not meant to give:
  //  - a selection shorter than node_count: the missing entries count as not
  //    selected; entries past node_count are ignored;
  //  - a link whose extrem2 is not a node index: passed over, like a link into
  //    an unselected node;
  //  - return_circuit only: a selected node whose list holds a link whose
  //    extrem1 is not that node (any undirected read, where each link stands
  //    in both ends' lists) is refused: one line "return_circuit: ..." on
  //    standard error, false, `circuit` untouched. detect_circuit still runs
  //    on such a graph and reports a link from a selected node to a lower
  //    index as a circuit.
  bool detect_circuit(const std::vector<int>& selection);
  bool return_circuit(const std::vector<int>& selection, std::list<int>& circuit);

  // ---- Graphviz drawings (DotDrawings.cpp) ----

  // Each writer creates or truncates stem + its DOT suffix ("_G.dot",
  // "_G_stable.dot" for both selection writers, "_G_color.dot"), writes it
  // line by line, each line flushed, closes it, then echoes (unflushed) and
  // runs through the shell
  //   "${REDIDUDI_GRAPHVIZ}dot" -Tpdf -o '<stem + PDF suffix>' '<DOT file>'
  // and prints "PDF generated successfully" when the status is 0.
  // REDIDUDI_GRAPHVIZ is unset or empty (dot from PATH) or a directory
  // ending in "/"; the double quotes keep a directory with blanks as one
  // word. File names are single-quoted (' written as '\''), so every
  // character reaches dot unchanged and nothing else runs; a name starting
  // with '-' is passed as "./" + name, which dot would otherwise read as an
  // option.
  // A DOT file that cannot be created or written is reported on standard
  // error ("cannot create drawing file \"<name>\": <reason>", "cannot write
  // drawing file \"<name>\"") and not rendered; the call returns normally.
  // A selection or color vector shorter than node_count counts its missing
  // entries as 0: unselected, colour 0 ("green").

  void write_dot_G(std::string stem);
  void write_dot_G_stableset(std::string stem, const std::vector<int>& selection);
  void write_dot_directed_G_induced(std::string stem, const std::vector<int>& selection);
  void write_dot_G_color(std::string stem, const std::vector<int>& color);

  // ---- SVG drawings (SvgDrawings.cpp) ----

  // Coordinates are scaled into 0..500 by the stored bounding box, in float
  // arithmetic. An axis of zero width (all nodes share one coordinate, a
  // single node, or a graph read_undirected_complete_TSP did not fill, whose
  // coordinates and box are all 0) draws every node at 250, the centre; any
  // other coordinate that would not be a finite number is drawn at 250 too,
  // so no NaN or inf reaches the file.
  // A tour_edges pair with an index outside 0..node_count-1 is skipped (no
  // segment line); nothing outside the node table is read.
  // A file that cannot be created or written is reported on standard error,
  // as for the DOT writers, and the call returns normally.

  void write_SVG_node_cloud(std::string stem);
  void write_SVG_tour(std::string stem, const std::list<std::pair<int, int>>& tour_edges);
};

#endif  // GRAPH_GRAPH_H
