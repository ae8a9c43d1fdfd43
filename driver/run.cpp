#include "driver/run.h"

#include "driver/options.h"
#include "files/open.h"
#include "runs/point_run.h"
#include "runs/stations.h"

#include <string>
#include <thread>

namespace foot {

namespace {

// One line on standard error; status 1.
int refuse(std::FILE* err, const std::string& line)
{
    std::fprintf(err, "clothoid-foot: %s\n", line.c_str());
    std::fflush(err);
    return 1;
}

FileName file_name(const CommandLine& command, int index)
{
    if (index <= 0 || index >= command.argc || command.argv[index] == nullptr)
        return FileName{nullptr};
    return FileName{command.argv[index],
                    command.wide_argv != nullptr ? command.wide_argv[index] : nullptr};
}

// clothoid-foot --stations [OPTIONS] POINTFILE A [SUBJECTS]
int stations(const CommandLine& command, const Options& options, const Streams& io, const RunContext& context)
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
    return stations_run(o, io.in, io.out, io.err, context);
}

int print(std::FILE* stream, const char* text)
{
    std::fputs(text, stream);
    return std::fflush(stream) == 0 && !std::ferror(stream) ? 0 : 255;
}

}  // namespace

int run(const CommandLine& command, const Streams& io, const RunContext& context)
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
        return stations(command, options, io, context);
    case Mode::point_run:
        break;
    }
    const int first = options.positional;
    const int given = command.argc - first;
    PointQuestion asked;
    const int status = point_run(file_name(command, first), given > 1 ? command.argv[first + 1] : nullptr,
                                 io.out, asked);
    if (options.svg != 0)
        point_picture(asked, file_name(command, options.svg), io.err, context);
    return status;
}

int run(int argc, const char* const* argv, std::FILE* out)
{
    return run(CommandLine{argc, argv}, Streams{stdin, out, stderr});
}

}  // namespace foot
