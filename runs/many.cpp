#include "runs/many.h"

#include "runs/progress.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace foot {

std::string find_outputs(const ManyLines& m, std::FILE* in, OutputTargets& targets)
{
    OutputTarget& csv = targets.csv;
    OutputTarget& svg = targets.svg;
    struct Given {
        const char* option;
        const FileName& name;
        OutputTarget& target;
    };
    const Given outputs[] = {{"-o", m.output, csv}, {"--svg", m.svg, svg}};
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
    std::vector<Source> inputs;
    for (const NamedInput& input : m.inputs)
        inputs.push_back(Source{input.what, identify(input.name)});
    inputs.push_back(is_standard_input(m.subjects)
                         ? Source{"the subjects file (standard input)", identify(in)}
                         : Source{std::string("the subjects file ") + m.subjects.narrow, identify(m.subjects)});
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
    if (replaced(m.output, csv) && replaced(m.svg, svg) && same_file(csv.identity, svg.identity))
        return std::string("-o ") + m.output.narrow + " and --svg " + m.svg.narrow + " are one file";
    return {};
}

namespace {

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

// How a hint names a delimiter: in words, and as --delimiter takes it.
const char* delimiter_words(Delimiter d)
{
    return d == Delimiter::semicolon ? "semicolons" : d == Delimiter::tab ? "tabs" : "commas";
}
const char* delimiter_option(Delimiter d)
{
    return d == Delimiter::semicolon ? "';'" : d == Delimiter::tab ? "tab" : ",";
}

bool meets(const Extent& a, const Extent& b)
{
    return !a.empty && !b.empty && a.y_min <= b.y_max && b.y_min <= a.y_max && a.x_min <= b.x_max
        && b.x_min <= a.x_max;
}

// The hints that apply, one line each on err (see the table in many.h).
void give_hints(const ManyLines& m, const Tally& tally, const FileReading& file, std::FILE* err)
{
    std::vector<std::string> hints;
    const Reading& r = file.reading();
    const std::string& line = file.first_line();
    if (tally.points == 0 && tally.bad_lines > 0 && !line.empty()) {
        if ((r.delimiter == Delimiter::semicolon || r.delimiter == Delimiter::tab) && r.decimal == DecimalMark::point) {
            Reading comma = r;
            comma.decimal = DecimalMark::comma;
            if (gives_point(line, comma))
                hints.push_back(std::string("the numbers have decimal commas: try ")
                                + (file.delimiter_given() ? "" : "--delimiter " + std::string(delimiter_option(r.delimiter)) + " ")
                                + "--decimal-comma" + (r.point_forced ? " without --decimal-point" : ""));
        }
        bool split = false;
        for (Delimiter d : {Delimiter::comma, Delimiter::semicolon, Delimiter::tab}) {
            Reading other = r;
            other.delimiter = d;
            if (d != r.delimiter && !split && gives_point(line, other)) {
                hints.push_back(std::string("the fields are separated by ") + delimiter_words(d) + ": try --delimiter "
                                + delimiter_option(d));
                split = true;
            }
        }
        Reading blank = r;
        blank.delimiter = Delimiter::any;
        if (!split && file.delimiter_given() && gives_point(line, blank))
            hints.push_back("the fields are separated by white space: try without --delimiter");
    }
    if (tally.points > 0 && !meets(tally.extent, m.reach)) {
        const Extent& e = tally.extent;
        if (meets(Extent{e.x_min, e.y_min, e.x_max, e.y_max, false}, m.reach)) {
            std::string columns;
            if (r.layout.by_count) {
                std::string scratch;
                const SubjectLine s = read_subject_line(line, r, scratch);
                columns = s.kind == LineKind::point && s.name.empty() ? "x,y" : "name,x,y";
            } else {
                Layout exchanged = r.layout;
                std::swap(exchanged.y, exchanged.x);
                columns = columns_list(exchanged, m.words);
            }
            hints.push_back("northing and easting may be exchanged: try --columns " + columns);
        }
    }
    if (tally.points > 0 && m.clothoid.length > 0) {
        // The farthest corner of the points' box from the start.
        const Extent& e = tally.extent;
        const double dy = std::fmax(std::fabs(e.y_min - m.clothoid.y), std::fabs(e.y_max - m.clothoid.y));
        const double dx = std::fmax(std::fabs(e.x_min - m.clothoid.x), std::fabs(e.x_max - m.clothoid.x));
        const double far = std::hypot(dy, dx) / m.clothoid.length;
        // Within --scale's range, 1e-6 to 1e9.
        const double smaller = m.clothoid.scale / 1000, larger = m.clothoid.scale * 1000;
        char text[160];
        if (far >= 1e-4 && far <= 1e-2 && smaller >= 1e-6) {
            std::snprintf(text, sizeof text,
                          "the points lie about 1000 times nearer the start than the clothoid is long: try --scale %.15g",
                          smaller);
            hints.push_back(text);
        } else if (far >= 1e2 && far <= 1e4 && larger <= 1e9) {
            std::snprintf(text, sizeof text,
                          "the points lie about 1000 times farther from the start than the clothoid is long: try --scale %.15g",
                          larger);
            hints.push_back(text);
        }
    }
    if (tally.points > 0 && m.heights && file.header_line() == 0 && r.layout.by_count && r.layout.z < 0
        && !line.empty()) {
        // A file without a header gives no z of itself: its fourth number
        // may be the heights the rows leave out.
        Reading with_z = r;
        with_z.layout = Layout{false, 0, 1, 2, 3};
        with_z.z_needed = true;
        std::string scratch;
        const SubjectLine s = read_subject_line(line, with_z, scratch);
        if (s.kind == LineKind::point && s.z)
            hints.push_back("the points have a fourth number, which is no z without its column: try --columns "
                            "name,y,x,z");
    }
    for (const std::string& hint : hints)
        std::fprintf(err, "clothoid-foot: %s\n", hint.c_str());
    std::fflush(err);
}

}  // namespace

int write_whole(const std::string& text, const FileName& output, const OutputTarget& target, std::FILE* out,
                std::FILE* err, const RunContext& context, const OtherOutput& other)
{
    const auto cannot = [err](const std::string& line) {
        std::fprintf(err, "clothoid-foot: %s\n", line.c_str());
        std::fflush(err);
        return 255;
    };
    Output file, second;
    std::vector<Output*> outputs;
    if (output.narrow != nullptr) {
        if (!file.open(target, context.temps))
            return refuse(err, file.error());
        outputs.push_back(&file);
    }
    if (other.name.narrow != nullptr) {
        if (!second.open(*other.target, context.temps))
            return refuse(err, second.error());
        outputs.push_back(&second);
    }
    if (output.narrow == nullptr) {
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
            return cannot(cannot_write("standard output", errno));
    } else {
        file.put(text);
    }
    if (other.name.narrow != nullptr)
        second.put(other.text);
    if (std::string why; !commit_together(outputs, why))
        return cannot(why);
    return 0;
}

int refuse(std::FILE* err, const std::string& line)
{
    std::fprintf(err, "clothoid-foot: %s\n", line.c_str());
    std::fflush(err);
    return 1;
}

bool is_standard_input(const FileName& name)
{
    return name.narrow == nullptr || std::strcmp(name.narrow, "-") == 0;
}

int run_many(const ManyLines& m, const OutputTargets& targets, const Worker& work, Picture* picture,
             std::FILE* in, std::FILE* out, std::FILE* err, const RunContext& context)
{
    const OutputTarget& csv_target = targets.csv;
    const OutputTarget& svg_target = targets.svg;

    std::FILE* input = in;
    if (!is_standard_input(m.subjects)) {
        errno = 0;
        input = open_file(m.subjects, Access::read);
        if (input == nullptr)
            return refuse(err, cannot_open(m.subjects.narrow, errno));
    }
    const char* input_name = is_standard_input(m.subjects) ? "standard input" : m.subjects.narrow;
    const auto close_input = [&]() {
        if (input != in)
            std::fclose(input);
        input = in;
    };

    // Each output under a temporary name until both are complete.
    Output csv, svg;
    Sink sink{out};
    sink.picture = picture;
    if (m.output.narrow != nullptr) {
        if (!csv.open(csv_target, context.temps)) {
            close_input();
            return refuse(err, csv.error());
        }
        sink.file = csv.file();
    }
    // The picture's file too is made before anything is read: one that can't
    // be created stops the run before it starts.
    if (picture != nullptr && !svg.open(svg_target, context.temps)) {
        close_input();
        return refuse(err, svg.error());
    }
    const auto cannot = [err](const std::string& line) {
        std::fprintf(err, "clothoid-foot: %s\n", line.c_str());
        std::fflush(err);
        return 255;
    };

    Progress progress(err);
    sink.progress = &progress;
    StreamSizes sizes{m.read_block, m.chunk, m.jobs, context.stop};
    sizes.reading = m.reading;
    sizes.words = m.words;
    std::optional<FileReading> file;
    sizes.file_read = [&](const FileReading& read) {
        file = read;
        if (!read.taken_columns().empty()) {
            std::fprintf(err, "clothoid-foot: columns taken from the header: %s\n", read.taken_columns().c_str());
            std::fflush(err);
        }
    };
    // Fewer threads than asked: the run goes on with those it has (with
    // none, the calling thread does the work).
    sizes.short_of_threads = [&](int started) {
        const std::string could = started == 0 ? "none" : "only " + std::to_string(started);
        std::fprintf(err, "clothoid-foot: %d threads asked, %s could be started; the run goes on with %d\n", m.jobs,
                     could.c_str(), started == 0 ? 1 : started);
        std::fflush(err);
    };
    // Out of memory: every temporary goes; 255 once any output was written.
    try {
        int read_error = 0;
        const Input got = stream(
            input, sizes,
            [&work, &context](const Work& w) { return context.stopped() ? Done{} : work(w); }, sink, m.header,
            read_error, m.footer);
        close_input();
        progress.clear();

        // An incomplete output goes: each Output not committed removes its
        // temporary file.
        if (context.stopped())
            return cannot("stopped");
        const bool to_standard = m.output.narrow == nullptr;
        errno = 0;
        const bool standard_written =
            !to_standard || (!sink.failed && std::fflush(out) == 0 && std::ferror(out) == 0);
        const int write_error = sink.failed ? sink.error : errno;
        if (sink.failed && !to_standard)
            csv.failed_write(sink.error);
        if (got == Input::unreadable)
            return refuse(err, cannot_open(input_name, read_error));
        if (got == Input::failed)
            return refuse(err, cannot_read(input_name, read_error));
        if (!standard_written)
            return cannot(write_error != 0 ? cannot_write("standard output", write_error) : "cannot write standard output");
        std::vector<Output*> outputs;
        if (!to_standard)
            outputs.push_back(&csv);
        if (picture != nullptr && !sink.failed) {
            svg.put(svg_text(*picture));
            outputs.push_back(&svg);
        }
        if (std::string why; !commit_together(outputs, why))
            return cannot(why);
        const int status = summarise(sink.tally, err);
        if (file)
            give_hints(m, sink.tally, *file, err);
        return status;
    } catch (const std::bad_alloc&) {
        close_input();
        progress.clear();
        csv.discard();
        svg.discard();
        std::fputs("clothoid-foot: out of memory\n", err);
        std::fflush(err);
        return sink.wrote ? 255 : 1;
    }
}

}  // namespace foot
