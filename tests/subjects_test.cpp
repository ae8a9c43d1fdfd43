// The subjects reader's one-pass splitter against its long way, and the
// line ends, on lines of every shape.
#include "files/subjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace foot;

std::uint64_t next_random(std::uint64_t& state)
{
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 17;
}

// Every delimiter with both decimal marks, by count and with named columns.
std::vector<Reading> every_reading()
{
    std::vector<Layout> layouts = {Layout{}};
    for (const char* columns : {"name,y,x", "y,x", "x,y,name", "id,name,y,x,z"}) {
        Layout l;
        EXPECT_EQ(parse_columns(columns, l), "");
        layouts.push_back(l);
    }
    std::vector<Reading> readings;
    for (const Layout& layout : layouts)
        for (Delimiter d : {Delimiter::any, Delimiter::comma, Delimiter::semicolon, Delimiter::tab})
            for (DecimalMark mark : {DecimalMark::point, DecimalMark::comma})
                readings.push_back(Reading{layout, d, mark});
    return readings;
}

// Lines made of fields and separators, most of them plain, some with the
// bytes the long way sees to: quotes, NULs, Ctrl-Zs; comments, blanks.
std::vector<std::string> lines()
{
    const std::vector<std::string> fields = {
        "P1", "5000", "30000", "100491.806", "-32774.243", "1e3", "+1D3", "1e", "-0", ".5", "5.", "5000,25", "nan",
        "1e400", "\"P 1\"", "\"a \"\"b\"\"\"", "\"open", "\"q\"x", "", "a\"b", "#", "lost", "\xA0", "\x82\xA0"};
    const std::vector<std::string> between = {",", " ", "\t", ";", " , ", ",,", "\t\t", " ;", "  ", "\x1A", "\v\f"};
    const std::vector<std::string> ends = {"", " ", ",", ";", "\t", "\x1A", std::string(1, '\0'), "\r"};
    std::vector<std::string> out = {"", " ", "\t", "#", "# y x", "  # 1 2", "\x1A", " \x1A ", std::string(1, '\0')};
    std::uint64_t state = 8;
    for (int i = 0; i < 30000; ++i) {
        std::string line = next_random(state) % 4 == 0 ? between[next_random(state) % between.size()] : "";
        const int count = static_cast<int>(next_random(state) % 7);
        for (int f = 0; f < count; ++f) {
            if (f > 0)
                line += between[next_random(state) % between.size()];
            line += fields[next_random(state) % fields.size()];
        }
        line += ends[next_random(state) % ends.size()];
        out.push_back(line);
    }
    // Bytes at random from the same alphabet.
    const std::string alphabet = std::string("0123456789.-+eED,;: \t\"#Pa\x1A\xA0") + std::string(1, '\0');
    for (int i = 0; i < 15000; ++i) {
        std::string line;
        const int length = static_cast<int>(next_random(state) % 30);
        for (int k = 0; k < length; ++k)
            line += alphabet[next_random(state) % alphabet.size()];
        out.push_back(line);
    }
    return out;
}

// The first difference between two readings of a line, or nothing. The
// numbers' texts must be the same bytes of the same line.
std::string difference(const SubjectLine& a, const SubjectLine& b)
{
    if (a.kind != b.kind)
        return "kind";
    if (a.why != b.why)
        return "why";
    if (a.name != b.name)
        return "name";
    if (std::memcmp(&a.y, &b.y, sizeof a.y) != 0 || std::memcmp(&a.x, &b.x, sizeof a.x) != 0)
        return "y or x";
    if (a.y_text.data() != b.y_text.data() || a.y_text.size() != b.y_text.size()
        || a.x_text.data() != b.x_text.data() || a.x_text.size() != b.x_text.size())
        return "y or x text";
    if (a.fields != b.fields || a.needed != b.needed || a.field != b.field)
        return "fields, needed or field";
    if (a.kind == LineKind::bad && describe_bad_line(a) != describe_bad_line(b))
        return "description";
    return {};
}

TEST(SubjectLines, OnePassReadsAsTheLongWay)
{
    const std::vector<std::string> all = lines();
    for (const Reading& reading : every_reading()) {
        std::string scratch_fast, scratch_slow;
        for (const std::string& line : all) {
            const std::string wrong = difference(read_subject_line(line, reading, scratch_fast),
                                                 read_subject_line_the_long_way(line, reading, scratch_slow));
            ASSERT_EQ(wrong, "") << testing::PrintToString(line) << " delimiter " << static_cast<int>(reading.delimiter)
                                 << " decimal " << static_cast<int>(reading.decimal);
        }
    }
}

// next_line against a byte at a time, at every start in texts of line ends
// and of bytes one bit from them (the word search looks at bytes by their bits).
TEST(SubjectLines, NextLineFindsEveryLineEnd)
{
    const std::string bytes = "a\r\n\x8A\x8D\x0B\x0C\x0E\x80\xFF\x00";
    std::uint64_t state = 3;
    for (int t = 0; t < 20000; ++t) {
        std::string text;
        const int length = static_cast<int>(next_random(state) % 40);
        for (int k = 0; k < length; ++k)
            text += bytes[next_random(state) % 12];
        for (std::size_t pos = 0; pos <= text.size(); ++pos) {
            std::size_t end = pos;
            while (end < text.size() && text[end] != '\n' && text[end] != '\r')
                ++end;
            const bool ended = end < text.size();
            const std::size_t next =
                !ended ? end : text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
            const NextLine n = next_line(text, pos);
            ASSERT_EQ(n.line.data(), text.data() + pos);
            ASSERT_EQ(n.line.size(), end - pos) << testing::PrintToString(text) << " from " << pos;
            ASSERT_EQ(n.next, next) << testing::PrintToString(text) << " from " << pos;
            ASSERT_EQ(n.ended, ended) << testing::PrintToString(text) << " from " << pos;
        }
    }
}

}  // namespace
