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
  std::vector<C_link*> incident_links;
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
  std::map<int, int> lemon_id_to_index;  // LEMON node id -> node index, both views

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
  // count or one for which n(n-1) overflows an int, a coordinate that is
  // missing or not a number. On failure nothing is printed and the graph is
  // left empty (no nodes, no links, empty views).
  bool read_undirected_complete_TSP(std::istream& in, std::string* error = nullptr);

  // Euclidean distance between nodes i and j: the float differences, squared
  // and summed in double, the square root rounded to float. Not rounded to an
  // integer.
  float lengthTSP(int i, int j) const;

  // Adds one view node per graph node and one edge per entry of every node's
  // incident_links, so each undirected link gets two parallel edges and keeps
  // the id of the later one. Never clears the view first.
  void construct_Undirected_Lemon_Graph();

  // ---- DIMACS and GRA readers, directed view (GraphReaders.cpp) ----

  void read_undirected_DIMACS(std::istream& in);
  void read_directed_GRA(std::istream& in);
  void construct_Directed_Lemon_Graph();

  // ---- shortest paths (ShortestPath.cpp) ----

  // Fills `path` with source ... target along a cheapest path of the
  // directed view (arc costs: the links' algo_cost); empty when target equals
  // source or cannot be reached. Returns the path's cost, 0.0 without a path.
  double Directed_ShortestPath(int source, int target, std::list<int>& path);
  void Directed_ShortestPathTree(int root, std::vector<int>& predecessor,
                                 std::vector<float>& distance);

  // ---- minimum cut (MinimumCut.cpp) ----

  // Global minimum cut of the undirected view with capacities
  // trunc(algo_cost * 1000); returns the value and fills cut_side.
  double Undirected_MinimumCut(std::list<int>& cut_side);

  // ---- circuits (Circuits.cpp) ----

  bool detect_circuit(const std::vector<int>& selection);
  bool return_circuit(const std::vector<int>& selection, std::list<int>& circuit);

  // ---- Graphviz drawings (DotDrawings.cpp) ----

  void write_dot_G(std::string stem);
  void write_dot_G_stableset(std::string stem, const std::vector<int>& selection);
  void write_dot_directed_G_induced(std::string stem, const std::vector<int>& selection);
  void write_dot_G_color(std::string stem, const std::vector<int>& color);

  // ---- SVG drawings (SvgDrawings.cpp) ----

  void write_SVG_node_cloud(std::string stem);
  void write_SVG_tour(std::string stem, const std::list<std::pair<int, int>>& tour_edges);
};

#endif  // GRAPH_GRAPH_H
