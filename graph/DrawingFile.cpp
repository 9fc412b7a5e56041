#include "DrawingFile.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <locale>

namespace {

void report(const char* what, const std::string& file, const char* reason) {
  std::cerr << what << " \"" << file << "\"";
  if (reason) std::cerr << ": " << reason;
  std::cerr << std::endl;
}

}  // namespace

bool open_drawing(std::ofstream& out, const std::string& file) {
  // The C library would silently cut the name at an embedded NUL and create
  // some other file.
  if (file.find('\0') != std::string::npos) {
    report("cannot create drawing file", file, "the name holds a NUL character");
    return false;
  }
  errno = 0;
  out.open(file, std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    report("cannot create drawing file", file, errno ? std::strerror(errno) : nullptr);
    return false;
  }
  // Numbers must not pick up grouping or a decimal comma from whatever
  // global locale the caller set.
  out.imbue(std::locale::classic());
  return true;
}

bool close_drawing(std::ofstream& out, const std::string& file) {
  out.close();
  if (!out) {
    report("cannot write drawing file", file, nullptr);
    return false;
  }
  return true;
}
