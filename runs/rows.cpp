#include "runs/rows.h"

#include "files/number.h"

#include <charconv>

namespace foot {

namespace {

void add_number(std::string& out, const RowStyle& style, double v)
{
    char text[number_text_max];
    const std::size_t n = style.numbers == Numbers::exact ? write_shortest(v, text) : write_f53(v, text);
    out.append(text, n);
}

void add_integer(std::string& out, long long v)
{
    char text[24];
    out.append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, v).ptr - text));
}

// RFC 4180: quoted when it holds a comma, a quote or a line break, or when
// white space at an end would otherwise be lost.
void add_name(std::string& out, std::string_view name)
{
    bool quote = !name.empty() && (is_space(static_cast<unsigned char>(name.front()))
                                   || is_space(static_cast<unsigned char>(name.back())));
    for (char c : name)
        quote = quote || c == ',' || c == '"' || c == '\n' || c == '\r';
    if (!quote) {
        out.append(name);
        return;
    }
    out.push_back('"');
    for (char c : name) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void add_foot(std::string& out, const RowStyle& style, const PlacedFoot* foot)
{
    if (foot == nullptr) {
        out.append(",,,,");
        return;
    }
    add_number(out, style, foot->l);
    out.push_back(',');
    add_number(out, style, foot->offset);
    out.push_back(',');
    add_number(out, style, foot->y);
    out.push_back(',');
    add_number(out, style, foot->x);
    out.push_back(',');
}

}  // namespace

void add_header(std::string& out, const RowStyle& style)
{
    out.append("name,y,x,station,offset,foot_y,foot_x,feet,status");
    out.append(style.rows == Rows::one_per_foot ? ",reached\n" : "\n");
}

void add_point_rows(std::string& out, const RowStyle& style, std::string_view name, double y,
                    double x, const Placed& placed)
{
    const auto row = [&](const PlacedFoot* foot, int reached) {
        add_name(out, name);
        out.push_back(',');
        add_number(out, style, y);
        out.push_back(',');
        add_number(out, style, x);
        out.push_back(',');
        add_foot(out, style, foot);
        add_integer(out, placed.count);
        out.push_back(',');
        out.append(status_word(placed.reason));
        if (style.rows == Rows::one_per_foot)
            out.append(reached ? ",1\n" : ",0\n");
        else
            out.push_back('\n');
    };
    if (style.rows == Rows::one_per_foot) {
        for (int i = 0; i < placed.count; ++i)
            row(&placed.feet[i], i == placed.reached);
        if (placed.count == 0)
            row(nullptr, 0);
        return;
    }
    const int shown = placed.reached >= 0 ? placed.reached : placed.nearest;
    row(shown >= 0 ? &placed.feet[shown] : nullptr, 0);
}

void add_bad_line_row(std::string& out, const RowStyle& style, long long line_number)
{
    add_integer(out, line_number);
    out.append(style.rows == Rows::one_per_foot ? ",,,,,,,,bad-line,\n" : ",,,,,,,,bad-line\n");
}

}  // namespace foot
