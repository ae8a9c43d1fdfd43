#include "alignment/landxml.h"

#include "alignment/kinds.h"

#include "alignment/bounds.h"
#include "alignment/cant.h"
#include "alignment/profile.h"
#include "alignment/stations.h"

#include "files/output.h"
#include "geometry/geometry.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <new>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace foot {

namespace {

// The local part of a qualified name: what follows its last colon.
std::string_view local(const char* name)
{
    const std::string_view n(name);
    const std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool is(const pugi::xml_node& node, std::string_view name)
{
    return node.type() == pugi::node_element && local(node.name()) == name;
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (const pugi::xml_node c : node.children())
        if (is(c, name))
            return c;
    return pugi::xml_node();
}

std::string_view trim(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A token that is a number as a whole, by std::from_chars (a leading + too);
// infinities are read ("INF"), NaN is not.
std::optional<double> number(std::string_view token)
{
    const bool plus = !token.empty() && token.front() == '+';
    if (plus)
        token.remove_prefix(1);
    if (token.empty() || (plus && token.front() == '-'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || std::isnan(value))
        return std::nullopt;
    return value;
}

std::optional<double> finite(std::string_view token)
{
    const std::optional<double> v = number(token);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// An optional number the file leaves out: empty, or NaN (as from_chars
// reads it: nan, NaN, -nan, ...).
bool unwritten(std::string_view token)
{
    if (!token.empty() && (token.front() == '+' || token.front() == '-'))
        token.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return token.empty() || (error == std::errc() && end == token.data() + token.size() && std::isnan(value));
}

// "northing easting [elevation]": the first two tokens, finite numbers.
std::optional<GroundPoint> point_text(std::string_view text)
{
    double values[2];
    int count = 0;
    std::size_t at = 0;
    while (count < 2) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !(text[end] == ' ' || text[end] == '\t' || text[end] == '\n' || text[end] == '\r'))
            ++end;
        if (end == at)
            return std::nullopt;
        const std::optional<double> v = finite(text.substr(at, end - at));
        if (!v)
            return std::nullopt;
        values[count++] = *v;
        at = end;
    }
    return GroundPoint{values[0], values[1]};
}

// Text of the file as a message shows it: control characters as spaces,
// at most 40 bytes, so that the message stays one short line.
constexpr std::size_t shown_limit = 40;

std::string shown(std::string_view text)
{
    std::string out;
    for (const char c : text.substr(0, shown_limit))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    if (text.size() > shown_limit)
        out += "...";
    return out;
}

// The size of an open regular file; none for a pipe, a device, a directory.
std::optional<std::uint64_t> regular_size(std::FILE* f)
{
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG || st.st_size < 0)
        return std::nullopt;
#else
    struct stat st;
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
#endif
    return static_cast<std::uint64_t>(st.st_size);
}

// The numbers of a text between its white space, each finite; where a token
// isn't one, its index among the tokens and the token.
struct Numbers {
    std::vector<double> values;
    std::optional<std::size_t> bad;
    std::string_view bad_token;
};

Numbers numbers(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    Numbers out;
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && blank(text[at]))
            ++at;
        if (at == text.size())
            return out;
        std::size_t end = at;
        while (end < text.size() && !blank(text[end]))
            ++end;
        const std::string_view token = text.substr(at, end - at);
        const std::optional<double> v = finite(token);
        if (!v) {
            out.bad = out.values.size();
            out.bad_token = token;
            return out;
        }
        out.values.push_back(*v);
        at = end;
    }
}

std::string figure(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

// The file's linear unit in its system's base unit, the metre or the foot
// (a survey foot's inch is its twelfth, as an international foot's).
struct FileUnit {
    bool imperial = false;
    double size = 1;
};

FileUnit file_unit(const pugi::xml_node& units)
{
    struct Word {
        std::string_view name;
        double size;
    };
    static constexpr Word metric[] = {{"millimeter", 0.001}, {"centimeter", 0.01}, {"meter", 1}, {"kilometer", 1000}};
    static constexpr Word imperial[] = {{"foot", 1}, {"USSurveyFoot", 1}, {"inch", 1.0 / 12}, {"mile", 5280}};
    FileUnit out;
    for (const bool feet : {false, true}) {
        const pugi::xml_node u = child(units, feet ? "Imperial" : "Metric");
        if (!u)
            continue;
        out = FileUnit{feet, 1};
        const std::string_view word = trim(u.attribute("linearUnit").value());
        for (const Word& w : feet ? std::span<const Word>(imperial) : std::span<const Word>(metric))
            if (w.name == word)
                out.size = w.size;
    }
    return out;
}

// Standard gauge, 1435 mm, in a system's base unit: 1.435 m, 4 ft 8.5 in.
constexpr double standard_gauge_metric = 1.435;
constexpr double standard_gauge_imperial = 4 + 8.5 / 12;
// A system's small unit in its base unit: the millimetre, the inch, the
// schema's unit of a cant.
constexpr double small_metric = 0.001, small_imperial = 1.0 / 12;
// Track gauges run from 15 in (381 mm) to Brunel's 7 ft 1/4 in (2140 mm): a
// gauge between a quarter of standard gauge and twice it is one. A system's
// two units differ by 1000 or 12, more than the range's factor 8, so a
// number is a gauge in one of them at most.
constexpr double gauge_low = 0.25, gauge_high = 2;
// No line applies more than about 200 mm of cant (180 mm in most rules):
// cants beside a gauge in metres (feet) that reach 0.25 m (0.82 ft: 9.8
// inches) are in millimetres (inches).
constexpr double most_cant_metres = 0.25;
// No design applies a cant of less than a millimetre but 0: cants beside a
// gauge in millimetres that all stay below one (0.150, say) are in metres.
// (In inches a cant below one is a cant, and stays one.)
constexpr double least_cant_mm = 1;
// The running points, at the middle of the rail heads, lie 65 mm beyond the
// gauge faces together: 1500 mm for standard gauge, the base cant tables take.
constexpr double running_beyond_gauge = 0.065;
constexpr double metres_per_foot = 0.3048;

// The unit the gauge is written in, in the system's base unit (1 or the
// small unit); none where the number is a gauge in neither.
std::optional<double> gauge_unit(double gauge, FileUnit file)
{
    const double standard = file.imperial ? standard_gauge_imperial : standard_gauge_metric;
    const double small = file.imperial ? small_imperial : small_metric;
    for (const double unit : {1.0, small}) {
        const double share = gauge * unit / standard;
        if (share >= gauge_low && share <= gauge_high)
            return unit;
    }
    return std::nullopt;
}

// The gauge, the running points' distance and the file's unit per the
// cant's, from the gauge as written and the largest cant written.
struct CantUnit {
    double gauge, running, to_file;
};

CantUnit cant_unit(double gauge, double unit, double largest, FileUnit file)
{
    const double small = file.imperial ? small_imperial : small_metric;
    const bool in_metres = !file.imperial && unit == small && largest > 0 && largest < least_cant_mm;
    const double most = file.imperial ? most_cant_metres / metres_per_foot : most_cant_metres;
    const double cant = (unit == small && !in_metres) || (unit != small && largest >= most) ? small : 1;
    const double beyond = file.imperial ? running_beyond_gauge / metres_per_foot : running_beyond_gauge;
    const double g = gauge * (unit / cant);
    return CantUnit{g, g + beyond / cant, cant / file.size};
}

// The schema's rotationPoint words, and left and right as programs write them.
std::optional<RotationPoint> rotation_point(std::string_view word)
{
    if (word == "insideRail")
        return RotationPoint::inside_rail;
    if (word == "outsideRail")
        return RotationPoint::outside_rail;
    if (word == "center")
        return RotationPoint::center;
    if (word == "leftRail" || word == "left")
        return RotationPoint::left;
    if (word == "rightRail" || word == "right")
        return RotationPoint::right;
    return std::nullopt;
}

// A CantStation's transitionType: a spiType word (the schema's spiralType)
// as a transition law, or linear; clothoid's law is linear too. A cant ramp
// of two quadratic parabolas (biquadraticParabola, as Finnish files write
// it) is Helmert's law along the stations: a horizontal curve of that name
// is defined along its tangent, but a cant has no tangent to measure along.
std::variant<std::optional<ElementKind>, std::string> cant_shape(std::string_view word)
{
    if (word == "linear")
        return std::optional<ElementKind>();
    if (word == "biquadraticParabola")
        return std::optional<ElementKind>(ElementKind::helmert);
    const std::optional<ElementKind> kind = kind_of_spiral(word);
    if (!kind)
        return "transitionType \"" + shown(word) + "\" is neither linear nor a transition this tool knows";
    return *kind == ElementKind::clothoid ? std::optional<ElementKind>() : kind;
}

std::optional<PviCurve> pvi_curve(const pugi::xml_node& e)
{
    if (is(e, "PVI"))
        return PviCurve::none;
    if (is(e, "ParaCurve"))
        return PviCurve::parabola;
    if (is(e, "UnsymParaCurve"))
        return PviCurve::unsymmetric;
    if (is(e, "CircCurve"))
        return PviCurve::circle;
    return std::nullopt;
}

struct Refusal {
    std::string what;
};

class Reader {
public:
    Reader(std::string_view bytes, std::string_view file, bool byte_lines, const pugi::xml_node& root,
           StationsFrom from, FileUnit unit, HeightsRead heights)
        : bytes_(bytes), file_(file), byte_lines_(byte_lines), from_(from), unit_(unit), heights_(heights)
    {
        // The named points a Start, End, Center or PI may refer to
        // (pntRef), from every <CgPoints> of the file; the first of a name
        // counts.
        for (const pugi::xml_node group : root.children())
            if (is(group, "CgPoints"))
                for (const pugi::xml_node p : group.children())
                    if (is(p, "CgPoint") && p.attribute("name"))
                        points_.emplace(p.attribute("name").value(), p);
    }

    std::string where(const pugi::xml_node& node) const
    {
        const std::ptrdiff_t offset = node.offset_debug();
        if (!byte_lines_ || offset < 0 || static_cast<std::size_t>(offset) > bytes_.size())
            return std::string();
        const auto line = 1 + std::count(bytes_.begin(), bytes_.begin() + offset, '\n');
        return ", line " + std::to_string(line);
    }

    std::variant<Alignment, Refusal> alignment(const pugi::xml_node& node, std::size_t order)
    {
        Alignment a;
        a.name = node.attribute("name").value();
        label_ = a.name.empty() ? "alignment " + std::to_string(order) + " (unnamed)"
                                : "alignment " + shown(a.name);
        if (const pugi::xml_attribute start = node.attribute("staStart")) {
            const std::optional<double> v = finite(trim(start.value()));
            if (!v)
                return Refusal{label_ + ": staStart \"" + shown(start.value()) + "\" is not a number"};
            a.start_station = *v;
        }
        int number = 0;
        std::vector<pugi::xml_node> nodes;  // of the elements, for messages
        for (const pugi::xml_node geom : node.children()) {
            if (!is(geom, "CoordGeom"))
                continue;
            for (const pugi::xml_node e : geom.children()) {
                if (e.type() != pugi::node_element || is(e, "Feature"))
                    continue;
                ++number;
                std::variant<Element, Refusal> read = element(e, number);
                if (Refusal* r = std::get_if<Refusal>(&read))
                    return *r;
                if (const std::optional<std::string> why = element_bounds(std::get<Element>(read)))
                    return refuse(e, number, *why);
                a.elements.push_back(std::get<Element>(read));
                nodes.push_back(e);
            }
        }
        finish_stations(a);
        const double end = a.start_station + alignment_length(a);
        if (!std::isfinite(end))
            return Refusal{label_ + ": its stations run past the largest number"};
        if (std::optional<Refusal> r = equations(node, a))
            return *r;
        if (std::optional<Refusal> r = element_stations(nodes, a))
            return *r;
        if (heights_.profiles != HeightsRead::Profiles::none) {
            a.profiles = profiles(node);
            a.cant = cant(node, a);
        }
        return a;
    }

private:
    std::string_view bytes_;
    std::string_view file_;
    bool byte_lines_;
    StationsFrom from_;
    FileUnit unit_;
    HeightsRead heights_;
    std::string label_;
    std::map<std::string, pugi::xml_node> points_;

    // "Kind, line 12" of a node, for the parentheses of a message.
    std::string at(const pugi::xml_node& n) const { return std::string(local(n.name())) + where(n); }

    // An attribute that is a finite number, or absent.
    static std::variant<std::optional<double>, std::string> measure(const pugi::xml_node& e, const char* name)
    {
        const pugi::xml_attribute a = e.attribute(name);
        if (!a)
            return std::optional<double>();
        // A radius may be INF, a straight, as a horizontal curve's.
        const bool radius = std::string_view(name) == "radius";
        const std::optional<double> v = radius ? number(trim(a.value())) : finite(trim(a.value()));
        if (!v || std::isnan(*v))
            return std::string(name) + " \"" + shown(a.value()) + "\" is not a number";
        return v;
    }

    // One of the four PVI elements: "station elevation" and its curve's
    // attributes as written (a circle's radius by its size).
    static std::variant<Pvi, std::string> pvi(const pugi::xml_node& e, PviCurve curve)
    {
        Pvi out;
        out.curve = curve;
        const std::string_view text = trim(e.child_value());
        if (text.empty())
            return std::string("no \"station elevation\"");
        const Numbers read = numbers(text);
        if (read.bad || read.values.size() != 2)
            return "\"" + shown(text) + "\" is not \"station elevation\"";
        out.station = read.values[0];
        out.z = read.values[1];
        // The attributes of its curve, and where each goes.
        using Field = std::optional<double> Pvi::*;
        struct Attribute {
            const char* name;
            Field field;
        };
        static constexpr Attribute parabola[] = {{"length", &Pvi::length}};
        static constexpr Attribute unsymmetric[] = {{"lengthIn", &Pvi::length_in}, {"lengthOut", &Pvi::length_out}};
        static constexpr Attribute circle[] = {{"length", &Pvi::length}, {"radius", &Pvi::radius}};
        std::span<const Attribute> attributes;
        if (curve == PviCurve::parabola)
            attributes = parabola;
        else if (curve == PviCurve::unsymmetric)
            attributes = unsymmetric;
        else if (curve == PviCurve::circle)
            attributes = circle;
        for (const Attribute& a : attributes) {
            const auto v = measure(e, a.name);
            if (const std::string* why = std::get_if<std::string>(&v))
                return *why;
            out.*a.field = std::get<std::optional<double>>(v);
        }
        if (out.radius)
            out.radius = std::fabs(*out.radius);
        return out;
    }

    // "road.xml: alignment A: profile P", where a profile's error starts.
    std::string profile_head(const pugi::xml_node& p, std::size_t order) const
    {
        const std::string_view name = p.attribute("name").value();
        return std::string(file_) + ": " + label_ + ": profile "
             + (name.empty() ? std::to_string(order) + " (unnamed)" : shown(name));
    }

    // A builder's refusal, naming the PVI or point it names among nodes, or
    // the profile's own element where there is none.
    std::string refused(const std::string& head, const char* what, const std::vector<pugi::xml_node>& nodes,
                        const pugi::xml_node& whole, const ProfileRefusal& r) const
    {
        if (r.pvi >= nodes.size())
            return head + " (" + at(whole) + "): " + r.why;
        return head + ": " + what + " " + std::to_string(r.pvi + 1) + " (" + at(nodes[r.pvi]) + "): " + r.why;
    }

    Profile vertical(const pugi::xml_node& p, std::size_t order) const
    {
        Profile out;
        out.name = p.attribute("name").value();
        const std::string head = profile_head(p, order);
        std::vector<pugi::xml_node> nodes;
        for (const pugi::xml_node e : p.children()) {
            const std::optional<PviCurve> curve = pvi_curve(e);
            if (!curve)
                continue;
            nodes.push_back(e);
            std::variant<Pvi, std::string> read = pvi(e, *curve);
            if (const std::string* why = std::get_if<std::string>(&read)) {
                out.error = head + ": element " + std::to_string(nodes.size()) + " (" + at(e) + "): " + *why;
                return out;
            }
            out.pvis.push_back(std::get<Pvi>(read));
        }
        auto built = vertical_elements(out.pvis);
        if (const ProfileRefusal* r = std::get_if<ProfileRefusal>(&built))
            out.error = refused(head, "element", nodes, p, *r);
        else
            out.elements = std::move(std::get<std::vector<VerticalElement>>(built));
        index_profile(out);
        return out;
    }

    // A PntList2D of a ProfSurf: station-height pairs, grades between them.
    Profile surface(const pugi::xml_node& list, const std::string& name, const std::string& head) const
    {
        Profile out;
        out.name = name;
        out.surface = true;
        const Numbers read = numbers(list.child_value());
        if (read.bad) {
            out.error = head + ": point " + std::to_string(*read.bad / 2 + 1) + " (" + at(list) + "): \""
                      + shown(read.bad_token) + "\" is not a number";
            return out;
        }
        if (read.values.size() % 2 != 0) {
            out.error = head + " (" + at(list) + "): " + std::to_string(read.values.size())
                      + " numbers, not station height pairs";
            return out;
        }
        std::vector<pugi::xml_node> nodes;
        for (std::size_t i = 0; i < read.values.size(); i += 2) {
            Pvi point;
            point.station = read.values[i];
            point.z = read.values[i + 1];
            out.pvis.push_back(point);
            nodes.push_back(list);
        }
        auto built = surface_elements(out.pvis);
        if (const ProfileRefusal* r = std::get_if<ProfileRefusal>(&built))
            out.error = refused(head, "point", nodes, list, *r);
        else
            out.elements = std::move(std::get<std::vector<VerticalElement>>(built));
        index_profile(out);
        return out;
    }

    // Whether the profile p (a ProfAlign where design) is one the run reads,
    // beside those read so far.
    bool wanted(const pugi::xml_node& p, bool design, const std::vector<Profile>& read) const
    {
        if (heights_.profiles == HeightsRead::Profiles::every)
            return true;
        if (heights_.name != nullptr)
            return std::string_view(p.attribute("name").value()) == heights_.name;
        return design && std::none_of(read.begin(), read.end(), [](const Profile& r) { return !r.surface; });
    }

    // Every ProfAlign and ProfSurf of the alignment's Profiles that the run
    // reads, in order; a ProfSurf's PntList2Ds a profile each (the gaps of
    // the ground between).
    std::vector<Profile> profiles(const pugi::xml_node& node) const
    {
        std::vector<Profile> out;
        std::size_t order = 0;
        for (const pugi::xml_node profile : node.children()) {
            if (!is(profile, "Profile"))
                continue;
            for (const pugi::xml_node p : profile.children()) {
                const bool design = is(p, "ProfAlign");
                if (!design && !is(p, "ProfSurf"))
                    continue;
                ++order;
                if (!wanted(p, design, out))
                    continue;
                if (design) {
                    out.push_back(vertical(p, order));
                } else {
                    const std::string head = profile_head(p, order);
                    const std::string name = p.attribute("name").value();
                    bool any = false;
                    for (const pugi::xml_node list : p.children())
                        if (is(list, "PntList2D")) {
                            out.push_back(surface(list, name, head));
                            any = true;
                        }
                    if (!any) {
                        Profile none;
                        none.name = name;
                        none.surface = true;
                        none.error = head + " (" + at(p) + "): no PntList2D";
                        out.push_back(none);
                    }
                }
            }
        }
        return out;
    }

    // A CantStation; its station within the alignment's internal stations,
    // first to last, give or take station_rounding.
    static std::variant<CantStation, std::string> cant_station(const pugi::xml_node& s, double first, double last)
    {
        CantStation out;
        const auto required = [&](const char* name, double& into) -> std::optional<std::string> {
            if (!s.attribute(name))
                return "no " + std::string(name);
            const auto v = measure(s, name);
            if (const std::string* why = std::get_if<std::string>(&v))
                return *why;
            into = *std::get<std::optional<double>>(v);
            return std::nullopt;
        };
        if (std::optional<std::string> why = required("station", out.station))
            return *why;
        if (std::optional<std::string> why = required("appliedCant", out.applied))
            return *why;
        if (!(out.station >= first - station_rounding && out.station <= last + station_rounding))
            return "station " + shown(trim(s.attribute("station").value())) + " lies outside the alignment's stations, "
                 + figure(first) + " to " + figure(last);
        if (const pugi::xml_attribute c = s.attribute("curvature")) {
            const std::string_view sense = trim(c.value());
            if (sense == "cw")
                out.side = 1;  // turning right: the left rail is the outer one
            else if (sense == "ccw")
                out.side = -1;
            else
                return "curvature \"" + shown(sense) + "\" is neither cw nor ccw";
        }
        if (const pugi::xml_attribute t = s.attribute("transitionType")) {
            const auto shape = cant_shape(trim(t.value()));
            if (const std::string* why = std::get_if<std::string>(&shape))
                return *why;
            out.shape = std::get<std::optional<ElementKind>>(shape);
        }
        return out;
    }

    // The alignment's first Cant.
    std::optional<Cant> cant(const pugi::xml_node& node, const Alignment& a) const
    {
        const pugi::xml_node c = child(node, "Cant");
        if (!c)
            return std::nullopt;
        Cant out;
        out.name = c.attribute("name").value();
        const std::string head =
            std::string(file_) + ": " + label_ + ": cant " + (out.name.empty() ? std::string("(unnamed)") : shown(out.name));
        const auto fail = [&](const std::string& why) {
            out.error = head + where(c) + ": " + why;
            return out;
        };
        const pugi::xml_attribute gauge = c.attribute("gauge");
        if (!gauge)
            return fail("no gauge");
        const std::optional<double> written = finite(trim(gauge.value()));
        if (!written)
            return fail("gauge \"" + shown(gauge.value()) + "\" is not a number");
        out.gauge = *written;
        const std::optional<double> unit = gauge_unit(*written, unit_);
        if (!unit)
            return fail("gauge " + shown(trim(gauge.value())) + " is no track gauge in "
                        + (unit_.imperial ? "feet or inches" : "metres or millimetres"));
        if (const pugi::xml_attribute r = c.attribute("rotationPoint")) {
            const std::string_view word = trim(r.value());
            const std::optional<RotationPoint> point = rotation_point(word);
            if (!point)
                return fail("rotationPoint \"" + shown(word)
                            + "\" is none of insideRail, outsideRail, center, leftRail, rightRail");
            out.rotation = *point;
        }
        const double first = a.start_station, last = a.start_station + alignment_length(a);
        std::vector<pugi::xml_node> nodes;
        double largest = 0;
        for (const pugi::xml_node s : c.children()) {
            if (!is(s, "CantStation"))
                continue;
            nodes.push_back(s);
            std::variant<CantStation, std::string> read = cant_station(s, first, last);
            if (const std::string* why = std::get_if<std::string>(&read)) {
                out.error = head + ": station " + std::to_string(nodes.size()) + " (" + at(s) + "): " + *why;
                return out;
            }
            out.stations.push_back(std::get<CantStation>(read));
            largest = std::fmax(largest, std::fabs(out.stations.back().applied));
        }
        if (const std::optional<CantRefusal> r = check_cant_stations(out.stations)) {
            if (r->station >= nodes.size())
                return fail(r->why);
            out.error = head + ": station " + std::to_string(r->station + 1) + " (" + at(nodes[r->station]) + "): " + r->why;
            return out;
        }
        const CantUnit units = cant_unit(*written, *unit, largest, unit_);
        out.gauge = units.gauge;
        out.running = units.running;
        out.to_file = units.to_file;
        return out;
    }

    Refusal refuse(const pugi::xml_node& e, int number, const std::string& what) const
    {
        return Refusal{label_ + ": element " + std::to_string(number) + " (" + std::string(local(e.name()))
                       + where(e) + "): " + what};
    }

    Refusal unplaced(const pugi::xml_node& e, int number, const std::string& what) const
    {
        const std::string at = where(e);
        return Refusal{label_ + ": element " + std::to_string(number) + (at.empty() ? "" : " (" + at.substr(2) + ")")
                       + " is a " + what + ", which this tool can't place"};
    }

    // A point child, or the reason there is none.
    std::variant<GroundPoint, std::string> point(const pugi::xml_node& e, std::string_view name) const
    {
        const pugi::xml_node p = child(e, name);
        if (!p)
            return "no " + std::string(name);
        std::string_view text = p.child_value();
        if (trim(text).empty() && p.attribute("pntRef")) {
            // A point of <CgPoints>, by its name.
            const std::string ref = p.attribute("pntRef").value();
            const auto it = points_.find(ref);
            if (it == points_.end())
                return std::string(name) + " names the point \"" + shown(ref) + "\", which the file's CgPoints don't hold";
            text = it->second.child_value();
        }
        const std::optional<GroundPoint> g = point_text(text);
        if (!g)
            return std::string(name) + " \"" + shown(trim(text)) + "\" is not \"northing easting\"";
        return *g;
    }

    // An attribute that must be a finite number >= 0, or absent.
    std::variant<std::optional<double>, std::string> length(const pugi::xml_node& e) const
    {
        const pugi::xml_attribute a = e.attribute("length");
        if (!a)
            return std::optional<double>();
        const std::optional<double> v = finite(trim(a.value()));
        if (!v)
            return "length \"" + shown(a.value()) + "\" is not a number";
        if (*v < 0)
            return "negative length " + shown(trim(a.value()));
        return v;
    }

    // A radius: a positive number, or straight_radius and more, INF among
    // them, in either sign (straight: 0 curvature).
    std::variant<double, std::string> curvature(const pugi::xml_node& e, const char* name, double sense) const
    {
        const pugi::xml_attribute a = e.attribute(name);
        if (!a)
            return "no " + std::string(name);
        const std::optional<double> v = number(trim(a.value()));
        if (!v)
            return std::string(name) + " \"" + shown(a.value()) + "\" is neither a number nor INF";
        if (std::fabs(*v) >= straight_radius)
            return 0.0;
        if (!(*v > 0))
            return std::string(name) + " " + shown(trim(a.value())) + " is not positive";
        if (!std::isfinite(sense / *v))
            return std::string(name) + " " + shown(trim(a.value())) + " is too small for a curvature";
        return sense / *v;
    }

    std::variant<double, std::string> rotation(const pugi::xml_node& e) const
    {
        const std::string_view rot = trim(e.attribute("rot").value());
        if (rot == "ccw")
            return 1.0;
        if (rot == "cw")
            return -1.0;
        if (!e.attribute("rot"))
            return std::string("no rot (cw or ccw)");
        return "rot \"" + shown(rot) + "\" is neither cw nor ccw";
    }

    // A line from Start towards End, of its length or |End - Start|; straight,
    // when not empty, says why a Curve is read as one.
    std::variant<Element, Refusal> line(const pugi::xml_node& e, int number, Element out,
                                        std::optional<double> given, const std::string& straight) const
    {
        out.kind = ElementKind::line;
        out.k0 = out.k1 = 0;
        const std::string as = straight.empty() ? "" : " (its " + straight + " is straight: a line from Start to End)";
        if (!out.written_end)
            return refuse(e, number, "no End" + as);
        const double dy = out.written_end->y - out.start.y, dx = out.written_end->x - out.start.x;
        if (!std::isfinite(std::hypot(dy, dx)))
            return refuse(e, number, "Start and End are too far apart");
        out.length = given ? *given : std::hypot(dy, dx);
        if (dy == 0 && dx == 0 && out.length > 0)
            return refuse(e, number, "End is its Start, so it has no direction" + as);
        out.direction = std::atan2(dy, dx);
        return out;
    }

    std::variant<Element, Refusal> element(const pugi::xml_node& e, int number) const
    {
        const std::string_view kind = local(e.name());
        Element out;
        out.number = number;
        if (kind != "Line" && kind != "Curve" && kind != "Spiral")
            return unplaced(e, number, shown(kind));
        // A Spiral without a spiType is a clothoid; one of a spiType no
        // kind reads (alignment/kinds.h) is refused.
        ElementKind spiral = ElementKind::clothoid;
        if (kind == "Spiral" && e.attribute("spiType")) {
            const std::string_view type = trim(e.attribute("spiType").value());
            const std::optional<ElementKind> read = kind_of_spiral(type);
            if (!read)
                return unplaced(e, number, "Spiral of spiType " + shown(type));
            spiral = *read;
        }
        if (kind == "Curve") {
            const std::string_view type = trim(e.attribute("crvType").value());
            if (e.attribute("crvType") && type != "arc" && type != "chord")
                return unplaced(e, number, "Curve of crvType " + shown(type));
        }
        if (const pugi::xml_attribute written = e.attribute("staStart"); written && from_ == StationsFrom::elements) {
            // Empty or NaN: no station written.
            const std::string_view text = trim(written.value());
            if (!unwritten(text)) {
                const std::optional<double> v = finite(text);
                if (!v)
                    return refuse(e, number, "staStart \"" + shown(written.value()) + "\" is not a number");
                out.written_station = *v;
            }
        }

        const auto start = point(e, "Start");
        if (const std::string* why = std::get_if<std::string>(&start))
            return refuse(e, number, *why);
        out.start = std::get<GroundPoint>(start);
        if (child(e, "End")) {
            const auto end = point(e, "End");
            if (const std::string* why = std::get_if<std::string>(&end))
                return refuse(e, number, *why);
            out.written_end = std::get<GroundPoint>(end);
        }
        const auto written_length = length(e);
        if (const std::string* why = std::get_if<std::string>(&written_length))
            return refuse(e, number, *why);
        const std::optional<double> given = std::get<std::optional<double>>(written_length);

        if (kind == "Line")
            return line(e, number, out, given, "");
        if (kind == "Curve" && e.attribute("radius")) {
            const auto k = curvature(e, "radius", 1);
            if (const std::string* why = std::get_if<std::string>(&k))
                return refuse(e, number, *why);
            if (std::get<double>(k) == 0)
                return line(e, number, out, given, "radius " + shown(trim(e.attribute("radius").value())));
        }

        const auto sense = rotation(e);
        if (const std::string* why = std::get_if<std::string>(&sense))
            return refuse(e, number, *why);
        const double rot = std::get<double>(sense);

        if (kind == "Curve") {
            out.kind = ElementKind::arc;
            const auto centre = point(e, "Center");
            if (const std::string* why = std::get_if<std::string>(&centre))
                return refuse(e, number, *why);
            const GroundPoint o = std::get<GroundPoint>(centre);
            const double ry = out.start.y - o.y, rx = out.start.x - o.x;
            const double from_points = std::hypot(ry, rx);
            if (!std::isfinite(from_points))
                return refuse(e, number, "Start and Center are too far apart");
            if (!(from_points > 0))
                return refuse(e, number, "Center is its Start");
            if (!e.attribute("radius") && from_points >= straight_radius)
                return line(e, number, out, given, "radius |Start - Center|");
            const double radius = e.attribute("radius") ? 1 / std::get<double>(curvature(e, "radius", 1)) : from_points;
            out.k0 = out.k1 = rot / radius;
            // The tangent: Center -> Start turned a right angle in the sense of rot.
            out.direction = std::atan2(rot * rx, -rot * ry);
            if (given) {
                out.length = *given;
            } else {
                if (!out.written_end)
                    return refuse(e, number, "no length and no End to take it from");
                const double ey = out.written_end->y - o.y, ex = out.written_end->x - o.x;
                if (!std::isfinite(std::hypot(ey, ex)) || !std::isfinite(rx * ey - ry * ex)
                    || !std::isfinite(rx * ex + ry * ey))
                    return refuse(e, number, "End and Center are too far apart");
                // The angle from Start to End about Center, in the sense of rot.
                const double swept = std::atan2(rot * (rx * ey - ry * ex), rx * ex + ry * ey);
                const double turn = swept > 0 ? swept : swept + 2 * pi;
                if (!(turn > 0 && turn < 2 * pi))
                    return refuse(e, number, "no length, and End is its Start");
                out.length = radius * turn;
                if (!std::isfinite(out.length))
                    return refuse(e, number, "its length from the points is not finite");
            }
            return out;
        }

        // Spiral
        out.kind = spiral;
        if (!given)
            return refuse(e, number, "no length");
        out.length = *given;
        const auto pi_point = point(e, "PI");
        if (const std::string* why = std::get_if<std::string>(&pi_point))
            return refuse(e, number, *why);
        const GroundPoint t = std::get<GroundPoint>(pi_point);
        const double dy = t.y - out.start.y, dx = t.x - out.start.x;
        if (!std::isfinite(dy) || !std::isfinite(dx))
            return refuse(e, number, "Start and PI are too far apart");
        if (dy == 0 && dx == 0)
            return refuse(e, number, "PI is its Start, so it has no direction");
        out.direction = std::atan2(dy, dx);
        const auto k0 = curvature(e, "radiusStart", rot);
        if (const std::string* why = std::get_if<std::string>(&k0))
            return refuse(e, number, *why);
        const auto k1 = curvature(e, "radiusEnd", rot);
        if (const std::string* why = std::get_if<std::string>(&k1))
            return refuse(e, number, *why);
        out.k0 = std::get<double>(k0);
        out.k1 = std::get<double>(k1);
        return out;
    }

    std::optional<Refusal> equations(const pugi::xml_node& node, Alignment& a) const
    {
        // The written station so far, in the file's order, for a staInternal
        // found from staBack.
        double internal = a.start_station, ahead = a.start_station;
        for (const pugi::xml_node q : node.children()) {
            if (!is(q, "StaEquation"))
                continue;
            const auto refusal = [&](const std::string& why) {
                return Refusal{label_ + ": StaEquation" + where(q) + ": " + why};
            };
            if (const pugi::xml_attribute increment = q.attribute("staIncrement")) {
                const std::string_view way = trim(increment.value());
                if (way == "decreasing")
                    return refusal("staIncrement decreasing: the stations after it would run backwards, "
                                   "which this tool doesn't take");
                if (way != "increasing")
                    return refusal("staIncrement \"" + shown(way) + "\" is neither increasing nor decreasing");
            }
            const auto read = [&](const char* name) -> std::variant<double, std::string> {
                const pugi::xml_attribute at = q.attribute(name);
                if (!at)
                    return "no " + std::string(name);
                const std::optional<double> v = finite(trim(at.value()));
                if (!v)
                    return std::string(name) + " \"" + shown(at.value()) + "\" is not a number";
                return *v;
            };
            const auto next = read("staAhead");
            if (const std::string* why = std::get_if<std::string>(&next))
                return refusal(*why);
            StationEquation e{0, std::nan(""), std::get<double>(next)};
            // staBack is optional: absent, empty or NaN, it isn't written.
            const pugi::xml_attribute back_text = q.attribute("staBack");
            const bool back = back_text && !unwritten(trim(back_text.value()));
            if (back) {
                const auto b = read("staBack");
                if (const std::string* why = std::get_if<std::string>(&b))
                    return refusal(*why);
                e.back = std::get<double>(b);
            }
            if (q.attribute("staInternal")) {
                const auto at = read("staInternal");
                if (const std::string* why = std::get_if<std::string>(&at))
                    return refusal(*why);
                e.internal = std::get<double>(at);
            } else if (back) {
                // Where the stations written so far reach staBack.
                e.internal = internal + (e.back - ahead);
            } else {
                return refusal("no staInternal, and no staBack to find it from");
            }
            internal = e.internal;
            ahead = e.ahead;
            a.equations.push_back(e);
        }
        std::stable_sort(a.equations.begin(), a.equations.end(),
                         [](const StationEquation& x, const StationEquation& y) { return x.internal < y.internal; });
        // An unwritten staBack: the station written just before, by the
        // equations before it.
        for (std::size_t j = 0; j < a.equations.size(); ++j) {
            StationEquation& e = a.equations[j];
            if (std::isnan(e.back))
                e.back = j == 0 ? e.internal : a.equations[j - 1].ahead + (e.internal - a.equations[j - 1].internal);
        }
        return std::nullopt;
    }

    // Each element's written staStart against the station the run writes
    // there, after the equations so far: more than station_rounding apart,
    // an equation at its start.
    std::optional<Refusal> element_stations(const std::vector<pugi::xml_node>& nodes, Alignment& a) const
    {
        auto& q = a.equations;
        for (std::size_t i = 0; i < a.elements.size(); ++i) {
            const Element& e = a.elements[i];
            if (!e.written_station)
                continue;
            const double written = *e.written_station;
            if (i > 0) {
                const Element& before = a.elements[i - 1];
                if (before.written_station && before.length > 0 && written < *before.written_station)
                    return refuse(nodes[i], e.number,
                                  "staStart " + shown(trim(nodes[i].attribute("staStart").value()))
                                      + " lies before the previous element's "
                                      + shown(trim(nodes[i - 1].attribute("staStart").value()))
                                      + ": stations that run backwards, which this tool doesn't take");
            }
            const double run = written_station(a, e.station);
            if (!(std::fabs(written - run) > station_rounding))
                continue;
            const auto after = std::upper_bound(q.begin(), q.end(), e.station,
                                                [](double s, const StationEquation& x) { return s < x.internal; });
            q.insert(after, StationEquation{e.station, run, written});
        }
        return std::nullopt;
    }
};

}  // namespace

LandXmlRead read_landxml_bytes(std::string_view bytes, std::string_view file, const AlignmentNames& asked,
                               StationsFrom from, HeightsRead heights)
{
    // A name given twice counts once.
    AlignmentNames names;
    for (const std::string& n : asked)
        if (std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(n);
    LandXmlRead out;
    const std::string label(file);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    const bool byte_lines = parsed.encoding == pugi::encoding_utf8;
    if (parsed.status == pugi::status_out_of_memory)
        throw std::bad_alloc();  // as every other allocation that fails
    if (!parsed) {
        if (byte_lines && parsed.offset >= 0 && static_cast<std::size_t>(parsed.offset) <= bytes.size()) {
            const auto line = 1 + std::count(bytes.begin(), bytes.begin() + parsed.offset, '\n');
            out.error = label + ": line " + std::to_string(line) + ": " + parsed.description();
        } else {
            out.error = label + ": " + parsed.description();
        }
        return out;
    }
    const pugi::xml_node root = doc.document_element();
    if (const pugi::xml_node units = child(root, "Units")) {
        for (const char* system : {"Metric", "Imperial"})
            if (const pugi::xml_node u = child(units, system))
                out.model.unit = u.attribute("linearUnit").value();
    }
    Reader reader(bytes, file, byte_lines, root, from, file_unit(child(root, "Units")), heights);
    std::size_t order = 0;
    bool any = false;
    std::vector<std::size_t> same(names.size(), 0);  // alignments of each name
    for (const pugi::xml_node group : root.children()) {
        if (!is(group, "Alignments"))
            continue;
        for (const pugi::xml_node node : group.children()) {
            if (!is(node, "Alignment"))
                continue;
            ++order;
            any = true;
            // With names, only the first alignment of each is read.
            const std::string_view here = node.attribute("name").value();
            const auto named = std::find(names.begin(), names.end(), here);
            if (!names.empty() && (named == names.end() || same[named - names.begin()]++ > 0))
                continue;
            std::variant<Alignment, Refusal> read = reader.alignment(node, order);
            if (const Refusal* r = std::get_if<Refusal>(&read)) {
                out.error = label + ": " + r->what;
                out.model.alignments.clear();
                return out;
            }
            out.model.alignments.push_back(std::move(std::get<Alignment>(read)));
        }
    }
    if (!any) {
        out.error = label + ": no alignment";
        return out;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (same[i] == 0) {
            out.error = label + ": no alignment named " + shown(names[i]);
            out.model.alignments.clear();
            return out;
        }
        // Another of the same name is not read; say so.
        if (same[i] > 1)
            out.warning += (out.warning.empty() ? "" : "\n") + label + ": " + std::to_string(same[i])
                         + " alignments are named " + shown(names[i]) + "; the first of them is read";
    }
    return out;
}

LandXmlRead read_landxml_bytes(std::string_view bytes, std::string_view file, std::optional<std::string_view> name,
                               StationsFrom from, HeightsRead heights)
{
    return read_landxml_bytes(bytes, file, name ? AlignmentNames{std::string(*name)} : AlignmentNames{}, from, heights);
}

LandXmlRead read_landxml(const FileName& file, std::optional<std::string_view> name, StationsFrom from,
                         std::size_t limit, HeightsRead heights)
{
    return read_landxml(file, name ? AlignmentNames{std::string(*name)} : AlignmentNames{}, from, limit, heights);
}

LandXmlRead read_landxml(const FileName& file, const AlignmentNames& names, StationsFrom from, std::size_t limit,
                         HeightsRead heights)
{
    errno = 0;
    std::FILE* f = open_file(file, Access::read);
    if (f == nullptr)
        return LandXmlRead{{}, cannot_open(file.narrow, errno), {}};
    const auto too_large = [&]() {
        const bool mib = limit % (std::size_t{1} << 20) == 0;
        const std::string bound = mib ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes";
        return LandXmlRead{{}, std::string(file.narrow) + " is larger than " + bound + " (the limit of a LandXML file)",
                           {}};
    };
    // A regular file's size is known: one read takes it and one its end.
    std::size_t first = std::size_t{1} << 16;
    if (const std::optional<std::uint64_t> size = regular_size(f)) {
        if (*size > limit) {
            std::fclose(f);
            return too_large();
        }
        first = static_cast<std::size_t>(*size) + 1;
    }
    // Never more than limit bytes held: one more read says whether there are more.
    std::string bytes;
    std::size_t have = 0;
    bool more = false;
    errno = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have == limit) {
                char past;
                more = std::fread(&past, 1, 1, f) == 1;
                break;
            }
            bytes.resize(have == 0 ? std::min(first, limit) : std::min(2 * have, limit));
        }
        const std::size_t asked = bytes.size() - have;
        const std::size_t got = std::fread(bytes.data() + have, 1, asked, f);
        have += got;
        if (got < asked)
            break;
    }
    const int failed = std::ferror(f) != 0 ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(f);
    if (failed != 0)
        return LandXmlRead{{}, cannot_read(file.narrow, failed), {}};
    if (more)
        return too_large();
    bytes.resize(have);
    return read_landxml_bytes(bytes, file.narrow, names, from, heights);
}

}  // namespace foot
