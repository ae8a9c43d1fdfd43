#include "runs/writer.h"

#include "files/number.h"
#include "files/sjis.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

namespace foot {

namespace {

// ---- The values of a row ------------------------------------------------

// What a field holds, and so how it is written.
enum class Cell : unsigned char {
    none,       // an empty field
    text,       // quoted and converted when it needs it
    ready,      // text already as a row writes it (text(), status words, y and x as read)
    number,
    station,
    offset,
    direction,
    integer,
};

struct Field {
    Cell cell = Cell::none;
    union {
        double v = 0;  // number, station, offset, direction
        long long n;   // integer
    };
    std::string_view s;  // text, ready
};

Field none() { return Field{}; }
Field with_text(Cell cell, std::string_view s)
{
    Field f;
    f.cell = cell;
    f.s = s;
    return f;
}
Field with_value(Cell cell, double v)
{
    Field f;
    f.cell = cell;
    f.v = v;
    return f;
}
Field text_of(std::string_view s) { return with_text(Cell::text, s); }
Field ready(std::string_view s) { return with_text(Cell::ready, s); }
Field number(double v) { return with_value(Cell::number, v); }
Field station(double v) { return with_value(Cell::station, v); }
Field offset(double v) { return with_value(Cell::offset, v); }
Field direction(double v) { return with_value(Cell::direction, v); }
Field integer(long long n)
{
    Field f;
    f.cell = Cell::integer;
    f.n = n;
    return f;
}
Field maybe(const std::optional<double>& v) { return v ? number(*v) : none(); }

// The longest text of one number of any kind.
constexpr std::size_t value_text_max = form_text_max;
static_assert(form_text_max >= number_text_max, "a station's room holds any number");
// A row is put together in this room and appended in one piece when its
// texts and numbers fit: numbers at their longest, more than a survey
// line's texts besides.
constexpr std::size_t row_room = 8192;

bool is_ascii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Whether any byte of w is c, or at or above 0x80: a byte at a time folded
// into eight (a byte of w ^ c is zero where it is c; subtracting one from
// each byte borrows into its top bit exactly when some byte is zero).
constexpr std::uint64_t bytes_of(unsigned char c) { return 0x0101010101010101u * c; }
constexpr std::uint64_t any_zero(std::uint64_t v) { return (v - bytes_of(1)) & ~v & bytes_of(0x80); }
std::uint64_t needs_care(std::uint64_t w, std::uint64_t delimiter)
{
    return (w & bytes_of(0x80)) | any_zero(w ^ delimiter) | any_zero(w ^ bytes_of('"'))
         | any_zero(w ^ bytes_of('\n')) | any_zero(w ^ bytes_of('\r'));
}

// Every byte of text of n >= 1 bytes in one word, some twice, the rest
// zeros, which match neither a delimiter nor a quote; for n <= 8.
std::uint64_t short_word(const char* p, std::size_t n)
{
    if (n == 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    if (n >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        return first | std::uint64_t{last} << 32;
    }
    return static_cast<unsigned char>(p[0]) | static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8
         | static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
}

// Text that goes into a row as it stands: ASCII, so nothing to convert, and
// nothing RFC 4180 quotes (see add_text).
bool stands_as_is(std::string_view text, char delimiter)
{
    const std::size_t n = text.size();
    if (n == 0)
        return true;
    if (is_space(static_cast<unsigned char>(text.front())) || is_space(static_cast<unsigned char>(text.back())))
        return false;
    const std::uint64_t d = bytes_of(static_cast<unsigned char>(delimiter));
    const char* p = text.data();
    if (n <= 8)
        return needs_care(short_word(p, n), d) == 0;
    // Eight bytes at a time, the last eight overlapping the ones before.
    std::uint64_t care = 0, w;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&w, p + i, 8);  // any byte order: each byte is tested alone
        care |= needs_care(w, d);
    }
    std::memcpy(&w, p + n - 8, 8);
    care |= needs_care(w, d);
    return care == 0;
}

// RFC 4180: quoted when it holds the delimiter, a quote or a line break, or
// when white space at an end would otherwise be lost.
void add_text(std::string& out, char delimiter, std::string_view raw)
{
    if (stands_as_is(raw, delimiter)) {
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
        quote = quote || c == delimiter || c == '"' || c == '\n' || c == '\r';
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

// A number of three decimals with a point at out (value_text_max bytes at
// least), its length returned: nothing for a value beyond the double range,
// which is no number to write; a value that rounds to zero without a minus,
// it being no negative number.
std::size_t put_plain_number(char* out, double v)
{
    return write_f53_row(v, out);
}

// A number's text at out as the style writes it: three decimals as above,
// or --exact's shortest (0 for -0); a decimal comma for the point where the
// style has one.
std::size_t put_number(char* out, const RowStyle& style, double v)
{
    if (!std::isfinite(v))
        return 0;
    const std::size_t n = style.numbers == Numbers::exact ? write_shortest(v, out) : put_plain_number(out, v);
    if (style.decimal == DecimalMark::comma)
        for (std::size_t i = 0; i < n; ++i)
            if (out[i] == '.')
                out[i] = ',';
    return n;
}

// A value of a numeric cell at out, its length returned.
std::size_t put_value(char* out, const RowStyle& style, const Field& f)
{
    switch (f.cell) {
    case Cell::integer:
        return static_cast<std::size_t>(std::to_chars(out, out + value_text_max, f.n).ptr - out);
    case Cell::station:
        if (style.station_form != StationForm::plain)
            return write_station(f.v, style.station_form,
                                 style.numbers == Numbers::exact ? Decimals::exact : Decimals::three, style.decimal,
                                 out);
        return put_number(out, style, f.v);
    case Cell::direction:
        if (style.angle != AngleUnit::deg)
            return write_direction(f.v, style.angle, style.numbers == Numbers::exact ? Decimals::exact : Decimals::three,
                                   style.decimal, out);
        return put_number(out, style, f.v);
    case Cell::offset:
        return put_number(out, style, style.positive == Side::right ? -f.v : f.v);
    case Cell::number:
        return put_number(out, style, f.v);
    case Cell::none:
    case Cell::text:
    case Cell::ready:
        break;
    }
    return 0;
}

// Copies text to p and moves p past it. A row's pieces are short: up to 16
// bytes go in at most two moves each, without a call.
[[gnu::always_inline]] inline void put_text(char*& p, std::string_view text)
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

void end_row(std::string& out, const RowStyle& style)
{
    if (style.line_ends == LineEnds::crlf)
        out.push_back('\r');
    out.push_back('\n');
}

// A row of these fields: put together in row_room and appended at once
// when its texts stand as they are and everything fits, else a piece at a time.
void put_row(std::string& out, const RowStyle& style, std::span<const Field> fields)
{
    const char d = style.delimiter;
    std::size_t bound = fields.size() + 2;
    bool whole = true;
    for (const Field& f : fields) {
        if (f.cell == Cell::text)
            whole = whole && stands_as_is(f.s, d);
        bound += f.cell == Cell::text || f.cell == Cell::ready ? f.s.size()
                 : f.cell == Cell::none                        ? 0
                                                               : value_text_max;
    }
    if (whole && bound <= row_room) {
        const bool plain_numbers = style.numbers == Numbers::three_decimals && style.decimal == DecimalMark::point;
        char room[row_room];
        char* p = room;
        bool first = true;
        for (const Field& f : fields) {
            if (!first)
                *p++ = d;
            first = false;
            if (f.cell == Cell::text || f.cell == Cell::ready)
                put_text(p, f.s);
            else if (f.cell == Cell::number && plain_numbers)
                p += put_plain_number(p, f.v);
            else if (f.cell != Cell::none)
                p += put_value(p, style, f);
        }
        if (style.line_ends == LineEnds::crlf)
            *p++ = '\r';
        *p++ = '\n';
        out.append(room, static_cast<std::size_t>(p - room));
        return;
    }
    bool first = true;
    for (const Field& f : fields) {
        if (!first)
            out.push_back(d);
        first = false;
        if (f.cell == Cell::text) {
            add_text(out, d, f.s);
        } else if (f.cell == Cell::ready) {
            out.append(f.s);
        } else if (f.cell != Cell::none) {
            char value[value_text_max];
            out.append(value, put_value(value, style, f));
        }
    }
    end_row(out, style);
}

// ---- The tables: one description of each record's columns ----------------

constexpr const char* clothoid_words[] = {"name", "y", "x", "station", "offset", "foot_y", "foot_x", "feet", "status"};
constexpr const char* alignment_words[] = {"name",   "y",      "x",    "station",   "offset",  "foot_y",
                                           "foot_x", "feet",   "status", "alignment", "element"};
constexpr const char* stake_words[] = {"name", "station", "offset", "y", "x", "direction", "radius", "status", "element"};
constexpr const char* element_words[] = {"alignment", "element", "kind",    "station", "length",
                                         "radius_start", "radius_end", "start_y", "start_x", "end_y",
                                         "end_x",     "misfit",  "gap",     "written_station"};
constexpr const char* vertical_words[] = {"alignment",   "profile",   "element", "kind",   "station",
                                          "length",      "z_start",   "z_end",   "grade_start",
                                          "grade_end",   "radius",    "k",       "misfit"};
constexpr const char* cant_words[] = {"alignment",  "cant",  "station", "applied_cant",   "curvature", "cant",
                                      "transition", "gauge", "rails",   "rotation_point", "unit"};
// --heights' columns after element: a subject's, and a stake's.
constexpr const char* foot_height_words[] = {"z", "design_z", "dz", "grade"};
constexpr const char* stake_height_words[] = {"design_z", "grade"};

struct Description {
    std::span<const char* const> words;
    int status;            // the status column, where a bad line says so; -1: no bad lines
    const char* per_foot;  // the last column of one row per foot, or null
    std::span<const char* const> heights = {};  // --heights' columns, then "cant" where there is cant
};

Description describe(Table table)
{
    switch (table) {
    case Table::clothoid_feet:
        return {clothoid_words, 8, "reached"};
    case Table::alignment_feet:
        return {alignment_words, 8, "nearest", foot_height_words};
    case Table::stakes:
        return {stake_words, 7, nullptr, stake_height_words};
    case Table::vertical_elements:
        return {vertical_words, -1, nullptr};
    case Table::cant_stations:
        return {cant_words, -1, nullptr};
    case Table::elements:
        break;
    }
    return {element_words, -1, nullptr};
}

// The columns of heights in this style, cant's among them.
std::size_t height_count(const Description& d, const RowStyle& style)
{
    if (!style.heights || d.heights.empty())
        return 0;
    return d.heights.size() + (style.cant ? 1 : 0);
}

// The columns of a table in this style.
std::size_t column_count(const Description& d, const RowStyle& style)
{
    return d.words.size() + height_count(d, style)
         + (style.rows == Rows::one_per_foot && d.per_foot != nullptr ? 1 : 0);
}

// A grade, dz/ds, in percent.
Field percent(const std::optional<double>& grade) { return grade ? number(*grade * 100) : none(); }

// The heights' fields at f: design_z, grade and cant where the style has it.
Field* put_heights(Field* f, const RowHeights& h, const RowStyle& style)
{
    *f++ = maybe(h.design_z);
    *f++ = percent(h.grade);
    if (style.cant)
        *f++ = maybe(h.cant);
    return f;
}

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

std::string RowWriter::start() const
{
    std::string out = style_.mark ? "\xEF\xBB\xBF" : "";
    if (style_.header == Header::left_out)
        return out;
    const Description d = describe(table_);
    bool first = true;
    for (const char* word : d.words) {
        if (!first)
            out.push_back(style_.delimiter);
        first = false;
        out.append(word);
    }
    if (height_count(d, style_) > 0) {
        for (const char* word : d.heights) {
            out.push_back(style_.delimiter);
            out.append(word);
        }
        if (style_.cant)
            out.append(1, style_.delimiter).append("cant");
    }
    if (style_.rows == Rows::one_per_foot && d.per_foot != nullptr) {
        out.push_back(style_.delimiter);
        out.append(d.per_foot);
    }
    end_row(out, style_);
    return out;
}

void RowWriter::bad_line(std::string& out, long long line) const
{
    const Description d = describe(table_);
    char number[24];
    out.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, line).ptr - number));
    out.append(static_cast<std::size_t>(d.status), style_.delimiter);
    out.append("bad-line");
    out.append(column_count(d, style_) - 1 - static_cast<std::size_t>(d.status), style_.delimiter);
    end_row(out, style_);
}

void RowWriter::add(std::string& out, const PointRecord& r) const
{
    const bool per_foot = style_.rows == Rows::one_per_foot;
    const std::string_view status = status_word(r.placed.reason);
    each_row(r.placed, style_, [&](const PlacedFoot* foot, Reached reached) {
        Field f[10] = {text_of(r.name), ready(r.y), ready(r.x)};
        if (foot != nullptr) {
            f[3] = station(foot->l + r.start_station);
            // Survey: the same foot, seen with x north and y east, has the other side on the left.
            f[4] = offset(r.frame == FrameKind::survey ? -foot->offset : foot->offset);
            f[5] = number(foot->y);
            f[6] = number(foot->x);
        }
        f[7] = integer(r.placed.count);
        f[8] = ready(status);
        f[9] = ready(reached == Reached::yes ? "1" : "0");
        put_row(out, style_, std::span<const Field>(f, per_foot ? 10 : 9));
    });
}

namespace {

// A foot's fields up to element, at f.
void put_foot(Field* f, const FootRecord& r)
{
    f[0] = text_of(r.name);
    f[1] = ready(r.y);
    f[2] = ready(r.x);
    if (r.has_foot) {
        f[3] = station(r.station);
        f[4] = offset(r.offset);
        f[5] = number(r.foot_y);
        f[6] = number(r.foot_x);
        f[10] = integer(r.element);
    }
    f[7] = integer(r.feet);
    f[8] = ready(r.status);
    f[9] = ready(r.alignment);
}

}  // namespace

namespace {

// The integer's digits at p, p moved past them.
void put_integer(char*& p, long long n)
{
    p = std::to_chars(p, p + 24, n).ptr;
}

// A number of three decimals with a point at p, p moved past it; nothing
// for none.
void put_maybe(char*& p, const std::optional<double>& v)
{
    if (v)
        p += put_plain_number(p, *v);
}

// A foot's row of the common style written straight, without its fields:
// three decimals with a point, plain stations, texts that stand as they
// are, a row that fits its room. False, nothing written, elsewhere. The
// same bytes as add_foot_row_by_fields.
bool add_foot_row_at_once(std::string& out, const RowStyle& style, const FootRecord& r)
{
    const char d = style.delimiter;
    if (style.numbers != Numbers::three_decimals || style.decimal != DecimalMark::point
        || style.station_form != StationForm::plain || !stands_as_is(r.name, d)
        || (style.heights && !r.z_value && !stands_as_is(r.z, d)))
        return false;
    constexpr int most_numbers = 9;  // station, offset, foot, design_z, dz, grade, cant; feet and element
    const std::size_t texts = r.name.size() + r.y.size() + r.x.size() + r.status.size() + r.alignment.size() + r.z.size();
    if (texts + most_numbers * (number_text_max + 1) + 32 > row_room)
        return false;
    char room[row_room];
    char* p = room;
    put_text(p, r.name);
    *p++ = d;
    put_text(p, r.y);
    *p++ = d;
    put_text(p, r.x);
    *p++ = d;
    if (r.has_foot) {
        p += put_plain_number(p, r.station);
        *p++ = d;
        p += put_plain_number(p, style.positive == Side::right ? -r.offset : r.offset);
        *p++ = d;
        p += put_plain_number(p, r.foot_y);
        *p++ = d;
        p += put_plain_number(p, r.foot_x);
    } else {
        *p++ = d;
        *p++ = d;
        *p++ = d;
    }
    *p++ = d;
    put_integer(p, r.feet);
    *p++ = d;
    put_text(p, r.status);
    *p++ = d;
    put_text(p, r.alignment);
    *p++ = d;
    if (r.has_foot)
        put_integer(p, r.element);
    if (style.heights) {
        *p++ = d;
        put_text(p, r.z);
        *p++ = d;
        put_maybe(p, r.heights.design_z);
        *p++ = d;
        if (r.z_value && r.heights.design_z)
            p += put_plain_number(p, *r.z_value - *r.heights.design_z);
        *p++ = d;
        if (r.heights.grade)
            p += put_plain_number(p, *r.heights.grade * 100);
        if (style.cant) {
            *p++ = d;
            put_maybe(p, r.heights.cant);
        }
    }
    if (style.rows == Rows::one_per_foot) {
        *p++ = d;
        *p++ = r.nearest ? '1' : '0';
    }
    if (style.line_ends == LineEnds::crlf)
        *p++ = '\r';
    *p++ = '\n';
    out.append(room, static_cast<std::size_t>(p - room));
    return true;
}

}  // namespace

void add_foot_row_by_fields(std::string& out, const RowStyle& style, const FootRecord& r)
{
    if (!style.heights) {
        Field f[12];
        put_foot(f, r);
        f[11] = ready(r.nearest ? "1" : "0");
        put_row(out, style, std::span<const Field>(f, style.rows == Rows::one_per_foot ? 12 : 11));
        return;
    }
    // The heights after element, --all's nearest last.
    Field f[18];
    put_foot(f, r);
    // z that reads as a number stands as it is, as y and x do (the reader
    // gives it the point where it had a comma beside a comma delimiter).
    f[11] = r.z_value ? ready(r.z) : text_of(r.z);
    f[12] = maybe(r.heights.design_z);
    f[13] = r.z_value && r.heights.design_z ? number(*r.z_value - *r.heights.design_z) : none();
    f[14] = percent(r.heights.grade);
    Field* end = f + 15;
    if (style.cant)
        *end++ = maybe(r.heights.cant);
    if (style.rows == Rows::one_per_foot)
        *end++ = ready(r.nearest ? "1" : "0");
    put_row(out, style, std::span<const Field>(f, end));
}

void RowWriter::add(std::string& out, const FootRecord& r) const
{
    if (!add_foot_row_at_once(out, style_, r))
        add_foot_row_by_fields(out, style_, r);
}

void RowWriter::add(std::string& out, const StakeRecord& r) const
{
    Field f[12] = {text_of(r.name)};
    f[1] = r.station_text.empty() ? station(r.station) : ready(r.station_text);
    f[2] = r.offset_text.empty() ? offset(r.offset) : ready(r.offset_text);
    if (r.placed) {
        f[3] = number(r.y);
        f[4] = number(r.x);
        f[5] = direction(r.direction);
        f[6] = maybe(r.radius);
    }
    f[7] = ready(r.status);
    if (r.element != 0)
        f[8] = integer(r.element);
    const Field* end = style_.heights ? put_heights(f + 9, r.heights, style_) : f + 9;
    put_row(out, style_, std::span<const Field>(f, end));
}

void RowWriter::add(std::string& out, const ElementRecord& r) const
{
    const Field f[14] = {text_of(r.alignment), integer(r.number), ready(r.kind),  station(r.station),
                         number(r.length),  maybe(r.radius_start), maybe(r.radius_end), number(r.start_y),
                         number(r.start_x), number(r.end_y),  number(r.end_x),  maybe(r.misfit),
                         maybe(r.gap),      r.written_station ? station(*r.written_station) : none()};
    put_row(out, style_, f);
}

void RowWriter::add(std::string& out, const VerticalRecord& r) const
{
    const Field f[13] = {text_of(r.alignment), text_of(r.profile), integer(r.number), ready(r.kind),
                         station(r.station),   number(r.length),   number(r.z_start), number(r.z_end),
                         percent(r.grade_start), percent(r.grade_end), maybe(r.radius), maybe(r.k),
                         maybe(r.misfit)};
    put_row(out, style_, f);
}

void RowWriter::add(std::string& out, const CantRecord& r) const
{
    const Field f[11] = {text_of(r.alignment), text_of(r.cant),       station(r.station), number(r.applied),
                         ready(r.curvature),   number(r.signed_cant), ready(r.transition), number(r.gauge),
                         number(r.rails),      ready(r.rotation),     ready(r.unit)};
    put_row(out, style_, f);
}

std::string RowWriter::text(std::string_view raw) const
{
    std::string out;
    add_text(out, style_.delimiter, raw);
    return out;
}

std::string RowWriter::stake_name(const char* kind, double at, double across) const
{
    RowStyle three = style_;
    three.numbers = Numbers::three_decimals;
    std::string name = kind != nullptr ? std::string(kind) + " " : std::string();
    char value[value_text_max];
    name.append(value, put_value(value, three, station(at)));
    name.push_back('@');
    name.append(value, put_value(value, three, offset(across)));
    return name;
}

void add_point_rows_the_long_way(std::string& out, const RowStyle& style, const PointRecord& r)
{
    const char d = style.delimiter;
    const auto add_number = [&](double v) {
        char value[value_text_max];
        out.append(value, put_number(value, style, v));
    };
    each_row(r.placed, style, [&](const PlacedFoot* foot, Reached reached) {
        add_text(out, d, r.name);
        out.push_back(d);
        out.append(r.y);
        out.push_back(d);
        out.append(r.x);
        out.push_back(d);
        if (foot == nullptr) {
            out.append(4, d);
        } else {
            for (double v : {foot->l + r.start_station, r.frame == FrameKind::survey ? -foot->offset : foot->offset,
                             foot->y, foot->x}) {
                add_number(v);
                out.push_back(d);
            }
        }
        out.append(std::to_string(r.placed.count));
        out.push_back(d);
        out.append(status_word(r.placed.reason));
        if (style.rows == Rows::one_per_foot) {
            out.push_back(d);
            out.push_back(reached == Reached::yes ? '1' : '0');
        }
        end_row(out, style);
    });
}

}  // namespace foot
