// A whole stations run on any subjects: status 0, one header, then one row
// for every line that is a point or a bad line, each row well formed (nine
// fields, or ten with --all), its status from the list, its numbers finite.
#include "files/marks.h"
#include "files/number.h"
#include "files/subjects.h"
#include "runs/stream.h"

#include "tests/fuzz/stations_harness.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace foot;

namespace {

// RFC 4180 fields of one row; false when it isn't well formed.
bool fields_of(std::string_view row, std::vector<std::string>& fields)
{
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        std::string field;
        if (i < row.size() && row[i] == '"') {
            ++i;
            for (;; ++i) {
                if (i == row.size())
                    return false;
                if (row[i] == '"') {
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += row[i];
            }
        } else {
            while (i < row.size() && row[i] != ',') {
                if (row[i] == '"' || row[i] == '\n' || row[i] == '\r')
                    return false;
                field += row[i++];
            }
        }
        fields.push_back(field);
        if (i == row.size())
            return true;
        if (row[i] != ',')
            return false;
        ++i;
    }
}

// The lines a run must give a row for: the decoded contents up to a Ctrl-Z,
// without blank lines, comments and a header.
std::size_t expected_rows(const std::string& bytes)
{
    MarkDecoder marks(Wide::utf8);
    std::string scratch, tail;
    std::string text(marks.decode(bytes, scratch));
    text += marks.finish(tail);
    std::size_t rows = 0, pos = 0;
    bool first = true;
    while (pos < text.size()) {
        const NextLine next = next_line(text, pos);
        const std::string_view line = next.line;
        pos = next.next;
        if (line.size() <= longest_line && is_skipped(line))
            continue;
        const bool header = first && line.size() <= longest_line && is_header(line, Reading{});
        first = false;
        rows += header ? 0 : 1;
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    StationsOptions o;
    o.style.rows = data[0] & 1 ? Rows::one_per_foot : Rows::one_per_point;
    o.style.numbers = data[0] & 2 ? Numbers::exact : Numbers::three_decimals;
    o.jobs = data[0] & 4 ? 3 : 1;
    const harness::Run r = harness::stations(bytes, o);
    // 1 only when every line read was bad (checked below, row by row).
    if (r.status != 0 && r.status != 1)
        std::abort();
    const std::size_t columns = o.style.rows == Rows::one_per_foot ? 10 : 9;
    static const std::set<std::string> statuses = {"answer", "start-normal", "behind", "past-right-angle",
                                                   "no-rest", "not-finite", "bad-line"};
    std::vector<std::string> fields;
    std::size_t rows = 0, points_and_bad_lines = 0;
    std::size_t pos = r.out.find('\n') + 1;
    long long last_line = 0;
    while (pos < r.out.size()) {
        const std::size_t lf = r.out.find('\n', pos);
        if (lf == std::string::npos || !fields_of(std::string_view(r.out).substr(pos, lf - pos), fields)
            || fields.size() != columns || statuses.count(fields[8]) == 0)
            std::abort();
        // Rows of one point with several feet share everything but the foot.
        const bool repeat = o.style.rows == Rows::one_per_foot && fields[9] == "0" && rows > 0
                            && fields[7] != "0" && fields[7] != "1";
        if (r.status == 1 && fields[8] != "bad-line")
            std::abort();
        if (fields[8] == "bad-line") {
            const long long line = std::atoll(fields[0].c_str());
            if (line <= last_line)
                std::abort();
            last_line = line;
        } else {
            for (std::size_t f = 1; f <= 6; ++f)
                if (!fields[f].empty() && !std::isfinite(read_whole_number(fields[f]).value_or(NAN)))
                    std::abort();
            if ((fields[8] == "answer" || fields[8] == "start-normal") && fields[7] == "0")
                std::abort();
        }
        points_and_bad_lines += repeat ? 0 : 1;
        ++rows;
        pos = lf + 1;
    }
    if (r.status == 1 && rows == 0)
        std::abort();
    if (o.style.rows == Rows::one_per_point && rows != expected_rows(bytes))
        std::abort();
    if (points_and_bad_lines > expected_rows(bytes))
        std::abort();
    return 0;
}
