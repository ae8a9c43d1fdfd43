// LandXML text for test alignments. Elements are laid end to end with the
// library's own evaluation, so each Start, End and PI in the file agrees
// with the geometry to the last digit written.
//
//   chain          pieces -> elements, each starting where the last ended
//   element_xml    one element as <Line>, <Curve> or <Spiral>
//   alignment_xml  an <Alignment> around its elements
//   landxml        the document around some alignments
#pragma once

#include "alignment/element.h"
#include "alignment/kinds.h"
#include "alignment/model.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace landxml_files {

// k1 is read for transitions only; an arc keeps k0. kink turns the direction
// at the piece's start (a PI between two lines).
struct Piece {
    foot::ElementKind kind;
    double length, k0 = 0, k1 = 0, kink = 0;
};

inline foot::Element element(foot::ElementKind kind, foot::GroundPoint start, double direction, double length,
                             double k0, double k1)
{
    foot::Element e;
    e.kind = kind;
    e.start = start;
    e.direction = direction;
    e.length = length;
    e.k0 = kind == foot::ElementKind::line ? 0 : k0;
    e.k1 = foot::describe(kind).role == foot::KindRole::transition ? k1 : e.k0;
    return e;
}

inline foot::GroundPoint end_of(const foot::Element& e)
{
    return foot::ground_point(e, foot::element_end(e));
}

// Numbered from 1; stations from station on.
inline std::vector<foot::Element> chain(foot::GroundPoint start, double direction, const std::vector<Piece>& pieces,
                                        double station = 0)
{
    std::vector<foot::Element> out;
    for (const Piece& p : pieces) {
        foot::Element e = element(p.kind, start, direction + p.kink, p.length, p.k0, p.k1);
        e.number = static_cast<int>(out.size()) + 1;
        e.station = station;
        const foot::ElementPlace end = foot::element_end(e);
        start = foot::ground_point(e, end);
        direction = end.direction;
        station += p.length;
        out.push_back(e);
    }
    return out;
}

// 17 digits read back to the same double.
inline std::string number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string point(const char* tag, foot::GroundPoint p)
{
    return std::string("<") + tag + ">" + number(p.y) + " " + number(p.x) + "</" + tag + ">";
}

inline std::string radius(double k)
{
    return k == 0 ? "INF" : number(1 / std::fabs(k));
}

// The End is the element's own end unless written_end says otherwise.
inline std::string element_xml(const foot::Element& e)
{
    using foot::ElementKind;
    const foot::GroundPoint end = e.written_end ? *e.written_end : end_of(e);
    const std::string length = " length=\"" + number(e.length) + "\"";
    const double k = e.k0 != 0 ? e.k0 : e.k1;
    const std::string rot = k < 0 ? " rot=\"cw\"" : " rot=\"ccw\"";
    const double c = std::cos(e.direction), s = std::sin(e.direction);
    if (e.kind == ElementKind::line)
        return "<Line" + length + ">" + point("Start", e.start) + point("End", end) + "</Line>\n";
    if (e.kind == ElementKind::arc) {
        const foot::GroundPoint centre{e.start.y + c / e.k0, e.start.x - s / e.k0};
        return "<Curve crvType=\"arc\"" + rot + " radius=\"" + radius(e.k0) + "\"" + length + ">"
            + point("Start", e.start) + point("Center", centre) + point("End", end) + "</Curve>\n";
    }
    // The PI where the start and end tangents meet, when they do well enough.
    const foot::ElementPlace last = foot::element_end(e);
    const double dy = end.y - e.start.y, dx = end.x - e.start.x;
    const double cross = c * last.sin_t - s * last.cos_t;
    double along = e.length / 2;
    if (std::fabs(cross) > 1e-3)
        along = (dx * last.sin_t - dy * last.cos_t) / cross;
    const foot::GroundPoint pi{e.start.y + along * s, e.start.x + along * c};
    return std::string("<Spiral spiType=\"") + foot::describe(e.kind).spi_type + "\"" + rot + " radiusStart=\"" + radius(e.k0) + "\" radiusEnd=\"" + radius(e.k1)
        + "\"" + length + ">" + point("Start", e.start) + point("PI", pi) + point("End", end) + "</Spiral>\n";
}

// inside: <StaEquation>s and the like, before the geometry.
inline std::string alignment_xml(const std::string& name, double start_station,
                                 const std::vector<foot::Element>& elements, const std::string& inside = "")
{
    std::string xml = "<Alignment name=\"" + name + "\" staStart=\"" + number(start_station) + "\">\n" + inside
        + "<CoordGeom>\n";
    for (const foot::Element& e : elements)
        xml += element_xml(e);
    return xml + "</CoordGeom>\n</Alignment>\n";
}

inline std::string landxml(const std::string& alignments)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n"
           "<Units><Metric linearUnit=\"meter\" areaUnit=\"squareMeter\"/></Units>\n"
           "<Alignments>\n"
        + alignments + "</Alignments>\n</LandXML>\n";
}

}  // namespace landxml_files
