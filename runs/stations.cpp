#include "runs/stations.h"

#include "files/number.h"
#include "files/output.h"
#include "files/pointfile.h"
#include "picture/svg.h"
#include "runs/curves.h"
#include "runs/many.h"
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

// Points wait here to be placed side by side (place_many); a bad line's row
// and the piece's end place them first, so that rows keep the input's order.
class Waiting {
public:
    explicit Waiting(const Shared& s) : s_(s) {}

    void add(Done& done, const SubjectLine& subject)
    {
        done_ = &done;
        Slot& slot = slots_[count_];
        slot.name.assign(subject.name);  // the name may stand in the reader's scratch
        slot.y_text = subject.y_text;
        slot.x_text = subject.x_text;
        sx_[count_] = subject.x;
        sy_[count_] = subject.y;
        if (++count_ == size)
            place_into(done.rows, done);
    }

    // Rows of the waiting points into out; their shots, if any, into the
    // piece's Done, which out belongs to.
    void place_into(std::string& out)
    {
        if (count_ > 0)
            place_into(out, *done_);
    }

    void place_into(std::string& out, Done& done)
    {
        place_many(s_.clothoid, sx_, sy_, placed_, count_);
        for (int i = 0; i < count_; ++i) {
            const Slot& slot = slots_[i];
            add_point_rows(out, s_.style, slot.name, slot.y_text, slot.x_text, placed_[i]);
            if (s_.picture)
                done.shots.push_back(Shot{slot.name, sx_[i], sy_[i], placed_[i]});
        }
        count_ = 0;
    }

private:
    // Enough points that the verdicts' lanes stay full most of the time.
    static constexpr int size = 64;
    struct Slot {
        std::string name;
        std::string_view y_text, x_text;  // in the piece's own text
    };
    const Shared& s_;
    Done* done_ = nullptr;
    int count_ = 0;
    Slot slots_[size];
    double sx_[size], sy_[size];
    Placed placed_[size];
};

Done work_rows(const Shared& s, const Work& w)
{
    Waiting waiting(s);
    Done done = work_lines(
        w, s.reading,
        [&s, &waiting](std::string& out, long long line) {
            waiting.place_into(out);
            add_bad_line_row(out, s.style, line);
        },
        [&waiting](Done& done, const SubjectLine& subject) { waiting.add(done, subject); });
    waiting.place_into(done.rows, done);
    return done;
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
    const Shared shared{make_clothoid(posed.q), o.reading, o.style, o.svg.narrow != nullptr};
    Picture picture{shared.clothoid, points.hpx, points.hpy, {}, 0, o.style.frame};

    if (o.style.line_ends == LineEnds::crlf && o.excel_mark == ExcelMark::written)
        many.header = "\xEF\xBB\xBF";  // a spreadsheet then reads the names as UTF-8
    add_header(many.header, o.style);
    many.read_block = o.read_block;
    many.chunk = o.chunk;
    many.jobs = o.jobs;
    return run_many(many, targets, [&shared](const Work& w) { return work_rows(shared, w); },
                    shared.picture ? &picture : nullptr, in, out, err, context);
}

}  // namespace foot
