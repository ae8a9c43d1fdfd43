#include "runs/stations.h"

#include "files/number.h"
#include "files/output.h"
#include "files/pointfile.h"
#include "picture/svg.h"
#include "runs/progress.h"
#include "runs/stream.h"
#include "solver/place.h"
#include "solver/question.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace foot {

namespace {

struct Shared {
    Clothoid clothoid;
    Reading reading;
    RowStyle style;
    bool picture;  // keep the points for a picture
};

Done work_rows(const Shared& s, const Work& w)
{
    Done done;
    std::string& out = done.rows;
    out.reserve(w.text.size() * 3 + 64);
    std::string scratch;
    long long number = w.first_line;
    std::size_t pos = 0;
    while (pos < w.text.size()) {
        const NextLine next = next_line(w.text, pos);
        const std::string_view line = next.line;
        pos = next.next;
        const long long this_line = number++;
        if (line.size() > longest_line) {
            done.bad_line(this_line, Why::overlong, {});
            add_bad_line_row(out, s.style, this_line);
            continue;
        }
        if (this_line == w.header_line && is_header(line, s.reading))
            continue;
        const SubjectLine subject = read_subject_line(line, s.reading, scratch);
        if (subject.kind == LineKind::skip)
            continue;
        if (subject.kind == LineKind::bad) {
            done.bad_line(this_line, subject.why, describe_bad_line(subject));
            add_bad_line_row(out, s.style, this_line);
            continue;
        }
        ++done.points;
        const Placed placed = place(s.clothoid, subject.x, subject.y);
        add_point_rows(out, s.style, subject.name, subject.y_text, subject.x_text, placed);
        if (s.picture)
            done.shots.push_back(Shot{std::string(subject.name), subject.x, subject.y, placed});
    }
    if (w.overlong_line != 0) {
        done.bad_line(w.overlong_line, Why::overlong, {});
        add_bad_line_row(out, s.style, w.overlong_line);
    }
    return done;
}

int refuse(std::FILE* err, const std::string& line)
{
    std::fprintf(err, "clothoid-foot: %s\n", line.c_str());
    std::fflush(err);
    return 1;
}

bool is_standard(const FileName& name)
{
    return name.narrow == nullptr || std::strcmp(name.narrow, "-") == 0;
}

// The outputs, found before anything is read. One that is a regular file, or
// none yet, must be neither an input nor the other output: empty, or the
// line that says which.
std::string find_outputs(const StationsOptions& o, std::FILE* in, OutputTarget& csv, OutputTarget& svg)
{
    struct Given {
        const char* option;
        const FileName& name;
        OutputTarget& target;
    };
    const Given outputs[] = {{"-o", o.output, csv}, {"--svg", o.svg, svg}};
    for (const Given& g : outputs) {
        if (g.name.narrow == nullptr)
            continue;
        g.target = find_target(g.name);
        if (g.target.error != 0)
            return cannot_create(g.name.narrow, g.target.error);
    }
    struct Source {
        std::string what;
        FileIdentity identity;
    };
    const char* point_name = o.point_file.narrow != nullptr ? o.point_file.narrow : "(null)";
    const Source inputs[] = {
        {std::string("the point file ") + point_name, identify(o.point_file)},
        is_standard(o.subjects) ? Source{"the subjects file (standard input)", identify(in)}
                                : Source{std::string("the subjects file ") + o.subjects.narrow, identify(o.subjects)},
    };
    const auto replaced = [](const FileName& name, const OutputTarget& t) {
        return name.narrow != nullptr && t.placing == Placing::replace;
    };
    for (const Given& g : outputs) {
        if (!replaced(g.name, g.target))
            continue;
        for (const Source& input : inputs)
            if (same_file(g.target.identity, input.identity))
                return std::string(g.option) + " " + g.name.narrow + " is " + input.what;
    }
    if (replaced(o.output, csv) && replaced(o.svg, svg) && same_file(csv.identity, svg.identity))
        return std::string("-o ") + o.output.narrow + " and --svg " + o.svg.narrow + " are one file";
    return {};
}

// One summary of the bad lines on err; status 1 when no line gave a point.
int summarise(const Tally& tally, std::FILE* err)
{
    if (tally.bad_lines == 0)
        return 0;
    std::fprintf(err, "clothoid-foot: %lld %s, %lld bad %s\n", tally.points, tally.points == 1 ? "point" : "points",
                 tally.bad_lines, tally.bad_lines == 1 ? "line" : "lines");
    for (const BadLine& bad : tally.first_bad)
        std::fprintf(err, "clothoid-foot: line %lld: %s\n", bad.line, bad.why.c_str());
    if (tally.bad_lines > static_cast<long long>(tally.first_bad.size()))
        std::fprintf(err, "clothoid-foot: and %lld more\n",
                     tally.bad_lines - static_cast<long long>(tally.first_bad.size()));
    std::fflush(err);
    return tally.points == 0 ? 1 : 0;
}

}  // namespace

int stations_run(const StationsOptions& o, std::FILE* in, std::FILE* out, std::FILE* err,
                 const RunContext& context)
{
    OutputTarget csv_target, svg_target;
    if (const std::string why = find_outputs(o, in, csv_target, svg_target); !why.empty())
        return refuse(err, why);

    // The clothoid, read as the two-argument run reads it.
    const char* point_name = o.point_file.narrow != nullptr ? o.point_file.narrow : "(null)";
    PointFile points;
    if (o.point_file.narrow == nullptr)
        return refuse(err, "no point file given; clothoid-foot --help tells how to use it");
    if (int error = 0; !read_point_file(o.point_file, points, &error))
        return refuse(err, cannot_open(point_name, error));
    // A must be a number as a whole here: a run of many points can't start
    // from a parameter read in part.
    double a = 0;
    if (o.parameter != nullptr) {
        const std::optional<double> whole = read_whole_number(o.parameter);
        if (!whole)
            return refuse(err, std::string("the clothoid parameter A must be a number, not ") + o.parameter);
        a = *whole;
    }
    Posed posed = pose(points, a);
    if (const std::string why = no_clothoid(posed, point_name); !why.empty())
        return refuse(err, why);
    // hp1 and hp2 stay as the two-argument run reads them, but say so.
    if (const std::string partly = partly_read_values(points); !partly.empty()) {
        std::size_t start = 0;
        for (std::size_t end; (end = partly.find('\n', start)) != std::string::npos; start = end + 1)
            std::fprintf(err, "clothoid-foot: warning: %s: %s\n", point_name, partly.substr(start, end - start).c_str());
        std::fflush(err);
    }
    posed.q.scale = o.scale;
    const Shared shared{make_clothoid(posed.q), o.reading, o.style, o.svg.narrow != nullptr};
    Picture picture{shared.clothoid, points.hpx, points.hpy, {}, 0, o.style.frame};

    std::FILE* input = in;
    if (!is_standard(o.subjects)) {
        errno = 0;
        input = open_file(o.subjects, Access::read);
        if (input == nullptr)
            return refuse(err, cannot_open(o.subjects.narrow, errno));
    }
    const char* input_name = is_standard(o.subjects) ? "standard input" : o.subjects.narrow;
    const auto close_input = [&]() {
        if (input != in)
            std::fclose(input);
    };

    // Each output under a temporary name until both are complete.
    Output csv, svg;
    Sink sink{out};
    if (shared.picture)
        sink.picture = &picture;
    if (o.output.narrow != nullptr) {
        if (!csv.open(csv_target, context.temps)) {
            close_input();
            return refuse(err, csv.error());
        }
        sink.file = csv.file();
    }
    const auto cannot = [err](const std::string& line) {
        std::fprintf(err, "clothoid-foot: %s\n", line.c_str());
        std::fflush(err);
        return 255;
    };

    std::string header;
    if (o.style.line_ends == LineEnds::crlf && o.excel_mark == ExcelMark::written)
        header = "\xEF\xBB\xBF";  // a spreadsheet then reads the names as UTF-8
    add_header(header, o.style);
    Progress progress(err);
    sink.progress = &progress;
    int read_error = 0;
    const Input got = stream(
        input, StreamSizes{o.read_block, o.chunk, o.jobs, context.stop},
        [&shared, &context](const Work& w) { return context.stopped() ? Done{} : work_rows(shared, w); }, sink,
        header, read_error);
    close_input();
    progress.clear();

    // An incomplete output goes: each Output not committed removes its
    // temporary file.
    if (context.stopped())
        return cannot("stopped");
    const bool to_standard = o.output.narrow == nullptr;
    const bool standard_written =
        !to_standard || (!sink.failed && std::fflush(out) == 0 && std::ferror(out) == 0);
    if (got == Input::unreadable)
        return refuse(err, cannot_open(input_name, read_error));
    if (got == Input::failed)
        return refuse(err, cannot_read(input_name, read_error));
    if (!standard_written)
        return cannot("cannot write standard output");
    std::vector<Output*> outputs;
    if (!to_standard)
        outputs.push_back(&csv);
    if (shared.picture && !sink.failed) {
        if (!svg.open(svg_target, context.temps))
            return cannot(svg.error());
        svg.put(svg_text(picture));
        outputs.push_back(&svg);
    }
    if (std::string why; !commit_together(outputs, why))
        return cannot(why);
    return summarise(sink.tally, err);
}

}  // namespace foot
