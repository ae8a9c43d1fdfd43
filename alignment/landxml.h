// The LandXML reader: every alignment of a file, or one line saying why not.
//
//   read_landxml        a file by name -> LandXmlRead
//   read_landxml_bytes  the file's bytes -> LandXmlRead (file names messages)
//
// Elements match by local name, whatever their prefix or namespace (LandXML
// 1.0, 1.1, 1.2). Under <LandXML>: <Units> (<Metric> or <Imperial>, whose
// linearUnit is kept as written: nothing is converted) and the <Alignment>s
// of <Alignments>, each with name, staStart (0 when absent; its length is
// not read), its <StaEquation>s and the <Line>, <Curve> and <Spiral> of its
// <CoordGeom>s, numbered from 1 in order. Points are "northing easting
// [elevation]" as (y, x), elevation ignored. <Feature> and every other
// child that is neither geometry nor heights (<Profile>, <Cant>: below) is
// passed over.
//
//   Line    from Start towards End; length, else |End - Start|.
//   Curve   crvType arc, chord or absent; at right angles to Center -> Start
//           in the sense of rot (cw right, ccw left); radius, else
//           |Start - Center|; length, else radius times the angle swept from
//           Start to End in that sense, in (0, 2 pi).
//   Spiral  spiType clothoid or absent; from Start towards PI; curvature
//           from 1/radiusStart to 1/radiusEnd (straight_radius and more, INF
//           among them, straight; cw negative) over length.
//
// crvType chord: the schema (LandXML-1.2.xsd, element Curve, attribute
// crvType of the enumeration curveType: arc, chord) gives it no geometry of
// its own; Curve's documentation says only that |Start - Center| is the
// radius and that the arc runs from Start to End in the sense of rot, and
// length is a plain number beside chord (the long chord). The chord
// definition of a degree of curve (a 100 ft chord subtends D, R = 50 /
// sin(D/2)) ties D to the radius, which the file writes anyway, so a chord
// curve is read as an arc: the same circle, its length and its stations
// along the arc. A length measured along 100 ft chords instead shows as a
// misfit at its End.
// A Curve of a radius of straight_radius or more (written, or from Start
// and Center) is a line from Start towards End of its length, else
// |End - Start|; Center and rot are not read.
// Directions come from the points, never from dir attributes. A point may
// name a <CgPoint> of the file's <CgPoints> (pntRef) instead of giving it.
// The file's End of each element is kept for the checking report.
//
// <StaEquation> as LandXML 1.2's schema has it: staInternal (the station
// with no equation applied, staStart plus the distance) and staAhead are
// required, staBack is optional and staIncrement is increasing or
// decreasing. A staBack absent, empty or NaN is the station written just
// before, by the equations before; a missing staInternal is found from a
// staBack: where the stations written so far, in the file's order, reach it.
// staIncrement decreasing (the stations after it run backwards) is refused.
//
// An element's own staStart (Line, Curve, Spiral), with StationsFrom
// elements, is the station written at its start. It is compared with the
// station the run writes there, after the file's equations and those of the
// joints before: more than station_rounding apart, it is an equation at that
// joint (back the run's station, ahead the element's); nearer, it is the
// rounding of the written value and changes nothing. At the first element
// this is an equation at the start: the alignment's written start becomes
// the element's. Empty or NaN, it isn't written; a staStart before the
// previous element's (stations that run backwards) is refused. With
// StationsFrom running every element's staStart is passed over.
//
// Heights: each alignment's <Profile>s and its <Cant>, which never refuse
// the file. LandXML-1.2.xsd has a <Profile> hold <ProfAlign>s (a proposed
// vertical alignment, name required) and <ProfSurf>s (an existing ground,
// name required) in any order; a ProfAlign is "a sequential series of any
// combination of the four PVI element types", each a "station elevation"
// text: <PVI>, <ParaCurve> (a parabola of its length), <UnsymParaCurve>
// (lengthIn and lengthOut) and <CircCurve> (length and radius). A ProfSurf
// is a <PntList2D> of station-elevation pairs, more than one where the
// ground has gaps. <Cant> (at most one per alignment) has name, gauge ("the
// rail to rail distance", in meters or feet) and rotationPoint (a string,
// "insideRail", "outsideRail", "center", "leftRail" or "rightRail"), and
// <CantStation>s: station, appliedCant (in millimeters or inches),
// curvature (clockwise: cw or ccw) and transitionType (spiralType, the
// words of spiType). Read so, each into alignment/profile.h and cant.h:
//
//   ProfAlign   one Profile; its PVI elements numbered from 1 in order
//               (Feature and any other child passed over) as Pvis, built
//               by vertical_elements; a CircCurve's radius by its size (a
//               crest's is written negative by some programs; the grades
//               give the sense)
//   ProfSurf    each PntList2D one Profile of the ProfSurf's name, surface,
//               built by surface_elements
//   Cant        the first; rotationPoint as the schema writes it, or left
//               and right, insideRail where absent
//   CantStation station and appliedCant required; curvature cw: side +1
//               (the curve turns right, the left rail raised), ccw -1,
//               absent 0; transitionType the shape to the next station:
//               absent, linear or clothoid linear, biquadraticParabola
//               (two parabolas, as Finnish files write a cant ramp)
//               Helmert's, else the transition kind_of_spiral names
//               (alignment/kinds.h)
//
// Stations: the schema calls a CantStation's station an "internal station
// value", the station with no equation applied (staStart plus the distance,
// as StaEquation's staInternal). Of the stations of PVIs and PntList2D it
// says nothing, and Profile's own staStart is not explained: they are read
// as internal stations too, as written (Profile's staStart is not read).
// A cant station must lie within the alignment's internal stations,
// staStart to staStart plus its length, give or take station_rounding.
//
// The cant's unit: the schema has the gauge in meters (feet) and the cants
// in millimeters (inches), but files write both in metres too (gauge
// "1.435", cants "0.090"), or both in millimetres. So the gauge's unit is
// the one of the file's system (<Metric>: metre or millimetre; <Imperial>:
// foot or inch) in which it is a track gauge, between a quarter and twice
// standard gauge (1.435: metres, 1435: millimetres, 4.708: feet, 56.5:
// inches); in neither, the cant is refused. The cants are in the gauge's
// unit, but beside a gauge in metres (feet) in millimetres (inches) where
// the largest reaches 0.25 m (0.82 ft), which no cant in metres does,
// and beside a gauge in millimetres in metres where all stay below a
// millimetre (gauge "1435", cants "0.150"), which no cant in millimetres does.
// Cant::gauge is then in the cant's unit, Cant::running is the gauge plus
// 65 mm in that unit (the schema has no distance between the running
// points; 1500 mm for standard gauge), and Cant::to_file is the file's
// linearUnit per the cant's unit (0.001 for millimetres in a metre file).
//
// A profile or cant that can't be read or built keeps its error: one line
// as a run prints it, the file's name first, naming the alignment, the
// profile or cant and the element, point or station, and why:
//   road.xml: alignment A: profile P: element 3 (ParaCurve, line 40): length "x" is not a number
//   road.xml: alignment A: profile EG: point 2 (PntList2D, line 44): "1O" is not a number
//   road.xml: alignment A: cant C, line 50: gauge 14.35 is no track gauge in metres or millimetres
//   road.xml: alignment A: cant C: station 4 (CantStation, line 54): station 1300 lies outside the alignment's stations, 1000 to 1260
// What the reader alone sees: a number that doesn't read, a "station
// elevation" that isn't two numbers, odd numbers in a PntList2D, a missing
// gauge, station or appliedCant, a word of no meaning, a cant station off
// the alignment; the rest the builders say (vertical_elements,
// surface_elements, check_cant_stations), naming their PVI, point or
// station. A profile with an error has no elements.
//
// With names, only the first alignment of each name is read (and a warning
// says so when there are more); without, every one. A file that can't be
// opened or read is "cannot open NAME: reason" (or cannot read), as every
// run says it.
//
// A file is read up to landxml_limit, 512 MiB: the alignments of a whole
// network take a few megabytes, and the parsed tree costs ten times its
// file or more, so the bound keeps a wrong file (a disk image, /dev/zero, an
// endless pipe) from taking the machine's memory. A regular file's size is
// looked at first; anything else is read in blocks and given up at the first
// byte past the limit: "NAME is larger than 512 MiB (the limit of a LandXML
// file)".
//
// Refused, in one line that begins with
// the file's name: bytes that are
// not well-formed XML (with the line and pugixml's reason), no alignment, no
// alignment of the name, an element that isn't a line, arc or clothoid, and
// an element that lacks what it needs or holds what can't be, and an element
// outside the bounds of the feet search (alignment/bounds.h: a turn beyond a
// full circle, a radius below 1e-3, an extent beyond 1e15), each naming the
// alignment, the element and what is wrong. Nothing throws but
// std::bad_alloc, the parser's own shortage included.
#pragma once

#include "alignment/model.h"
#include "files/open.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foot {

struct LandXml {
    std::string unit;  // linearUnit as written ("meter", "foot", "USSurveyFoot"), or empty
    std::vector<Alignment> alignments;
};

struct LandXmlRead {
    LandXml model;
    std::string error;    // empty when the file was read
    std::string warning;  // with names several alignments have: that the first is read, a line each
};

inline constexpr std::size_t landxml_limit = std::size_t{512} << 20;

// A written staStart this close to the run's station there, in the file's
// unit (1 mm in metres), is the rounding of the written value.
inline constexpr double station_rounding = 0.001;

// A radius of this magnitude or more, in the file's unit, is straight: the
// stand-in for infinity a program writes (5.8979433558474924E+300, say).
inline constexpr double straight_radius = 1e12;

// Where the written stations come from: the elements' own staStart where
// they write one, or the running stations alone (staStart ignored).
enum class StationsFrom { elements, running };

// Which of the alignments' profiles are read, and whether their cant: every
// profile; the one a run takes (the profile of that name, <ProfAlign> or
// <ProfSurf>, or where name is null the first <ProfAlign>), beside the cant;
// or nothing, for a run that takes no heights. A profile not read costs
// nothing (a ground of millions of points among them), and its faults
// refuse nothing.
struct HeightsRead {
    enum class Profiles { every, taken, none };
    Profiles profiles = Profiles::every;
    const char* name = nullptr;  // taken: the profile's name; null: the first <ProfAlign>

    static constexpr HeightsRead every() { return {Profiles::every, nullptr}; }
    static constexpr HeightsRead taken(const char* name) { return {Profiles::taken, name}; }
    static constexpr HeightsRead none() { return {Profiles::none, nullptr}; }
};

// With names, the first alignment of each name, in the file's order (a
// name given twice counts once); a warning line for each name that several
// alignments have; a name no alignment has refuses the file. Without, every
// alignment. limit: the largest file read; tests make it small.
using AlignmentNames = std::vector<std::string>;
LandXmlRead read_landxml(const FileName& file, const AlignmentNames& names,
                         StationsFrom from = StationsFrom::elements, std::size_t limit = landxml_limit,
                         HeightsRead heights = HeightsRead::every());
LandXmlRead read_landxml_bytes(std::string_view bytes, std::string_view file, const AlignmentNames& names,
                               StationsFrom from = StationsFrom::elements, HeightsRead heights = HeightsRead::every());

// The same with one name, or none.
LandXmlRead read_landxml(const FileName& file, std::optional<std::string_view> name,
                         StationsFrom from = StationsFrom::elements, std::size_t limit = landxml_limit,
                         HeightsRead heights = HeightsRead::every());
LandXmlRead read_landxml_bytes(std::string_view bytes, std::string_view file,
                               std::optional<std::string_view> name, StationsFrom from = StationsFrom::elements,
                               HeightsRead heights = HeightsRead::every());

}  // namespace foot
