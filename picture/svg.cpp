#include "picture/svg.h"

#include "alignment/kinds.h"
#include "alignment/element.h"
#include "alignment/stations.h"
#include "files/number.h"
#include "files/sjis.h"
#include "geometry/clothoid_point.h"
#include "picture/layout.h"
#include "solver/place.h"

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
// Points farther than this many curve lengths from the start stay out of the
// frame (they would shrink the curve to nothing); they are still counted.
constexpr double far_factor = 50;

constexpr double name_px = 12, station_px = 11, small_px = 11, title_px = 15;
constexpr double label_pad_px = 1;  // around every label's box

const char* const reached_colour = "#1b7837";
const char* const other_colour = "#e08214";
const char* const refused_colour = "#c51b7d";
const char* const curve_colour = "#2c3e91";
const char* const arc_colour = "#762a83";
const char* const clothoid_colour = "#35978f";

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
    int kind = 0;  // of its marker: point_mark, foot_mark, or 0
};

constexpr int point_mark = 1, foot_mark = 2;

// A legend entry below the drawing.
enum class Swatch { dot, line, ring, tick };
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

// What a shot's labels need, in the picture's pixels: the point with its
// name and, when the run gave no foot, its reason; and each foot's station,
// main for the foot the run answers with.
struct PointLabel {
    double x, y;
    std::string name;
    const char* reason;  // nullptr when answered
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
    double total_px() const { return header_px + draw_h_ + footer_px_; }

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
        dots(m.other, foot_r, "foot other");
        dots(m.reached, foot_r, "foot reached");
        dots(m.points, point_r, "point");
        dots(m.refused, point_r, "point refused");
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
    // place; false, and counted, when there is none.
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
    // The shots' labels, by rank: with few points the stations of the feet
    // the run answers with first, then the names, then what between places
    // (the curve's own labels); with many points the names first. Then the
    // reasons, then the other feet's stations.
    void label_shots(const std::vector<PointLabel>& points, const std::vector<FootLabel>& feet, bool many,
                     const std::function<void()>& between)
    {
        const double foot_r = many ? 1.5 : 3, point_r = many ? 1.5 : 3.5;
        std::vector<Wanted> group;
        const auto names = [&] {
            for (const PointLabel& p : points)
                if (!p.name.empty())
                    group.push_back(Wanted{p.x, p.y, point_r, name_px, "name", p.name, point_mark});
            label_group(group);
        };
        if (many)
            names();
        Seen seen;
        char station[number_text_max];
        const auto stations = [&](bool main) {
            for (const FootLabel& f : feet) {
                if (f.main != main)
                    continue;
                const std::string text(station, write_f53(f.station, station));
                if (seen.first(text, f.x, f.y))
                    group.push_back(Wanted{f.x, f.y, foot_r, station_px, main ? "station" : "station other", text, foot_mark});
            }
            label_group(group);
        };
        stations(true);
        if (!many) {
            names();
            if (between)
                between();
        }
        for (const PointLabel& p : points)
            if (p.reason != nullptr)
                group.push_back(Wanted{p.x, p.y, point_r, small_px, "reason", p.reason, point_mark});
        label_group(group);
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
    void title(std::string text)
    {
        const double room = width_ - 20;
        if (text_px(text, title_px) > room) {
            while (!text.empty() && text_px(text + "\u2026", title_px) > room) {
                text.pop_back();
                while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
                    text.pop_back();
                if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
                    text.pop_back();
            }
            text += "\u2026";
        }
        text_element(Label{10, 22, title_px, "title", text});
    }
    void notes(long long drawn, long long points)
    {
        std::string note;
        char text[128];
        if (points > drawn) {
            std::snprintf(text, sizeof text, "%lld of %lld points drawn", drawn, points);
            note = text;
        }
        if (left_out_ > 0) {
            std::snprintf(text, sizeof text, "%lld %s left out, no room", left_out_,
                          left_out_ == 1 ? "label" : "labels");
            note += note.empty() ? "" : "; ";
            note += text;
        }
        if (!note.empty())
            text_element(Label{10, 39, small_px, "small note", note});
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
        const double ftop = header_px + draw_h_;
        double x = 14, y = ftop + 20;
        for (const Entry& e : entries) {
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
            case Swatch::ring:
                circle(uu, vv, 3, e.cls);
                break;
            case Swatch::line:
                line(U(x - 2), vv, U(x + 12), vv, e.cls);
                break;
            case Swatch::tick:
                line(uu, V(y - 9), uu, V(y + 1), e.cls);
                break;
            }
            text_element(Label{x + 18, y, small_px, "small", e.text});
            x += w + 18;
        }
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
    // 1, 2 or 5 times a power of ten, about px pixels.
    double round_length(double px) const
    {
        const double target = px * px_;
        const double decade = std::pow(10.0, std::floor(std::log10(target)));
        double bar = decade;
        for (double k : {2.0, 5.0})
            if (decade * k <= target)
                bar = decade * k;
        return std::isfinite(bar) && bar > 0 ? bar : px_;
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
    std::optional<Placer> placer_;
    std::vector<Label> labels_;
    long long left_out_ = 0;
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
    bool in_reach(const Shot& s) const
    {
        const double reach = far_factor * std::max(p_.clothoid.lr * q_.scale, 1.0);
        return std::fabs(u(s.sx)) <= reach && std::fabs(v(s.sy)) <= reach;
    }

    // With A and the bending side.
    std::string title_text() const
    {
        char text[256];
        std::snprintf(text, sizeof text, "Clothoid A = %.12g, bending %s of the direction of travel%s", q_.a,
                      q_.curve > 0 ? "left" : "right", ground_ == FrameKind::survey ? " on the ground, north up" : "");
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
    std::vector<Entry> entries_;
    std::string scale_text_;
    double bar_ = 0, bar_px_ = 0;
};

void ClothoidSvg::frame()
{
    const double lr = p_.clothoid.lr;
    Extent e;
    e.add(0, 0);  // the start
    // The points and their feet, and the curve a quarter beyond the farthest.
    double farthest = 0;
    for (const Shot& s : p_.shots) {
        if (!in_reach(s))
            continue;
        ++drawn_;
        e.add(u(s.sx), v(s.sy));
        farthest = std::max(farthest, std::hypot(u(s.sx), v(s.sy)) / q_.scale);
        for (int f = 0; f < s.placed.count; ++f) {
            e.add(u(s.placed.feet[f].x), v(s.placed.feet[f].y));
            if (std::isfinite(s.placed.feet[f].l))
                farthest = std::max(farthest, s.placed.feet[f].l);
        }
    }
    double shown = lr;
    if (drawn_ > 0) {
        // Enough curve to read its shape: a fifth of it around one point,
        // a tenth around several.
        shown = std::min(lr, std::max(1.25 * farthest, (drawn_ == 1 ? 0.2 : 0.1) * lr));
    } else {
        e.add(u(p_.hpx), v(p_.hpy));
    }
    if (!std::isfinite(shown))
        shown = lr;
    const int n = 64;
    for (int i = 0; i <= n; ++i) {
        const Henkan w = world(shown * i / n);
        e.add(u(w.x), v(w.y));
    }
    fit(e, 0.2 * lr * q_.scale);
    many_ = static_cast<std::size_t>(drawn_) > many_points;
    const double bar = round_length(120);
    char text[128];
    std::snprintf(text, sizeof text, "%g file units = %g A-units", bar, bar / q_.scale);
    scale_text_ = text;
    bar_ = bar;
    bar_px_ = bar / px_;
    entries_ = {{Swatch::dot, "foot reached", "foot the two-argument run gives, with its station"},
                {Swatch::dot, "foot other", "another normal foot"},
                {Swatch::dot, "point refused", "a refused point, with its reason"},
                {Swatch::line, "evolute", "evolute: beyond it a point lies on two normals"}};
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
    };
    double ua, va, ub, vb;
    // Markers first: no label stands on them.
    placer_->take_marker(X(0), Y(0), 4);
    const double hu = u(p_.hpx), hv = v(p_.hpy);
    const bool direction = outside(hu, hv, -8) == 0;
    if (direction) {
        dir_.emplace_back(hu, hv);
        placer_->take_marker(X(hu), Y(hv), 3);
    }
    label(X(0), Y(0), 4, small_px, "small", "start");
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
    out_ += "<g clip-path=\"url(#frame)\"><path class=\"evolute\" d=\"";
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
    out_ += "\"/></g>\n";
}

// The segments, then the feet and the points, each kind in one element.
void ClothoidSvg::shots(bool markers)
{
    Marks m;
    for (const Shot& s : p_.shots) {
        if (!in_reach(s))
            continue;
        const Placed& pl = s.placed;
        for (int f = 0; f < pl.count; ++f)
            segment(m, s.sx, s.sy, pl.feet[f].x, pl.feet[f].y, f == pl.reached ? FootShown::reached : FootShown::other);
        (pl.reached < 0 ? m.refused : m.points).emplace_back(u(s.sx), v(s.sy));
    }
    draw_marks(m, markers, many_);
}

void ClothoidSvg::shot_labels()
{
    std::vector<PointLabel> points;
    std::vector<FootLabel> feet;
    for (const Shot& s : p_.shots) {
        if (!in_reach(s))
            continue;
        const Placed& pl = s.placed;
        points.push_back(PointLabel{X(u(s.sx)), Y(v(s.sy)), name_as_utf8(s.name),
                                    pl.reached < 0 ? status_word(pl.reason) : nullptr});
        for (int f = 0; f < pl.count; ++f)
            feet.push_back(FootLabel{X(u(pl.feet[f].x)), Y(v(pl.feet[f].y)), pl.feet[f].l, f == pl.reached});
    }
    label_shots(points, feet, many_, [this] {
        for (const auto& place : later_)
            place();
    });
}

void ClothoidSvg::legend()
{
    title(title_text());
    notes(drawn_, std::max(p_.points, static_cast<long long>(p_.shots.size())));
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
    // Every marker before any label.
    const double foot_r = many_ ? 1.5 : 3, point_r = many_ ? 1.5 : 3.5;
    for (const Shot& s : p_.shots) {
        if (!in_reach(s))
            continue;
        for (int f = 0; f < s.placed.count; ++f)
            placer_->take_marker(X(u(s.placed.feet[f].x)), Y(v(s.placed.feet[f].y)), foot_r, foot_mark);
        placer_->take_marker(X(u(s.sx)), Y(v(s.sy)), point_r, point_mark);
    }
    guides();
    if (many_)
        for (const auto& place : later_)
            place();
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
    circle(0, 0, 4, "marker", "start");
    if (!dir_.empty())
        circle(dir_[0].first, dir_[0].second, 3, "marker", "direction");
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
    static bool far(const Shot& s) { return s.status != nullptr && std::string_view(s.status) == "far"; }
    bool shown(const Shot& s) const { return outside(u(s.sx), v(s.sy), 0) == 0; }
    std::pair<double, double> at(const Element& e, double s) const
    {
        return at(ground_point(e, element_place(e, s)));
    }

    std::string title_text() const;
    void frame();
    void elements();
    void ticks();
    void names();
    void shots(bool markers);
    void shot_labels();
    void legend();

    const Picture& p_;
    const std::vector<Alignment>& tracks_;
    bool many_ = false;
    long long drawn_ = 0;
    std::string paths_[std::size(all_kinds)];  // one a kind, in the order of all_kinds
    std::vector<std::vector<std::pair<double, double>>> seen_;  // each alignment's traced points, pixels
    std::vector<std::pair<double, double>> joints_;
    std::string ticks_;
    std::vector<Entry> entries_;
    std::string scale_text_;
    double bar_ = 0, bar_px_ = 0;
};

void AlignmentSvg::frame()
{
    Extent e;
    bool framed = false;
    for (const Shot& s : p_.shots) {
        // A point far from every alignment would shrink them to nothing.
        if (far(s))
            continue;
        framed = true;
        e.add(u(s.sx), v(s.sy));
        for (const GroundFoot& f : s.ground) {
            e.add(u(f.x), v(f.y));
            if (!f.nearest || f.track >= tracks_.size())
                continue;
            // Enough of the alignment around the foot to read its shape.
            const Alignment& a = tracks_[f.track];
            const std::optional<std::size_t> k = element_at(a, f.internal);
            const double element = k ? a.elements[*k].length : 0;
            const double reach = std::max(5 * std::hypot(f.x - s.sx, f.y - s.sy),
                                          std::min(element, 0.1 * alignment_length(a)));
            for (int i = -4; i <= 4; ++i)
                if (const auto place = place_at_station(a, f.internal + reach * i / 4))
                    e.add(u(place->point.x), v(place->point.y));
        }
    }
    if (!framed) {
        // The whole of every alignment.
        for (const Alignment& a : tracks_)
            for (const Element& el : a.elements)
                for (int i = 0; i <= 8; ++i) {
                    const auto [uu, vv] = at(el, el.length * i / 8);
                    e.add(uu, vv);
                }
    }
    fit(e, 1);
    for (const Shot& s : p_.shots)
        drawn_ += outside(u(s.sx), v(s.sy), 0) == 0 ? 1 : 0;
    many_ = static_cast<std::size_t>(drawn_) > many_points;
    const double bar = round_length(120);
    char text[128];
    std::snprintf(text, sizeof text, "%g file units", bar);
    scale_text_ = text;
    bar_ = bar;
    bar_px_ = bar / px_;
    entries_ = {{Swatch::line, "element line", "line"},
                {Swatch::line, "element arc", "arc"},
                {Swatch::line, "element clothoid", "clothoid"},
                {Swatch::ring, "joint", "joint"},
                {Swatch::tick, "tick", "station"},
                {Swatch::dot, "foot reached", "nearest foot, with its station"},
                {Swatch::dot, "foot other", "another foot within reach"},
                {Swatch::dot, "point refused", "a point without an answer, with its status"}};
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
            const Box b = element_box(el);
            const double uu = std::max({u(b.x_min) - U(width_), U(0) - u(b.x_max), 0.0});
            const double vv = std::max({v(b.y_max) - V(header_px + draw_h_), V(header_px) - v(b.y_min), 0.0});
            if (std::max(uu, vv) > 8 * px_)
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
            placer_->take_marker(x, y, 3);
        }
    }
}

// Ticks at a round interval of the written stations, each with its station
// where it has room.
void AlignmentSvg::ticks()
{
    const double interval = round_length(90);
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(interval) + 1e-9)), 0, 9);
    long long budget = 100000;
    for (const Alignment& a : tracks_)
        for (const Element& el : a.elements) {
            if (!(el.length > 0))
                continue;
            const Box b = element_box(el);
            const double uu = std::max({u(b.x_min) - U(width_), U(0) - u(b.x_max), 0.0});
            const double vv = std::max({v(b.y_max) - V(header_px + draw_h_), V(header_px) - v(b.y_min), 0.0});
            if (std::max(uu, vv) > 0)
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
                                       Y(pv + 6 * px_ * nv), 1);
                    char text[64];
                    std::snprintf(text, sizeof text, "%.*f", decimals, written);
                    label_along({{X(pu) + 9 * nu, Y(pv) + 9 * nv}, {X(pu) - 9 * nu, Y(pv) - 9 * nv}}, small_px,
                                "small tick-station", text);
                }
            }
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
    for (const Shot& s : p_.shots) {
        if (!shown(s))
            continue;
        for (const GroundFoot& f : s.ground)
            segment(m, s.sx, s.sy, f.x, f.y, f.nearest ? FootShown::reached : FootShown::other);
        (s.status != nullptr ? m.refused : m.points).emplace_back(u(s.sx), v(s.sy));
    }
    draw_marks(m, markers, many_);
}

void AlignmentSvg::shot_labels()
{
    std::vector<PointLabel> points;
    std::vector<FootLabel> feet;
    for (const Shot& s : p_.shots) {
        if (!shown(s))
            continue;
        points.push_back(PointLabel{X(u(s.sx)), Y(v(s.sy)), name_as_utf8(s.name), s.status});
        for (const GroundFoot& f : s.ground)
            feet.push_back(FootLabel{X(u(f.x)), Y(v(f.y)), f.station, f.nearest});
    }
    label_shots(points, feet, many_, nullptr);
}

std::string AlignmentSvg::title_text() const
{
    std::string text = tracks_.size() == 1 ? "Alignment " : "Alignments ";
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        if (t > 0)
            text += ", ";
        text += name_as_utf8(tracks_[t].name);
    }
    return text + ", north up";
}

void AlignmentSvg::legend()
{
    title(title_text());
    notes(drawn_, std::max(p_.points, static_cast<long long>(p_.shots.size())));
    footer(entries_, bar_, bar_px_, scale_text_, "+x east", "+y north");
}

std::string AlignmentSvg::text()
{
    frame();
    elements();
    // Every marker before any label; the alignments' own labels first.
    const double foot_r = many_ ? 1.5 : 3, point_r = many_ ? 1.5 : 3.5;
    for (const Shot& s : p_.shots) {
        if (!shown(s))
            continue;
        for (const GroundFoot& f : s.ground)
            placer_->take_marker(X(u(f.x)), Y(v(f.y)), foot_r, foot_mark);
        placer_->take_marker(X(u(s.sx)), Y(v(s.sy)), point_r, point_mark);
    }
    names();
    ticks();
    shot_labels();

    head();
    std::string css = "<style>\n";
    common_style(css);
    char text[1024];
    std::snprintf(text, sizeof text,
                  ".element{fill:none;stroke-width:%g;stroke-linejoin:round}\n"
                  ".element.line{stroke:%s}.element.arc{stroke:%s}.element.clothoid{stroke:%s}\n"
                  ".joint{fill:white;stroke:#222;stroke-width:%g}\n"
                  ".tick{fill:none;stroke:#222;stroke-width:%g}\n"
                  ".alignment-name{fill:#111}\n"
                  ".segment{stroke-width:%g%s}\n",
                  2.5 * px_, curve_colour, arc_colour, clothoid_colour, 1.2 * px_, 1.2 * px_,
                  many_ ? 0.6 * px_ : 1 * px_, many_ ? ";stroke-opacity:0.35" : "");
    css += text;
    // The transitions beyond the clothoid, each in the colour of its kind.
    for (std::size_t k = 3; k < std::size(all_kinds); ++k)
        if (!paths_[k].empty())
            css += std::string(".element.") + describe(all_kinds[k]).word + "{stroke:" + describe(all_kinds[k]).colour
                + "}\n";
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
    out_ += "</g>\n";
    write_labels();
    legend();
    out_ += "</svg>\n";
    return std::move(out_);
}

}  // namespace

std::string svg_text(const Picture& picture)
{
    if (picture.alignments != nullptr)
        return AlignmentSvg(picture).text();
    if (picture.frame == FrameKind::survey)
        return ClothoidSvg(mirrored(picture), FrameKind::survey).text();
    return ClothoidSvg(picture, FrameKind::math).text();
}

}  // namespace foot
