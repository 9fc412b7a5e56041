// Writes a taken-in model in the CPLEX LP file format.
//
// The file must read back, in any LP reader (CPLEX, GLPK, CBC), to exactly
// the model that is solved:
// - numbers are written in their shortest round-trip form, so every
//   coefficient and bound reads back to the same double;
// - variables and rows are written under the names written_names gives
//   them, which are all distinct: a name given to several is ranked after a
//   '#', and no name is given a '#';
// - the objective lists every column in the model's order, with coefficient
//   0 where it has none: readers number columns by first appearance, so the
//   file loads with the same column order as the model solved in memory, and
//   a solver reading it follows the same search (and no column is lost,
//   even one that no row mentions);
// - a row whose terms all cancel is written with one explicit zero term,
//   since several readers refuse a row with no variable;
// - the objective's constant is carried by a column fixed at 1, the one
//   form that every reader takes;
// - a model without rows, or whose rows hold no non-zero coefficient, gets
//   one row that always holds, on that same column, as the solve gets it:
//   GLPK refuses a constraint section with nothing in it, and CBC abandons
//   some models whose rows are all empty;
// - what the format cannot carry (a variable named like a keyword, a row
//   with a range or with no finite bound) is refused with an error rather
//   than written; numbers were checked when the solver took the model in;
// - the file is written by write_file, as a plain write: a write failing
//   part way leaves it cut and raises FileError.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include <strings.h>

#include "Internal.h"

namespace mip {

namespace {

// A placeholder column, only for a model that has no column at all, so that
// its rows can still be written as linear forms.
const char* const kPlaceholder = "zero#";

// A column fixed at 1 that carries the objective's constant: a constant
// term alone is read by some readers and refused (GLPK) or dropped in
// silence (CBC) by others.
const char* const kConstant = "constant#";

// The name of the row that always holds, written only where needs_always_row
// says; like the columns above, it ends in '#', which no written name of a
// variable or row does.
const char* const kAlways = "always#";

// Words that LP readers take for a keyword wherever a line begins with them,
// whatever their case: a variable so named, at the head of a line of the
// bounds or of the integer list, would end a section or open another.
// (Row names are followed by ':' and are read as names.)
const char* const kKeywords[] = {
    "minimize", "minimum", "min",      "maximize", "maximum", "max",  "st",       "s.t.",
    "st.",      "subject", "such",     "bound",    "bounds",  "gen",  "general",  "generals",
    "int",      "integer", "integers", "bin",      "binary",  "binaries", "semi", "semis",
    "sos",      "end",     "free",     "inf",      "infinity"};

bool is_keyword(const std::string& name) {
  // Keywords are letters and dots only: most names are told apart at their
  // first digit or underscore, before any comparison.
  if (name.size() > 8) return false;
  for (char c : name)
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '.') return false;
  for (const char* k : kKeywords)
    if (strcasecmp(name.c_str(), k) == 0) return true;
  return false;
}

void check_name(const std::string& name, const char* what) {
  bool ok = !name.empty() && name.size() <= 255 && name[0] != '.' &&
            !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    if (!ok) break;
    const unsigned char u = static_cast<unsigned char>(c);
    ok = u > 32 && u < 127 && std::strchr("+-*/^<>=:[]\\", c) == nullptr;
  }
  if (!ok) throw Error(std::string(what) + " name \"" + name + "\" cannot be written in an LP file");
}

// Refuses a given name that the file cannot carry or that could meet a
// written one; empty names are written as their kind and position.
void check_names(const std::vector<std::string>& names, const char* what) {
  for (const std::string& s : names) {
    if (s.empty()) continue;
    check_name(s, what);
    if (s.find('#') != std::string::npos)
      throw Error(std::string(what) + " name \"" + s + "\" uses '#', which the LP writer reserves");
  }
}

class Buffer {
 public:
  void put(const char* s) { text_.append(s); }
  void put(const std::string& s) { text_.append(s); }
  void put(char c) { text_.push_back(c); }
  void num(double v) {
    if (v == 0.0) v = 0.0;  // -0 would read back the same, but reads as a typo
    if (std::isinf(v)) {
      put(v > 0 ? "+inf" : "-inf");
      return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    text_.append(buf, r.ptr);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Writes "c1 x1 + c2 x2 ..." with the sign folded into the operator, a few
// terms per line to stay within line-length limits of some readers.
class LinearForm {
 public:
  LinearForm(Buffer& out, const std::vector<std::string>& names) : out_(out), names_(names) {}
  void term(double coef, const std::string& name) {
    if (count_ > 0 && count_ % 8 == 0) out_.put("\n  ");
    const bool negative = std::signbit(coef) && coef != 0.0;
    if (count_ > 0) out_.put(negative ? " - " : " + ");
    else if (negative) out_.put("- ");
    const double a = negative ? -coef : coef;
    if (a != 1.0) {
      out_.num(a);
      out_.put(' ');
    }
    out_.put(name);
    ++count_;
  }
  void term(double coef, int col) { term(coef, names_[static_cast<std::size_t>(col)]); }
  int count() const { return count_; }

 private:
  Buffer& out_;
  const std::vector<std::string>& names_;
  int count_ = 0;
};

}  // namespace

void write_lp(const Extracted& m, const std::string& file_name) {
  const std::size_t ncol = m.col_name.size();
  const std::vector<std::string> given_rows = row_names(m);
  const std::vector<std::string> rows = written_names(given_rows, 'R');
  for (std::size_t k = 0; k < m.rows.size(); ++k) {
    const ExtractedRow& r = m.rows[k];
    const std::string row = "row \"" + rows[k] + "\"";
    if (std::isfinite(r.lower) && std::isfinite(r.upper) && r.lower != r.upper)
      throw Error(row + " has two different finite bounds; the LP writer does not write ranges");
    // The written right-hand side is the finite bound; LP readers take no
    // other (an infinite one reads as a missing number).
    if (!std::isfinite(r.lower) && !std::isfinite(r.upper))
      throw Error(row + " has no finite bound; an LP file cannot hold it");
  }

  for (const std::string& name : m.col_name)
    if (is_keyword(name))
      throw Error("variable name \"" + name +
                  "\" is a keyword of the LP file format, which readers would not take for a name");
  check_names(m.col_name, "variable");
  check_names(given_rows, "row");
  const std::vector<std::string> cols = written_names(m.col_name, 'C');

  Buffer out;
  out.put(m.sense == Sense::Maximize ? "Maximize\n" : "Minimize\n");
  out.put(" obj: ");
  {
    LinearForm f(out, cols);
    for (std::size_t j = 0; j < ncol; ++j) f.term(m.objective[j], static_cast<int>(j));
    if (m.objective_constant != 0.0)
      f.term(m.objective_constant, kConstant);
    else if (ncol == 0)
      f.term(0.0, kPlaceholder);
  }
  out.put("\nSubject To\n");
  const bool always_row = needs_always_row(m);
  const bool constant_column = m.objective_constant != 0.0 || always_row;
  if (always_row) {
    out.put(' ');
    out.put(kAlways);
    out.put(": ");
    out.put(kConstant);
    out.put(" >= 0\n");
  }
  for (std::size_t k = 0; k < m.rows.size(); ++k) {
    const ExtractedRow& r = m.rows[k];
    out.put(' ');
    out.put(rows[k]);
    out.put(": ");
    LinearForm f(out, cols);
    for (std::size_t t = 0; t < r.index.size(); ++t)
      if (r.value[t] != 0.0) f.term(r.value[t], r.index[t]);
    if (f.count() == 0) {
      if (!r.index.empty()) f.term(0.0, r.index[0]);
      else f.term(0.0, ncol > 0 ? cols[0] : kPlaceholder);
    }
    if (r.lower == r.upper) {
      out.put(" = ");
      out.num(r.upper);
    } else if (std::isfinite(r.upper)) {
      out.put(" <= ");
      out.num(r.upper);
    } else {
      out.put(" >= ");
      out.num(r.lower);
    }
    out.put('\n');
  }
  out.put("Bounds\n");
  for (std::size_t j = 0; j < ncol; ++j) {
    const double lo = m.col_lower[j], up = m.col_upper[j];
    out.put(' ');
    if (lo == up) {
      out.put(cols[j]);
      out.put(" = ");
      out.num(up);
    } else if (std::isinf(lo) && std::isinf(up)) {
      out.put(cols[j]);
      out.put(" free");
    } else if (std::isinf(up)) {
      out.put(cols[j]);
      out.put(" >= ");
      out.num(lo);
    } else {
      out.num(lo);
      out.put(" <= ");
      out.put(cols[j]);
      out.put(" <= ");
      out.num(up);
    }
    out.put('\n');
  }
  if (ncol == 0) {
    out.put(' ');
    out.put(kPlaceholder);
    out.put(" = 0\n");
  }
  if (constant_column) {
    out.put(' ');
    out.put(kConstant);
    out.put(" = 1\n");
  }
  bool any_integer = false;
  for (std::size_t j = 0; j < ncol && !any_integer; ++j) any_integer = m.is_integer[j];
  if (any_integer) {
    out.put("Generals\n");
    int on_line = 0;
    for (std::size_t j = 0; j < ncol; ++j) {
      if (!m.is_integer[j]) continue;
      out.put(' ');
      out.put(cols[j]);
      if (++on_line == 10) {
        out.put('\n');
        on_line = 0;
      }
    }
    if (on_line) out.put('\n');
  }
  out.put("End\n");

  write_file(file_name, out.text());
}

}  // namespace mip
