#include "run.h"

#include "../files/number.h"
#include "../files/pointfile.h"
#include "../files/result.h"
#include "../geometry/geometry.h"
#include "../solver/solver.h"

#include <cmath>

namespace {

int cannot_open(std::FILE* out, const char* name)
{
    std::fputs("cannot open : ", out);
    std::fputs(name, out);
    std::fputs("\r\n", out);
    std::fflush(out);
    return 1;
}

// Opens, reads and closes the point file; a file that opens but can't be
// read counts as one that can't be opened.
bool read_question(const char* name, PointFile& points)
{
    std::FILE* fp1 = std::fopen(name, "rb");
    if (fp1 == nullptr)
        return false;
    bool ok = read_point_file(fp1, points);
    std::fclose(fp1);
    return ok;
}

int message(ResultFile& fp2, Message text)
{
    result_message(fp2, text);
    return 1;
}

}  // namespace

int run(int argc, const char* const* argv, std::FILE* out)
{
    double zero = 0;
    double pi = std::atan2(0.0, -1.0);
    double a = argc > 2 && argv[2] != nullptr ? read_number(argv[2]) : 0;

    const char* name = argc > 1 ? argv[1] : nullptr;
    PointFile p;
    if (name == nullptr)
        return cannot_open(out, "(null)");
    if (!read_question(name, p))
        return cannot_open(out, name);

    ResultFile fp2;
    if (!result_open(fp2))
        return cannot_open(out, "temp.txt");

    double angle = pola(p.hpx - p.bpx, p.hpy - p.bpy);
    wl_henkan(angle, p.bpx, p.bpy, p.sx, p.sy);
    double curve = 1;
    if (a < 0) {
        curve = -1;
        a = std::fabs(a);
    }
    if (a == 0)
        return message(fp2, Message::parameter);
    if (!p.complete())
        return message(fp2, Message::no_answer);
    if (henkan.x < 0)
        return message(fp2, Message::no_answer);
    if (henkan.x == 0) {
        write_segment(fp2, p.bpy, p.bpx, p.sy, p.sx);
        write_station(fp2, false, p.bpy, p.bpx, zero, zero);
        result_close(fp2);
        return 1;
    }
    Question q{a, curve, angle, pi, zero, p.bpx, p.bpy, p.sx, p.sy};
    return normal_foot(q, fp2);
}
