#include "runs/elements_run.h"

#include "alignment/check.h"
#include "alignment/kinds.h"
#include "alignment/landxml.h"
#include "runs/curves.h"
#include "runs/many.h"

#include <optional>
#include <string>

namespace foot {

namespace {

const char* kind_word(ElementKind kind)
{
    return describe(kind).word;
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
    if (const std::string why = read_alignments(o.file, o.names, o.stations_from, err, read); !why.empty())
        return refuse(err, why);

    const RowStyle& style = o.style;
    const char d = style.delimiter;
    std::string text = o.excel_mark ? "\xEF\xBB\xBF" : "";
    add_header_words(text, style, {"alignment", "element", "kind", "station", "length", "radius_start",
                                   "radius_end", "start_y", "start_x", "end_y", "end_x", "misfit", "gap",
                                   "written_station"});
    const auto maybe = [&](const std::optional<double>& v) {
        text.push_back(d);
        if (v)
            add_number(text, style, *v);
    };
    for (const Alignment& a : read.model.alignments)
        for (const ElementCheck& c : check_alignment(a)) {
            add_text(text, style, a.name);
            text.push_back(d);
            add_integer(text, c.number);
            text.push_back(d);
            text.append(kind_word(c.kind));
            for (const double v : {c.station, c.length}) {
                text.push_back(d);
                add_number(text, style, v);
            }
            maybe(c.radius_start);
            maybe(c.radius_end);
            for (const double v : {c.start.y, c.start.x, c.end.y, c.end.x}) {
                text.push_back(d);
                add_number(text, style, v);
            }
            maybe(c.misfit);
            maybe(c.gap);
            maybe(c.written_station);
            end_row(text, style);
        }

    return write_whole(text, o.output, target, out, err, context);
}

}  // namespace foot
