#include "runs/rows.h"

#include "files/number.h"
#include "files/sjis.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace foot {

namespace {

bool is_ascii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Text that goes into a row as it stands: ASCII, so nothing to convert, and
// nothing RFC 4180 quotes (see add_text).
bool stands_as_is(std::string_view text, char delimiter)
{
    if (!text.empty() && (is_space(static_cast<unsigned char>(text.front()))
                          || is_space(static_cast<unsigned char>(text.back()))))
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == delimiter || c == '"' || c == '\n' || c == '\r')
            return false;
    return true;
}

// A number's text at out (number_text_max bytes at least), its length
// returned: nothing for a value beyond the double range, which is no number
// to write; a value that rounds to zero without a minus, it being no
// negative number.
std::size_t put_number(char* out, const RowStyle& style, double v)
{
    if (!std::isfinite(v))
        return 0;
    std::size_t n = style.numbers == Numbers::exact ? write_shortest(v, out) : write_f53(v, out);
    if (n == 6 && std::memcmp(out, "-0.000", 6) == 0) {
        std::memcpy(out, "0.000", 5);
        n = 5;
    }
    if (style.decimal == DecimalMark::comma)
        for (std::size_t i = 0; i < n; ++i)
            if (out[i] == '.')
                out[i] = ',';
    return n;
}

// Copies text to p and moves p past it. A row's pieces are short: up to 16
// bytes go in at most two moves each, without a call.
void put_text(char*& p, std::string_view text)
{
    const std::size_t n = text.size();
    const char* from = text.data();
    if (n >= 8 && n <= 16) {
        std::memcpy(p, from, 8);
        std::memcpy(p + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(p, from, 4);
        std::memcpy(p + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            p[i] = from[i];
    } else {
        std::memcpy(p, from, n);
    }
    p += n;
}

// A row of add_point_rows is put together here and appended in one piece
// when its texts and numbers fit: the name, y and x as written, its status
// word, and besides them at most four numbers, the count of feet (an int, 11
// characters at most), nine delimiters, the reached flag and a CR LF. 2 KiB
// leaves some 700 bytes for the texts, more than a survey line holds.
constexpr std::size_t row_room = 2048;
constexpr std::size_t row_besides_texts = 4 * number_text_max + 11 + 9 + 1 + 2;
static_assert(row_besides_texts < row_room, "a row's numbers leave room for its texts");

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

// The foot's four numbers at p, each followed by the delimiter, as add_foot writes them.
void put_foot(char*& p, const RowStyle& style, const PlacedFoot* foot)
{
    const char d = style.delimiter;
    if (foot == nullptr) {
        std::memset(p, d, 4);
        p += 4;
        return;
    }
    const double numbers[4] = {foot->l + style.start_station,
                               style.frame == FrameKind::survey ? -foot->offset : foot->offset, foot->y, foot->x};
    for (double v : numbers) {
        p += put_number(p, style, v);
        *p++ = d;
    }
}

}  // namespace

void add_number(std::string& out, const RowStyle& style, double v)
{
    char text[number_text_max];
    out.append(text, put_number(text, style, v));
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
    if (stands_as_is(raw, style.delimiter)) {
        out.append(raw);
        return;
    }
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

namespace {

// Whether a row's foot is the one the two-argument run reaches.
enum class Reached { no, yes };

// The rows of a point, one per foot or the one shown, each written by row(foot, reached).
template <class Row>
void each_row(const Placed& placed, const RowStyle& style, Row row)
{
    if (style.rows == Rows::one_per_foot) {
        for (int i = 0; i < placed.count; ++i)
            row(&placed.feet[i], i == placed.reached ? Reached::yes : Reached::no);
        if (placed.count == 0)
            row(nullptr, Reached::no);
        return;
    }
    const int shown = placed.reached >= 0 ? placed.reached : placed.nearest;
    row(shown >= 0 ? &placed.feet[shown] : nullptr, Reached::no);
}

}  // namespace

void add_point_rows(std::string& out, const RowStyle& style, std::string_view name,
                    std::string_view y, std::string_view x, const Placed& placed)
{
    const char d = style.delimiter;
    const std::string_view status = status_word(placed.reason);
    if (!stands_as_is(name, d) || name.size() + y.size() + x.size() + status.size() > row_room - row_besides_texts) {
        add_point_rows_the_long_way(out, style, name, y, x, placed);
        return;
    }
    each_row(placed, style, [&](const PlacedFoot* foot, Reached reached) {
        char text[row_room];
        char* p = text;
        put_text(p, name);
        *p++ = d;
        put_text(p, y);
        *p++ = d;
        put_text(p, x);
        *p++ = d;
        put_foot(p, style, foot);
        p = std::to_chars(p, text + row_room, placed.count).ptr;
        *p++ = d;
        put_text(p, status);
        if (style.rows == Rows::one_per_foot) {
            *p++ = d;
            *p++ = reached == Reached::yes ? '1' : '0';
        }
        if (style.line_ends == LineEnds::crlf)
            *p++ = '\r';
        *p++ = '\n';
        out.append(text, static_cast<std::size_t>(p - text));
    });
}

void add_point_rows_the_long_way(std::string& out, const RowStyle& style, std::string_view name,
                                 std::string_view y, std::string_view x, const Placed& placed)
{
    const char d = style.delimiter;
    each_row(placed, style, [&](const PlacedFoot* foot, Reached reached) {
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
            out.push_back(reached == Reached::yes ? '1' : '0');
        }
        end_row(out, style);
    });
}

void add_bad_line_row(std::string& out, const RowStyle& style, long long line_number)
{
    add_bad_row(out, style, line_number, 8, style.rows == Rows::one_per_foot ? 1 : 0);
}

}  // namespace foot
