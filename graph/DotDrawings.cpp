// Graphviz drawings: the graph written as a DOT file, then turned into a PDF
// file by the `dot` program run through the system shell.
#include "Graph.h"

#include "DrawingFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <locale>

namespace {

// Colour number c is drawn in kColourNames[c mod 13]. "forestgreen3" is not
// a name Graphviz knows; dot warns and draws that node in black.
const char* const kColourNames[] = {"green",      "blue",       "red",          "cyan",     "yellow",
                                    "magenta",    "darkorchid", "darkorange",   "deeppink", "forestgreen3",
                                    "indigo",     "midnightblue", "violetred"};
constexpr std::uint64_t kColourCount = sizeof(kColourNames) / sizeof(kColourNames[0]);

// Entry i of a per-node vector; a vector shorter than the node table counts
// its missing entries as 0 (unselected, first colour) instead of being read
// past its end.
int entry_or_zero(const std::vector<int>& v, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0;
}

bool selected(const std::vector<int>& selection, int i) { return entry_or_zero(selection, i) >= 1; }

// One word for the POSIX shell holding `s` literally: inside single quotes
// every character, newline included, stands for itself; a single quote is
// written as '\'' (close, escaped quote, reopen).
std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += '\'';
  return q;
}

// dot takes any argument starting with '-' for an option: a stem "-V" would
// make it print its version and report success without drawing anything.
// "./" in front names the same file.
std::string as_operand(const std::string& file) { return !file.empty() && file[0] == '-' ? "./" + file : file; }

void render_pdf(const std::string& dot_file, const std::string& pdf_file) {
  // The braced reference keeps the variable name apart from the "dot" that
  // follows it. The double quotes keep a directory holding blanks as one word
  // (and keep glob characters in it literal) while the shell still expands the
  // variable; an unset or empty variable leaves plain "dot", found on PATH.
  const std::string command = "\"${REDIDUDI_GRAPHVIZ}dot\" -Tpdf -o " + shell_quoted(as_operand(pdf_file)) +
                              " " + shell_quoted(as_operand(dot_file)) + "\n";
  std::cout << command;  // not flushed: the newline belongs to the command text
  if (std::system(command.c_str()) == 0) std::cout << "PDF generated successfully" << std::endl;
}

// The frame every DOT writer shares: create the file, first line, the
// writer's node and link lines, closing line, close, render. A file that
// could not be created or written is not handed to dot, which would fail on
// it or render a truncated drawing.
template <class Body>
void draw(const std::string& stem, const char* dot_suffix, const char* pdf_suffix, const char* first_line,
          Body body) {
  const std::string dot_file = stem + dot_suffix;
  std::ofstream out;
  if (!open_drawing(out, dot_file)) return;
  out << first_line << std::endl;
  body(out);
  out << "}" << std::endl;
  if (!close_drawing(out, dot_file)) return;
  render_pdf(dot_file, stem + pdf_suffix);
}

// Every line is flushed on its own, so a drawing cut short by a crash holds
// whole lines only.
void plain_node(std::ostream& out, const C_node& v) { out << "  " << v.num << "[shape = octagon]" << std::endl; }

void white_node(std::ostream& out, const C_node& v) {
  out << "  " << v.num << "[shape = octagon, color=white]" << std::endl;
}

void link_line(std::ostream& out, const C_link& l, const char* op, bool white) {
  out << "  \"" << l.extrem1 << '"' << op << '"' << l.extrem2 << '"' << (white ? " [color=white];" : ";")
      << std::endl;
}

// The two selection writers: selected nodes and links between two selected
// nodes drawn normally, everything else in white.
void draw_selection(const C_Graph& g, const std::string& stem, const std::vector<int>& selection,
                    const char* pdf_suffix, const char* first_line, const char* op) {
  draw(stem, "_G_stable.dot", pdf_suffix, first_line, [&](std::ostream& out) {
    for (int i = 0; i < g.node_count; ++i) {
      if (selected(selection, i))
        plain_node(out, g.nodes[i]);
      else
        white_node(out, g.nodes[i]);
    }
    for (int k = 0; k < g.link_count; ++k) {
      const C_link& l = *g.links[k];
      link_line(out, l, op, !(selected(selection, l.extrem1) && selected(selection, l.extrem2)));
    }
  });
}

}  // namespace

void C_Graph::write_dot_G(std::string stem) {
  const char* op = directed ? "->" : "--";
  draw(stem, "_G.dot", "_G.pdf", directed ? "digraph G {" : "graph G {", [&](std::ostream& out) {
    for (int i = 0; i < node_count; ++i) plain_node(out, nodes[i]);
    for (int k = 0; k < link_count; ++k) link_line(out, *links[k], op, false);
  });
}

void C_Graph::write_dot_G_stableset(std::string stem, const std::vector<int>& selection) {
  draw_selection(*this, stem, selection, "_G_stable.pdf", "graph G {", "--");
}

void C_Graph::write_dot_directed_G_induced(std::string stem, const std::vector<int>& selection) {
  draw_selection(*this, stem, selection, "_G_acyclic.pdf", "digraph G {", "->");
}

void C_Graph::write_dot_G_color(std::string stem, const std::vector<int>& color) {
  int largest = 0;
  for (int i = 0; i < node_count; ++i)
    if (entry_or_zero(color, i) > largest) largest = entry_or_zero(color, i);
  if (static_cast<std::uint64_t>(largest) >= kColourCount)
    std::cout << "We only have 13 colors and this solutions needs " << largest
              << " colors... some nodes will have wrong colors!" << std::endl;

  draw(stem, "_G_color.dot", "_G_color.pdf", "graph G {", [&](std::ostream& out) {
    for (int i = 0; i < node_count; ++i) {
      // A negative colour wraps as an unsigned 64-bit number: -1 becomes
      // 2^64 - 1, which picks a valid name rather than a negative index.
      const std::uint64_t c = static_cast<std::uint64_t>(entry_or_zero(color, nodes[i].num));
      out << "  " << nodes[i].num << "[shape = octagon, style = filled , fillcolor = "
          << kColourNames[c % kColourCount] << " ]" << std::endl;
    }
    for (int k = 0; k < link_count; ++k) link_line(out, *links[k], "--", false);
  });
}
