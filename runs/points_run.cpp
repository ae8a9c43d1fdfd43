#include "runs/points_run.h"

#include "alignment/kinds.h"
#include "alignment/element.h"
#include "alignment/landxml.h"
#include "alignment/stations.h"
#include "files/number.h"
#include "files/pointfile.h"
#include "picture/svg.h"
#include "runs/heights.h"
#include "runs/key_points.h"
#include "runs/curves.h"
#include "runs/many.h"
#include "alignment/place.h"
#include "runs/stream.h"
#include "geometry/geometry.h"
#include "solver/solver.h"
#include "solver/question.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace foot {

namespace {

constexpr double degrees_per_radian = 180 / pi;
// The rows --every makes at most: they are held whole before they are
// written, about 200 bytes a row, so 2 GB at the most.
constexpr double every_rows_most = 1e7;

// What a row is set out on: one clothoid as an element of its own, in the
// unit of A from its start, or an alignment in the file's unit.
struct Curve {
    const Alignment* alignment = nullptr;  // none: the clothoid
    Element clothoid{};
    double scale = 1000;
    double bpx = 0, bpy = 0;
    double lr = 0;
    FrameKind frame = FrameKind::math;
    double start_station = 0;
    double first = 0, last = 0;  // written stations of the two ends
    double end_tolerance = 0;    // an alignment's: a station this near outside a stretch is at its end
    AlignmentHeights heights;    // --heights: the alignment's profile and cant
};

struct SetOut {
    SetOut() = default;
    explicit SetOut(const char* s, bool with_values = false) : status(s), placed(with_values) {}

    const char* status = "point";
    bool placed = false;  // y .. radius hold values
    double y = 0, x = 0, direction = 0;
    std::optional<double> radius;
    int element = 0;  // 0: none
    // For a picture: the curve's point at the station, and the station.
    double curve_y = 0, curve_x = 0, along = 0, internal = 0;
};

// Degrees in [0, 360).
double normalised(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360 : d;
}

// The stake offset across from arc length l in [0, Lr].
SetOut at_length(const Curve& c, double l, double offset)
{
    const ElementPlace place = element_place(c.clothoid, l);
    // Left of travel in the file's frame; with x north and y east that is
    // the right on the ground.
    const double side = c.frame == FrameKind::survey ? -1 : 1;
    const double across = side * offset;
    SetOut s{"point", true};
    s.x = c.bpx + (place.dx - across * place.sin_t) * c.scale;
    s.y = c.bpy + (place.dy + across * place.cos_t) * c.scale;
    s.curve_x = c.bpx + place.dx * c.scale;
    s.curve_y = c.bpy + place.dy * c.scale;
    s.along = l;
    // Counter-clockwise from +x is, with x north and y east, clockwise from
    // north: the same number either way.
    s.direction = normalised(place.direction * degrees_per_radian);
    if (place.curvature != 0)
        s.radius = side * c.scale / place.curvature;
    return s;
}

SetOut on_clothoid(const Curve& c, double station, double offset)
{
    const double l = station - c.start_station;
    if (!(l >= 0))
        return SetOut{"before-start"};
    if (l > c.lr)
        return SetOut{"after-end"};
    return at_length(c, l, offset);
}

// The stake offset across from a place on the alignment, at internal station internal.
SetOut at_place(const Alignment& a, const StationPlace& at, double internal, double offset, const char* status)
{
    const ElementPlace& place = at.place;
    SetOut s{status, true};
    s.x = at.point.x - offset * place.sin_t;
    s.y = at.point.y + offset * place.cos_t;
    s.curve_x = at.point.x;
    s.curve_y = at.point.y;
    s.internal = internal;
    // The azimuth: clockwise from north, of a direction counter-clockwise from east.
    s.direction = normalised(90 - place.direction * degrees_per_radian);
    if (place.curvature != 0)
        s.radius = 1 / place.curvature;
    s.element = a.elements[at.index].number;
    return s;
}

SetOut at_internal(const Alignment& a, double internal, double offset, const char* status)
{
    const std::optional<StationPlace> at = place_at_station(a, internal);
    if (!at)
        return SetOut{internal < a.start_station ? "before-start" : "after-end"};
    return at_place(a, *at, internal, offset, status);
}

// An end of the alignment as a place: the first element of nonzero length
// at 0, or the last at its length; none without one.
std::optional<StationPlace> end_place(const Alignment& a, bool last)
{
    const std::vector<Element>& elements = a.elements;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const std::size_t i = last ? elements.size() - 1 - k : k;
        const Element& e = elements[i];
        if (!(e.length > 0))
            continue;
        const double s = last ? e.length : 0;
        const ElementPlace place = element_place(e, s);
        return StationPlace{i, s, ground_point(e, place), place};
    }
    return std::nullopt;
}

// The internal station of the end of a stretch of written stations that a
// station outside them all lies within tolerance of (> 0), the nearest;
// none beyond it. The stretches as internal_station walks them
// (alignment/stations.h): internal [from, to], written from ahead on.
std::optional<double> stretch_end_near(const Alignment& a, double written, double tolerance)
{
    if (!(tolerance > 0))
        return std::nullopt;
    const double end = a.start_station + alignment_length(a);
    std::optional<double> best;
    double nearest = tolerance;
    double from = a.start_station, ahead = a.start_station;
    const std::size_t count = a.equations.size();
    for (std::size_t j = 0; j <= count; ++j) {
        const double to = j < count ? std::fmin(a.equations[j].internal, end) : end;
        // A stretch that an equation at its own start replaces (at the start
        // of the alignment, say) writes no station.
        if (to > from || (to == from && j == count)) {
            // Outside by one of these; both at most 0 only where the
            // station's rounding put it inside after all.
            const double before = ahead - written, after = written - (ahead + (to - from));
            const double away = std::fmax(before, after);
            if (away <= nearest && (!best || away < nearest)) {
                best = before >= after ? from : to;
                nearest = away;
            }
        }
        if (j < count) {
            from = std::fmax(a.equations[j].internal, from);
            ahead = a.equations[j].ahead + (from - a.equations[j].internal);
        }
    }
    return best;
}

// The place at an internal station of the alignment; one that the sums of
// the lengths put past an end by rounding (the start station plus the length
// against the last element's station plus its own) at that end.
std::optional<StationPlace> place_on(const Alignment& a, double internal)
{
    if (std::optional<StationPlace> at = place_at_station(a, internal))
        return at;
    return end_place(a, internal > a.start_station);
}

SetOut on_alignment(const Curve& c, double station, double offset)
{
    const Alignment& a = *c.alignment;
    const InternalStation in = internal_station(a, station);
    if (in.occurrence == Occurrence::none) {
        // Within the tolerance outside a stretch: at its end.
        if (const std::optional<double> internal = stretch_end_near(a, station, c.end_tolerance))
            if (const std::optional<StationPlace> at = place_on(a, *internal))
                return at_place(a, *at, *internal, offset, "point");
        if (station < c.first)
            return SetOut{"before-start"};
        if (station > c.last)
            return SetOut{"after-end"};
        return SetOut{"no-station"};
    }
    const char* status = in.occurrence == Occurrence::several ? "ambiguous" : "point";
    if (c.end_tolerance > 0)
        if (const std::optional<StationPlace> at = place_on(a, in.internal))
            return at_place(a, *at, in.internal, offset, status);
    return at_internal(a, in.internal, offset, status);
}

SetOut set_out(const Curve& c, double station, double offset)
{
    return c.alignment != nullptr ? on_alignment(c, station, offset) : on_clothoid(c, station, offset);
}

// The row of a stake: its name, station and offset (as read, or as values
// when both texts are empty), and where it was set out.
StakeRecord stake_record(const Curve& c, const RowStyle& style, std::string_view name, std::string_view station_text,
                         std::string_view offset_text, double station, double offset, const SetOut& s)
{
    StakeRecord r{name,     station_text, offset_text, station, offset, s.placed, s.y, s.x, s.direction,
                  s.radius, s.status,     s.element};
    if (style.heights && s.placed)
        r.heights = row_heights(c.heights, s.internal, offset);
    return r;
}

// An offset as read, + on the side --offset-sign names, as the curves take
// it: + on the left (of the frame, for a clothoid).
double left_of(const RowStyle& style, double offset)
{
    return style.positive == Side::right ? -offset : offset;
}

struct Shared {
    Curve curve;
    RowWriter writer;
    bool picture;  // keep the points for a picture
};

// A set-out point for the picture: the stake, and its foot on the curve
// with the station, as a foot of the stations run is drawn.
Shot stake_shot(const Curve& c, std::string_view name, double written, const SetOut& s)
{
    Shot shot{std::string(name), s.x, s.y, Placed{Reason::answer, 0, {}, -1, -1}};
    if (c.alignment != nullptr) {
        shot.ground.push_back(GroundFoot{s.curve_x, s.curve_y, written, s.internal, 0, true});
        if (c.heights.profile != nullptr)
            if (const std::optional<double> z = row_heights(c.heights, s.internal, 0).design_z)
                shot.height = ShotHeight{s.internal, written, 0, *z, std::nullopt};
    } else {
        shot.placed.count = 1;
        shot.placed.feet[0] = PlacedFoot{s.along, s.curve_x, s.curve_y, 0};
        shot.placed.reached = shot.placed.nearest = 0;
    }
    return shot;
}

// The lines of INPUT, read as subjects are, and a station in a "+" form
// (files/conventions.h) read as its value, its text kept as written. The
// reader of subjects knows plain numbers only: a field it finds no number
// is tried as a station and the line read again with the station's digits
// in its place (a placeholder when it is no station); the field was the
// station when the line then reads its station from there.
class StakeReader {
public:
    explicit StakeReader(const Reading& reading) : reading_(reading) {}

    SubjectLine read(std::string_view line, std::string& scratch)
    {
        station_why_ = nullptr;
        SubjectLine first = read_subject_line(line, reading_, scratch);
        if (first.kind == LineKind::point && !first.y_text.empty() && first.y_text.front() == '+') {
            // A number by the subjects' grammar, but no station.
            station_why_ = read_station(first.y_text, reading_.decimal).why;
            first.kind = LineKind::bad;
            first.why = Why::not_a_number;
            first.field = first.y_text;
            return first;
        }
        const std::string_view f = first.field;
        if (first.kind != LineKind::bad || first.why != Why::not_a_number || f.find('+') == std::string_view::npos
            || f.data() < line.data() || f.data() + f.size() > line.data() + line.size())
            return first;
        const std::size_t at = static_cast<std::size_t>(f.data() - line.data());
        const StationRead station = read_station(f, reading_.decimal);
        copy_.assign(line.substr(0, at));
        if (station.value) {
            for (char c : f)
                if (c != '+')
                    copy_.push_back(c);
        } else {
            copy_.push_back('0');
        }
        const std::size_t put = copy_.size() - at;
        copy_.append(line.substr(at + f.size()));
        SubjectLine again = read_subject_line(copy_, reading_, scratch);
        // The station's field is checked before the offset's: a line still
        // bad had its station there.
        const bool was_station = again.kind == LineKind::bad || again.y_text.data() == copy_.data() + at;
        if (!was_station)
            return first;
        if (!station.value) {
            station_why_ = station.why;
            return first;
        }
        // Every view back into the line itself.
        const auto back = [&](std::string_view v) {
            if (v.data() < copy_.data() || v.data() > copy_.data() + copy_.size())
                return v;
            std::size_t from = static_cast<std::size_t>(v.data() - copy_.data());
            if (from >= at + put)
                from = from - put + f.size();
            return line.substr(from, v.size());
        };
        again.name = back(again.name);
        again.x_text = back(again.x_text);
        again.field = back(again.field);
        if (again.kind == LineKind::point) {
            again.y_text = f;
            again.y = *station.value;
        }
        return again;
    }

    std::string why(const SubjectLine& line) const
    {
        if (station_why_ != nullptr)
            return std::string("\"").append(line.field).append("\" is not a station: ").append(station_why_);
        return describe_bad_line(line);
    }

private:
    const Reading& reading_;
    std::string copy_;
    const char* station_why_ = nullptr;  // the last line's station, when it is none
};

Done work_rows(const Shared& s, const Work& w)
{
    StakeReader reader(w.reading);
    return work_lines(
        w, reader, [&s](std::string& out, long long line) { s.writer.bad_line(out, line); },
        [&s](Done& done, const SubjectLine& p) {
            // The layout's first number is the station, its second the offset.
            const double offset = left_of(s.writer.style(), p.x);
            const SetOut row = set_out(s.curve, p.y, offset);
            s.writer.add(done.rows,
                         stake_record(s.curve, s.writer.style(), p.name, p.y_text, p.x_text, p.y, offset, row));
            if (s.picture && row.placed)
                done.shots.push_back(stake_shot(s.curve, p.name, p.y, row));
        });
}

struct KeyStation {
    double internal;   // the station on the curve, before any equation
    double written;    // as written
    std::string kind;  // a joint's or an end's, the profile's keys; empty: none
    bool height = false;  // a key of the profile
};

// Key stations of --every: the multiples of the step within the range, the
// two ends and the joints (and the profile's keys), in order; those closer
// than 1e-9 of the curve's length count once, a named one winning: the
// first of the ends and joints, and every key of the profile there, their
// names joined by "/" ("CS/PVI/LP").
std::vector<KeyStation> key_stations(const Curve& c, const Every& every)
{
    std::vector<KeyStation> keys;
    const double begin = c.alignment != nullptr ? c.alignment->start_station : c.start_station;
    const double length = c.alignment != nullptr ? alignment_length(*c.alignment) : c.lr;
    const double end = begin + length;
    const double from = every.from.value_or(c.first), to = every.to.value_or(c.last);
    const auto written = [&c](double internal) {
        return c.alignment != nullptr ? written_station(*c.alignment, internal) : internal;
    };
    const auto within = [&](double w) { return w >= from && w <= to; };
    // The pieces of constant offset between written and internal stations.
    std::vector<double> cuts{begin};
    if (c.alignment != nullptr)
        for (const StationEquation& q : c.alignment->equations)
            if (q.internal > begin && q.internal < end)
                cuts.push_back(q.internal);
    cuts.push_back(end);
    for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
        const double w0 = written(cuts[j]);
        const double w1 = w0 + (cuts[j + 1] - cuts[j]);
        const double lo = std::max(w0, from), hi = std::min(w1, to);
        if (!(lo <= hi))
            continue;
        // Counted, not stepped: a step far below the stations' spacing would
        // otherwise never move on (k + 1 == k).
        const double k0 = std::ceil(lo / every.step), k1 = std::floor(hi / every.step);
        for (double i = 0; k0 + i <= k1; i += 1) {
            const double w = (k0 + i) * every.step;
            keys.push_back(KeyStation{cuts[j] + (w - w0), w, {}});
        }
        keys.push_back(KeyStation{cuts[j] + (lo - w0), lo, {}});
        keys.push_back(KeyStation{cuts[j] + (hi - w0), hi, {}});
    }
    if (within(written(begin)))
        keys.push_back(KeyStation{begin, written(begin), "BEG"});
    if (within(written(end)))
        keys.push_back(KeyStation{end, written(end), "END"});
    if (c.alignment != nullptr) {
        const std::vector<Element>& elements = c.alignment->elements;
        const Element* previous = nullptr;
        for (const Element& e : elements) {
            if (!(e.length > 0))
                continue;
            if (previous != nullptr && within(written(e.station)))
                keys.push_back(KeyStation{e.station, written(e.station), joint_kind(*previous, e)});
            previous = &e;
        }
        // The profile's key points on the curve.
        if (c.heights.profile != nullptr)
            for (const ProfileKey& key : profile_keys(*c.heights.profile))
                if (key.station >= begin && key.station <= end && within(written(key.station)))
                    keys.push_back(KeyStation{key.station, written(key.station), key.kind, true});
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const KeyStation& a, const KeyStation& b) { return a.internal < b.internal; });
    const double same = 1e-9 * (length > 0 ? length : 1);
    std::vector<KeyStation> kept;
    for (const KeyStation& k : keys) {
        if (!kept.empty() && k.internal - kept.back().internal <= same) {
            KeyStation& there = kept.back();
            if (k.kind.empty()) {
                // Named, or the first unnamed, already.
            } else if (there.kind.empty()) {
                there = k;  // a joint, an end or a key of the profile names the station
            } else if (k.height) {
                there.kind += "/" + k.kind;
            } else if (there.height) {
                // A joint or an end just past the profile's keys: its name first, its station.
                const std::string keys = there.kind;
                there = k;
                there.kind += "/" + keys;
            }
            continue;
        }
        kept.push_back(k);
    }
    return kept;
}

// How many multiples of the step the range holds, at most (the pieces
// between equations together cover no more than the range).
double multiples(const Curve& c, const Every& every)
{
    const double from = every.from.value_or(c.first), to = every.to.value_or(c.last);
    const double lo = std::max(from, std::min(c.first, c.last) - 1), hi = std::min(to, std::max(c.first, c.last) + 1);
    if (!(lo <= hi))
        return 0;
    // Equations may make stations read twice: the written range, doubled.
    return 2 * (std::floor(hi / every.step) - std::ceil(lo / every.step) + 1);
}

int write_every(const Shared& s, const Every& every, const PointsRunOptions& o, const OutputTargets& targets,
                Picture* picture, std::FILE* out, std::FILE* err, const RunContext& context)
{
    // A bound on the rows, which are made whole before they are written.
    // In double, and compared before any conversion: an estimate past the
    // range of long long (or none, from a range past the double range) is
    // only said to be more.
    const double rows = multiples(s.curve, every) * static_cast<double>(every.offsets.size());
    if (!(rows <= every_rows_most)) {
        char step[number_text_max];
        const std::size_t n = write_shortest(every.step, step);
        const std::string count = rows < 0x1p63
                                      ? "about " + std::to_string(static_cast<long long>(rows)) + " rows; at most 10000000"
                                      : std::string("more than 10 million rows");
        return refuse(err, "--every " + std::string(step, n) + " would make " + count);
    }
    const std::vector<KeyStation> keys = key_stations(s.curve, every);
    if (keys.empty())
        return refuse(err, "--every: no station of the range lies on the curve");
    std::string text = s.writer.start();
    for (const KeyStation& k : keys)
        for (const double given : every.offsets) {
            const double offset = left_of(s.writer.style(), given);
            const std::string name = s.writer.stake_name(k.kind.empty() ? nullptr : k.kind.c_str(), k.written, offset);
            SetOut row;
            if (s.curve.alignment != nullptr) {
                const Alignment& a = *s.curve.alignment;
                const bool twice = internal_station(a, k.written).occurrence == Occurrence::several;
                // A key lies on the curve (place_on).
                const std::optional<StationPlace> at = place_on(a, k.internal);
                row = at ? at_place(a, *at, k.internal, offset, twice ? "ambiguous" : "point")
                         : at_internal(a, k.internal, offset, "point");
            } else {
                // The same of a clothoid's start station plus Lr.
                row = at_length(s.curve, std::clamp(k.internal - s.curve.start_station, 0.0, s.curve.lr), offset);
            }
            s.writer.add(text, stake_record(s.curve, s.writer.style(), name, {}, {}, k.written, offset, row));
            if (picture != nullptr && row.placed) {
                ++picture->points;
                if (picture->shots.size() < drawn_limit)
                    picture->shots.push_back(stake_shot(s.curve, name, k.written, row));
            }
        }
    text += s.writer.end();
    return write_whole(text, o.output, targets.csv, out, err, context,
                       picture != nullptr ? OtherOutput{o.svg, &targets.svg, svg_text(*picture)} : OtherOutput{});
}

}  // namespace

int points_run(const PointsRunOptions& o, std::FILE* in, std::FILE* out, std::FILE* err, const RunContext& context)
{
    ManyLines many;
    many.subjects = o.input;
    many.output = o.output;
    many.svg = o.svg;
    const bool on_alignment = o.alignment_file.narrow != nullptr;
    const FileName& source = on_alignment ? o.alignment_file : o.point_file;
    const char* source_name = source.narrow != nullptr ? source.narrow : "(null)";
    many.inputs.push_back(
        NamedInput{std::string(on_alignment ? "the alignment file " : "the point file ") + source_name, source});
    OutputTargets targets;
    if (const std::string why = find_outputs(many, in, targets); !why.empty())
        return refuse(err, why);

    RowStyle style = o.style;
    LandXmlRead read;
    ChosenHeights heights;
    if (on_alignment) {
        const AlignmentNames names = o.name != nullptr ? AlignmentNames{o.name} : AlignmentNames{};
        const HeightsRead taken = o.heights ? HeightsRead::taken(o.profile) : HeightsRead::none();
        if (const std::string why = read_alignments(o.alignment_file, names, o.stations_from, taken, err, read);
            !why.empty())
            return refuse(err, why);
        if (read.model.alignments.size() != 1)
            return refuse(err, std::string("--points needs --name: ") + source_name + " has "
                                   + std::to_string(read.model.alignments.size()) + " alignments");
        if (o.heights)
            if (const std::string why = take_heights(read.model.alignments, o.profile, source_name, err, style, heights);
                !why.empty())
                return refuse(err, why);
    }
    Shared shared{Curve{}, RowWriter(style, Table::stakes), o.svg.narrow != nullptr};
    Curve& c = shared.curve;
    Clothoid clothoid_of_picture{};
    double hpx = 0, hpy = 0;
    if (on_alignment) {
        c.alignment = &read.model.alignments.front();
        if (o.heights)
            c.heights = heights.alignments.front();
        c.first = written_station(*c.alignment, c.alignment->start_station);
        c.last = written_station(*c.alignment, c.alignment->start_station + alignment_length(*c.alignment));
        c.end_tolerance = o.end_tolerance;
    } else {
        PointFile points;
        Posed posed{};
        if (const std::string why = pose_point_file(o.point_file, o.parameter, points, posed); !why.empty())
            return refuse(err, why);
        Question q = posed.q;
        q.scale = o.scale;
        clothoid_of_picture = make_clothoid(q);
        hpx = points.hpx;
        hpy = points.hpy;
        c.lr = right_angle_length(q.a);
        // The clothoid as an element from its start, in the unit of A, turned
        // to the file's direction and bending to its side.
        c.clothoid = clothoid_element(q.a, c.lr);
        c.clothoid.direction = q.angle;
        c.clothoid.k1 = q.curve * c.clothoid.k1;
        c.scale = o.scale;
        c.bpx = q.bpx;
        c.bpy = q.bpy;
        c.frame = o.style.frame;
        c.start_station = o.style.start_station;
        c.first = c.start_station;
        c.last = c.start_station + c.lr;
    }

    // The picture: the clothoid, or the alignment, and the stakes.
    Picture picture{};
    if (on_alignment) {
        picture_alignments(picture, read.model);
        if (o.heights)
            picture.profiles.push_back(profile_pieces(c.heights));
    } else {
        picture.clothoid = clothoid_of_picture;
        picture.hpx = hpx;
        picture.hpy = hpy;
        picture.frame = o.style.frame;
        picture.start_station = o.style.start_station;
    }
    picture.asked = o.picture;
    const auto picture_of = [&]() { return shared.picture ? &picture : nullptr; };
    if (o.every)
        return write_every(shared, *o.every, o, targets, picture_of(), out, err, context);
    many.header = shared.writer.start();
    many.footer = shared.writer.end();
    many.read_block = o.read_block;
    many.chunk = o.chunk;
    many.jobs = o.jobs;
    many.reading = o.reading;
    many.words = ColumnWords{"station", "offset"};
    return run_many(many, targets, [&shared](const Work& w) { return work_rows(shared, w); }, picture_of(), in,
                    out, err, context);
}

}  // namespace foot
