#include "runs/stations.h"

#include "files/number.h"
#include "files/pointfile.h"
#include "picture/svg.h"
#include "runs/stream.h"
#include "solver/place.h"
#include "solver/question.h"

#include <cstring>
#include <string>
#include <vector>

namespace foot {

namespace {

struct Shared {
    Clothoid clothoid;
    Layout layout;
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
        const std::size_t lf = w.text.find('\n', pos);
        const std::size_t end = lf == std::string::npos ? w.text.size() : lf;
        std::string_view line(w.text.data() + pos, end - pos);
        if (lf != std::string::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = lf == std::string::npos ? w.text.size() : lf + 1;
        const long long this_line = number++;
        if (line.size() > longest_line) {
            add_bad_line_row(out, s.style, this_line);
            continue;
        }
        if (this_line == w.header_line && is_header(line))
            continue;
        const SubjectLine subject = read_subject_line(line, s.layout, scratch);
        if (subject.kind == LineKind::skip)
            continue;
        if (subject.kind == LineKind::bad) {
            add_bad_line_row(out, s.style, this_line);
            continue;
        }
        const Placed placed = place(s.clothoid, subject.x, subject.y);
        add_point_rows(out, s.style, subject.name, subject.y, subject.x, placed);
        if (s.picture)
            done.shots.push_back(Shot{std::string(subject.name), subject.x, subject.y, placed});
    }
    if (w.overlong_line != 0)
        add_bad_line_row(out, s.style, w.overlong_line);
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

}  // namespace

int stations_run(const StationsOptions& o, std::FILE* in, std::FILE* out, std::FILE* err)
{
    // The clothoid, read as the two-argument run reads it.
    const char* point_name = o.point_file.narrow != nullptr ? o.point_file.narrow : "(null)";
    PointFile points;
    if (!read_point_file(o.point_file, points))
        return refuse(err, std::string("cannot open ") + point_name);
    const Posed posed = pose(points, o.parameter != nullptr ? read_number(o.parameter) : 0);
    if (const std::string why = no_clothoid(posed, point_name); !why.empty())
        return refuse(err, why);
    const Shared shared{make_clothoid(posed.q), o.layout, o.style, o.svg.narrow != nullptr};
    Picture picture{shared.clothoid, points.hpx, points.hpy, {}, 0};

    std::FILE* input = in;
    if (!is_standard(o.subjects)) {
        input = open_file(o.subjects, Access::read);
        if (input == nullptr)
            return refuse(err, std::string("cannot open ") + o.subjects.narrow);
    }
    const char* input_name = is_standard(o.subjects) ? "standard input" : o.subjects.narrow;
    const auto close_input = [&]() {
        if (input != in)
            std::fclose(input);
    };

    TempFile temp;
    Sink sink{out};
    if (shared.picture)
        sink.picture = &picture;
    if (o.output.narrow != nullptr) {
        temp = create_beside(o.output);
        if (temp.file == nullptr) {
            close_input();
            return refuse(err, std::string("cannot create ") + o.output.narrow);
        }
        sink.file = temp.file;
    }
    const char* output_name = o.output.narrow != nullptr ? o.output.narrow : "standard output";

    std::string header;
    add_header(header, o.style);
    const Input got = stream(input, StreamSizes{o.read_block, o.chunk, o.jobs},
                             [&shared](const Work& w) { return work_rows(shared, w); }, sink, header);
    const bool input_read = got == Input::read;
    close_input();

    bool written = !sink.failed && std::fflush(sink.file) == 0 && std::ferror(sink.file) == 0;
    if (o.output.narrow != nullptr) {
        written = std::fclose(temp.file) == 0 && written;
        // Only a complete output replaces the file; anything else goes.
        const bool renamed = input_read && written && replace_file(temp.name(), o.output);
        if (!renamed)
            remove_file(temp.name());
        written = written && (renamed || !input_read);
    }
    if (got == Input::unreadable)
        return refuse(err, std::string("cannot open ") + input_name);
    if (got == Input::failed)
        return refuse(err, std::string("cannot read ") + input_name);
    if (!written) {
        std::fprintf(err, "clothoid-foot: cannot write %s\n", output_name);
        std::fflush(err);
        return 255;
    }
    if (shared.picture && !write_svg(o.svg, picture)) {
        std::fprintf(err, "clothoid-foot: cannot write %s\n", o.svg.narrow);
        std::fflush(err);
        return 255;
    }
    return 0;
}

}  // namespace foot
