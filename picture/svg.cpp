#include "picture/svg.h"

#include "alignment/kinds.h"
#include "alignment/element.h"
#include "alignment/stations.h"
#include "files/number.h"
#include "files/sjis.h"
#include "geometry/clothoid_point.h"
#include "picture/layout.h"
#include "alignment/place.h"

#include <algorithm>
#include <iterator>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>

namespace foot {

namespace {

constexpr double width_px = 1000;       // the drawing's width, as a rule
constexpr double tallest_px = 680;      // its height at most
constexpr double lowest_px = 320;       // and at least: room for labels above and below a thin strip
constexpr double header_px = 44;        // the title band above the drawing
constexpr double side_pad_px = 64;      // room for labels beside the points farthest out
constexpr double end_pad_px = 36;       // and above and below them
constexpr double arrow_px = 12, arrow_half_px = 5;  // an edge arrow's length and half its base
constexpr double arrow_inset_px = 3;                   // its tip from the edge

constexpr double name_px = 12, station_px = 11, small_px = 11, title_px = 15;
constexpr double label_pad_px = 1;  // around every label's box

const char* const reached_colour = "#1b7837";
const char* const other_colour = "#e08214";
const char* const refused_colour = "#c51b7d";
const char* const curve_colour = "#2c3e91";
const char* const arc_colour = "#762a83";
const char* const clothoid_colour = "#35978f";
const char* const profile_colour = "#8c510a";

// The profile strip under the plan: a band for its title, the plot, a band
// for the stations below it; the plot's left edge leaves room for the
// heights' labels.
constexpr double strip_title_px = 30, strip_plot_px = 196, strip_stations_px = 34;
constexpr double strip_px = strip_title_px + strip_plot_px + strip_stations_px;
constexpr double strip_left_px = 64, strip_right_px = 24;
constexpr double height_step_px = 48;    // the heights' round interval, about
constexpr double station_step_px = 90;   // the stations', about, as the plan's ticks
constexpr double height_r_px = 3, key_r_px = 2.5;  // the markers of heights and of the profile's keys

struct Extent {
    double u0 = HUGE_VAL, v0 = HUGE_VAL, u1 = -HUGE_VAL, v1 = -HUGE_VAL;
    void add(double u, double v)
    {
        if (!std::isfinite(u) || !std::isfinite(v))
            return;
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
    }
    bool empty() const { return u0 > u1; }
};

// A label waiting to be written: where its text starts, pixels.
struct Label {
    double x, baseline, size;
    std::string cls, text;
};

// A label that wants a place beside its marker at pixel (x, y).
struct Wanted {
    double x, y, r, size;
    std::string cls, text;
    int kind = 0;  // of its marker: point_mark, foot_mark, key_mark, arrow_mark, or 0
};

constexpr int point_mark = 1, foot_mark = 2, key_mark = 3, arrow_mark = 4;

// A station as the picture writes it.
std::string station_text(double station)
{
    char text[number_text_max];
    return std::string(text, write_f53(station, text));
}

// A legend entry below the drawing: a swatch of the class cls, drawn as the
// drawing draws that class (foot: the dot with its stake line).
// stick: the dot with its stick below it, when sticks are drawn.
enum class Swatch { dot, foot, line, circle, tick, arrow, stick };
struct Entry {
    Swatch swatch;
    std::string cls;
    std::string text;
};

// What every picture shares: the frame and its scale, numbers, text, the
// labels and the band below the drawing.
// Which foot a segment goes to: the run's own (or the nearest), or another.
enum class FootShown { reached, other };

// The station labels of feet that stand on one spot with the same text are
// one label.
struct Seen {
    std::set<std::string> keys;
    bool first(const std::string& text, double x, double y)
    {
        char key[64];
        std::snprintf(key, sizeof key, "@%.0f,%.0f", x, y);
        return keys.insert(text + key).second;
    }
};

// What a shot's labels need, in the picture's pixels: the point (or its
// edge arrow) with its name and, when the run gave no foot, its reason; and
// each foot's station, main for the foot the run answers with.
struct PointLabel {
    double x, y;
    std::string name;
    const char* reason;  // nullptr when answered
    bool arrow = false;  // at an edge arrow's middle
};

// A point beyond the frame: where its arrow stands at the edge.
struct Arrow {
    std::size_t shot;
    double x, y;    // the tip, pixels
    double dx, dy;  // towards the point, unit
    double wx, wy;  // the tip, world: where the point's stake lines end
};
struct FootLabel {
    double x, y, station;
    bool main;
};

class Canvas {
protected:
    // World point (file units) -> picture coordinates: relative to the
    // origin, y negated so that +y is up.
    double u(double x) const { return x - ox_; }
    double v(double y) const { return -(y - oy_); }
    // Picture coordinates <-> pixels of the whole picture.
    double X(double uu) const { return (uu - u0_) / px_; }
    double Y(double vv) const { return header_px + (vv - v0_) / px_; }
    double U(double x) const { return u0_ + x * px_; }
    double V(double y) const { return v0_ + (y - header_px) * px_; }
    double top() const { return V(0); }
    double total_px() const { return header_px + draw_h_ + strip_h_ + footer_px_; }

    // How far (u, v) lies outside the drawing widened by slack pixels: a
    // lower bound of its distance to it, picture units; 0 inside.
    double outside(double uu, double vv, double slack_px) const
    {
        const double s = slack_px * px_;
        const double du = std::max({U(0) - s - uu, uu - U(width_) - s, 0.0});
        const double dv = std::max({V(header_px) - s - vv, vv - V(header_px + draw_h_) - s, 0.0});
        return std::max(du, dv);
    }

    void number(double value, int more = 0)
    {
        // Room for every digit of the largest double, fixed; anything that
        // doesn't fit anyway goes in scientific form.
        char text[400];
        const double step = step_ * std::pow(10.0, -more);
        // Every caller leaves out what isn't finite; a stray one still
        // keeps the file well formed.
        const double rounded = !std::isfinite(value) || std::fabs(value) < 0.5 * step ? 0 : value;
        auto r = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed,
                               std::min(decimals_ + more, 12));
        if (r.ec != std::errc())
            r = std::to_chars(text, text + sizeof text, rounded, std::chars_format::scientific, 6);
        out_.append(text, r.ptr);
    }
    void attr(const char* name, double value, int more = 0)
    {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        number(value, more);
        out_ += '"';
    }
    void escaped(const std::string& text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no XML characters.
            if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF'
                && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
                out_ += "\xEF\xBF\xBD";
                i += 2;
                continue;
            }
            switch (c) {
            case '<': out_ += "&lt;"; break;
            case '>': out_ += "&gt;"; break;
            case '&': out_ += "&amp;"; break;
            case '"': out_ += "&quot;"; break;
            case '\'': out_ += "&apos;"; break;
            default:
                // XML 1.0 has no place for other control characters.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                    out_ += "\xEF\xBF\xBD";
                else
                    out_ += c;
            }
        }
    }
    // The text as drawn: what XML can carry, each stray byte one U+FFFD.
    static std::string drawable(const std::string& text)
    {
        std::string d;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF'
                && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
                d += "\xEF\xBF\xBD";
                i += 2;
            } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                d += "\xEF\xBF\xBD";
            } else {
                d += c;
            }
        }
        return d;
    }
    static double text_px(const std::string& text, double size) { return text_ems(text) * size; }

    void line(double ua, double va, double ub, double vb, const std::string& cls)
    {
        out_ += "<line class=\"" + cls + "\"";
        attr("x1", ua);
        attr("y1", va);
        attr("x2", ub);
        attr("y2", vb);
        out_ += "/>\n";
    }
    void circle(double uu, double vv, double r_px, const std::string& cls, const char* id = nullptr)
    {
        out_ += "<circle class=\"" + cls + "\"";
        if (id != nullptr)
            out_ += std::string(" id=\"") + id + "\"";
        attr("cx", uu);
        attr("cy", vv);
        attr("r", r_px * px_, 1);
        out_ += "/>\n";
    }
    // Markers of one kind as the round ends of empty strokes: one element
    // for all of them, and a file that stays small with many points.
    void dots(const std::vector<std::pair<double, double>>& at, double r_px, const std::string& cls)
    {
        if (at.empty())
            return;
        out_ += "<path class=\"dots " + cls + "\"";
        attr("stroke-width", 2 * r_px * px_, 1);
        out_ += " d=\"";
        for (const auto& [uu, vv] : at) {
            out_ += 'M';
            number(uu);
            out_ += ',';
            number(vv);
            out_ += "h0";
        }
        out_ += "\"/>\n";
    }

    // The points and the segments to their feet, gathered by kind, then
    // drawn as one path a kind: segments only, or the markers.
    struct Marks {
        std::string reached_path, other_path;
        std::vector<std::pair<double, double>> reached, other, points, refused;
    };
    void segment(Marks& m, double sx, double sy, double fx, double fy, FootShown shown)
    {
        const bool own = shown == FootShown::reached;
        std::string& path = own ? m.reached_path : m.other_path;
        std::swap(out_, path);
        out_ += 'M';
        number(u(sx));
        out_ += ',';
        number(v(sy));
        out_ += 'L';
        number(u(fx));
        out_ += ',';
        number(v(fy));
        std::swap(out_, path);
        (own ? m.reached : m.other).emplace_back(u(fx), v(fy));
    }
    void draw_marks(const Marks& m, bool markers, bool many)
    {
        if (!markers) {
            for (const auto& [path, cls] :
                 {std::pair{&m.reached_path, "segment reached"}, {&m.other_path, "segment other"}})
                if (!path->empty())
                    out_ += "<path class=\"" + std::string(cls) + "\" d=\"" + *path + "\"/>\n";
            return;
        }
        const double foot_r = many ? 1.5 : 3, point_r = many ? 1.5 : 3.5;
        for (const auto& [at, r, cls] : {std::tuple{&m.other, foot_r, "foot other"}, {&m.reached, foot_r, "foot reached"},
                                         {&m.points, point_r, "point"}, {&m.refused, point_r, "point refused"}}) {
            dots(*at, r, cls);
            if (!at->empty())
                classes_.insert(cls);
        }
    }
    // A stake line, taken: no label crosses or touches it.
    void take_segment(double sx, double sy, double fx, double fy)
    {
        placer_->take_line(X(u(sx)), Y(v(sy)), X(u(fx)), Y(v(fy)), 1, false);
    }

    // The arrow of a point (u, v) beyond the frame: at the edge where the
    // line from (from_u, from_v) to it leaves the drawing, from the drawing's
    // middle when that is outside. Not finite: none.
    std::optional<Arrow> arrow_to(std::size_t shot, double from_u, double from_v, double uu, double vv) const
    {
        if (!inside(from_u, from_v)) {
            from_u = U(0.5 * width_);
            from_v = V(header_px + 0.5 * draw_h_);
        }
        const double x0 = X(from_u), y0 = Y(from_v);
        // In pixels, scaled down first so that far points stay finite.
        double dx = (uu - from_u) / px_, dy = (vv - from_v) / px_;
        const double len = std::hypot(dx, dy);
        if (!std::isfinite(len) || !(len > 0))
            return std::nullopt;
        dx /= len;
        dy /= len;
        const double lo_x = arrow_inset_px, hi_x = width_ - arrow_inset_px;
        const double lo_y = header_px + arrow_inset_px, hi_y = header_px + draw_h_ - arrow_inset_px;
        double t = HUGE_VAL;
        if (dx != 0)
            t = std::min(t, ((dx > 0 ? hi_x : lo_x) - x0) / dx);
        if (dy != 0)
            t = std::min(t, ((dy > 0 ? hi_y : lo_y) - y0) / dy);
        t = std::max(t, 0.0);
        if (!std::isfinite(t))
            return std::nullopt;
        const double x = x0 + t * dx, y = y0 + t * dy;
        return Arrow{shot, x, y, dx, dy, ox_ + U(x), oy_ - V(y)};
    }
    static std::pair<double, double> arrow_middle(const Arrow& a)
    {
        return {a.x - 0.5 * arrow_px * a.dx, a.y - 0.5 * arrow_px * a.dy};
    }
    void take_arrows(const std::vector<Arrow>& arrows)
    {
        for (const Arrow& a : arrows) {
            const auto [mx, my] = arrow_middle(a);
            placer_->take_marker(mx, my, 0.5 * arrow_px + 1, arrow_mark);
        }
    }
    void draw_arrows(const std::vector<Arrow>& arrows)
    {
        if (arrows.empty())
            return;
        out_ += "<path class=\"arrow\" d=\"";
        for (const Arrow& a : arrows)
            arrow_path(a.x, a.y, a.dx, a.dy);
        out_ += "\"/>\n";
        classes_.insert("arrow");
    }
    void arrow_path(double x, double y, double dx, double dy)
    {
        const double bx = x - arrow_px * dx, by = y - arrow_px * dy;
        const double nx = -dy * arrow_half_px, ny = dx * arrow_half_px;
        out_ += 'M';
        number(U(x));
        out_ += ',';
        number(V(y));
        out_ += 'L';
        number(U(bx + nx));
        out_ += ',';
        number(V(by + ny));
        out_ += 'L';
        number(U(bx - nx));
        out_ += ',';
        number(V(by - ny));
        out_ += 'Z';
    }
    void text_element(const Label& l)
    {
        out_ += "<text class=\"" + l.cls + "\"";
        attr("x", U(l.x));
        attr("y", V(l.baseline));
        attr("font-size", l.size * px_, 2);
        out_ += '>';
        escaped(l.text);
        out_ += "</text>\n";
    }

    // A label beside a marker of radius r at pixel (x, y), in the first free
    // place; false, and counted (when counted), when there is none.
    bool label(double x, double y, double r, double size, const std::string& cls, const std::string& text,
               bool counted = true, int kind = 0)
    {
        const std::string shown = drawable(text);
        const double w = text_px(shown, size) + 2 * label_pad_px;
        const double h = (ascent_em + descent_em) * size + 2 * label_pad_px;
        const std::optional<Rect> at = placer_->place(x, y, r, w, h, kind);
        if (!at) {
            left_out_ += counted ? 1 : 0;
            return false;
        }
        labels_.push_back(Label{at->x0 + label_pad_px, at->y0 + label_pad_px + ascent_em * size, size, cls, shown});
        return true;
    }
    // Labels of one rank, in the order of the points.
    void label_group(std::vector<Wanted>& group)
    {
        for (const Wanted& l : group)
            label(l.x, l.y, l.r, l.size, l.cls, l.text, true, l.kind);
        group.clear();
    }
    // The labels of the points without an answer: the name, then the reason
    // (an arrow's: both in one).
    void label_refused(const std::vector<PointLabel>& points, bool many)
    {
        std::vector<Wanted> group;
        for (const PointLabel& p : points)
            if (p.reason != nullptr && p.arrow) {
                // One label beside an arrow: it has less room.
                const std::string text = p.name.empty() ? p.reason : p.name + " (" + p.reason + ")";
                group.push_back(Wanted{p.x, p.y, 0.5 * arrow_px + 1, small_px, "reason", text, arrow_mark});
            } else if (p.reason != nullptr) {
                const double r = many ? 1.5 : 3.5;
                if (!p.name.empty())
                    group.push_back(Wanted{p.x, p.y, r, name_px, "name", p.name, point_mark});
                group.push_back(Wanted{p.x, p.y, r, small_px, "reason", p.reason, point_mark});
            }
        label_group(group);
    }
    // The other shots' labels: with few points the stations of the feet the
    // run answers with first, then the names, then what between places (the
    // curve's own labels); with many points the names first. Then the other
    // feet's stations.
    void label_rest(const std::vector<PointLabel>& points, const std::vector<FootLabel>& feet, bool many,
                    const std::function<void()>& between)
    {
        const double foot_r = many ? 1.5 : 3, point_r = many ? 1.5 : 3.5;
        std::vector<Wanted> group;
        const auto names = [&] {
            for (const PointLabel& p : points)
                if (!p.name.empty() && p.reason == nullptr)
                    group.push_back(Wanted{p.x, p.y, p.arrow ? 0.5 * arrow_px + 1 : point_r, name_px, "name", p.name,
                                           p.arrow ? arrow_mark : point_mark});
            label_group(group);
        };
        if (many)
            names();
        Seen seen;
        const auto stations = [&](bool main) {
            for (const FootLabel& f : feet) {
                if (f.main != main)
                    continue;
                const std::string text = station_text(f.station);
                if (seen.first(text, f.x, f.y))
                    group.push_back(Wanted{f.x, f.y, foot_r, station_px, main ? "station" : "station other", text, foot_mark});
            }
            label_group(group);
        };
        stations(true);
        if (!many)
            names();
        if (between)
            between();
        stations(false);
    }
    // The same at the first of several anchors where it fits.
    bool label_along(const std::vector<std::pair<double, double>>& anchors, double size, const std::string& cls,
                     const std::string& text)
    {
        for (const auto& [x, y] : anchors) {
            if (label(x, y, 0, size, cls, text, false))
                return true;
        }
        ++left_out_;
        return false;
    }

    // The frame around e (picture coordinates), and the scale that fits it.
    void fit(Extent e, double least_span)
    {
        if (e.empty()) {
            e.add(0, 0);
        }
        double su = e.u1 - e.u0, sv = e.v1 - e.v0;
        if (!(std::max(su, sv) > 0)) {
            const double grow = 0.5 * (least_span > 0 && std::isfinite(least_span) ? least_span : 1);
            e.u0 -= grow;
            e.u1 += grow;
            su = e.u1 - e.u0;
        }
        const double aw = width_px - 2 * side_pad_px, ah = tallest_px - 2 * end_pad_px;
        px_ = 1.04 * std::max(su / aw, sv / ah);
        if (!(px_ > 0) || !std::isfinite(px_))
            px_ = 1;
        width_ = std::ceil(std::max(su / px_ + 2 * side_pad_px, 1.0));
        draw_h_ = std::ceil(std::max(sv / px_ + 2 * end_pad_px, lowest_px));
        mid_u_ = 0.5 * (e.u0 + e.u1);
        mid_v_ = 0.5 * (e.v0 + e.v1);
        place_frame();
        // A tenth of a pixel decides every coordinate written.
        decimals_ = std::clamp(static_cast<int>(std::ceil(-std::log10(px_ / 10))), 0, 6);
        step_ = std::pow(10.0, -decimals_);
    }
    // Which points (picture units) are far: beyond the box of the middle
    // half of them (between the quartiles of u and of v) by more than
    // far_multiple times its larger side, or least when that is more. One
    // that isn't finite is far.
    static std::vector<bool> far_points(const std::vector<std::pair<double, double>>& at, double least)
    {
        std::vector<double> us, vs;
        for (const auto& [uu, vv] : at)
            if (std::isfinite(uu) && std::isfinite(vv)) {
                us.push_back(uu);
                vs.push_back(vv);
            }
        std::vector<bool> far(at.size(), true);
        if (us.empty())
            return far;
        const auto quartiles = [](std::vector<double>& w) {
            const std::size_t n = w.size() - 1;
            const std::size_t lo = n / 4, hi = n - n / 4;
            std::nth_element(w.begin(), w.begin() + lo, w.end());
            const double q1 = w[lo];
            std::nth_element(w.begin(), w.begin() + hi, w.end());
            return std::pair{q1, w[hi]};
        };
        const auto [u1, u3] = quartiles(us);
        const auto [v1, v3] = quartiles(vs);
        const double side = std::max({u3 - u1, v3 - v1, least});
        for (std::size_t i = 0; i < at.size(); ++i) {
            const auto [uu, vv] = at[i];
            const double du = std::max({u1 - uu, uu - u3, 0.0}), dv = std::max({v1 - vv, vv - v3, 0.0});
            far[i] = !(std::hypot(du, dv) <= far_multiple * side);
        }
        return far;
    }
    // Whether (u, v) lies within the larger side of e from it.
    static bool beside(const Extent& e, double uu, double vv)
    {
        const double du = std::max({e.u0 - uu, uu - e.u1, 0.0}), dv = std::max({e.v0 - vv, vv - e.v1, 0.0});
        return std::hypot(du, dv) <= std::max(e.u1 - e.u0, e.v1 - e.v0);
    }
    // A point whose foot lies on the viewed stretch: held in the frame e when
    // beside the stretch, else (false) drawn as an arrow.
    static bool held_beside(const Extent& stretch, double uu, double vv, Extent& e)
    {
        if (!beside(stretch, uu, vv))
            return false;
        e.add(uu, vv);
        return true;
    }
    // In the drawing.
    bool inside(double uu, double vv) const
    {
        return std::isfinite(uu) && std::isfinite(vv) && outside(uu, vv, 0) == 0;
    }
    bool shown(const Shot& s) const { return inside(u(s.sx), v(s.sy)); }
    // Where a shot's stake lines end: its point when it is in sight, else the
    // tip of its arrow (none: -1); false when it is neither.
    bool stake_end(const Shot& s, const std::vector<Arrow>& arrows, int arrow, double& x, double& y) const
    {
        if (shown(s)) {
            x = s.sx;
            y = s.sy;
            return true;
        }
        if (arrow < 0)
            return false;
        x = arrows[static_cast<std::size_t>(arrow)].wx;
        y = arrows[static_cast<std::size_t>(arrow)].wy;
        return true;
    }
    void place_frame()
    {
        u0_ = mid_u_ - 0.5 * width_ * px_;
        v0_ = mid_v_ - 0.5 * draw_h_ * px_;
    }
    void start_placing() { placer_.emplace(Rect{0, header_px, width_, header_px + draw_h_}); }

    // The line through (uu, vv) along (du, dv) across the drawing; false
    // when it misses it.
    bool chord(double uu, double vv, double du, double dv, double& ua, double& va, double& ub, double& vb) const
    {
        // Liang-Barsky on the drawing.
        const double lo_u = U(0), hi_u = U(width_), lo_v = V(header_px), hi_v = V(header_px + draw_h_);
        double t0 = -HUGE_VAL, t1 = HUGE_VAL;
        const double p[4] = {-du, du, -dv, dv};
        const double r[4] = {uu - lo_u, hi_u - uu, vv - lo_v, hi_v - vv};
        for (int k = 0; k < 4; ++k) {
            if (p[k] == 0) {
                if (r[k] < 0)
                    return false;
                continue;
            }
            const double t = r[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1))
            return false;
        ua = uu + t0 * du;
        va = vv + t0 * dv;
        ub = uu + t1 * du;
        vb = vv + t1 * dv;
        return true;
    }

    // Steps of at most two pixels along a curve of arc length from 0 to
    // length (picture units a unit of t: speed), with the stretches outside
    // the drawing passed over: a point d outside it is at least d / speed
    // from coming back. Pieces start with M.
    template <class At>
    void trace(double length, double speed, At at, std::string& path, std::vector<std::pair<double, double>>* kept)
    {
        const double step = 2 * px_ / speed;
        if (!(length >= 0) || !(step > 0) || !std::isfinite(step))
            return;
        double t = 0;
        bool drawing = false;
        for (int guard = 0; guard < 400000; ++guard) {
            const auto [uu, vv] = at(t);
            double next = t + step;
            if (std::isfinite(uu) && std::isfinite(vv)) {
                const double d = outside(uu, vv, 8);
                if (d == 0 || drawing)
                    emit(path, kept, uu, vv, !drawing);
                drawing = d == 0;
                if (d > 0)
                    next = t + std::max(step, 0.999 * d / speed);
            } else {
                drawing = false;
            }
            if (t >= length)
                break;
            next = std::min(next, length);
            if (!(next > t))
                break;
            t = next;
        }
    }
    void emit(std::string& path, std::vector<std::pair<double, double>>* kept, double uu, double vv, bool move)
    {
        std::swap(path, out_);
        out_ += move ? 'M' : 'L';
        number(uu);
        out_ += ',';
        number(vv);
        std::swap(path, out_);
        if (kept != nullptr) {
            if (move)
                kept->emplace_back(NAN, NAN);
            kept->emplace_back(uu, vv);
        }
    }
    // A traced curve, taken: no label lies on it.
    void take_trace(const std::vector<std::pair<double, double>>& kept, double half_px)
    {
        for (std::size_t i = 1; i < kept.size(); ++i) {
            const auto [ua, va] = kept[i - 1];
            const auto [ub, vb] = kept[i];
            if (std::isnan(ua))
                continue;
            placer_->take_line(X(ua), Y(va), X(ub), Y(vb), half_px);
        }
    }

    // The file's head: the view box, the white ground and the clip of the
    // drawing.
    void head()
    {
        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
        attr("width", width_);
        attr("height", total_px());
        out_ += " viewBox=\"";
        number(U(0));
        out_ += ' ';
        number(V(0));
        out_ += ' ';
        number(width_ * px_);
        out_ += ' ';
        number(total_px() * px_);
        out_ += "\">\n<title>clothoid-foot</title>\n";
    }
    void ground()
    {
        out_ += "<rect class=\"background\" fill=\"white\"";
        attr("x", U(0));
        attr("y", V(0));
        attr("width", width_ * px_);
        attr("height", total_px() * px_);
        out_ += "/>\n<clipPath id=\"frame\"><rect";
        attr("x", U(0));
        attr("y", V(header_px));
        attr("width", width_ * px_);
        attr("height", draw_h_ * px_);
        out_ += "/></clipPath>\n";
    }
    void common_style(std::string& css) const
    {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "text{font-family:'DejaVu Sans',sans-serif;fill:#222}\n"
                      ".small{fill:#555}\n"
                      ".dots{fill:none;stroke-linecap:round}\n"
                      ".dots.point{stroke:#222}.dots.point.refused{stroke:%s}\n"
                      ".dots.foot.reached{stroke:%s}.dots.foot.other{stroke:%s}\n"
                      ".reason{fill:%s}\n"
                      ".station{fill:%s}.station.other{fill:%s}\n"
                      ".segment{fill:none}.segment.reached{stroke:%s}.segment.other{stroke:%s}\n"
                      ".marker{fill:#222;stroke:none}\n"
                      ".bar{fill:none;stroke:#222;stroke-width:%g}\n",
                      refused_colour, reached_colour, other_colour, refused_colour, reached_colour, other_colour,
                      reached_colour, other_colour, 1.5 * px_);
        css += text;
    }

    // The title (cut to the width), the notes below it, the legend and the
    // scale bar and the axes below the drawing.
    void title(const std::string& text) { text_element(Label{10, 22, title_px, "title", cut(text, title_px, width_ - 20)}); }
    // The text, cut to room pixels at size with an ellipsis when longer.
    static std::string cut(std::string text, double size, double room)
    {
        if (text_px(text, size) > room) {
            while (!text.empty() && text_px(text + "\u2026", size) > room) {
                text.pop_back();
                while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
                    text.pop_back();
                if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
                    text.pop_back();
            }
            text += "\u2026";
        }
        return text;
    }
    // How many points are drawn in the frame (and by arrows), how many
    // labels are left out, and a view that missed the curve.
    void notes(long long drawn, long long arrows, long long points)
    {
        std::string note;
        char text[160];
        if (points > drawn) {
            std::snprintf(text, sizeof text, "%lld of %lld points drawn", drawn, points);
            note = text;
            if (arrows > 0) {
                std::snprintf(text, sizeof text, ", %lld by %s at the edge", arrows, arrows == 1 ? "an arrow" : "arrows");
                note += text;
            }
        }
        if (left_out_ > 0) {
            std::snprintf(text, sizeof text, "%lld %s left out, no room", left_out_,
                          left_out_ == 1 ? "label" : "labels");
            note += note.empty() ? "" : "; ";
            note += text;
            if (key_left_out_ > 0) {
                std::snprintf(text, sizeof text, " (%lld of key points)", key_left_out_);
                note += text;
            }
        }
        if (!view_note_.empty()) {
            note += note.empty() ? "" : "; ";
            note += view_note_;
        }
        if (!note.empty())
            text_element(Label{10, 39, small_px, "small note", note});
    }
    // The note of a view that holds none of the curve.
    void view_missed(const View& view)
    {
        char text[128];
        std::snprintf(text, sizeof text, "--view %.12g,%.12g holds none of the curve: framed without it", view.from,
                      view.to);
        view_note_ = text;
    }

    // The scale bar and the axes, right-aligned: how wide they are.
    double right_block(const std::string& scale_text, const char* east, const char* north, double bar_px) const
    {
        const double axes = 30 + 3 + text_px(east, small_px);
        const double bar = std::max(bar_px, text_px(scale_text, small_px));
        return 14 + axes + 24 + bar + std::max(0.0, text_px(north, small_px) - 30);
    }
    double entry_px(const Entry& e) const { return 22 + text_px(e.text, small_px); }
    // Rows of the legend for the width left of the right block.
    int legend_rows(const std::vector<Entry>& entries, double room) const
    {
        int rows = 1;
        double x = 14;
        for (const Entry& e : entries) {
            const double w = entry_px(e);
            if (x > 14 && x + w > room) {
                ++rows;
                x = 14;
            }
            x += w + 18;
        }
        return rows;
    }
    // The footer's height and the least width for these entries.
    void size_footer(const std::vector<Entry>& entries, const std::string& scale_text, const char* east,
                     const char* north, double bar_px, const std::string& title_text)
    {
        const double block = right_block(scale_text, east, north, bar_px);
        // The title whole, unless it is longer than a picture is wide.
        double widest = std::min(text_px(title_text, title_px) + 20, width_px) - 38;
        for (const Entry& e : entries)
            widest = std::max(widest, entry_px(e));
        const double least = std::ceil(14 + widest + 24 + block);
        if (width_ < least) {
            width_ = least;
            place_frame();
        }
        const int rows = legend_rows(entries, width_ - block - 10);
        footer_px_ = std::max(76.0, 20.0 + rows * 17);
    }
    void footer(const std::vector<Entry>& entries, double bar, double bar_px, const std::string& scale_text,
                const char* east, const char* north)
    {
        const double block = right_block(scale_text, east, north, bar_px);
        const double room = width_ - block - 10;
        const double ftop = header_px + draw_h_ + strip_h_;
        double x = 14, y = ftop + 20;
        out_ += "<g class=\"legend\">\n";
        for (const Entry& e : entries) {
            if (classes_.count(e.cls) == 0)
                continue;  // explains only what is drawn
            const double w = entry_px(e);
            if (x > 14 && x + w > room) {
                x = 14;
                y += 17;
            }
            const double uu = U(x + 5), vv = V(y - 4);
            switch (e.swatch) {
            case Swatch::dot:
                dots({{uu, vv}}, 4, e.cls);
                break;
            case Swatch::foot:
                // "foot reached": the dot at the end of its "segment reached".
                line(U(x - 4), V(y - 9), uu, vv, "segment" + e.cls.substr(e.cls.find(' ')));
                dots({{uu, vv}}, 3, e.cls);
                break;
            case Swatch::circle:
                circle(uu, vv, 3, e.cls);
                break;
            case Swatch::line:
                line(U(x - 2), vv, U(x + 12), vv, e.cls);
                break;
            case Swatch::tick:
                line(uu, V(y - 9), uu, V(y + 1), e.cls);
                break;
            case Swatch::stick:
                if (classes_.count("stick") != 0)
                    line(uu, vv, uu, V(y + 3), "stick");
                dots({{uu, vv}}, 3, e.cls);
                break;
            case Swatch::arrow:
                out_ += "<path class=\"" + e.cls + "\" d=\"";
                arrow_path(x + 11, y - 4, 1, 0);
                out_ += "\"/>\n";
                break;
            }
            text_element(Label{x + 18, y, small_px, "small", e.text});
            x += w + 18;
        }
        out_ += "</g>\n";
        // The scale bar, then the axes: +x to the right, +y up.
        const double axes_w = 30 + 3 + text_px(east, small_px);
        const double ax = width_ - 14 - axes_w, ay = ftop + 58;
        const double bar_end = ax - 24 - std::max(0.0, text_px(north, small_px) - 30);
        const double bar_start = bar_end - std::max(bar_px, text_px(scale_text, small_px));
        out_ += "<g class=\"scale\">";
        line(U(bar_start), V(ay), U(bar_start) + bar, V(ay), "bar");
        line(U(bar_start), V(ay - 4), U(bar_start), V(ay + 4), "bar");
        line(U(bar_start) + bar, V(ay - 4), U(bar_start) + bar, V(ay + 4), "bar");
        text_element(Label{bar_start, ay - 8, small_px, "small", scale_text});
        out_ += "</g>\n<g class=\"axes\">";
        line(U(ax), V(ay), U(ax + 30), V(ay), "bar");
        line(U(ax), V(ay), U(ax), V(ay - 30), "bar");
        text_element(Label{ax + 33, ay + 4, small_px, "small", east});
        text_element(Label{ax - 4, ay - 34, small_px, "small", north});
        out_ += "</g>\n";
    }
    // 1, 2 or 5 times a power of ten, about px pixels; in file units, or in
    // units that many file units long.
    double round_length(double px, double unit = 1) const
    {
        const double target = px * px_ / unit;
        const double decade = std::pow(10.0, std::floor(std::log10(target)));
        double bar = decade;
        for (double k : {2.0, 5.0})
            if (decade * k <= target)
                bar = decade * k;
        return std::isfinite(bar) && bar > 0 ? bar : px_ / unit;
    }

    void write_labels()
    {
        for (const Label& l : labels_)
            text_element(l);
    }

    std::string out_;
    double ox_ = 0, oy_ = 0;          // the origin, world
    double u0_ = 0, v0_ = 0;          // the drawing's top left, picture coordinates
    double mid_u_ = 0, mid_v_ = 0;    // its middle
    double px_ = 1;                   // file units a pixel
    double step_ = 1;
    int decimals_ = 0;
    double width_ = width_px, draw_h_ = tallest_px, footer_px_ = 76;
    double strip_h_ = 0;              // the profile strip's, between the drawing and the footer
    std::optional<Placer> placer_;
    std::vector<Label> labels_;
    long long left_out_ = 0;
    long long key_left_out_ = 0;    // of them, key points' labels
    std::string view_note_;
    std::set<std::string> classes_;  // the classes of the marks drawn
};

class ClothoidSvg : public Canvas {
public:
    ClothoidSvg(const Picture& p, FrameKind ground) : p_(p), q_(p.clothoid.base), ground_(ground)
    {
        ox_ = q_.bpx;
        oy_ = q_.bpy;
    }

    std::string text();

private:
    // The clothoid point at arc length l in the world, file units.
    Henkan world(double l, Cloth* at = nullptr) const
    {
        const Cloth c = clothoid(q_.a, l, Cloth{});
        if (at != nullptr)
            *at = c;
        return lw_henkan(p_.clothoid.main_tangent, q_.bpx, q_.bpy, c.x * q_.scale, c.y * q_.curve * q_.scale);
    }
    bool end_of(std::size_t i, double& x, double& y) const
    {
        return stake_end(p_.shots[i], arrows_, arrow_at_[i], x, y);
    }
    // A foot of shot i that is drawn: every foot of a point in sight, those
    // in sight of an arrow's.
    bool foot_drawn(std::size_t i, const PlacedFoot& f) const
    {
        return shown(p_.shots[i]) || inside(u(f.x), v(f.y));
    }

    // With A, the bending side and the unit.
    std::string title_text() const
    {
        char text[320];
        std::snprintf(text, sizeof text, "Clothoid A = %.12g, bending %s of the direction of travel%s; lengths in %s",
                      q_.a, q_.curve > 0 ? "left" : "right", ground_ == FrameKind::survey ? " on the ground, north up" : "",
                      p_.asked.scale_given ? "units of A" : "file units (1000 to a unit of A)");
        return text;
    }
    void frame();
    void style();
    void guides();
    void evolute();
    void shots(bool markers);
    void shot_labels();
    void legend();

    const Picture& p_;
    const Question& q_;
    FrameKind ground_;  // how the drawn picture lies on the ground
    bool many_ = false;
    long long drawn_ = 0;
    std::string curve_;
    std::string guides_;
    std::vector<std::function<void()>> later_;  // the curve's labels but "start"
    std::vector<std::pair<double, double>> dir_;  // the direction point, when in the drawing
    std::vector<Arrow> arrows_;
    std::vector<int> arrow_at_;  // each shot's arrow, or -1
    std::vector<bool> view_arrow_;  // with a view: its foot on the stretch, the point far from it
    bool start_ = false;  // in the drawing
    std::vector<Entry> entries_;
    std::string scale_text_;
    double bar_ = 0, bar_px_ = 0;
};

void ClothoidSvg::frame()
{
    const double lr = p_.clothoid.lr;
    const int n = 64;
    view_arrow_.assign(p_.shots.size(), false);
    Extent e;
    bool viewed = false;
    if (const std::optional<View>& view = p_.asked.view) {
        // The stretch of the curve, 0 to Lr, between the two stations.
        const double l0 = std::max(0.0, view->from - p_.start_station), l1 = std::min(lr, view->to - p_.start_station);
        for (int i = 0; i <= 2 * n && l0 <= l1; ++i) {
            const Henkan w = world(l0 + (l1 - l0) * i / (2 * n));
            e.add(u(w.x), v(w.y));
        }
        viewed = !e.empty();
        if (!viewed)
            view_missed(*view);
        // The points whose foot lies on it, beside it; those farther are
        // arrows.
        const Extent stretch = e;
        for (std::size_t i = 0; i < p_.shots.size(); ++i) {
            const Placed& pl = p_.shots[i].placed;
            const double station = pl.reached >= 0 ? pl.feet[pl.reached].l + p_.start_station : NAN;
            if (viewed && station >= view->from && station <= view->to
                && !held_beside(stretch, u(p_.shots[i].sx), v(p_.shots[i].sy), e))
                view_arrow_[i] = true;
        }
    }
    if (!viewed) {
        // The start, the points but the far ones and their feet, and the
        // curve a quarter beyond the farthest of the answered ones' feet.
        std::vector<std::pair<double, double>> at;
        for (const Shot& s : p_.shots)
            at.emplace_back(u(s.sx), v(s.sy));
        const std::vector<bool> far = far_points(at, 0.05 * lr * q_.scale);
        e.add(0, 0);
        double farthest = 0;
        long long answered = 0;
        for (std::size_t i = 0; i < p_.shots.size(); ++i) {
            const Shot& s = p_.shots[i];
            if (far[i])
                continue;
            e.add(u(s.sx), v(s.sy));
            answered += s.placed.reached >= 0 ? 1 : 0;
            for (int f = 0; f < s.placed.count; ++f) {
                e.add(u(s.placed.feet[f].x), v(s.placed.feet[f].y));
                if (s.placed.reached >= 0 && std::isfinite(s.placed.feet[f].l))
                    farthest = std::max(farthest, s.placed.feet[f].l);
            }
        }
        double shown = lr;
        if (answered > 0) {
            // Enough curve to read its shape: a fifth of it around one
            // point, a tenth around several.
            shown = std::min(lr, std::max(1.25 * farthest, (answered == 1 ? 0.2 : 0.1) * lr));
        } else {
            e.add(u(p_.hpx), v(p_.hpy));
        }
        if (!std::isfinite(shown))
            shown = lr;
        for (int i = 0; i <= n; ++i) {
            const Henkan w = world(shown * i / n);
            e.add(u(w.x), v(w.y));
        }
    }
    fit(e, 0.2 * lr * q_.scale);
    arrow_at_.assign(p_.shots.size(), -1);
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        if (shown(s)) {
            ++drawn_;
        } else if (!viewed || view_arrow_[i]) {
            // Along the stake line from the run's foot (or another) in sight.
            const Placed& pl = s.placed;
            double fu = NAN, fv = NAN;
            for (int f = 0; f < pl.count; ++f)
                if ((f == pl.reached || std::isnan(fu)) && inside(u(pl.feet[f].x), v(pl.feet[f].y))) {
                    fu = u(pl.feet[f].x);
                    fv = v(pl.feet[f].y);
                }
            if (const std::optional<Arrow> a = arrow_to(i, fu, fv, u(s.sx), v(s.sy))) {
                arrow_at_[i] = static_cast<int>(arrows_.size());
                arrows_.push_back(*a);
            }
        }
    }
    many_ = static_cast<std::size_t>(drawn_) > many_points;
    char text[128];
    if (p_.asked.scale_given) {
        const double in_a = round_length(120, q_.scale);
        bar_ = in_a * q_.scale;
        std::snprintf(text, sizeof text, "%g units of A", in_a);
    } else {
        bar_ = round_length(120);
        std::snprintf(text, sizeof text, "%g file units = %g A-units", bar_, bar_ / q_.scale);
    }
    scale_text_ = text;
    bar_px_ = bar_ / px_;
    entries_ = {{Swatch::line, "curve", "the clothoid"},
                {Swatch::circle, "marker", "its start; the direction point"},
                {Swatch::line, "tangent", "main tangent"},
                {Swatch::line, "normal-line", "start and right-angle normals"},
                {Swatch::line, "evolute", "evolute: beyond it a point lies on two normals"},
                {Swatch::dot, "point", "subject point, with its name"},
                {Swatch::foot, "foot reached", "foot the two-argument run gives, with its station"},
                {Swatch::foot, "foot other", "another normal foot"},
                {Swatch::dot, "point refused", "a refused point, with its reason"},
                {Swatch::arrow, "arrow", "a point beyond the frame, that way, with its name"}};
    const bool survey = ground_ == FrameKind::survey;
    size_footer(entries_, scale_text_, survey ? "+y east" : "+x", survey ? "+x north" : "+y", bar_px_, title_text());
    start_placing();
}

void ClothoidSvg::style()
{
    const double thin = 1 * px_, thick = 2 * px_;
    std::string css = "<style>\n";
    common_style(css);
    char text[1024];
    std::snprintf(text, sizeof text,
                  ".curve{fill:none;stroke:%s;stroke-width:%g;stroke-linejoin:round}\n"
                  ".tangent,.normal-line{stroke:#777;stroke-width:%g;stroke-dasharray:%g %g}\n"
                  ".evolute{fill:none;stroke:#aaa;stroke-width:%g;stroke-opacity:0.6}\n"
                  ".segment{stroke-width:%g%s}\n",
                  curve_colour, thick, thin, 6 * px_, 4 * px_, thin, many_ ? 0.6 * px_ : thin,
                  many_ ? ";stroke-opacity:0.35" : "");
    css += text;
    css += "</style>\n";
    out_ += css;
}

void ClothoidSvg::guides()
{
    const Frame& main = p_.clothoid.main_tangent;
    // Directions in the picture's frame (v is y negated).
    const double tu = main.turn.cos_a, tv = -main.turn.sin_a;
    const auto along = [this](double ua, double va, double ub, double vb, std::initializer_list<double> at) {
        std::vector<std::pair<double, double>> anchors;
        for (double t : at)
            anchors.emplace_back(X(ua + t * (ub - ua)), Y(va + t * (vb - va)));
        return anchors;
    };
    const auto draw = [&](double ua, double va, double ub, double vb, const char* cls) {
        std::swap(out_, guides_);
        line(ua, va, ub, vb, cls);
        std::swap(out_, guides_);
        classes_.insert(cls);
    };
    double ua, va, ub, vb;
    // Markers first: no label stands on them. The start's label is the
    // first of all.
    start_ = inside(0, 0);
    const double hu = u(p_.hpx), hv = v(p_.hpy);
    const bool direction = outside(hu, hv, -8) == 0;
    if (direction) {
        dir_.emplace_back(hu, hv);
        placer_->take_marker(X(hu), Y(hv), 3);
    }
    if (start_) {
        placer_->take_marker(X(0), Y(0), 4);
        if (!label(X(0), Y(0), 4, small_px, "small", "start"))
            ++key_left_out_;
    }
    if (start_ || direction)
        classes_.insert("marker");
    // The other labels of the curve wait for the points' names and stations
    // when there are few points, and come first when there are many.
    if (direction)
        later_.push_back([=, this] { label(X(hu), Y(hv), 3, small_px, "small", "direction point"); });
    if (chord(0, 0, tu, tv, ua, va, ub, vb)) {
        draw(ua, va, ub, vb, "tangent");
        // Towards the direction of travel, where the curve has left the line.
        later_.push_back([=, this] {
            label_along(along(0, 0, ub, vb, {0.9, 0.7, 0.5, 0.3}), small_px, "small", "main tangent");
        });
    }
    // The start normal, labelled on the side the curve bends to.
    if (chord(0, 0, -tv, tu, ua, va, ub, vb)) {
        draw(ua, va, ub, vb, "normal-line");
        const double su = tv * q_.curve, sv = -tu * q_.curve;
        double ea, fa, eb, fb;
        if (chord(0, 0, su, sv, ea, fa, eb, fb))
            later_.push_back([=, this] {
                label_along(along(0, 0, eb, fb, {0.25, 0.5, 0.75, 0.1}), small_px, "small",
                            "start normal (points behind it are refused)");
            });
    }
    Cloth at{};
    const Henkan end = world(p_.clothoid.lr, &at);
    const double angle = q_.angle + q_.curve * at.t;
    if (std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(angle)
        && chord(u(end.x), v(end.y), -std::sin(angle), -std::cos(angle), ua, va, ub, vb)) {
        draw(ua, va, ub, vb, "normal-line");
        if (outside(u(end.x), v(end.y), -8) == 0)
            later_.push_back([=, this] { label(X(u(end.x)), Y(v(end.y)), 2, small_px, "small", "right-angle normal"); });
        else
            later_.push_back([=, this] {
                label_along(along(ua, va, ub, vb, {0.5, 0.25, 0.75}), small_px, "small", "right-angle normal");
            });
    }
}

void ClothoidSvg::evolute()
{
    // The centres of curvature, from the right angle back towards the start,
    // where they run off to infinity; pieces far outside the frame are left
    // out, the rest clipped to it.
    const double lr = p_.clothoid.lr;
    const double slack = 2 * std::max(width_, draw_h_);
    std::string path;
    std::swap(out_, path);
    bool drawing = false;
    const int n = 400;
    for (int i = 0; i <= n; ++i) {
        const double l = lr * std::pow(1e-3, static_cast<double>(i) / n);
        Cloth c{};
        world(l, &c);
        const double cx = c.x - c.r * std::sin(c.t), cy = (c.y + c.r * std::cos(c.t)) * q_.curve;
        const Henkan e = lw_henkan(p_.clothoid.main_tangent, q_.bpx, q_.bpy, cx * q_.scale, cy * q_.scale);
        if (!std::isfinite(e.x) || !std::isfinite(e.y) || outside(u(e.x), v(e.y), slack) > 0) {
            drawing = false;
            continue;
        }
        out_ += drawing ? " L" : " M";
        number(u(e.x));
        out_ += ',';
        number(v(e.y));
        drawing = true;
    }
    std::swap(out_, path);
    if (path.find('L') == std::string::npos)
        return;  // no piece in sight
    out_ += "<g clip-path=\"url(#frame)\"><path class=\"evolute\" d=\"" + path + "\"/></g>\n";
    classes_.insert("evolute");
}

// The segments, then the feet and the points, each kind in one element.
void ClothoidSvg::shots(bool markers)
{
    Marks m;
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        double ex, ey;
        if (!end_of(i, ex, ey))
            continue;
        const Placed& pl = s.placed;
        for (int f = 0; f < pl.count; ++f)
            if (foot_drawn(i, pl.feet[f]))
                segment(m, ex, ey, pl.feet[f].x, pl.feet[f].y, f == pl.reached ? FootShown::reached : FootShown::other);
        if (shown(s))
            (pl.reached < 0 ? m.refused : m.points).emplace_back(u(s.sx), v(s.sy));
    }
    draw_marks(m, markers, many_);
}

void ClothoidSvg::shot_labels()
{
    std::vector<PointLabel> points;
    std::vector<FootLabel> feet;
    const auto reason = [](const Placed& pl) { return pl.reached < 0 ? status_word(pl.reason) : nullptr; };
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        double ex, ey;
        if (!end_of(i, ex, ey))
            continue;
        const Placed& pl = s.placed;
        if (shown(s))
            points.push_back(PointLabel{X(u(s.sx)), Y(v(s.sy)), name_as_utf8(s.name), reason(pl)});
        for (int f = 0; f < pl.count; ++f)
            if (foot_drawn(i, pl.feet[f]))
                feet.push_back(FootLabel{X(u(pl.feet[f].x)), Y(v(pl.feet[f].y)), pl.feet[f].l + p_.start_station,
                                         f == pl.reached});
    }
    for (const Arrow& a : arrows_) {
        const auto [mx, my] = arrow_middle(a);
        points.push_back(PointLabel{mx, my, name_as_utf8(p_.shots[a.shot].name), reason(p_.shots[a.shot].placed), true});
    }
    label_refused(points, many_);
    if (many_) {
        for (const auto& place : later_)
            place();
        label_rest(points, feet, many_, nullptr);
    } else {
        label_rest(points, feet, many_, [this] {
            for (const auto& place : later_)
                place();
        });
    }
}

void ClothoidSvg::legend()
{
    title(title_text());
    notes(drawn_, static_cast<long long>(arrows_.size()), std::max(p_.points, static_cast<long long>(p_.shots.size())));
    const bool survey = ground_ == FrameKind::survey;
    footer(entries_, bar_, bar_px_, scale_text_, survey ? "+y east" : "+x", survey ? "+x north" : "+y");
}

std::string ClothoidSvg::text()
{
    frame();
    // The curve across the whole drawing, in steps of at most two pixels,
    // from the tool's own evaluation: a chord of 2 px departs from an arc of
    // radius R by (2 px)^2 / 8R, under a pixel wherever R exceeds half a
    // pixel.
    std::vector<std::pair<double, double>> kept;
    trace(p_.clothoid.lr, q_.scale,
          [this](double l) {
              const Henkan w = world(l);
              return std::pair{u(w.x), v(w.y)};
          },
          curve_, &kept);
    take_trace(kept, 1.5);
    if (!curve_.empty())
        classes_.insert("curve");
    // Every marker and stake line before any label.
    const double foot_r = many_ ? 1.5 : 3, point_r = many_ ? 1.5 : 3.5;
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        double ex, ey;
        if (!end_of(i, ex, ey))
            continue;
        for (int f = 0; f < s.placed.count; ++f)
            if (foot_drawn(i, s.placed.feet[f])) {
                placer_->take_marker(X(u(s.placed.feet[f].x)), Y(v(s.placed.feet[f].y)), foot_r, foot_mark);
                take_segment(ex, ey, s.placed.feet[f].x, s.placed.feet[f].y);
            }
        if (shown(s))
            placer_->take_marker(X(u(s.sx)), Y(v(s.sy)), point_r, point_mark);
    }
    take_arrows(arrows_);
    guides();
    shot_labels();

    head();
    style();
    ground();
    evolute();
    out_ += "<g clip-path=\"url(#frame)\">\n" + guides_;
    shots(false);
    if (many_)
        shots(true);  // under the curve, so that it stays in sight
    out_ += "<path class=\"curve\" id=\"curve\" d=\"" + curve_ + "\"/>\n";
    if (!many_)
        shots(true);
    if (start_)
        circle(0, 0, 4, "marker", "start");
    if (!dir_.empty())
        circle(dir_[0].first, dir_[0].second, 3, "marker", "direction");
    draw_arrows(arrows_);
    out_ += "</g>\n";
    write_labels();
    legend();
    out_ += "</svg>\n";
    return std::move(out_);
}

// The picture with x and y swapped: a mirror image, so that drawing it with
// +y up puts north (+x) up and east (+y) to the right; the curve then bends
// the other way, as it does on the ground.
Picture mirrored(const Picture& p)
{
    Picture m = p;
    Question& q = m.clothoid.base;
    std::swap(q.bpx, q.bpy);
    q.angle = pi / 2 - q.angle;
    q.curve = -q.curve;
    m.clothoid.main_tangent = frame(q.angle);
    std::swap(m.hpx, m.hpy);
    for (Shot& s : m.shots) {
        std::swap(s.sx, s.sy);
        for (int f = 0; f < s.placed.count; ++f)
            std::swap(s.placed.feet[f].x, s.placed.feet[f].y);
    }
    return m;
}

// The largest of 1, 2 or 5 times a power of ten at most target (> 0).
double round_down(double target)
{
    const double decade = std::pow(10.0, std::floor(std::log10(target)));
    double r = decade;
    for (const double k : {2.0, 5.0})
        if (decade * k <= target)
            r = decade * k;
    return r;
}

// Decimals that write every multiple of a round interval.
int decimals_of(double interval)
{
    return std::clamp(static_cast<int>(-std::floor(std::log10(interval) + 1e-9)), 0, 9);
}

// A stretch of an alignment between its equations: internal stations, and
// the written station at its start.
struct Piece {
    double from, to, written;
};

std::vector<Piece> pieces(const Alignment& a)
{
    const double begin = a.start_station, end = begin + alignment_length(a);
    std::vector<double> cuts{begin};
    for (const StationEquation& q : a.equations)
        if (q.internal > begin && q.internal < end)
            cuts.push_back(q.internal);
    cuts.push_back(end);
    std::vector<Piece> out;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        out.push_back(Piece{cuts[k], cuts[k + 1], written_station(a, cuts[k])});
    return out;
}

// A point of the strip: internal station, height.
using StationHeight = std::pair<double, double>;

// Whether the strip can draw a profile: there, read, and with elements.
bool drawn_profile(const Profile* p)
{
    return p != nullptr && p->error.empty() && !p->elements.empty();
}

// The profile from s0 to s1: a grade by its ends, a curve by its own
// heights at most two pixels apart (step stations).
std::vector<StationHeight> design_points(const Profile& pr, double s0, double s1, double step)
{
    std::vector<StationHeight> out;
    for (const VerticalElement& e : pr.elements) {
        const double a = std::max(e.start, s0), b = std::min(e.end, s1);
        if (!(a < b))
            continue;
        const double n = e.kind == VerticalKind::grade ? 1 : std::clamp(std::ceil((b - a) / step), 2.0, 4096.0);
        for (double i = 0; i <= n; ++i) {
            const double s = i == n ? b : a + (b - a) * (i / n);
            const std::optional<Height> h = height_at(pr, s);
            const double z = s == e.start ? e.z_start : s == e.end ? e.z_end : h ? h->z : NAN;
            if (std::isfinite(z) && (out.empty() || out.back().first != s))
                out.emplace_back(s, z);
        }
    }
    return out;
}

// The grades through the PVIs from s0 to s1, cut at both.
std::vector<StationHeight> tangent_points(const Profile& pr, double s0, double s1)
{
    std::vector<StationHeight> out;
    const std::vector<Pvi>& v = pr.pvis;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const double a = std::max(v[i].station, s0), b = std::min(v[i + 1].station, s1);
        if (!(a < b))
            continue;
        const auto z = [&](double s) {
            return v[i].z + (v[i + 1].z - v[i].z) * ((s - v[i].station) / (v[i + 1].station - v[i].station));
        };
        if (out.empty() || out.back().first != a)
            out.emplace_back(a, a == v[i].station ? v[i].z : z(a));
        out.emplace_back(b, b == v[i + 1].station ? v[i + 1].z : z(b));
    }
    return out;
}

// A key point of the profile on the strip: a PVI at its own height, the
// others on the curve.
struct StripKey {
    const char* kind;
    double s, z;
};

std::vector<StripKey> strip_keys(const Profile& pr, double s0, double s1)
{
    std::vector<StripKey> out;
    for (const ProfileKey& k : profile_keys(pr)) {
        if (k.station < s0 || k.station > s1)
            continue;
        double z = NAN;
        if (std::string_view(k.kind) == "PVI") {
            for (const Pvi& v : pr.pvis)
                if (v.station == k.station)
                    z = v.z;
        } else if (const std::optional<Height> h = height_at(pr, k.station)) {
            z = h->z;
        }
        if (std::isfinite(z))
            out.push_back(StripKey{k.kind, k.station, z});
    }
    return out;
}

// A shot's height on the strip.
struct StripHeight {
    double s, z;               // internal station, height
    std::optional<double> dz;  // a surveyed point's; none for a stake
    std::string name;
};

// The strip's scale: internal station and height -> pixels.
struct StripScale {
    static constexpr double inset = 12;               // pixels between the axes and what the plot draws
    double left = 0, right = 0, top = 0, bottom = 0;  // the plot, pixels
    double s0 = 0, s1 = 0;                            // the internal stations it draws, inset
    double z_mid = 0;                                 // the height at its middle
    double s_px = 1, z_px = 1;                        // stations and heights a pixel
    double exaggeration = 1;

    double x(double s) const { return left + inset + (s - s0) / s_px; }
    double y(double z) const { return 0.5 * (top + bottom) - (z - z_mid) / z_px; }
    double z_at(double py) const { return z_mid + (0.5 * (top + bottom) - py) * z_px; }
};

// A dz as the strip writes it: signed, three decimals ("+0.012", "-0.250");
// one that rounds to zero as the rows write it, "0.000".
std::string dz_text(double dz)
{
    char text[number_text_max];
    const std::string written(text, write_f53(dz, text));
    if (written == "-0.000" || written == "0.000")
        return "0.000";
    return written[0] == '-' ? written : "+" + written;
}

// A tick of the strip: where (an internal station, a height) and its text.
struct StripTick {
    double at;
    std::string text;
};

std::string multiple_text(double m, double interval)
{
    char text[400];  // every digit of the largest double
    std::snprintf(text, sizeof text, "%.*f", decimals_of(interval), m * interval + 0.0);  // no "-0"
    return text;
}

// Round heights up the plot, about height_step_px apart.
std::vector<StripTick> height_ticks(const StripScale& sc)
{
    const double interval = round_down(height_step_px * sc.z_px);
    std::vector<StripTick> out;
    if (!(interval > 0) || !std::isfinite(interval))
        return out;
    const double first = std::ceil(sc.z_at(sc.bottom) / interval), last = std::floor(sc.z_at(sc.top) / interval);
    // Counted, so that multiples too large to step by one still end.
    for (double i = 0; last - first < 100 && i <= last - first; ++i)
        out.push_back(StripTick{(first + i) * interval, multiple_text(first + i, interval)});
    return out;
}

// The written stations of a that are multiples of interval, from s0 to s1.
std::vector<StripTick> stations_every(const Alignment& a, const StripScale& sc, double interval)
{
    std::vector<StripTick> out;
    for (const Piece& k : pieces(a)) {
        const double lo = std::max(k.from, sc.s0), hi = std::min(k.to, sc.s1);
        const double w = k.written + (lo - k.from);
        const double first = std::ceil(w / interval), last = std::floor((w + (hi - lo)) / interval);
        for (double i = 0; lo <= hi && last - first < 1000 && i <= last - first; ++i)
            out.push_back(StripTick{lo + ((first + i) * interval - w), multiple_text(first + i, interval)});
    }
    return out;
}

// Round written stations along the plot, about station_step_px apart, or
// farther where their texts need the room.
std::vector<StripTick> station_ticks(const Alignment& a, const StripScale& sc)
{
    std::vector<StripTick> out;
    double interval = round_down(station_step_px * sc.s_px);
    for (int wider = 0; wider < 6 && interval > 0 && std::isfinite(interval); ++wider) {
        out = stations_every(a, sc, interval);
        double widest = 0;
        for (const StripTick& t : out)
            widest = std::max(widest, text_ems(t.text) * small_px);
        if (widest + 12 <= interval / sc.s_px)
            break;
        interval = round_down(2.5 * interval);  // 1 -> 2 -> 5 -> 10
    }
    return out;
}

// Alignments, x east and y north, drawn north up.
class AlignmentSvg : public Canvas {
public:
    explicit AlignmentSvg(const Picture& p) : p_(p), tracks_(*p.alignments)
    {
        for (const Alignment& a : tracks_)
            if (!a.elements.empty()) {
                ox_ = a.elements.front().start.x;
                oy_ = a.elements.front().start.y;
                return;
            }
        if (!p.shots.empty()) {
            ox_ = p.shots.front().sx;
            oy_ = p.shots.front().sy;
        }
    }

    std::string text();

private:
    std::pair<double, double> at(GroundPoint g) const { return {u(g.x), v(g.y)}; }
    bool end_of(std::size_t i, double& x, double& y) const
    {
        return stake_end(p_.shots[i], arrows_, arrow_at_[i], x, y);
    }
    bool foot_drawn(std::size_t i, const GroundFoot& f) const { return shown(p_.shots[i]) || inside(u(f.x), v(f.y)); }
    void stretch(const Alignment& a, double from, double to, Extent& e) const;
    bool view_extent(const View& view, Extent& e) const;
    Extent core(const std::vector<bool>& far) const;
    std::pair<double, double> at(const Element& e, double s) const
    {
        return at(ground_point(e, element_place(e, s)));
    }

    std::string title_text() const;
    void frame();
    void elements();
    void ticks();
    void names();
    void key_labels();
    void shots(bool markers);
    void shot_labels();
    void legend();

    // The profile strip under the plan, when Picture::profiles has one.
    void choose_strip();
    std::pair<double, double> strip_stations(const Alignment& a, const Profile& pr) const;
    void shown_stations(const Alignment& a, double& lo, double& hi) const;
    double beyond_drawing(const Element& el) const;
    std::vector<StripHeight> strip_heights(double s0, double s1) const;
    StripScale strip_scale(double s0, double s1, double z_lo, double z_hi, double left) const;
    void strip();
    void strip_axes(const Alignment& a, const Profile& pr);
    void strip_marks(const std::vector<std::vector<StationHeight>>& design, const std::vector<StationHeight>& tangents,
                     const std::vector<StripKey>& keys, const std::vector<StripHeight>& heights, double r);
    void strip_labels(const std::vector<StripKey>& keys, const std::vector<StripHeight>& heights, double r);
    bool fixed_label(double x, double y, double size, const std::string& cls, const std::string& text);
    std::string strip_style() const;
    void draw_strip();
    double strip_top() const { return header_px + draw_h_; }

    const Picture& p_;
    const std::vector<Alignment>& tracks_;
    bool many_ = false;
    long long drawn_ = 0;
    std::string paths_[std::size(all_kinds)];  // one a kind, in the order of all_kinds
    std::vector<std::vector<std::pair<double, double>>> seen_;  // each alignment's traced points, pixels
    std::vector<std::pair<double, double>> joints_;
    std::string ticks_;
    struct TickLabel {
        double x, y, nx, ny;  // the tick's middle and its normal, pixels
        std::string text;
    };
    std::vector<TickLabel> tick_labels_;
    std::vector<Arrow> arrows_;
    std::vector<int> arrow_at_;  // each shot's arrow, or -1
    std::vector<bool> view_arrow_;  // with a view: its foot on the stretch, the point far from it
    std::vector<Entry> entries_;
    std::string scale_text_;
    double bar_ = 0, bar_px_ = 0;
    // The strip's: its alignment, scale, paths (picture coordinates) and
    // markers.
    std::size_t strip_track_ = 0;
    StripScale sc_;
    std::string strip_rules_, strip_grid_, strip_profile_, strip_tangents_, strip_sticks_;
    std::vector<std::pair<double, double>> strip_key_at_, strip_dz_, strip_plain_;
    double strip_r_ = height_r_px;
};

// The alignment between two internal stations (within its own), sampled.
void AlignmentSvg::stretch(const Alignment& a, double from, double to, Extent& e) const
{
    const double begin = a.start_station, end = begin + alignment_length(a);
    from = std::max(from, begin);
    to = std::min(to, end);
    if (!(from <= to))
        return;
    const int n = 256;
    for (int i = 0; i <= n; ++i)
        if (const auto place = place_at_station(a, from + (to - from) * i / n))
            e.add(u(place->point.x), v(place->point.y));
}

// Every alignment's stretch of written stations from view.from to view.to,
// piece by piece between the equations; false when none has any.
bool AlignmentSvg::view_extent(const View& view, Extent& e) const
{
    for (const Alignment& a : tracks_)
        for (const Piece& k : pieces(a)) {
            const double lo = std::max(k.written, view.from), hi = std::min(k.written + (k.to - k.from), view.to);
            if (lo <= hi)
                stretch(a, k.from + (lo - k.written), k.from + (hi - k.written), e);
        }
    return !e.empty();
}

// The answered points' nearest feet (but the far points'), with the stretch
// of each alignment they lie on and a margin: a twentieth of the stretch,
// twice the largest offset, and at least a quarter of the element at the
// foot (at most a fortieth of the alignment); none without answered points.
Extent AlignmentSvg::core(const std::vector<bool>& far) const
{
    struct Span {
        double lo = HUGE_VAL, hi = -HUGE_VAL, margin = 0;
    };
    std::vector<Span> spans(tracks_.size());
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        if (s.status != nullptr || far[i])
            continue;
        for (const GroundFoot& f : s.ground) {
            if (!f.nearest || f.track >= tracks_.size() || !std::isfinite(f.internal))
                continue;
            const Alignment& a = tracks_[f.track];
            Span& sp = spans[f.track];
            sp.lo = std::min(sp.lo, f.internal);
            sp.hi = std::max(sp.hi, f.internal);
            const std::optional<std::size_t> k = element_at(a, f.internal);
            const double element = k ? a.elements[*k].length : 0;
            const double offset = std::hypot(f.x - s.sx, f.y - s.sy);
            sp.margin = std::max({sp.margin, 0.25 * std::min(element, 0.1 * alignment_length(a)),
                                  std::isfinite(offset) ? 2 * offset : 0.0});
        }
    }
    Extent e;
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        const Span& sp = spans[t];
        if (sp.lo > sp.hi)
            continue;
        const double margin = std::max(sp.margin, 0.05 * (sp.hi - sp.lo));
        stretch(tracks_[t], sp.lo - margin, sp.hi + margin, e);
    }
    return e;
}

void AlignmentSvg::frame()
{
    Extent e;
    bool viewed = false;
    view_arrow_.assign(p_.shots.size(), false);
    if (const std::optional<View>& view = p_.asked.view) {
        viewed = view_extent(*view, e);
        if (!viewed)
            view_missed(*view);
        // The points whose nearest foot lies on it, beside it; those
        // farther are arrows.
        const Extent stretch = e;
        for (std::size_t i = 0; i < p_.shots.size(); ++i)
            for (const GroundFoot& f : p_.shots[i].ground)
                if (viewed && f.nearest && f.station >= view->from && f.station <= view->to
                    && !held_beside(stretch, u(p_.shots[i].sx), v(p_.shots[i].sy), e))
                    view_arrow_[i] = true;
    }
    if (!viewed) {
        std::vector<std::pair<double, double>> points;
        for (const Shot& s : p_.shots)
            points.emplace_back(u(s.sx), v(s.sy));
        double longest = 0;
        for (const Alignment& a : tracks_)
            longest = std::max(longest, alignment_length(a));
        std::vector<bool> far = far_points(points, 0.01 * longest);
        for (std::size_t i = 0; i < p_.shots.size(); ++i)
            if (p_.shots[i].status != nullptr && std::string_view(p_.shots[i].status) == "far")
                far[i] = true;  // beyond --max-offset of every alignment
        e = core(far);
        if (e.empty()) {
            // The whole of every alignment.
            for (const Alignment& a : tracks_)
                for (const Element& el : a.elements)
                    for (int i = 0; i <= 8; ++i) {
                        const auto [uu, vv] = at(el, el.length * i / 8);
                        e.add(uu, vv);
                    }
        }
        // The points but the far ones, with their feet.
        for (std::size_t i = 0; i < p_.shots.size(); ++i)
            if (!far[i]) {
                e.add(u(p_.shots[i].sx), v(p_.shots[i].sy));
                for (const GroundFoot& f : p_.shots[i].ground)
                    e.add(u(f.x), v(f.y));
            }
    }
    fit(e, 1);
    arrow_at_.assign(p_.shots.size(), -1);
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        if (shown(s)) {
            ++drawn_;
        } else if (!viewed || view_arrow_[i]) {
            // Along the stake line from the nearest foot (or another) in sight.
            double fu = NAN, fv = NAN;
            for (const GroundFoot& f : s.ground)
                if ((f.nearest || std::isnan(fu)) && inside(u(f.x), v(f.y))) {
                    fu = u(f.x);
                    fv = v(f.y);
                }
            if (const std::optional<Arrow> a = arrow_to(i, fu, fv, u(s.sx), v(s.sy))) {
                arrow_at_[i] = static_cast<int>(arrows_.size());
                arrows_.push_back(*a);
            }
        }
    }
    many_ = static_cast<std::size_t>(drawn_) > many_points;
    const double bar = round_length(120);
    char text[128];
    std::snprintf(text, sizeof text, "%g %s", bar, unit_word(p_.unit).c_str());
    scale_text_ = text;
    bar_ = bar;
    bar_px_ = bar / px_;
    // Every kind of element, named as its description names it; the legend
    // keeps those drawn.
    entries_.clear();
    for (const ElementKind kind : all_kinds)
        entries_.push_back({Swatch::line, std::string("element ") + describe(kind).word, describe(kind).picture_name});
    const std::vector<Entry> marks = {
                {Swatch::circle, "joint", "joint or end, named by kind (TS, SC, ...), with its station"},
                {Swatch::tick, "tick", "station"},
                {Swatch::dot, "point", "point, with its name"},
                {Swatch::foot, "foot reached", "nearest foot, with its station"},
                {Swatch::foot, "foot other", "another foot within reach"},
                {Swatch::dot, "point refused", "a point without an answer, with its status"},
                {Swatch::arrow, "arrow", "a point beyond the frame, that way, with its name"}};
    entries_.insert(entries_.end(), marks.begin(), marks.end());
    choose_strip();
    size_footer(entries_, scale_text_, "+x east", "+y north", bar_px_, title_text());
    start_placing();
}

void AlignmentSvg::elements()
{
    seen_.assign(tracks_.size(), {});
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        const Alignment& a = tracks_[t];
        std::vector<std::pair<double, double>> kept;
        for (const Element& el : a.elements) {
            if (!(el.length > 0))
                continue;
            if (beyond_drawing(el) > 8 * px_)
                continue;
            std::string& path = paths_[static_cast<std::size_t>(el.kind)];
            trace(el.length, 1, [&](double s) { return at(el, s); }, path, &kept);
        }
        take_trace(kept, 2);
        for (const auto& [uu, vv] : kept)
            if (!std::isnan(uu))
                seen_[t].emplace_back(X(uu), Y(vv));
        // The joints, and the end of the last element; one marker where
        // several would stand on one another.
        double lx = HUGE_VAL, ly = HUGE_VAL;
        for (std::size_t i = 0; i <= a.elements.size() && !a.elements.empty(); ++i) {
            const auto [uu, vv] = i < a.elements.size() ? at(a.elements[i].start)
                                                        : at(a.elements.back(), a.elements.back().length);
            if (outside(uu, vv, -4) > 0 || !std::isfinite(uu) || !std::isfinite(vv))
                continue;
            const double x = X(uu), y = Y(vv);
            if (std::hypot(x - lx, y - ly) < 6)
                continue;
            lx = x;
            ly = y;
            joints_.emplace_back(uu, vv);
            placer_->take_marker(x, y, 3, key_mark);
        }
    }
}

// Ticks at a round interval of the written stations, taken; their stations
// wait for the labels of higher rank.
void AlignmentSvg::ticks()
{
    const double interval = round_length(90);
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(interval) + 1e-9)), 0, 9);
    long long budget = 100000;
    for (const Alignment& a : tracks_)
        for (const Element& el : a.elements) {
            if (!(el.length > 0))
                continue;
            if (beyond_drawing(el) > 0)
                continue;
            // Pieces between the equations that fall inside the element.
            std::vector<double> cuts{el.station};
            for (const StationEquation& q : a.equations)
                if (q.internal > el.station && q.internal < el.station + el.length)
                    cuts.push_back(q.internal);
            cuts.push_back(el.station + el.length);
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                const double w0 = written_station(a, cuts[k]);
                const double first = std::ceil(w0 / interval), last = std::floor((w0 + cuts[k + 1] - cuts[k]) / interval);
                if (!(last - first < 1e6))
                    continue;
                for (double m = first; m <= last && budget > 0; ++m, --budget) {
                    const double written = m * interval;
                    const double s = cuts[k] + (written - w0) - el.station;
                    if (s < 0 || s > el.length || (s == el.length && &el != &a.elements.back()))
                        continue;
                    const ElementPlace pl = element_place(el, s);
                    const auto [pu, pv] = at(ground_point(el, pl));
                    if (outside(pu, pv, -2) > 0)
                        continue;
                    // The left normal in the picture: (-sin t, -cos t).
                    const double nu = -pl.sin_t, nv = -pl.cos_t;
                    std::swap(out_, ticks_);
                    out_ += 'M';
                    number(pu - 6 * px_ * nu);
                    out_ += ',';
                    number(pv - 6 * px_ * nv);
                    out_ += 'L';
                    number(pu + 6 * px_ * nu);
                    out_ += ',';
                    number(pv + 6 * px_ * nv);
                    std::swap(out_, ticks_);
                    placer_->take_line(X(pu - 6 * px_ * nu), Y(pv - 6 * px_ * nv), X(pu + 6 * px_ * nu),
                                       Y(pv + 6 * px_ * nv), 1, false);
                    char text[64];
                    std::snprintf(text, sizeof text, "%.*f", decimals, written);
                    tick_labels_.push_back(TickLabel{X(pu), Y(pv), nu, nv, text});
                }
            }
        }
}

// Each key point in the drawing: its kind and station, beside its joint.
void AlignmentSvg::key_labels()
{
    for (const KeyPoint& k : p_.keys) {
        const double uu = u(k.x), vv = v(k.y);
        if (outside(uu, vv, -4) > 0 || !std::isfinite(uu) || !std::isfinite(vv))
            continue;
        if (!label(X(uu), Y(vv), 3, small_px, "key", std::string(k.kind) + " " + station_text(k.station), true, key_mark))
            ++key_left_out_;
    }
}

void AlignmentSvg::names()
{
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        const auto& pts = seen_[t];
        if (pts.empty() || tracks_[t].name.empty())
            continue;
        std::vector<std::pair<double, double>> anchors;
        for (double f : {0.03, 0.5, 0.25, 0.75, 0.97, 0.12, 0.62, 0.88, 0.38})
            anchors.push_back(pts[static_cast<std::size_t>(f * (pts.size() - 1))]);
        label_along(anchors, name_px + 1, "alignment-name", name_as_utf8(tracks_[t].name));
    }
}

void AlignmentSvg::shots(bool markers)
{
    Marks m;
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        double ex, ey;
        if (!end_of(i, ex, ey))
            continue;
        for (const GroundFoot& f : s.ground)
            if (foot_drawn(i, f))
                segment(m, ex, ey, f.x, f.y, f.nearest ? FootShown::reached : FootShown::other);
        if (shown(s))
            (s.status != nullptr ? m.refused : m.points).emplace_back(u(s.sx), v(s.sy));
    }
    draw_marks(m, markers, many_);
}

void AlignmentSvg::shot_labels()
{
    std::vector<PointLabel> points;
    std::vector<FootLabel> feet;
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        double ex, ey;
        if (!end_of(i, ex, ey))
            continue;
        if (shown(s))
            points.push_back(PointLabel{X(u(s.sx)), Y(v(s.sy)), name_as_utf8(s.name), s.status});
        for (const GroundFoot& f : s.ground)
            if (foot_drawn(i, f))
                feet.push_back(FootLabel{X(u(f.x)), Y(v(f.y)), f.station, f.nearest});
    }
    for (const Arrow& a : arrows_) {
        const auto [mx, my] = arrow_middle(a);
        points.push_back(PointLabel{mx, my, name_as_utf8(p_.shots[a.shot].name), p_.shots[a.shot].status, true});
    }
    // By rank: the points without an answer, the alignments' names, the
    // rest, the ticks' stations before the other feet's.
    label_refused(points, many_);
    names();
    label_rest(points, feet, many_, [this] {
        for (const TickLabel& t : tick_labels_)
            label_along({{t.x + 9 * t.nx, t.y + 9 * t.ny}, {t.x - 9 * t.nx, t.y - 9 * t.ny}}, small_px,
                        "small tick-station", t.text);
    });
}

std::string AlignmentSvg::title_text() const
{
    std::string text = tracks_.size() == 1 ? "Alignment " : "Alignments ";
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        if (t > 0)
            text += ", ";
        text += name_as_utf8(tracks_[t].name);
    }
    return text + ", north up; lengths in " + unit_word(p_.unit);
}

void AlignmentSvg::legend()
{
    title(title_text());
    notes(drawn_, static_cast<long long>(arrows_.size()), std::max(p_.points, static_cast<long long>(p_.shots.size())));
    footer(entries_, bar_, bar_px_, scale_text_, "+x east", "+y north");
}

std::string AlignmentSvg::text()
{
    frame();
    elements();
    // Every marker, stake line and tick before any label; the key points'
    // labels first.
    const double foot_r = many_ ? 1.5 : 3, point_r = many_ ? 1.5 : 3.5;
    for (std::size_t i = 0; i < p_.shots.size(); ++i) {
        const Shot& s = p_.shots[i];
        double ex, ey;
        if (!end_of(i, ex, ey))
            continue;
        for (const GroundFoot& f : s.ground)
            if (foot_drawn(i, f)) {
                placer_->take_marker(X(u(f.x)), Y(v(f.y)), foot_r, foot_mark);
                take_segment(ex, ey, f.x, f.y);
            }
        if (shown(s))
            placer_->take_marker(X(u(s.sx)), Y(v(s.sy)), point_r, point_mark);
    }
    take_arrows(arrows_);
    ticks();
    key_labels();
    shot_labels();
    if (strip_h_ > 0)
        strip();
    for (std::size_t k = 0; k < std::size(all_kinds); ++k)
        if (!paths_[k].empty())
            classes_.insert(std::string("element ") + describe(all_kinds[k]).word);
    if (!ticks_.empty())
        classes_.insert("tick");
    if (!joints_.empty())
        classes_.insert("joint");

    head();
    std::string css = "<style>\n";
    common_style(css);
    char text[1024];
    std::snprintf(text, sizeof text,
                  ".element{fill:none;stroke-width:%g;stroke-linejoin:round}\n"
                  ".element.line{stroke:%s}.element.arc{stroke:%s}.element.clothoid{stroke:%s}\n"
                  ".joint{fill:white;stroke:#222;stroke-width:%g}\n"
                  ".tick{fill:none;stroke:#222;stroke-width:%g}\n"
                  ".alignment-name{fill:#111}.key{fill:#111;font-weight:bold}\n"
                  ".segment{stroke-width:%g%s}\n",
                  2.5 * px_, curve_colour, arc_colour, clothoid_colour, 1.2 * px_, 1.2 * px_,
                  many_ ? 0.6 * px_ : 1 * px_, many_ ? ";stroke-opacity:0.35" : "");
    css += text;
    // The transitions beyond the clothoid, each in the colour of its kind.
    for (std::size_t k = 3; k < std::size(all_kinds); ++k)
        if (!paths_[k].empty())
            css += std::string(".element.") + describe(all_kinds[k]).word + "{stroke:" + describe(all_kinds[k]).colour
                + "}\n";
    if (strip_h_ > 0)
        css += strip_style();
    css += "</style>\n";
    out_ += css;
    ground();
    out_ += "<g clip-path=\"url(#frame)\">\n";
    shots(false);
    if (many_)
        shots(true);
    for (std::size_t k = 0; k < std::size(all_kinds); ++k)
        if (!paths_[k].empty())
            out_ += std::string("<path class=\"element ") + describe(all_kinds[k]).word + "\" d=\"" + paths_[k]
                + "\"/>\n";
    if (!ticks_.empty())
        out_ += "<path class=\"tick\" d=\"" + ticks_ + "\"/>\n";
    for (const auto& [uu, vv] : joints_)
        circle(uu, vv, 3, "joint");
    if (!many_)
        shots(true);
    draw_arrows(arrows_);
    out_ += "</g>\n";
    if (strip_h_ > 0)
        draw_strip();
    write_labels();
    legend();
    out_ += "</svg>\n";
    return std::move(out_);
}

// The alignment the strip draws: of those with a profile, the one most
// heights lie on, else the first; none without a profile. Its legend's
// entries join the plan's.
void AlignmentSvg::choose_strip()
{
    const auto usable = [&](std::size_t t) {
        return t < p_.profiles.size() && t < tracks_.size() && !p_.profiles[t].empty() && drawn_profile(p_.profiles[t][0]);
    };
    std::vector<long long> on(p_.profiles.size(), 0);
    for (const Shot& s : p_.shots)
        if (s.height && usable(s.height->track))
            ++on[s.height->track];
    std::optional<std::size_t> best;
    for (std::size_t t = 0; t < p_.profiles.size(); ++t)
        if (usable(t) && (!best || on[t] > on[*best]))
            best = t;
    if (!best)
        return;
    strip_track_ = *best;
    strip_h_ = strip_px;
    const std::vector<Entry> marks = {
        {Swatch::line, "profile", "the profile below the plan, exaggerated vertically"},
        {Swatch::line, "profile-tangent", "its grades through the PVIs"},
        {Swatch::circle, "profile-key", "its PVI, PVC, PVT, HP or LP, named by kind"},
        {Swatch::stick, "height", "a point's height, its stick to the design height, its dz"},
        {Swatch::dot, "height plain",
         "a height without a dz (a stake's design height, a point off the profile), with its name"}};
    entries_.insert(entries_.end(), marks.begin(), marks.end());
}

// How far an element's box lies outside the drawing, in world units along
// either axis: 0 where it meets it.
double AlignmentSvg::beyond_drawing(const Element& el) const
{
    const Box b = element_box(el);
    const double uu = std::max({u(b.x_min) - U(width_), U(0) - u(b.x_max), 0.0});
    const double vv = std::max({v(b.y_max) - V(header_px + draw_h_), V(header_px) - v(b.y_min), 0.0});
    return std::max(uu, vv);
}

// The internal stations of an alignment the plan shows, from lo to hi
// (unchanged when it shows none).
void AlignmentSvg::shown_stations(const Alignment& a, double& lo, double& hi) const
{
    for (const Element& el : a.elements) {
        if (!(el.length > 0))
            continue;
        if (beyond_drawing(el) > 0)
            continue;
        // Every two pixels along it.
        const double n = std::clamp(std::ceil(el.length / (2 * px_)), 1.0, 20000.0);
        for (double i = 0; i <= n; ++i) {
            const double s = el.length * (i / n);
            const auto [pu, pv] = at(el, s);
            if (inside(pu, pv)) {
                lo = std::min(lo, el.station + s);
                hi = std::max(hi, el.station + s);
            }
        }
    }
}

// The internal stations the strip spans: --view's stretch of a, else what
// of a the plan shows, else its heights' with a twentieth more either side,
// else (or to widen a single station) the profile's.
std::pair<double, double> AlignmentSvg::strip_stations(const Alignment& a, const Profile& pr) const
{
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    if (const std::optional<View>& view = p_.asked.view)
        for (const Piece& k : pieces(a)) {
            const double from = std::max(k.written, view->from), to = std::min(k.written + (k.to - k.from), view->to);
            if (from <= to) {
                lo = std::min(lo, k.from + (from - k.written));
                hi = std::max(hi, k.from + (to - k.written));
            }
        }
    if (!(lo < hi)) {
        lo = HUGE_VAL;
        hi = -HUGE_VAL;
        shown_stations(a, lo, hi);
    }
    if (!(lo < hi)) {
        for (const StripHeight& h : strip_heights(-HUGE_VAL, HUGE_VAL)) {
            lo = std::min(lo, h.s);
            hi = std::max(hi, h.s);
        }
        const double margin = 0.05 * (hi - lo);
        lo -= margin;
        hi += margin;
    }
    if (!(lo < hi)) {
        lo = std::min(lo, pr.elements.front().start);
        hi = std::max(hi, pr.elements.back().end);
    }
    return {lo, hi};
}

// The heights of the shots on the strip's alignment from s0 to s1.
std::vector<StripHeight> AlignmentSvg::strip_heights(double s0, double s1) const
{
    std::vector<StripHeight> out;
    for (const Shot& s : p_.shots) {
        if (!s.height || s.height->track != strip_track_ || !std::isfinite(s.height->z))
            continue;
        const ShotHeight& h = *s.height;
        if (h.internal >= s0 && h.internal <= s1)
            out.push_back(StripHeight{h.internal, h.z, h.dz && std::isfinite(*h.dz) ? h.dz : std::nullopt,
                                      name_as_utf8(s.name)});
    }
    return out;
}

// Stations s0 to s1 across the plot right of left, inset a little; heights
// z_lo to z_hi exaggerated by the round factor that fills its height best,
// 1 for a level profile.
StripScale AlignmentSvg::strip_scale(double s0, double s1, double z_lo, double z_hi, double left) const
{
    StripScale sc;
    sc.left = left;
    sc.right = width_ - strip_right_px;
    sc.top = strip_top() + strip_title_px;
    sc.bottom = sc.top + strip_plot_px;
    sc.s0 = s0;
    sc.s1 = s1;
    sc.s_px = (s1 - s0) / (sc.right - sc.left - 2 * StripScale::inset);
    const double fit = (strip_plot_px - 2 * StripScale::inset) * sc.s_px / (z_hi - z_lo);
    const double e = z_hi > z_lo && fit > 0 ? round_down(std::min(fit, max_exaggeration)) : 1;
    sc.exaggeration = e > 0 && std::isfinite(e) ? e : 1;
    sc.z_px = sc.s_px / sc.exaggeration;
    sc.z_mid = 0.5 * (z_lo + z_hi);
    return sc;
}

// The strip: its stretch of stations and its scale (a left edge wide enough
// for the heights' labels), its axes and what it draws, taken in a placer
// of its own, then its labels.
void AlignmentSvg::strip()
{
    const Alignment& a = tracks_[strip_track_];
    const Profile& pr = *p_.profiles[strip_track_][0];
    const std::pair<double, double> stations = strip_stations(a, pr);
    const double s0 = stations.first, s1 = stations.second;
    // Every piece of a ground, each a line of its own: none drawn across a gap.
    const auto design = [&](double step) {
        std::vector<std::vector<StationHeight>> lines;
        for (const Profile* piece : p_.profiles[strip_track_])
            if (drawn_profile(piece))
                lines.push_back(design_points(*piece, s0, s1, step));
        return lines;
    };
    const bool curves = !pr.surface && std::any_of(pr.elements.begin(), pr.elements.end(), [](const VerticalElement& e) {
        return e.kind != VerticalKind::grade;
    });
    const std::vector<StationHeight> tangents = curves ? tangent_points(pr, s0, s1) : std::vector<StationHeight>{};
    const std::vector<StripKey> keys = pr.surface ? std::vector<StripKey>{} : strip_keys(pr, s0, s1);
    const std::vector<StripHeight> heights = strip_heights(s0, s1);
    // The heights to hold: the profile's at two pixels of the widest plot.
    const double widest_plot = width_ - strip_left_px - strip_right_px - 2 * StripScale::inset;
    Extent range;  // u: station, v: height
    for (const std::vector<StationHeight>& line : design(2 * (s1 - s0) / widest_plot))
        for (const auto& [s, z] : line)
            range.add(s, z);
    for (const auto& [s, z] : tangents)
        range.add(s, z);
    for (const StripKey& k : keys)
        range.add(k.s, k.z);
    for (const StripHeight& h : heights) {
        range.add(h.s, h.z);
        if (h.dz)
            range.add(h.s, h.z - *h.dz);
    }
    if (range.empty())
        for (const VerticalElement& e : pr.elements) {
            range.add(e.start, e.z_start);
            range.add(e.end, e.z_end);
        }
    const double z_lo = range.empty() ? 0 : range.v0, z_hi = range.empty() ? 0 : range.v1;
    sc_ = strip_scale(s0, s1, z_lo, z_hi, strip_left_px);
    double widest = 0;
    for (const StripTick& t : height_ticks(sc_))
        widest = std::max(widest, text_px(t.text, small_px));
    if (widest + 14 > strip_left_px)
        sc_ = strip_scale(s0, s1, z_lo, z_hi, std::min(widest + 14, 0.5 * width_));

    placer_.emplace(Rect{0, strip_top(), width_, strip_top() + strip_h_});
    strip_axes(a, pr);
    strip_r_ = heights.size() > many_points ? 1.5 : height_r_px;
    strip_marks(design(2 * sc_.s_px), tangents, keys, heights, strip_r_);
    strip_labels(keys, heights, strip_r_);
}

// The strip's title and exaggeration, its axes with the round heights and
// written stations and their faint grid; the axes and ticks taken.
void AlignmentSvg::strip_axes(const Alignment& a, const Profile& pr)
{
    const double top = strip_top();
    char factor[80];
    std::snprintf(factor, sizeof factor, "vertical exaggeration %g\u00d7", sc_.exaggeration);
    const double factor_px = text_px(factor, small_px) + 2 * label_pad_px;
    fixed_label(width_ - 14 - factor_px, top + 8, small_px, "exaggeration", factor);
    std::string title = pr.name.empty() ? "Profile" : "Profile " + name_as_utf8(pr.name);
    if (!a.name.empty())
        title += " of " + name_as_utf8(a.name);
    title += "; heights in " + unit_word(p_.unit);
    fixed_label(10, top + 7, name_px, "strip-title",
                cut(drawable(title), name_px, width_ - 14 - factor_px - 24 - 2 * label_pad_px));

    const auto piece = [this](std::string& path, double xa, double ya, double xb, double yb) {
        emit(path, nullptr, U(xa), V(ya), true);
        emit(path, nullptr, U(xb), V(yb), false);
    };
    piece(strip_grid_, 0, top, width_, top);  // the plan's edge
    piece(strip_rules_, sc_.left, sc_.top, sc_.left, sc_.bottom);
    piece(strip_rules_, sc_.left, sc_.bottom, sc_.right, sc_.bottom);
    placer_->take_line(sc_.left, sc_.top, sc_.left, sc_.bottom, 1, false);
    placer_->take_line(sc_.left, sc_.bottom, sc_.right, sc_.bottom, 1, false);
    const double h = (ascent_em + descent_em) * small_px + 2 * label_pad_px;
    for (const StripTick& t : height_ticks(sc_)) {
        const double y = sc_.y(t.at);
        piece(strip_rules_, sc_.left - 5, y, sc_.left, y);
        piece(strip_grid_, sc_.left, y, sc_.right, y);
        placer_->take_line(sc_.left - 5, y, sc_.left, y, 1, false);
        fixed_label(sc_.left - 8 - text_px(t.text, small_px) - 2 * label_pad_px, y - h / 2, small_px,
                    "small strip-height", t.text);
    }
    for (const StripTick& t : station_ticks(a, sc_)) {
        const double x = sc_.x(t.at);
        piece(strip_rules_, x, sc_.bottom, x, sc_.bottom + 5);
        piece(strip_grid_, x, sc_.top, x, sc_.bottom);
        placer_->take_line(x, sc_.bottom, x, sc_.bottom + 5, 1, false);
        fixed_label(x - 0.5 * text_px(t.text, small_px) - label_pad_px, sc_.bottom + 7, small_px,
                    "small strip-station", t.text);
    }
}

// The profile and its grades through the PVIs (curves give way to labels),
// the heights with their sticks (never crossed) and the keys; taken.
void AlignmentSvg::strip_marks(const std::vector<std::vector<StationHeight>>& design,
                               const std::vector<StationHeight>& tangents,
                               const std::vector<StripKey>& keys, const std::vector<StripHeight>& heights, double r)
{
    const auto polyline = [this](const std::vector<StationHeight>& at, std::string& path, double half) {
        for (std::size_t i = 0; i < at.size(); ++i) {
            const double x = sc_.x(at[i].first), y = sc_.y(at[i].second);
            emit(path, nullptr, U(x), V(y), i == 0);
            if (i > 0)
                placer_->take_line(sc_.x(at[i - 1].first), sc_.y(at[i - 1].second), x, y, half);
        }
    };
    polyline(tangents, strip_tangents_, 0.5);
    for (const std::vector<StationHeight>& line : design)
        polyline(line, strip_profile_, 1.5);
    for (const StripHeight& h : heights) {
        const double x = sc_.x(h.s), y = sc_.y(h.z);
        if (h.dz) {
            const double y_design = sc_.y(h.z - *h.dz);
            emit(strip_sticks_, nullptr, U(x), V(y), true);
            emit(strip_sticks_, nullptr, U(x), V(y_design), false);
            placer_->take_line(x, y, x, y_design, 1, false);
        }
        (h.dz ? strip_dz_ : strip_plain_).emplace_back(U(x), V(y));
        placer_->take_marker(x, y, r, point_mark);
    }
    for (const StripKey& k : keys) {
        strip_key_at_.emplace_back(U(sc_.x(k.s)), V(sc_.y(k.z)));
        placer_->take_marker(sc_.x(k.s), sc_.y(k.z), key_r_px, key_mark);
    }
    const std::pair<bool, const char*> drawn[] = {
        {!strip_profile_.empty(), "profile"}, {!strip_tangents_.empty(), "profile-tangent"},
        {!strip_key_at_.empty(), "profile-key"}, {!strip_sticks_.empty(), "stick"},
        {!strip_dz_.empty(), "height"}, {!strip_plain_.empty(), "height plain"}};
    for (const auto& [is, cls] : drawn)
        if (is)
            classes_.insert(cls);
}

// By rank: the heights' dz, the keys' kinds, the names of the heights
// without a dz.
void AlignmentSvg::strip_labels(const std::vector<StripKey>& keys, const std::vector<StripHeight>& heights, double r)
{
    std::vector<Wanted> group;
    for (const StripHeight& h : heights)
        if (h.dz)
            group.push_back(Wanted{sc_.x(h.s), sc_.y(h.z), r, station_px, "dz", dz_text(*h.dz), point_mark});
    label_group(group);
    for (const StripKey& k : keys)
        group.push_back(Wanted{sc_.x(k.s), sc_.y(k.z), key_r_px, small_px, "small", k.kind, key_mark});
    label_group(group);
    for (const StripHeight& h : heights)
        if (!h.dz && !h.name.empty())
            group.push_back(Wanted{sc_.x(h.s), sc_.y(h.z), r, small_px, "name", h.name, point_mark});
    label_group(group);
}

// A label whose box has its top left at pixel (x, y): placed and taken when
// the place is free, else left out.
bool AlignmentSvg::fixed_label(double x, double y, double size, const std::string& cls, const std::string& text)
{
    const std::string shown = drawable(text);
    const Rect r{x, y, x + text_px(shown, size) + 2 * label_pad_px,
                 y + (ascent_em + descent_em) * size + 2 * label_pad_px};
    if (!placer_->free(r))
        return false;
    placer_->take(r);
    labels_.push_back(Label{x + label_pad_px, y + label_pad_px + ascent_em * size, size, cls, shown});
    return true;
}

std::string AlignmentSvg::strip_style() const
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  ".profile{fill:none;stroke:%s;stroke-width:%g;stroke-linejoin:round}\n"
                  ".profile-tangent{fill:none;stroke:#888;stroke-width:%g;stroke-dasharray:%g %g}\n"
                  ".profile-key{fill:white;stroke:#777;stroke-width:%g}\n"
                  ".stick{fill:none;stroke:#444;stroke-width:%g}\n"
                  ".dots.height{stroke:#222}.dots.height.plain{stroke:%s}\n"
                  ".dz,.exaggeration,.strip-title{fill:#111}\n"
                  ".strip-axis{fill:none;stroke:#222;stroke-width:%g}\n"
                  ".strip-grid{fill:none;stroke:#ddd;stroke-width:%g}\n",
                  profile_colour, 2 * px_, 0.8 * px_, 4 * px_, 3 * px_, 1 * px_, 1 * px_, reached_colour, 1 * px_,
                  0.8 * px_);
    return text;
}

// The axes and the grid, then the plot's marks clipped to it: the grades
// through the PVIs, the profile, the sticks, the keys, the heights.
void AlignmentSvg::draw_strip()
{
    out_ += "<g class=\"strip-axes\">\n<path class=\"strip-grid\" d=\"" + strip_grid_ + "\"/>\n";
    out_ += "<path class=\"strip-axis\" d=\"" + strip_rules_ + "\"/>\n</g>\n<clipPath id=\"strip\"><rect";
    attr("x", U(sc_.left));
    attr("y", V(sc_.top));
    attr("width", (sc_.right - sc_.left) * px_);
    attr("height", (sc_.bottom - sc_.top) * px_);
    out_ += "/></clipPath>\n<g clip-path=\"url(#strip)\">\n";
    for (const auto& [path, cls] : {std::pair{&strip_tangents_, "profile-tangent"}, {&strip_profile_, "profile"},
                                    {&strip_sticks_, "stick"}})
        if (!path->empty())
            out_ += std::string("<path class=\"") + cls + "\" d=\"" + *path + "\"/>\n";
    for (const auto& [uu, vv] : strip_key_at_)
        circle(uu, vv, key_r_px, "profile-key");
    dots(strip_dz_, strip_r_, "height");
    dots(strip_plain_, strip_r_, "height plain");
    out_ += "</g>\n";
}

}  // namespace

std::string unit_word(std::string_view linear_unit)
{
    std::string w;
    for (char c : linear_unit)
        if (c != ' ' && c != '_' && c != '-')
            w += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    struct Known {
        std::string_view word, shown;
    };
    static constexpr Known known[] = {
        {"meter", "m"}, {"metre", "m"}, {"meters", "m"}, {"metres", "m"}, {"m", "m"},
        {"millimeter", "mm"}, {"millimetre", "mm"}, {"mm", "mm"},
        {"centimeter", "cm"}, {"centimetre", "cm"}, {"cm", "cm"},
        {"kilometer", "km"}, {"kilometre", "km"}, {"km", "km"},
        {"foot", "ft"}, {"feet", "ft"}, {"ft", "ft"}, {"internationalfoot", "ft"},
        {"ussurveyfoot", "US ft"}, {"ussurveyfeet", "US ft"}, {"usft", "US ft"},
        {"inch", "in"}, {"in", "in"}, {"ussurveyinch", "US in"},
        {"mile", "mi"}, {"ussurveymile", "US mi"},
    };
    if (w.empty())
        return "file units";
    for (const Known& k : known)
        if (k.word == w)
            return std::string(k.shown);
    return name_as_utf8(std::string(linear_unit));
}

std::string svg_text(const Picture& picture)
{
    if (picture.alignments != nullptr)
        return AlignmentSvg(picture).text();
    if (picture.frame == FrameKind::survey)
        return ClothoidSvg(mirrored(picture), FrameKind::survey).text();
    return ClothoidSvg(picture, FrameKind::math).text();
}

}  // namespace foot
