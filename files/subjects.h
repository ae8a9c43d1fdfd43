// One line of a subjects file: a subject point, a line to skip, or a bad line.
//
// Fields are separated by white space or by a comma (with or without white
// space around it); a field may be double-quoted, with "" for a quote inside.
// By default a line with two fields is "y x" and one with three or more is
// "name y x ..." (further fields ignored); --columns names another layout.
//
//   line                                     kind
//   ---------------------------------------  ----------------------------
//   empty or white space, or "#" first     skip
//   y and x numbers as a whole               point
//   too few fields, a used field empty,      bad
//   y or x not a number, an open quote,
//   text after a closing quote
#pragma once

#include <string>
#include <string_view>

namespace foot {

// Where name, y and x stand among the fields (name -1: none).
struct Layout {
    bool by_count = true;  // the default: two fields y x, three or more name y x
    int name = -1, y = 0, x = 1;
};

// Parses a --columns list such as "name,y,x,z,desc": name, y and x at most
// once, y and x required, any other word an ignored column. Empty on success,
// else what is wrong.
std::string parse_columns(std::string_view list, Layout& layout);

enum class LineKind { point, skip, bad };

struct SubjectLine {
    LineKind kind;
    std::string_view name;  // the name's bytes, unquoted; empty when none
    double y, x;
};

// Line without its line end. scratch holds an unquoted name when it needs one.
SubjectLine read_subject_line(std::string_view line, const Layout& layout, std::string& scratch);

// The first line that is neither blank nor a comment is a header when none of
// its fields reads as a number.
bool is_header(std::string_view line);
// Blank (white space at most) or a comment (a "#" as its first byte).
bool is_skipped(std::string_view line);

}  // namespace foot
