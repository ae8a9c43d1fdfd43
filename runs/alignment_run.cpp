#include "runs/alignment_run.h"

#include "alignment/alignment_feet.h"
#include "alignment/box_index.h"
#include "alignment/element.h"
#include "alignment/landxml.h"
#include "alignment/stations.h"
#include "runs/curves.h"
#include "runs/heights.h"
#include "runs/key_points.h"
#include "runs/many.h"
#include "runs/stream.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace foot {

namespace {

struct Track {
    const Alignment* alignment;
    std::string name_text;  // its name as a row writes it
    GroundPoint start, end;  // of the first and the last element
    PreparedAlignment prepared;
    std::size_t first;  // the place of its first element's box in the index
    AlignmentHeights heights;  // --heights: its profile and its cant
};

struct Shared {
    std::vector<Track> tracks;
    BoxTree index;                     // the ends_box of every element, alignment by alignment
    std::optional<BoxGrid> feet_grid;  // their foot boxes (alignment/alignment_feet.h)
    BoxTree feet_tree;                 // the same, where they make no grid
    Box extent;                        // of every element's ends
    double reach;
    RowWriter writer;
    bool picture = false;  // keep the points for a picture
};

// The nearest foot of all: nearer first, then the lower station, then the
// alignment first in the file.
struct Found {
    std::size_t track;
    AlignmentFoot foot;
    double distance;
};

bool before(const Found& a, const Found& b)
{
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.foot.station != b.foot.station)
        return a.foot.station < b.foot.station;
    return a.track < b.track;
}

double distance(GroundPoint a, GroundPoint b)
{
    const double dy = a.y - b.y, dx = a.x - b.x;
    const double d = std::sqrt(dy * dy + dx * dx);
    return std::isfinite(d) && d > 1e-150 ? d : std::hypot(dy, dx);
}

const char* status_of(Whereabouts where)
{
    switch (where) {
    case Whereabouts::before_start:
        return "before-start";
    case Whereabouts::after_end:
        return "after-end";
    case Whereabouts::no_foot:
        return "no-foot";
    case Whereabouts::far:
    case Whereabouts::feet:
        break;
    }
    return "far";
}

// What a point's rows say: every foot, in order of alignment and station;
// the row's foot; the status.
struct PointRows {
    std::span<const Found> feet;
    // --heights: each foot's piece of its profile (ask_piece), else empty.
    std::span<const std::uint32_t> pieces;
    int nearest = -1;  // index in feet of the row's foot
    const char* status = "far";
    std::optional<std::size_t> track;  // the alignment that decides a status without a foot
};

// A point's rows but its feet, which wait in a list of them.
struct Outcome {
    int nearest = -1;
    const char* status = "far";
    std::optional<std::size_t> track;
    bool incomplete = false;  // an element's search was stopped by its guard
};

// What one thread reuses from point to point.
struct Scratch {
    std::vector<std::size_t> near;  // places in the index
    FeetBuffers buffers;
    AlignmentFeet found;
    std::vector<Found> feet;  // the point's, as PointRows
    Outcome outcome;
};

// What gather asks of each alignment: its feet among the candidates, or,
// when none has any, its status from them alone.
enum class Asked { feet, status };

// scratch.feet and scratch.outcome for P from the candidates in scratch.near: ascending when
// there are several alignments, else in any order.
void gather(const Shared& s, GroundPoint p, Scratch& scratch, Asked asked)
{
    std::vector<Found>& feet = scratch.feet;
    Outcome& rows = scratch.outcome;
    feet.clear();
    rows = Outcome{};
    const double d = s.reach;
    std::vector<std::size_t>& near = scratch.near;
    std::optional<std::pair<double, std::size_t>> ends;  // nearest start or end deciding a status
    Whereabouts ends_where = Whereabouts::far;
    bool no_foot = false;
    std::size_t from = 0;
    for (std::size_t t = 0; t < s.tracks.size(); ++t) {
        const std::size_t first = s.tracks[t].first, count = s.tracks[t].alignment->elements.size();
        std::size_t to = from;
        for (; to < near.size() && near[to] < first + count; ++to)
            near[to] -= first;
        const std::span<const std::size_t> candidates(near.data() + from, to - from);
        from = to;
        if (candidates.empty())
            continue;
        AlignmentFeet& found = scratch.found;
        if (asked == Asked::feet) {
            alignment_feet(s.tracks[t].prepared, p, d, candidates, scratch.buffers, found);
            rows.incomplete = rows.incomplete || !found.complete;
        } else {
            alignment_without_feet(s.tracks[t].prepared, p, d, candidates, found);
        }
        for (const AlignmentFoot& f : found.feet)
            feet.push_back(Found{t, f, std::fabs(f.offset)});
        if (found.where == Whereabouts::before_start || found.where == Whereabouts::after_end) {
            const GroundPoint end = found.where == Whereabouts::before_start ? s.tracks[t].start : s.tracks[t].end;
            const double away = distance(p, end);
            if (!ends || away < ends->first) {
                ends = std::make_pair(away, t);
                ends_where = found.where;
            }
        }
        no_foot = no_foot || found.where == Whereabouts::no_foot;
    }
    if (!feet.empty()) {
        int best = 0;
        for (int i = 1; i < static_cast<int>(feet.size()); ++i)
            if (before(feet[i], feet[best]))
                best = i;
        rows.nearest = best;
        rows.status = feet[best].foot.kind == FootKind::centre ? "centre" : "answer";
        const AlignmentFoot& f = feet[best].foot;
        if (!std::isfinite(f.station) || !std::isfinite(f.offset) || !std::isfinite(f.point.y)
            || !std::isfinite(f.point.x))
            rows.status = "not-finite";
        else if (rows.incomplete)
            rows.status = "incomplete";
        return;
    }
    if (ends) {
        rows.status = status_of(ends_where);
        rows.track = ends->second;
    } else {
        rows.status = no_foot ? "no-foot" : "far";
    }
}

// scratch.feet and scratch.outcome for P. The elements whose foot boxes hold
// P give every foot that every element within D gives, alignment by
// alignment. Without a foot, no set of elements gives one, and the status
// asks the elements with an end within D (alignment/alignment_feet.h).
void place_point(const Shared& s, GroundPoint p, Scratch& scratch)
{
    std::vector<std::size_t>& near = scratch.near;
    near.clear();
    // An element once, however many of its boxes hold P, in order.
    if (s.feet_grid) {
        s.feet_grid->holding(p, near);
    } else {
        s.feet_tree.holding(p, near);
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
    }
    gather(s, p, scratch, Asked::feet);
    if (!scratch.feet.empty())
        return;
    // A search stopped by its guard may have missed a foot: no status
    // without one can be trusted.
    if (scratch.outcome.incomplete) {
        scratch.outcome.status = "incomplete";
        return;
    }
    const double d = s.reach;
    near.clear();
    s.index.meeting(Box{p.y - d, p.x - d, p.y + d, p.x + d}, near);
    if (s.tracks.size() > 1)
        std::sort(near.begin(), near.end());
    gather(s, p, scratch, Asked::status);
}

// A point's line as its rows give it back.
struct PointLine {
    std::string_view name, y_text, x_text;
    double y, x;
    std::string_view z_text;  // --heights: as written
    std::optional<double> z;
};

void add_rows(std::string& out, const Shared& s, const PointLine& subject, const PointRows& rows)
{
    // nearest: the row the plain run gives; it carries the point's status.
    const auto row = [&](const Found* found, std::optional<std::size_t> track, bool nearest) {
        FootRecord r{subject.name, subject.y_text, subject.x_text, found != nullptr, 0, 0, 0, 0, 0,
                     static_cast<long long>(rows.feet.size()),
                     nearest || found == nullptr ? rows.status
                                                 : found->foot.kind == FootKind::centre ? "centre" : "answer",
                     track ? std::string_view(s.tracks[*track].name_text) : std::string_view(), nearest};
        if (found != nullptr) {
            const AlignmentFoot& f = found->foot;
            r.station = written_station(*s.tracks[found->track].alignment, f.station);
            r.offset = f.offset;
            r.foot_y = f.point.y;
            r.foot_x = f.point.x;
            r.element = f.number;
            if (!rows.pieces.empty())
                put_row_heights_at(r.heights, s.tracks[found->track].heights,
                                   rows.pieces[static_cast<std::size_t>(found - rows.feet.data())], f.station, f.offset);
        }
        r.z = subject.z_text;
        r.z_value = subject.z;
        s.writer.add(out, r);
    };
    if (s.writer.style().rows == Rows::one_per_foot && !rows.feet.empty()) {
        for (int i = 0; i < static_cast<int>(rows.feet.size()); ++i)
            row(&rows.feet[i], rows.feet[i].track, i == rows.nearest);
        return;
    }
    if (rows.nearest >= 0) {
        const Found& f = rows.feet[rows.nearest];
        row(&f, f.track, true);
        return;
    }
    row(nullptr, rows.track, false);
}

// A point as the picture draws it: every foot, the nearest marked, and the
// status unless it is an answer.
Shot picture_shot(const Shared& s, const PointLine& subject, const PointRows& rows)
{
    Shot shot{std::string(subject.name), subject.x, subject.y, Placed{}};
    for (int i = 0; i < static_cast<int>(rows.feet.size()); ++i) {
        const Found& f = rows.feet[i];
        shot.ground.push_back(GroundFoot{f.foot.point.x, f.foot.point.y,
                                         written_station(*s.tracks[f.track].alignment, f.foot.station),
                                         f.foot.station, f.track, i == rows.nearest});
    }
    if (std::string_view(rows.status) != "answer")
        shot.status = rows.status;
    if (rows.nearest >= 0 && subject.z && s.writer.style().heights) {
        const Found& f = rows.feet[rows.nearest];
        const Track& t = s.tracks[f.track];
        const RowHeights h = row_heights(t.heights, f.foot.station, f.foot.offset);
        shot.height = ShotHeight{f.foot.station, written_station(*t.alignment, f.foot.station), f.track, *subject.z,
                                 h.design_z ? std::optional<double>(*subject.z - *h.design_z) : std::nullopt};
    }
    return shot;
}

// A point's place on the Z-order curve through a grid of 2^16 by 2^16 cells
// over the alignments, the bits of its two cells interleaved: points near
// each other mostly come near each other.
constexpr int curve_bits = 16;

std::uint64_t curve_place(const Box& over, GroundPoint p)
{
    constexpr double cells = 1 << curve_bits;
    // Outside the grid (or not a number): its edge.
    const auto cell = [](double v, double from, double to) -> std::uint64_t {
        const double c = (v - from) / (to - from) * cells;
        if (!(c > 0))
            return 0;
        return c < cells ? static_cast<std::uint64_t>(c) : (1u << curve_bits) - 1;
    };
    // Each bit of a cell spread to every other place.
    const auto spread = [](std::uint64_t v) {
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    };
    return spread(cell(p.x, over.x_min, over.x_max)) | spread(cell(p.y, over.y_min, over.y_max)) << 1;
}

// Points wait in batches of this many to be placed in the order of the
// curve: enough that neighbours find the tree's nodes and their elements
// where the one before left them in the cache, few enough that what a
// thread holds meanwhile (some 250 bytes a point) stays small whatever the
// size of a piece of work.
constexpr std::size_t batch_points = 256;

// The lines of a piece of work in batches: each batch's points placed in the
// order of the curve, each point's rows its own, and the rows written in the
// order of the lines.
class Batch {
public:
    Batch(const Shared& s, const Work& w) : s_(s), w_(w) {}

    void bad_line(long long line) { lines_.push_back(Waiting{line, 0}); }

    void point(Done& done, const SubjectLine& subject)
    {
        const auto inside = [this](std::string_view v) {
            return v.data() >= w_.text.data() && v.data() + v.size() <= w_.text.data() + w_.text.size();
        };
        if (!inside(subject.name) && !subject.name.empty()) {
            names_.emplace_back(subject.name);
            named_.push_back(points_.size());
        }
        // A number the reader rewrote (a decimal comma as the point) is held
        // until the batch is written: the reader's copy serves the next line.
        const auto held = [&](std::string_view v) -> std::string_view {
            if (v.empty() || inside(v))
                return v;
            return texts_.emplace_back(v);
        };
        lines_.push_back(Waiting{0, points_.size()});
        points_.push_back(PointLine{subject.name, held(subject.y_text), held(subject.x_text), subject.y, subject.x,
                                    held(subject.z_text), subject.z});
        if (points_.size() == batch_points)
            write(done);
    }

    // Places the batch's points and writes its lines' rows into done.
    void write(Done& done)
    {
        // Unquoted names are held outside the work's text, in names_.
        for (std::size_t i = 0; i < named_.size(); ++i)
            points_[named_[i]].name = names_[i];
        // The point beside its place, read in the curve's order without a
        // trip to the list of lines.
        order_.resize(points_.size());
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const GroundPoint at{points_[i].y, points_[i].x};
            order_[i] = Next{curve_place(s_.extent, at), i, at};
        }
        std::sort(order_.begin(), order_.end(), [](const Next& a, const Next& b) {
            return a.place < b.place || (a.place == b.place && a.point < b.point);
        });
        placed_.resize(points_.size());
        feet_.clear();
        for (std::size_t k = 0; k < order_.size(); ++k) {
            const Next& next = order_[k];
            // The next point's cell on its way while this one is placed.
            if (s_.feet_grid && k + 1 < order_.size())
                s_.feet_grid->prefetch(order_[k + 1].at);
            place_point(s_, next.at, scratch_);
            placed_[next.point] = Placed{feet_.size(), scratch_.feet.size(), scratch_.outcome};
            feet_.insert(feet_.end(), scratch_.feet.begin(), scratch_.feet.end());
        }
        // Every foot's piece of its profile found and asked of the memory
        // in one loop before the rows: the pieces of many feet, far apart
        // along the road, come at once, and the rows find them at hand.
        pieces_.clear();
        if (s_.writer.style().heights) {
            const std::size_t n = feet_.size();
            pieces_.resize(n);
            const Found* feet = feet_.data();
            std::uint32_t* pieces = pieces_.data();
            for (std::size_t j = 0; j < n; ++j)
                pieces[j] = ask_piece(s_.tracks[feet[j].track].heights, feet[j].foot.station);
        }
        for (std::size_t j = 0; j < lines_.size(); ++j) {
            const Waiting& line = lines_[j];
            if (line.bad_line != 0) {
                s_.writer.bad_line(done.rows, line.bad_line);
                continue;
            }
            const std::size_t i = line.point;
            const Placed& p = placed_[i];
            const PointRows rows{std::span<const Found>(feet_.data() + p.first, p.count),
                                 pieces_.empty() ? std::span<const std::uint32_t>()
                                                 : std::span<const std::uint32_t>(pieces_.data() + p.first, p.count),
                                 p.outcome.nearest, p.outcome.status, p.outcome.track};
            add_rows(done.rows, s_, points_[i], rows);
            if (s_.picture)
                done.shots.push_back(picture_shot(s_, points_[i], rows));
        }
        lines_.clear();
        points_.clear();
        names_.clear();
        named_.clear();
        texts_.clear();
    }

private:
    struct Waiting;

    // A line in order: a bad line by its number, a point by its place.
    struct Waiting {
        long long bad_line;  // 0 for a point
        std::size_t point;
    };
    struct Next {
        std::uint64_t place;
        std::size_t point;
        GroundPoint at;
    };
    struct Placed {
        std::size_t first, count;
        Outcome outcome;
    };
    const Shared& s_;
    const Work& w_;
    std::vector<Waiting> lines_;
    std::vector<PointLine> points_;
    std::vector<std::string> names_;  // unquoted names, held outside the work's text
    std::vector<std::size_t> named_;  // their points
    std::deque<std::string> texts_;   // numbers rewritten by the reader, held where views stay put
    std::vector<Next> order_;
    std::vector<Placed> placed_;
    std::vector<Found> feet_;
    std::vector<std::uint32_t> pieces_;  // --heights: each of feet_'s piece of its profile
    Scratch scratch_;
};

// A row of a point on an alignment is about three times its line (3.04
// on the 500 km road): room for four.
constexpr std::size_t rows_per_byte = 4;

Done work_rows(const Shared& s, const Work& w)
{
    Batch batch(s, w);
    Done done = work_lines(
        w, [&batch](std::string&, long long line) { batch.bad_line(line); },
        [&batch](Done& done, const SubjectLine& subject) { batch.point(done, subject); }, rows_per_byte);
    batch.write(done);
    return done;
}

}  // namespace

int alignment_run(const AlignmentRunOptions& o, std::FILE* in, std::FILE* out, std::FILE* err,
                  const RunContext& context)
{
    const char* file = o.alignment_file.narrow != nullptr ? o.alignment_file.narrow : "(null)";
    ManyLines many;
    many.subjects = o.subjects;
    many.heights = o.heights;
    many.output = o.output;
    many.svg = o.svg;
    many.inputs.push_back(NamedInput{std::string("the alignment file ") + file, o.alignment_file});
    OutputTargets targets;
    if (const std::string why = find_outputs(many, in, targets); !why.empty())
        return refuse(err, why);

    LandXmlRead read;
    const HeightsRead taken = o.heights ? HeightsRead::taken(o.profile) : HeightsRead::none();
    if (const std::string why = read_alignments(o.alignment_file, o.names, o.stations_from, taken, err, read);
        !why.empty())
        return refuse(err, why);

    RowStyle style = o.style;
    ChosenHeights heights;
    if (o.heights)
        if (const std::string why = take_heights(read.model.alignments, o.profile, file, err, style, heights);
            !why.empty())
            return refuse(err, why);
    Shared shared{{}, BoxTree(), std::nullopt, BoxTree(), Box{0, 0, 1, 1}, o.max_offset,
                  RowWriter(style, Table::alignment_feet), o.svg.narrow != nullptr};
    std::vector<Box> boxes, feet_boxes;
    std::vector<std::size_t> places, feet_places;
    // One ends box for each element: held at its size, not at the next power of two.
    std::size_t elements = 0;
    for (const Alignment& a : read.model.alignments)
        elements += a.elements.size();
    boxes.reserve(elements);
    places.reserve(elements);
    for (const Alignment& a : read.model.alignments) {
        Track track{&a, shared.writer.text(a.name), {}, {}, prepare_alignment(a, o.end_tolerance), boxes.size(),
                    o.heights ? heights.alignments[shared.tracks.size()] : AlignmentHeights{}};
        if (!a.elements.empty()) {
            const Element& first = a.elements.front();
            const Element& last = a.elements.back();
            track.start = first.start;
            track.end = ground_point(last, track.prepared.elements.back().end);
        }
        for (std::size_t i = 0; i < a.elements.size(); ++i) {
            places.push_back(boxes.size());
            boxes.push_back(ends_box(track.prepared, i, o.max_offset));
            foot_boxes(track.prepared, i, o.max_offset, feet_boxes);
            feet_places.resize(feet_boxes.size(), track.first + i);
        }
        shared.tracks.push_back(std::move(track));
    }
    if (!boxes.empty()) {
        Box& e = shared.extent;
        e = boxes.front();
        for (const Box& b : boxes) {
            e.y_min = std::fmin(e.y_min, b.y_min);
            e.x_min = std::fmin(e.x_min, b.x_min);
            e.y_max = std::fmax(e.y_max, b.y_max);
            e.x_max = std::fmax(e.x_max, b.x_max);
        }
    }

    // For the hint on exchanged northing and easting: where a point may have
    // a foot or an end within D.
    for (const std::vector<Box>* all : {&boxes, &feet_boxes})
        for (const Box& b : *all) {
            many.reach.add(b.y_min, b.x_min);
            many.reach.add(b.y_max, b.x_max);
        }

    // Built once and only read by the threads; each holds what it needs of
    // its boxes, let go before the next is built.
    shared.index = BoxTree(boxes, places);
    std::vector<Box>().swap(boxes);
    std::vector<std::size_t>().swap(places);
    shared.feet_grid = BoxGrid::make(feet_boxes, feet_places);
    if (!shared.feet_grid)
        shared.feet_tree = BoxTree(feet_boxes, feet_places);
    std::vector<Box>().swap(feet_boxes);
    std::vector<std::size_t>().swap(feet_places);

    many.header = shared.writer.start();
    many.footer = shared.writer.end();
    many.read_block = o.read_block;
    many.chunk = o.chunk;
    many.jobs = o.jobs;
    many.reading = o.reading;
    many.reading.z_needed = o.heights;
    Picture picture{};
    picture_alignments(picture, read.model);
    picture.asked = o.picture;
    if (o.heights)
        for (const AlignmentHeights& h : heights.alignments)
            picture.profiles.push_back(profile_pieces(h));
    return run_many(many, targets, [&shared](const Work& w) { return work_rows(shared, w); },
                    shared.picture ? &picture : nullptr, in, out, err, context);
}

}  // namespace foot
