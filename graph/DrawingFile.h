// Opening and closing the files of the drawings, shared by the DOT and SVG
// writers. Internal to the graph library.
#ifndef GRAPH_DRAWINGFILE_H
#define GRAPH_DRAWINGFILE_H

#include <fstream>
#include <string>

// Creates or truncates `file` with the classic locale; says so on standard
// error and returns false when it cannot.
bool open_drawing(std::ofstream& out, const std::string& file);

// Closes `file`; says so on standard error and returns false when some of it
// could not be written.
bool close_drawing(std::ofstream& out, const std::string& file);

#endif  // GRAPH_DRAWINGFILE_H
