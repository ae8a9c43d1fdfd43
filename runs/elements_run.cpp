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
