#include "runs/elements_run.h"

#include "alignment/check.h"
#include "alignment/kinds.h"
#include "alignment/landxml.h"
#include "alignment/stations.h"
#include "picture/svg.h"
#include "runs/curves.h"
#include "runs/many.h"

#include <cmath>
#include <optional>
#include <string>

namespace foot {

namespace {

const char* kind_word(ElementKind kind)
{
    return describe(kind).word;
}

// The profiles' rows, or why there are none.
std::string vertical_rows(const ElementsRunOptions& o, const LandXml& model, std::string_view file,
                          const RowWriter& writer, std::string& text)
{
    bool any = false;
    int number = 0;
    for (const Alignment& a : model.alignments)
        for (const Profile& p : a.profiles) {
            if (o.profile != nullptr && p.name != o.profile)
                continue;
            if (!p.error.empty())
                return p.error;
            any = true;
            // A ground in pieces goes on numbering from the piece before.
            const bool piece = &p != a.profiles.data() && p.surface && (&p - 1)->surface && (&p - 1)->name == p.name;
            number = piece ? number : 0;
            for (const VerticalElement& e : p.elements) {
                const double length = e.end - e.start;
                const double change = (e.grade_end - e.grade_start) * 100;
                const bool curve = e.kind != VerticalKind::grade;
                writer.add(text, VerticalRecord{a.name, p.name, ++number, vertical_word(e.kind),
                                                written_station(a, e.start), length, e.z_start, e.z_end,
                                                e.grade_start, e.grade_end,
                                                curve ? std::optional<double>(e.radius) : std::nullopt,
                                                curve && change != 0 ? std::optional<double>(length / std::fabs(change))
                                                                     : std::nullopt,
                                                e.misfit});
            }
        }
    if (!any)
        return std::string(file) + ": "
             + (o.profile != nullptr ? "no alignment has a profile named \"" + std::string(o.profile) + "\""
                                     : std::string("no alignment has a profile"));
    return {};
}

// A length unit's size in metres, by LandXML's linearUnit; 0 when unknown.
double metres_of(std::string_view linear_unit)
{
    struct Size {
        std::string_view unit;
        double metres;
    };
    static constexpr Size sizes[] = {{"meter", 1},          {"millimeter", 0.001}, {"centimeter", 0.01},
                                     {"kilometer", 1000},   {"foot", 0.3048},      {"USSurveyFoot", 1200.0 / 3937},
                                     {"inch", 0.0254},      {"mile", 1609.344}};
    for (const Size& s : sizes)
        if (s.unit == linear_unit)
            return s.metres;
    return 0;
}

// The word of a cant's unit: the file's, or the unit of the size that
// to_file makes of it (mm beside a file in metres or centimetres).
std::string cant_unit(const Cant& c, std::string_view linear_unit)
{
    if (c.to_file == 1)
        return unit_word(linear_unit);
    const double metres = c.to_file * metres_of(linear_unit);
    for (const auto& [size, word] : {std::pair<double, const char*>{1, "m"}, {0.001, "mm"}, {0.3048, "ft"},
                                     {0.0254, "in"}, {1200.0 / 3937 / 12, "US in"}})
        if (std::fabs(metres - size) <= 1e-9 * size)
            return word;
    return unit_word(linear_unit) + " x " + std::to_string(c.to_file);
}

// The cant stations' rows, or why there are none.
std::string cant_rows(const LandXml& model, std::string_view file, const RowWriter& writer, std::string& text)
{
    bool any = false;
    for (const Alignment& a : model.alignments) {
        if (!a.cant)
            continue;
        const Cant& c = *a.cant;
        if (!c.error.empty())
            return c.error;
        any = true;
        const std::string unit = cant_unit(c, model.unit);
        for (const CantStation& q : c.stations)
            writer.add(text, CantRecord{a.name, c.name, written_station(a, q.station), q.applied,
                                        q.side > 0 ? "cw" : q.side < 0 ? "ccw" : "", q.side * q.applied,
                                        q.shape ? describe(*q.shape).word : "linear", c.gauge, c.running,
                                        rotation_word(c.rotation), unit});
    }
    if (!any)
        return std::string(file) + ": no alignment has a cant";
    return {};
}

}  // namespace

int elements_run(const ElementsRunOptions& o, std::FILE* out, std::FILE* err, const RunContext& context)
{
    const char* file = o.file.narrow != nullptr ? o.file.narrow : "(null)";
    if (o.file.narrow == nullptr)
        return refuse(err, "--elements needs an alignment file");
    OutputTarget target;
    if (o.output.narrow != nullptr) {
        target = find_target(o.output);
        if (target.error != 0)
            return refuse(err, cannot_create(o.output.narrow, target.error));
        if (target.placing == Placing::replace && same_file(target.identity, identify(o.file)))
            return refuse(err, std::string("-o ") + o.output.narrow + " is the alignment file " + file);
    }
    LandXmlRead read;
    const HeightsRead taken = o.table == ElementTable::horizontal ? HeightsRead::none() : HeightsRead::every();
    if (const std::string why = read_alignments(o.file, o.names, o.stations_from, taken, err, read); !why.empty())
        return refuse(err, why);

    if (o.table != ElementTable::horizontal) {
        const bool vertical = o.table == ElementTable::vertical;
        const RowWriter writer(o.style, vertical ? Table::vertical_elements : Table::cant_stations);
        std::string text = writer.start();
        const std::string why = vertical ? vertical_rows(o, read.model, file, writer, text)
                                         : cant_rows(read.model, file, writer, text);
        if (!why.empty())
            return refuse(err, why);
        text += writer.end();
        return write_whole(text, o.output, target, out, err, context);
    }
    const RowWriter writer(o.style, Table::elements);
    std::string text = writer.start();
    for (const Alignment& a : read.model.alignments)
        for (const ElementCheck& c : check_alignment(a))
            writer.add(text, ElementRecord{a.name, c.number, kind_word(c.kind), c.station, c.length, c.radius_start,
                                           c.radius_end, c.start.y, c.start.x, c.end.y, c.end.x, c.misfit, c.gap,
                                           c.written_station});
    text += writer.end();
    return write_whole(text, o.output, target, out, err, context);
}

}  // namespace foot
