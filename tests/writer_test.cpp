// The row writer: a point's row put together at once against the row
// written a piece at a time, over every style; pinned bytes of every table,
// its header and its bad lines.
#include "runs/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace foot;

// Steps the caller's state and returns it whole. The arithmetic is unsigned, so overflow wraps
// modulo 2^64 and is well defined. A given seed therefore yields the same sequence on every run,
// and a failing row can be reproduced. Adding, dropping or reordering a draw changes every case
// after it.
std::uint64_t next_random(std::uint64_t& state)
{
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
}

// Sets six fields and leaves the rest of RowStyle at its defaults. Callers that need another
// field, such as start_station in every_style, set it on the returned copy.
RowStyle styled(Numbers numbers, Rows rows, char delimiter, DecimalMark decimal, LineEnds ends, FrameKind frame)
{
    RowStyle s;
    s.numbers = numbers;
    s.rows = rows;
    s.delimiter = delimiter;
    s.decimal = decimal;
    s.line_ends = ends;
    s.frame = frame;
    return s;
}

// Every combination of the style's choices.
std::vector<RowStyle> every_style()
{
    // The loops give 2 * 2 * 3 * 2 * 2 * 2 * 2 = 192 styles. They include pairs that clash, such
    // as a comma as both delimiter and decimal mark.
    std::vector<RowStyle> styles;
    for (Numbers numbers : {Numbers::three_decimals, Numbers::exact})
        for (Rows rows : {Rows::one_per_point, Rows::one_per_foot})
            for (char delimiter : {',', ';', '\t'})
                for (DecimalMark decimal : {DecimalMark::point, DecimalMark::comma})
                    for (LineEnds ends : {LineEnds::lf, LineEnds::crlf})
                        for (FrameKind frame : {FrameKind::math, FrameKind::survey})
                            for (double start : {0.0, 1000.0005}) {
                                RowStyle s = styled(numbers, rows, delimiter, decimal, ends, frame);
                                // With 1000.0005 the start itself lies about half a thousandth
                                // off, so stations are tried near a rounding edge as well as from
                                // zero.
                                s.start_station = start;
                                styles.push_back(s);
                            }
    return styles;
}

// Numbers of every kind a foot may hold: survey sizes, halves of a
// thousandth, values that round to zero either side, huge ones, and none.
double some_number(std::uint64_t& state)
{
    const double kinds[] = {28.148,  -133.6274, 100491.8065, 0.0005, -0.0004, -0.0,
                            1e20,    -1e-300,   HUGE_VAL,    NAN,    9.9995,  123456789.0125};
    const std::uint64_t r = next_random(state);
    // About a third of the draws take a listed edge value. The index uses r shifted by eight bits,
    // which the exponent below uses too, so one draw serves either path.
    if (r % 3 == 0)
        return kinds[(r >> 8) % (sizeof kinds / sizeof kinds[0])];
    // Shifting by 11 leaves 53 bits, which a double holds exactly. Dividing by 2^53 gives a value
    // in [0, 1), and taking away 0.5 centres it on zero.
    const double unit = static_cast<double>(next_random(state) >> 11) / 9007199254740992.0 - 0.5;
    // The exponent runs from 0 to 11, so sizes stay within 5e10. For example, a unit of 0.25 with
    // exponent 3 gives 250.
    return unit * std::pow(10.0, static_cast<double>((r >> 8) % 12));
}

Placed some_placed(std::uint64_t& state)
{
    Placed p{};
    const Reason reasons[] = {Reason::answer, Reason::start_normal, Reason::behind, Reason::first_past_right_angle,
                              Reason::no_rest, Reason::not_finite};
    // The reason is drawn apart from the count, so pairs such as an answer with no feet turn up.
    // Here the two ways of writing only have to agree; the placing need not make sense.
    p.reason = reasons[next_random(state) % (sizeof reasons / sizeof reasons[0])];
    p.count = static_cast<int>(next_random(state) % (max_placed + 1));
    // Only the first count feet are filled; the others keep the zeros from the empty braces.
    // Values inside braces are evaluated left to right, so the four draws come in a fixed order.
    for (int i = 0; i < p.count; ++i)
        p.feet[i] = PlacedFoot{some_number(state), some_number(state), some_number(state), some_number(state)};
    // Gives -1 for none or an index below count. With two feet the draw is 0, 1 or 2, which
    // becomes -1, 0 or 1. The cast back to int comes before the subtraction, because in unsigned
    // arithmetic 0 - 1 would wrap to a huge number.
    p.reached = p.count == 0 ? -1 : static_cast<int>(next_random(state) % static_cast<unsigned>(p.count + 1)) - 1;
    p.nearest = p.count == 0 ? -1 : static_cast<int>(next_random(state) % static_cast<unsigned>(p.count + 1)) - 1;
    return p;
}

// Names and coordinates at the edges of the short copies and of the row's
// room, and names that are quoted or converted.
const std::vector<std::string>& texts()
{
    // Static, so the strings outlive each call and the tests can hold references to them while the
    // records are in use. The lengths step through 0 to 4, 6 to 8, 16 and 17, then jump to 300 and
    // 700.
    static const std::vector<std::string> all = {
        "", "P", "P1", "P12", "P123", "P12345", "P123456", "P1234567", "P123456789abcdef", "P123456789abcdefg",
        "100491.806", "-32774.2431", "P 1", " P1", "P1\t", "a,b", "a;b", "a\tb", "q\"uote", "two\nlines",
        "cr\rhere", "\x82\xA0\x82\xA2", "\xE7\x82\xB9", std::string(300, '7'), std::string(700, 'n')};
    return all;
}

TEST(PointRows, PutTogetherAsThePiecesWriteThem)
{
    std::uint64_t state = 2024;
    const std::vector<std::string>& t = texts();
    for (const RowStyle& style : every_style()) {
        for (int i = 0; i < 300; ++i) {
            const std::string& name = t[next_random(state) % t.size()];
            const std::string& y = t[next_random(state) % t.size()];
            const std::string& x = t[next_random(state) % t.size()];
            const Placed placed = some_placed(state);
            // Both strings start with the same earlier text, so a writer that overwrote or cleared
            // the output instead of appending to it would show up as a difference.
            std::string fast = "before\n", slow = fast;
            const PointRecord record{name, y, x, placed, style.start_station, style.frame};
            RowWriter(style, Table::clothoid_feet).add(fast, record);
            add_point_rows_the_long_way(slow, style, record);
            // An assert rather than an expect, so the run stops at the first differing row. The
            // message gives sizes because a text may be hundreds of bytes long or unprintable.
            ASSERT_EQ(fast, slow) << "name " << name.size() << " bytes, y " << y.size() << ", x " << x.size();
        }
    }
}

// A foot's row written straight (the common style) against its fields, in
// every style, with and without heights and cant: numbers of every kind,
// texts that stand as they are and texts that don't, rows with no foot.
TEST(FootRows, PutTogetherAsTheFieldsWriteThem)
{
    std::uint64_t state = 2026;
    const std::vector<std::string>& t = texts();
    // Captures the state by reference, so its draws belong to the same sequence as the others.
    // About one value in four comes back empty.
    const auto maybe = [&state]() -> std::optional<double> {
        if (next_random(state) % 4 == 0)
            return std::nullopt;
        return some_number(state);
    };
    // Takes each style by value because the variants below change it. Every variant sets all four
    // of the fields it touches, so nothing carries over from the one before.
    for (RowStyle style : every_style()) {
        // Heights are on for odd variants and cant for 3 and 7, so cant is tried only together
        // with heights. Variants 4 to 7 use the km station form, and 0, 3 and 6 count the right
        // side as positive. Variant 3, for example, has heights, cant, plain stations and right
        // positive.
        for (int variant = 0; variant < 8; ++variant) {
            style.heights = variant % 2 == 1;
            style.cant = variant % 4 == 3;
            style.station_form = variant >= 4 ? StationForm::km : StationForm::plain;
            style.positive = variant % 3 == 0 ? Side::right : Side::left;
            for (int i = 0; i < 40; ++i) {
                const std::string& name = t[next_random(state) % t.size()];
                const std::string& z = t[next_random(state) % t.size()];
                // About one record in five has its first flag false, while its numbers are still
                // filled with random values. Both writers must then treat those leftover numbers
                // alike.
                FootRecord r{name, "1251500.0", "2683080", next_random(state) % 5 != 0, some_number(state),
                             some_number(state), some_number(state), some_number(state),
                             static_cast<int>(next_random(state) % 3000), static_cast<long long>(next_random(state) % 4),
                             "answer", "Main road", next_random(state) % 2 == 0};
                r.z = z;
                // The height's text and its value are drawn separately, so a text may come without
                // a value and a value with an empty text.
                r.z_value = next_random(state) % 3 == 0 ? std::nullopt : std::optional<double>(some_number(state));
                r.heights = RowHeights{maybe(), maybe(), maybe()};
                std::string fast = "before\n", slow = fast;
                RowWriter(style, Table::alignment_feet).add(fast, r);
                add_foot_row_by_fields(slow, style, r);
                ASSERT_EQ(fast, slow) << "name " << name.size() << " bytes, variant " << variant;
            }
        }
    }
}

struct PinnedRow {
    // Becomes the last part of the test's name through the lambda given to the suite, so it must
    // be unique within the suite and hold only letters, digits and underscores.
    const char* name;
    RowStyle style;
    Placed placed;
    std::string row;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the type's own
// namespace. Without it a failure would print the struct as raw bytes.
void PrintTo(const PinnedRow& c, std::ostream* os)
{
    *os << c.name;
}

class PointRow : public testing::TestWithParam<PinnedRow> {};

TEST_P(PointRow, Pinned)
{
    const PinnedRow& c = GetParam();
    std::string out;
    RowWriter(c.style, Table::clothoid_feet)
        .add(out, PointRecord{"P1", "5000", "30000.5", c.placed, c.style.start_station, c.style.frame});
    EXPECT_EQ(out, c.row);
}

// The last two numbers are indexes into the feet: 1 is the foot reached, 0 the nearest. A style
// with one row per point therefore writes the 1e20 foot. The values pin rounding: -0.0004 comes
// out as 0.000 without a sign, -0.0005 as -0.001, and 9.9995 as 9.999 because the nearest double
// lies just below the half.
const Placed two_feet{Reason::answer, 2,
                      {PlacedFoot{.l = 12.3455, .x = 9.9995, .y = 100491.8065, .offset = -0.0004},
                       PlacedFoot{.l = 1e20, .x = 7, .y = -0.0005, .offset = 2.5}},
                      1, 0};
// No feet, so both indexes are -1. Even with one row per foot this still yields a single row, with
// blank numbers, a count of 0 and the reason.
const Placed no_foot{Reason::behind, 0, {}, -1, -1};

// The survey case differs from the math one in the sign of the offset, 2.5 becoming -2,500, while
// y and x keep their columns. Exact numbers come out in short form, such as 1e+20 and -5e-04.
INSTANTIATE_TEST_SUITE_P(Styles, PointRow, testing::Values(
    PinnedRow{"three_decimals", RowStyle{}, two_feet, "P1,5000,30000.5,100000000000000000000.000,2.500,-0.001,7.000,2,answer\n"},
    PinnedRow{"every_foot", styled(Numbers::three_decimals, Rows::one_per_foot, ',', DecimalMark::point, LineEnds::lf,
                                   FrameKind::math),
              two_feet,
              "P1,5000,30000.5,12.346,0.000,100491.807,9.999,2,answer,0\n"
              "P1,5000,30000.5,100000000000000000000.000,2.500,-0.001,7.000,2,answer,1\n"},
    PinnedRow{"european_survey_crlf", styled(Numbers::three_decimals, Rows::one_per_point, ';', DecimalMark::comma,
                                             LineEnds::crlf, FrameKind::survey),
              two_feet, "P1;5000;30000.5;100000000000000000000,000;-2,500;-0,001;7,000;2;answer\r\n"},
    PinnedRow{"exact_tabs", styled(Numbers::exact, Rows::one_per_point, '\t', DecimalMark::point, LineEnds::lf,
                                   FrameKind::math),
              two_feet, "P1\t5000\t30000.5\t1e+20\t2.5\t-5e-04\t7\t2\tanswer\n"},
    PinnedRow{"no_foot", styled(Numbers::three_decimals, Rows::one_per_foot, ',', DecimalMark::point, LineEnds::lf,
                                FrameKind::math),
              no_foot, "P1,5000,30000.5,,,,,0,behind,0\n"}),
    [](const testing::TestParamInfo<PinnedRow>& info) { return info.param.name; });

}  // namespace

namespace {

// What a stream of each table begins with and how it says a bad line, in
// the styles that change them.
struct Framing {
    const char* name;
    Table table;
    RowStyle style;
    // The bad line has as many fields as the table's header, with the line number in the first and
    // bad-line under status. The elements table leaves it empty because the test doesn't ask for
    // one there.
    std::string start, bad_line;
};

void PrintTo(const Framing& c, std::ostream* os)
{
    *os << c.name;
}

RowStyle every_foot()
{
    RowStyle s;
    s.rows = Rows::one_per_foot;
    return s;
}

// With the mark on and the header left out, the stream starts with the three bytes of the UTF-8
// byte order mark and nothing else, not even a line end.
RowStyle excel_semicolons_no_header()
{
    RowStyle s;
    s.delimiter = ';';
    s.mark = true;
    s.line_ends = LineEnds::crlf;
    s.header = Header::left_out;
    return s;
}

class Framings : public testing::TestWithParam<Framing> {};

TEST_P(Framings, StartAndBadLine)
{
    const Framing& c = GetParam();
    const RowWriter writer(c.style, c.table);
    EXPECT_EQ(writer.start(), c.start);
    // None of the tables closes with a footer, so the end is empty in every case.
    EXPECT_EQ(writer.end(), "");
    if (c.table != Table::elements) {
        std::string out;
        writer.bad_line(out, 12);
        EXPECT_EQ(out, c.bad_line);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, Framings, testing::Values(
    Framing{"clothoid", Table::clothoid_feet, RowStyle{}, "name,y,x,station,offset,foot_y,foot_x,feet,status\n",
            "12,,,,,,,,bad-line\n"},
    Framing{"clothoid_all", Table::clothoid_feet, every_foot(),
            "name,y,x,station,offset,foot_y,foot_x,feet,status,reached\n", "12,,,,,,,,bad-line,\n"},
    Framing{"alignment", Table::alignment_feet, RowStyle{},
            "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element\n", "12,,,,,,,,bad-line,,\n"},
    Framing{"alignment_all", Table::alignment_feet, every_foot(),
            "name,y,x,station,offset,foot_y,foot_x,feet,status,alignment,element,nearest\n",
            "12,,,,,,,,bad-line,,,\n"},
    Framing{"stakes", Table::stakes, RowStyle{}, "name,station,offset,y,x,direction,radius,status,element\n",
            "12,,,,,,,bad-line,\n"},
    Framing{"stakes_excel", Table::stakes, excel_semicolons_no_header(), "\xEF\xBB\xBF", "12;;;;;;;bad-line;\r\n"},
    Framing{"elements", Table::elements, RowStyle{},
            "alignment,element,kind,station,length,radius_start,radius_end,start_y,start_x,end_y,end_x,misfit,gap,"
            "written_station\n",
            ""}),
    [](const testing::TestParamInfo<Framing>& info) { return info.param.name; });

// The other records' rows, with and without their optional values, with
// texts that need quoting and numbers at the edges of the double range.
TEST(Records, RowsOfFeetStakesAndElements)
{
    const RowWriter plain(RowStyle{}, Table::alignment_feet);
    std::string out;
    plain.add(out, FootRecord{"K 1", "1251500.0", "2683080", true, 1063.2475, -0.0004, 1251498.5535, 2683080.8355, 2,
                              2, "answer", "Main road", true});
    // With both flags false the four numbers and the element stay blank, but the count is still
    // written as 0. The name holds the delimiter, so it is quoted.
    plain.add(out, FootRecord{"a,b", "1", "2", false, 0, 0, 0, 0, 0, 0, "far", "", false});
    EXPECT_EQ(out, "K 1,1251500.0,2683080,1063.248,0.000,1251498.554,2683080.836,2,answer,Main road,2\n"
                   "\"a,b\",1,2,,,,,0,far,,\n");

    const RowWriter stakes(RowStyle{}, Table::stakes);
    out.clear();
    // Station and offset texts that were read go out just as they stand, and the zeros beside them
    // are ignored. The direction 359.9999 rounds to 360.000 and isn't wrapped to 0.
    StakeRecord read{"P", "1+063.25", "-2.50", 0, 0, true, 1.0005, -2, 359.9999, 400, "point", 3};
    stakes.add(out, read);
    // Without texts the station and offset are written from the numbers, 1530 and -3.5. The
    // missing radius and the element number 0 both leave blank fields.
    StakeRecord made{"END", {}, {}, 1530, -3.5, true, 1, 2, 0, std::nullopt, "point", 0};
    stakes.add(out, made);
    stakes.add(out, StakeRecord{"E", "999", "1", 0, 0, false, 0, 0, 0, std::nullopt, "before-start", 0});
    EXPECT_EQ(out, "P,1+063.25,-2.50,1.001,-2.000,360.000,400.000,point,3\n"
                   "END,1530.000,-3.500,1.000,2.000,0.000,,point,\n"
                   "E,999,1,,,,,before-start,\n");

    RowStyle exact;
    exact.numbers = Numbers::exact;
    exact.delimiter = '\t';
    out.clear();
    // The infinite end_y and the absent misfit both come out as empty fields, so the columns after
    // them stay in place. The UTF-8 name passes through unchanged.
    RowWriter(exact, Table::elements)
        .add(out, ElementRecord{"\xE7\x82\xB9", 1, "arc", 1200, 150, 400, -400, 1e300, -1e-300, HUGE_VAL, 0.5,
                                std::nullopt, 0.25, 1200.0004});
    EXPECT_EQ(out, "\xE7\x82\xB9\t1\tarc\t1200\t150\t400\t-400\t1e+300\t-1e-300\t\t0.5\t\t0.25\t1200.0004\n");

    EXPECT_EQ(plain.stake_name("SC", 1200.0005, -3.5), "SC 1200.001@-3.500");
    // A null name drops the space after it too, leaving just station@offset.
    EXPECT_EQ(plain.stake_name(nullptr, 20, 0), "20.000@0.000");
    EXPECT_EQ(plain.text("a\"b"), "\"a\"\"b\"");
}

// Quoting and conversion decided eight bytes at a time: every length about
// the words' edges, the byte that matters at every place, each delimiter.
TEST(Records, TextIsQuotedWhateverItsLengthAndPlace)
{
    struct Special {
        const char* bytes;   // put at the place
        bool quoted;         // the field is then quoted
        const char* as_row;  // how the bytes come out inside the field
    };
    for (char delimiter : {',', ';', '\t'}) {
        const RowWriter writer(styled(Numbers::three_decimals, Rows::one_per_point, delimiter, DecimalMark::point,
                                      LineEnds::lf, FrameKind::math),
                               Table::alignment_feet);
        // Must outlive the specials below, which keep pointers into this string's buffer.
        const std::string d(1, delimiter);
        const Special specials[] = {{d.c_str(), true, d.c_str()},  {"\"", true, "\"\""},
                                    {"\n", true, "\n"},            {"\r", true, "\r"},
                                    {"\x82\xA0", false, "\xE3\x81\x82"},  // Shift_JIS, written as UTF-8
                                    {"x", false, "x"}};
        // Lengths up to 26 cover three full words of eight bytes and a remainder of two. The place
        // is always less than the length, so the unsigned count of trailing letters can't wrap.
        for (std::size_t length = 1; length <= 26; ++length)
            for (std::size_t at = 0; at < length; ++at)
                for (const Special& special : specials) {
                    const std::string before(at, 'a'), after(length - at - 1, 'b');
                    const std::string raw = before + special.bytes + after;
                    const std::string inside = before + special.as_row + after;
                    // For length 3, place 1 and a quote, the raw text a"b becomes a""b inside and
                    // "a""b" as a field. The Shift_JIS pair makes the raw text one byte longer
                    // than the length and is converted without being quoted.
                    const std::string want = special.quoted ? "\"" + inside + "\"" : inside;
                    EXPECT_EQ(writer.text(raw), want) << "length " << length << " at " << at;
                }
    }
}

}  // namespace
