#include "driver/run.h"

#include "driver/options.h"
#include "driver/question.h"
#include "files/number.h"
#include "files/open.h"
#include "files/pointfile.h"
#include "files/result.h"
#include "solver/solver.h"
#include "picture/svg.h"
#include "stations/place.h"
#include "stations/stations.h"


#include <thread>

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
bool read_question(const FileName& name, PointFile& points)
{
    std::FILE* fp1 = open_file(name, Access::read);
    if (fp1 == nullptr)
        return false;
    const bool ok = read_point_file(fp1, points);
    std::fclose(fp1);
    return ok;
}

// Status 1 after a message, 255 when it could not be written completely.
int message(ResultFile& fp2, Message text)
{
    return result_message(fp2, text) ? 1 : 255;
}

// The two-argument run; nothing after A is ever read.
int point_run(const CommandLine& command, int first, std::FILE* out)
{
    constexpr double zero = 0;
    const int argc = command.argc - first + 1;
    const char* const* argv = command.argv + first - 1;
    const double a = argc > 2 && argv[2] != nullptr ? read_number(argv[2]) : 0;

    const char* name = argc > 1 ? argv[1] : nullptr;
    PointFile p;
    if (name == nullptr)
        return cannot_open(out, "(null)");
    const wchar_t* wide = command.wide_argv != nullptr ? command.wide_argv[first] : nullptr;
    if (!read_question(FileName{name, wide}, p))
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

FileName file_name(const CommandLine& command, int index);

// The picture of a two-argument run, drawn after it: whatever happens here,
// the run's temp.txt, standard output and status stay as they were.
void point_picture(const CommandLine& command, const Options& options, std::FILE* err)
{
    const int first = options.positional;
    const FileName name = file_name(command, first);
    const FileName svg = file_name(command, options.svg);
    const auto no_picture = [&](const std::string& why) {
        std::fprintf(err, "clothoid-foot: no picture %s: %s\n", svg.narrow, why.c_str());
        std::fflush(err);
    };
    PointFile p;
    std::FILE* fp1 = name.narrow != nullptr ? open_file(name, Access::read) : nullptr;
    const bool read = fp1 != nullptr && read_point_file(fp1, p);
    if (fp1 != nullptr)
        std::fclose(fp1);
    if (!read)
        return no_picture(std::string("cannot open ") + (name.narrow != nullptr ? name.narrow : "(null)"));
    const char* parameter = first + 1 < command.argc ? command.argv[first + 1] : nullptr;
    const Posed posed = pose(p, parameter != nullptr ? read_number(parameter) : 0);
    if (posed.setup == Setup::no_parameter)
        return no_picture("the clothoid parameter A is missing or 0");
    if (posed.setup == Setup::no_clothoid)
        return no_picture(std::string(name.narrow) + " lacks an hp1 or hp2 line with two values");
    Picture picture{make_clothoid(posed.q), p.hpx, p.hpy, {}, 0};
    if (p.have_hp3) {
        picture.shots.push_back(Shot{"hp3", p.sx, p.sy, place(picture.clothoid, p.sx, p.sy)});
        picture.points = 1;
    }
    if (!write_svg(svg, picture))
        no_picture("cannot write it");
}

FileName file_name(const CommandLine& command, int index)
{
    if (index <= 0 || index >= command.argc || command.argv[index] == nullptr)
        return FileName{nullptr};
    return FileName{command.argv[index],
                    command.wide_argv != nullptr ? command.wide_argv[index] : nullptr};
}

// clothoid-foot --stations [OPTIONS] POINTFILE A [SUBJECTS]
int stations(const CommandLine& command, const Options& options, const Streams& io)
{
    const int first = options.positional;
    const int given = command.argc - first;
    if (given > 3) {
        std::fprintf(io.err, "clothoid-foot: unexpected argument %s\n", command.argv[first + 3]);
        std::fflush(io.err);
        return 1;
    }
    StationsOptions o;
    o.point_file = file_name(command, first);
    o.parameter = given > 1 ? command.argv[first + 1] : nullptr;
    o.subjects = file_name(command, given > 2 ? first + 2 : 0);
    o.output = file_name(command, options.output);
    o.svg = file_name(command, options.svg);
    o.style = options.style;
    if (options.columns != nullptr) {
        const std::string wrong = parse_columns(options.columns, o.layout);
        if (!wrong.empty()) {
            std::fprintf(io.err, "clothoid-foot: %s\n", wrong.c_str());
            std::fflush(io.err);
            return 1;
        }
    }
    const unsigned cores = std::thread::hardware_concurrency();
    o.jobs = options.jobs > 0 ? options.jobs : cores > 0 ? static_cast<int>(cores) : 1;
    return stations_run(o, io.in, io.out, io.err);
}

int print(std::FILE* stream, const char* text)
{
    std::fputs(text, stream);
    return std::fflush(stream) == 0 && !std::ferror(stream) ? 0 : 255;
}

}  // namespace

int run(const CommandLine& command, const Streams& io)
{
    const Options options = parse_options(command.argc, command.argv);
    switch (options.mode) {
    case Mode::help:
        return print(io.out, usage_text);
    case Mode::version:
        return print(io.out, version_text);
    case Mode::refused:
        std::fprintf(io.err, "%s\n", options.error.c_str());
        std::fflush(io.err);
        return 1;
    case Mode::stations:
        return stations(command, options, io);
    case Mode::point_run:
        break;
    }
    const int status = point_run(command, options.positional, io.out);
    if (options.svg != 0)
        point_picture(command, options, io.err);
    return status;
}

int run(int argc, const char* const* argv, std::FILE* out)
{
    return run(CommandLine{argc, argv}, Streams{stdin, out, stderr});
}

}  // namespace foot
