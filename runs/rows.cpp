#include "runs/rows.h"

#include "files/number.h"
#include "files/sjis.h"

#include <charconv>
#include <cmath>

namespace foot {

namespace {

bool is_ascii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

void add_foot(std::string& out, const RowStyle& style, const PlacedFoot* foot)
{
    const char d = style.delimiter;
    if (foot == nullptr) {
        out.append(4, d);
        return;
    }
    add_number(out, style, foot->l + style.start_station);
    out.push_back(d);
    // Survey: the same foot, seen with x north and y east, has the other side on the left.
    add_number(out, style, style.frame == FrameKind::survey ? -foot->offset : foot->offset);
    out.push_back(d);
    add_number(out, style, foot->y);
    out.push_back(d);
    add_number(out, style, foot->x);
    out.push_back(d);
}

}  // namespace

void add_number(std::string& out, const RowStyle& style, double v)
{
    // A number beyond the double range is no number to write: the field stays empty.
    if (!std::isfinite(v))
        return;
    char text[number_text_max];
    std::size_t n = style.numbers == Numbers::exact ? write_shortest(v, text) : write_f53(v, text);
    // A value that rounds to zero is no negative number.
    if (n == 6 && std::string_view(text, n) == "-0.000") {
        std::copy(text + 1, text + n, text);
        --n;
    }
    if (style.decimal == DecimalMark::comma)
        for (std::size_t i = 0; i < n; ++i)
            if (text[i] == '.')
                text[i] = ',';
    out.append(text, n);
}

void add_integer(std::string& out, long long v)
{
    char text[24];
    out.append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, v).ptr - text));
}

// RFC 4180: quoted when it holds the delimiter, a quote or a line break, or
// when white space at an end would otherwise be lost.
void add_text(std::string& out, const RowStyle& style, std::string_view raw)
{
    std::string converted;
    if (!is_ascii(raw)) {
        converted = name_as_utf8(raw);
        raw = converted;
    }
    bool quote = !raw.empty() && (is_space(static_cast<unsigned char>(raw.front()))
                                  || is_space(static_cast<unsigned char>(raw.back())));
    for (char c : raw)
        quote = quote || c == style.delimiter || c == '"' || c == '\n' || c == '\r';
    if (!quote) {
        out.append(raw);
        return;
    }
    out.push_back('"');
    for (char c : raw) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void end_row(std::string& out, const RowStyle& style)
{
    if (style.line_ends == LineEnds::crlf)
        out.push_back('\r');
    out.push_back('\n');
}

void add_header_words(std::string& out, const RowStyle& style, std::initializer_list<const char*> words,
                      const char* last)
{
    if (style.header == Header::left_out)
        return;
    bool first = true;
    for (const char* word : words) {
        if (!first)
            out.push_back(style.delimiter);
        first = false;
        out.append(word);
    }
    if (last != nullptr) {
        out.push_back(style.delimiter);
        out.append(last);
    }
    end_row(out, style);
}

void add_bad_row(std::string& out, const RowStyle& style, long long line_number, int before, int after)
{
    add_integer(out, line_number);
    out.append(static_cast<std::size_t>(before), style.delimiter);
    out.append("bad-line");
    out.append(static_cast<std::size_t>(after), style.delimiter);
    end_row(out, style);
}

void add_header(std::string& out, const RowStyle& style)
{
    add_header_words(out, style, {"name", "y", "x", "station", "offset", "foot_y", "foot_x", "feet", "status"},
                     style.rows == Rows::one_per_foot ? "reached" : nullptr);
}

void add_point_rows(std::string& out, const RowStyle& style, std::string_view name,
                    std::string_view y, std::string_view x, const Placed& placed)
{
    const char d = style.delimiter;
    const auto row = [&](const PlacedFoot* foot, int reached) {
        add_text(out, style, name);
        out.push_back(d);
        out.append(y);
        out.push_back(d);
        out.append(x);
        out.push_back(d);
        add_foot(out, style, foot);
        add_integer(out, placed.count);
        out.push_back(d);
        out.append(status_word(placed.reason));
        if (style.rows == Rows::one_per_foot) {
            out.push_back(d);
            out.push_back(reached ? '1' : '0');
        }
        end_row(out, style);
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
    add_bad_row(out, style, line_number, 8, style.rows == Rows::one_per_foot ? 1 : 0);
}

}  // namespace foot
