#include "driver/run.h"

#include "driver/options.h"
#include "driver/question.h"
#include "files/number.h"
#include "files/open.h"
#include "files/pointfile.h"
#include "files/result.h"
#include "picture/svg.h"
#include "solver/solver.h"
#include "stations/place.h"
#include "stations/stations.h"

#include <string>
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
    return result_message(fp2, text) ? 1 : 255;
}

// What a two-argument run read; its picture draws the same question.
struct PointQuestion {
    const char* name = nullptr;  // the point file's, as given
    bool read = false;           // the point file was opened and read
    PointFile p;
    double a = 0;                // the parameter as read, its sign included
};

// The two-argument run; nothing after A is ever read.
int point_run(const CommandLine& command, int first, std::FILE* out, PointQuestion& asked)
{
    constexpr double zero = 0;
    const int argc = command.argc - first + 1;
    const char* const* argv = command.argv + first - 1;
    asked.a = argc > 2 && argv[2] != nullptr ? read_number(argv[2]) : 0;
    const double a = asked.a;

    const char* name = argc > 1 ? argv[1] : nullptr;
    asked.name = name;
    if (name == nullptr)
        return cannot_open(out, "(null)");
    const wchar_t* wide = command.wide_argv != nullptr ? command.wide_argv[first] : nullptr;
    asked.read = read_point_file(FileName{name, wide}, asked.p);
    if (!asked.read)
        return cannot_open(out, name);
    const PointFile& p = asked.p;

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

// The picture of a two-argument run, drawn after it from the question it
// read (the point file may be temp.txt, rewritten since): whatever happens
// here, the run's temp.txt, standard output and status stay as they were.
void point_picture(const PointQuestion& asked, const FileName& svg, std::FILE* err)
{
    const auto no_picture = [&](const std::string& why) {
        refuse(err, std::string("no picture ") + svg.narrow + ": " + why);
    };
    if (!asked.read)
        return no_picture(std::string("cannot open ") + (asked.name != nullptr ? asked.name : "(null)"));
    const PointFile& p = asked.p;
    const Posed posed = pose(p, asked.a);
    if (const std::string why = no_clothoid(posed, asked.name); !why.empty())
        return no_picture(why);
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
    if (given > 3)
        return refuse(io.err, std::string("unexpected argument ") + command.argv[first + 3]);
    StationsOptions o;
    o.point_file = file_name(command, first);
    o.parameter = given > 1 ? command.argv[first + 1] : nullptr;
    o.subjects = file_name(command, given > 2 ? first + 2 : 0);
    o.output = file_name(command, options.output);
    o.svg = file_name(command, options.svg);
    o.style = options.style;
    if (options.columns != nullptr) {
        const std::string wrong = parse_columns(options.columns, o.layout);
        if (!wrong.empty())
            return refuse(io.err, wrong);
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
    PointQuestion asked;
    const int status = point_run(command, options.positional, io.out, asked);
    if (options.svg != 0)
        point_picture(asked, file_name(command, options.svg), io.err);
    return status;
}

int run(int argc, const char* const* argv, std::FILE* out)
{
    return run(CommandLine{argc, argv}, Streams{stdin, out, stderr});
}

}  // namespace foot
