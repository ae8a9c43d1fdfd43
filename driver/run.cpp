#include "driver/run.h"

#include "driver/question.h"
#include "files/number.h"
#include "files/pointfile.h"
#include "files/result.h"
#include "solver/solver.h"


namespace foot {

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
    const bool ok = read_point_file(fp1, points);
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
    constexpr double zero = 0;
    const double a = argc > 2 && argv[2] != nullptr ? read_number(argv[2]) : 0;

    const char* name = argc > 1 ? argv[1] : nullptr;
    PointFile p;
    if (name == nullptr)
        return cannot_open(out, "(null)");
    if (!read_question(name, p))
        return cannot_open(out, name);

    ResultFile fp2;
    if (!result_open(fp2))
        return cannot_open(out, "temp.txt");

    const Posed posed = pose(p, a);
    if (posed.setup == Setup::no_parameter)
        return message(fp2, Message::parameter);
    if (posed.setup == Setup::no_clothoid || !p.have_hp3)
        return message(fp2, Message::no_answer);

    const Foot foot = solve(posed.q);
    switch (foot.reason) {
    case Reason::start_normal:
        write_segment(fp2, p.bpy, p.bpx, p.sy, p.sx);
        write_station(fp2, StationTag::untagged, p.bpy, p.bpx, zero, zero);
        result_close(fp2);
        return 1;
    case Reason::answer:
        write_segment(fp2, foot.y, foot.x, p.sy, p.sx);
        write_station(fp2, StationTag::ch, foot.y, foot.x, zero, foot.l);
        return result_close(fp2) ? 0 : 255;
    case Reason::behind:
    case Reason::first_past_right_angle:
    case Reason::later_past_right_angle:
    case Reason::no_rest:
    case Reason::not_finite:
        break;
    }
    return message(fp2, Message::no_answer);
}

}  // namespace foot
