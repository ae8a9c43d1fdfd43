/*
 * Answers one point question through temp.txt, then can draw the same question as a picture.
 * point_run fills the caller's PointQuestion with the points and A, poses and solves them, and
 * writes a segment with a station, or a message. point_picture has to come after it, because it
 * poses the question again from that PointQuestion and doesn't reread the file. A picture that
 * fails costs one line on err and yields no status.
 */
#include "runs/point_run.h"

#include "files/number.h"
#include "files/output.h"
#include "files/result.h"
#include "picture/svg.h"
#include "alignment/place.h"
#include "solver/question.h"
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

// One line on standard error; status 1.
int refuse(std::FILE* err, const std::string& line)
{
    std::fprintf(err, "clothoid-foot: %s\n", line.c_str());
    std::fflush(err);
    return 1;
}

// Status 1 after a message, 255 when it could not be written completely.
int message(ResultFile& fp2, Message text)
{
    // The message itself means status 1, so even a completely written one never gives 0.
    return result_message(fp2, text) ? 1 : 255;
}

}  // namespace

int point_run(const FileName& point_file, const char* parameter, std::FILE* out, PointQuestion& asked)
{
    constexpr double zero = 0;
    asked.a = parameter != nullptr ? read_number(parameter) : 0;
    const double a = asked.a;

    // Name and A are stored before the first early return, so point_picture can still name the
    // file after a failed read.
    const char* name = point_file.narrow;
    asked.name = name;
    asked.wide_name = point_file.wide;
    if (name == nullptr)
        return cannot_open(out, "(null)");
    asked.read = read_point_file(point_file, asked.p, &asked.read_error);
    if (!asked.read)
        return cannot_open(out, name);
    const PointFile& p = asked.p;

    // Opened only once the points are in memory: the point file may itself be temp.txt.
    ResultFile fp2;
    if (!result_open(fp2))
        return cannot_open(out, "temp.txt");

    const Posed posed = pose(p, a);
    if (posed.setup == Setup::no_parameter)
        return message(fp2, Message::parameter);
    // Without hp3 there is a curve but no point to project, which gets the same message as no
    // curve.
    if (posed.setup == Setup::no_clothoid || !p.have_hp3)
        return message(fp2, Message::no_answer);

    const Foot foot = solve(posed.q);
    switch (foot.reason) {
    // The foot is the start point itself: station and offset are written as zero, untagged, and
    // the status is 1 although a result was written.
    case Reason::start_normal:
        write_segment(fp2, p.bpy, p.bpx, p.sy, p.sx);
        write_station(fp2, StationTag::untagged, p.bpy, p.bpx, zero, zero);
        return result_close(fp2) ? 1 : 255;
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

void point_picture(const PointQuestion& asked, const FileName& svg, const PictureOptions& options, std::FILE* err,
                   const RunContext& context)
{
    // Drops the 1 that refuse returns, since the run's status is already settled.
    const auto no_picture = [&](const std::string& why) {
        refuse(err, std::string("no picture ") + svg.narrow + ": " + why);
    };
    if (!asked.read)
        return no_picture(cannot_open(asked.name != nullptr ? asked.name : "(null)", asked.read_error));
    const PointFile& p = asked.p;
    const Posed posed = pose(p, asked.a);
    if (const std::string why = no_clothoid(posed, asked.name); !why.empty())
        return no_picture(why);
    Picture picture{make_clothoid(posed.q), p.hpx, p.hpy, {}, 0};
    picture.asked = options;
    // Without hp3 the curve is still drawn, with no shot on it. Shot takes x before y, the reverse
    // of write_segment.
    if (p.have_hp3) {
        picture.shots.push_back(Shot{"hp3", p.sx, p.sy, place(picture.clothoid, p.sx, p.sy)});
        picture.points = 1;
    }
    // Never over what the run read or wrote.
    const OutputTarget target = find_target(svg);
    if (target.error != 0)
        return no_picture(cannot_create(svg.narrow, target.error));
    // Files are compared by identity, not by the spelling of their names.
    if (target.placing == Placing::replace) {
        if (same_file(target.identity, identify(FileName{asked.name, asked.wide_name})))
            return no_picture(std::string("it is the point file ") + asked.name);
        if (same_file(target.identity, identify(FileName{"temp.txt", L"temp.txt"})))
            return no_picture("it is the result file temp.txt");
    }
    Output out;
    if (!out.open(target, context.temps))
        return no_picture(out.error());
    out.put(svg_text(picture));
    if (std::string why; !commit_together({&out}, why))
        no_picture(why);
}

}  // namespace foot
