// The subjects reader on any bytes: every line alone gives a finite point, a
// skip or a bad line; and a whole run gives the same bytes however the input
// is cut into blocks and chunks and on however many threads.
#include "files/subjects.h"

#include "tests/fuzz/stations_harness.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace foot;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    Layout columns;
    parse_columns("z,name,x,y", columns);
    std::string scratch;
    for (const Layout& layout : {Layout{}, columns}) {
        std::size_t pos = 0;
        while (pos <= bytes.size()) {
            const std::size_t lf = bytes.find('\n', pos);
            const std::string_view line =
                std::string_view(bytes).substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
            const SubjectLine s = read_subject_line(line, layout, scratch);
            if (s.kind == LineKind::point && !(std::isfinite(s.y) && std::isfinite(s.x)))
                std::abort();
            if (lf == std::string::npos)
                break;
            pos = lf + 1;
        }
    }

    StationsOptions whole;
    StationsOptions cut;
    cut.read_block = 1 + data[0] % 7;
    cut.chunk = 1 + data[1] % 13;
    cut.jobs = 1 + data[1] / 128;
    const harness::Run a = harness::stations(bytes, whole), b = harness::stations(bytes, cut);
    if (a.status != b.status || a.out != b.out)
        std::abort();
    return 0;
}
