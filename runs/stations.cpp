#include "runs/stations.h"

#include "files/number.h"
#include "files/output.h"
#include "files/pointfile.h"
#include "picture/svg.h"
#include "runs/curves.h"
#include "runs/many.h"
#include "runs/stream.h"
#include "alignment/place.h"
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
    RowWriter writer;
    bool picture;  // keep the points for a picture
};

Done work_rows(const Shared& s, const Work& w)
{
    std::vector<ElementFoot> feet;  // the engine's, from point to point of the chunk
    return work_lines(
        w, [&s](std::string& out, long long line) { s.writer.bad_line(out, line); },
        [&s, &feet](Done& done, const SubjectLine& subject) {
            const Placed placed = place(s.clothoid, subject.x, subject.y, feet);
            const RowStyle& style = s.writer.style();
            s.writer.add(done.rows, PointRecord{subject.name, subject.y_text, subject.x_text, placed,
                                                style.start_station, style.frame});
            if (s.picture)
                done.shots.push_back(Shot{std::string(subject.name), subject.x, subject.y, placed});
        });
}

}  // namespace

int stations_run(const StationsOptions& o, std::FILE* in, std::FILE* out, std::FILE* err,
                 const RunContext& context)
{
    const char* point_name = o.point_file.narrow != nullptr ? o.point_file.narrow : "(null)";
    ManyLines many;
    many.subjects = o.subjects;
    many.output = o.output;
    many.svg = o.svg;
    many.inputs.push_back(NamedInput{std::string("the point file ") + point_name, o.point_file});
    OutputTargets targets;
    if (const std::string why = find_outputs(many, in, targets); !why.empty())
        return refuse(err, why);

    // The clothoid, read as the two-argument run reads it.
    PointFile points;
    Posed posed{};
    if (const std::string why = pose_point_file(o.point_file, o.parameter, points, posed); !why.empty())
        return refuse(err, why);
    // hp1 and hp2 stay as the two-argument run reads them, but say so.
    if (const std::string partly = partly_read_values(points); !partly.empty()) {
        std::size_t start = 0;
        for (std::size_t end; (end = partly.find('\n', start)) != std::string::npos; start = end + 1)
            std::fprintf(err, "clothoid-foot: warning: %s: %s\n", point_name, partly.substr(start, end - start).c_str());
        std::fflush(err);
    }
    posed.q.scale = o.scale;
    const Shared shared{make_clothoid(posed.q), RowWriter(o.style, Table::clothoid_feet),
                        o.svg.narrow != nullptr};
    Picture picture{shared.clothoid, points.hpx, points.hpy, {}, 0, o.style.frame};
    picture.start_station = o.style.start_station;
    picture.asked = o.picture;
    // For the hints: the clothoid's reach, the square of side 4 Lr around its
    // start (the curve lies within Lr of it), and its scale.
    const Question& q = shared.clothoid.base;
    const double length = shared.clothoid.lr * q.scale;
    many.reach = Extent{q.bpy - 2 * length, q.bpx - 2 * length, q.bpy + 2 * length, q.bpx + 2 * length, false};
    many.clothoid = {q.bpy, q.bpx, length, q.scale};

    many.header = shared.writer.start();
    many.footer = shared.writer.end();
    many.read_block = o.read_block;
    many.chunk = o.chunk;
    many.jobs = o.jobs;
    many.reading = o.reading;
    return run_many(many, targets, [&shared](const Work& w) { return work_rows(shared, w); },
                    shared.picture ? &picture : nullptr, in, out, err, context);
}

}  // namespace foot
