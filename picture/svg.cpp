#include "picture/svg.h"

#include "files/number.h"
#include "geometry/clothoid_point.h"
#include "files/sjis.h"
#include "solver/place.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace foot {

namespace {

constexpr double width_px = 1000, height_px = 800;
constexpr double header_px = 40;  // the title band above the drawing
constexpr double footer_px = 84;  // the legend, the scale bar and the axes below it
// Points farther than this many curve lengths from the start stay out of the
// frame (they would shrink the curve to nothing); they are still counted.
constexpr double far_factor = 50;

const char* const reached_colour = "#1b7837";
const char* const other_colour = "#e08214";
const char* const refused_colour = "#c51b7d";

struct Box {
    double u0 = HUGE_VAL, v0 = HUGE_VAL, u1 = -HUGE_VAL, v1 = -HUGE_VAL;
    void add(double u, double v)
    {
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
    }
    bool holds(double u, double v, double slack) const
    {
        return u >= u0 - slack && u <= u1 + slack && v >= v0 - slack && v <= v1 + slack;
    }
};

class Svg {
public:
    Svg(const Picture& p, FrameKind ground) : p_(p), q_(p.clothoid.base), ground_(ground) {}

    std::string text();

private:
    // World point (file units) -> picture coordinates: relative to the start
    // point, y negated so that +y is up.
    double u(double x) const { return x - q_.bpx; }
    double v(double y) const { return -(y - q_.bpy); }

    void number(double value)
    {
        // Room for every digit of the largest double, fixed; anything that
        // doesn't fit anyway goes in scientific form.
        char text[400];
        // Every caller leaves out what isn't finite; a stray one still
        // keeps the file well formed.
        const double rounded = !std::isfinite(value) || std::fabs(value) < 0.5 * step_ ? 0 : value;
        auto r = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, decimals_);
        if (r.ec != std::errc())
            r = std::to_chars(text, text + sizeof text, rounded, std::chars_format::scientific, 6);
        out_.append(text, r.ptr);
    }
    void attr(const char* name, double value)
    {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        number(value);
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
    void label(double uu, double vv, const std::string& cls, const std::string& text, double dx_px = 4,
               double dy_px = -4)
    {
        out_ += "<text class=\"" + cls + "\"";
        attr("x", uu + dx_px * px_);
        attr("y", vv + dy_px * px_);
        out_ += '>';
        escaped(text);
        out_ += "</text>\n";
    }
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
        attr("r", r_px * px_);
        out_ += "/>\n";
    }
    // The line through (uu, vv) along (du, dv), clipped to the frame.
    bool clipped_line(double uu, double vv, double du, double dv, const std::string& cls, double& ua,
                      double& va, double& ub, double& vb);

    // The clothoid point at arc length l in the world, file units.
    Henkan world(double l, Cloth* at = nullptr) const
    {
        const Cloth c = clothoid(q_.a, l, Cloth{});
        if (at != nullptr)
            *at = c;
        return lw_henkan(p_.clothoid.main_tangent, q_.bpx, q_.bpy, c.x * q_.scale, c.y * q_.curve * q_.scale);
    }

    void frame();
    void style();
    void lines();
    void curve();
    void evolute();
    void shots();
    void legend();

    const Picture& p_;
    const Question& q_;
    FrameKind ground_;  // how the drawn picture lies on the ground
    std::string out_;
    Box box_;
    double px_ = 1;  // file units a pixel
    double step_ = 1;
    int decimals_ = 0;
    double width_ = width_px, height_ = height_px;
    bool labels_ = true;
    long long off_frame_ = 0;
};

bool Svg::clipped_line(double uu, double vv, double du, double dv, const std::string& cls, double& ua,
                       double& va, double& ub, double& vb)
{
    // Liang-Barsky on the frame.
    double t0 = -HUGE_VAL, t1 = HUGE_VAL;
    const double p[4] = {-du, du, -dv, dv};
    const double r[4] = {uu - box_.u0, box_.u1 - uu, vv - box_.v0, box_.v1 - vv};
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
    if (!(t0 < t1))
        return false;
    ua = uu + t0 * du;
    va = vv + t0 * dv;
    ub = uu + t1 * du;
    vb = vv + t1 * dv;
    line(ua, va, ub, vb, cls);
    return true;
}

void Svg::frame()
{
    const double lr = p_.clothoid.lr;
    // The curve and its start, the direction point, the points and their feet.
    const int n = 64;
    for (int i = 0; i <= n; ++i) {
        const Henkan w = world(lr * i / n);
        if (std::isfinite(w.x) && std::isfinite(w.y))
            box_.add(u(w.x), v(w.y));
    }
    box_.add(u(p_.hpx), v(p_.hpy));
    const double reach = far_factor * std::max(lr * q_.scale, 1.0);
    for (const Shot& s : p_.shots) {
        if (std::fabs(u(s.sx)) > reach || std::fabs(v(s.sy)) > reach) {
            ++off_frame_;
            continue;
        }
        box_.add(u(s.sx), v(s.sy));
        for (int f = 0; f < s.placed.count; ++f)
            box_.add(u(s.placed.feet[f].x), v(s.placed.feet[f].y));
    }
    // A margin of 6 %, and never thinner than a fifth of the curve's length.
    const double least = 0.2 * lr * q_.scale;
    for (double* lo : {&box_.u0, &box_.v0}) {
        double* hi = lo == &box_.u0 ? &box_.u1 : &box_.v1;
        const double span = std::max(*hi - *lo, least);
        const double middle = 0.5 * (*hi + *lo);
        *lo = middle - 0.56 * span;
        *hi = middle + 0.56 * span;
    }
    const double su = box_.u1 - box_.u0, sv = box_.v1 - box_.v0;
    px_ = std::max(su / width_px, sv / (height_px - header_px - footer_px));
    // Room on the right for the labels of the points farthest out, and
    // never narrower than the title and the legend need.
    box_.u1 += 110 * px_;
    px_ = std::max((su + 110 * px_) / width_px, px_);
    const double narrowest = 720 * px_;
    if (box_.u1 - box_.u0 < narrowest) {
        const double grow = 0.5 * (narrowest - (box_.u1 - box_.u0));
        box_.u0 -= grow;
        box_.u1 += grow;
    }
    width_ = std::ceil((box_.u1 - box_.u0) / px_);
    height_ = std::ceil(sv / px_ + header_px + footer_px);
    // Whole pixels: the view box grows to them, so that a renderer maps it
    // without a margin of its own.
    box_.u1 = box_.u0 + width_ * px_;
    box_.v1 = box_.v0 + (height_ - header_px - footer_px) * px_;
    // A tenth of a pixel decides every coordinate written.
    decimals_ = std::clamp(static_cast<int>(std::ceil(-std::log10(px_ / 10))), 0, 6);
    step_ = std::pow(10.0, -decimals_);
    labels_ = p_.shots.size() <= label_limit;
}

void Svg::style()
{
    const double font = 12 * px_, small = 10 * px_, thin = 1 * px_, thick = 2 * px_;
    char css[2048];
    std::snprintf(css, sizeof css,
                  "<style>\n"
                  "text{font-family:sans-serif;font-size:%gpx;fill:#222}\n"
                  ".small{font-size:%gpx;fill:#555}\n"
                  ".title{font-size:%gpx;font-weight:bold}\n"
                  ".curve{fill:none;stroke:#2c3e91;stroke-width:%g}\n"
                  ".tangent,.normal-line{stroke:#777;stroke-width:%g;stroke-dasharray:%g %g}\n"
                  ".evolute{fill:none;stroke:#aaa;stroke-width:%g;stroke-opacity:0.6}\n"
                  ".point{fill:#222}\n"
                  ".refused .point{fill:%s}\n"
                  ".reason{fill:%s}\n"
                  ".foot.reached{fill:%s}.foot.other{fill:%s}\n"
                  ".segment.reached{stroke:%s;stroke-width:%g}.segment.other{stroke:%s;stroke-width:%g}\n"
                  ".station{fill:%s}.station.other{fill:%s}\n"
                  ".marker{fill:#222;stroke:none}\n"
                  "</style>\n",
                  font, small, 14 * px_, thick, thin, 6 * px_, 4 * px_, thin, refused_colour,
                  refused_colour, reached_colour, other_colour, reached_colour, thin, other_colour,
                  thin, reached_colour, other_colour);
    out_ += css;
    if (!labels_) {
        // Many points: faint, thin segments, so that the points stay visible.
        std::snprintf(css, sizeof css, "<style>.segment{stroke-width:%g;stroke-opacity:0.35}</style>\n", 0.6 * px_);
        out_ += css;
    }
}

void Svg::lines()
{
    const Frame& main = p_.clothoid.main_tangent;
    // Directions in the picture's frame (v is y negated).
    const double tu = main.turn.cos_a, tv = -main.turn.sin_a;
    double ua, va, ub, vb;
    if (clipped_line(0, 0, tu, tv, "tangent", ua, va, ub, vb))
        label(ub, vb, "small", "main tangent", -110 * tu - 80, -110 * tv - 6);
    // The start normal, labelled on the side the curve bends to.
    if (clipped_line(0, 0, -tv, tu, "normal-line", ua, va, ub, vb))
        label(0, 0, "small", "start normal (points behind it are refused)",
              q_.curve * 60 * tv + 6, -q_.curve * 60 * tu);
    Cloth at{};
    const Henkan end = world(p_.clothoid.lr, &at);
    const double angle = q_.angle + q_.curve * at.t;
    if (std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(angle)
        && clipped_line(u(end.x), v(end.y), -std::sin(angle), -std::cos(angle), "normal-line", ua, va, ub, vb))
        label(u(end.x), v(end.y), "small", "right-angle normal", 8, -8);
    circle(0, 0, 4, "point", "start");
    label(0, 0, "small", "start", 6, 14);
    circle(u(p_.hpx), v(p_.hpy), 3, "marker", "direction");
    label(u(p_.hpx), v(p_.hpy), "small", "direction point", 6, -6);
}

void Svg::curve()
{
    // Steps of at most two pixels along the curve, from the tool's own
    // evaluation: a chord of 2 px departs from an arc of radius R by
    // (2 px)^2 / 8R, under a pixel wherever R exceeds half a pixel.
    const double lr = p_.clothoid.lr;
    const int n = std::clamp(static_cast<int>(lr * q_.scale / px_ / 2), 64, 20000);
    out_ += "<polyline class=\"curve\" id=\"curve\" points=\"";
    bool first = true;
    for (int i = 0; i <= n; ++i) {
        const Henkan w = world(lr * i / n);
        if (!std::isfinite(w.x) || !std::isfinite(w.y))
            continue;  // a parameter whose square leaves the double range
        if (!first)
            out_ += ' ';
        first = false;
        number(u(w.x));
        out_ += ',';
        number(v(w.y));
    }
    out_ += "\"/>\n";
}

void Svg::evolute()
{
    // The centres of curvature, from the right angle back towards the start,
    // where they run off to infinity; pieces far outside the frame are left
    // out, the rest clipped to it.
    const double lr = p_.clothoid.lr;
    const double slack = 2 * std::max(box_.u1 - box_.u0, box_.v1 - box_.v0);
    out_ += "<g clip-path=\"url(#frame)\"><path class=\"evolute\" d=\"";
    bool drawing = false;
    const int n = 400;
    for (int i = 0; i <= n; ++i) {
        const double l = lr * std::pow(1e-3, static_cast<double>(i) / n);
        Cloth c{};
        world(l, &c);
        const double cx = c.x - c.r * std::sin(c.t), cy = (c.y + c.r * std::cos(c.t)) * q_.curve;
        const Henkan e = lw_henkan(p_.clothoid.main_tangent, q_.bpx, q_.bpy, cx * q_.scale, cy * q_.scale);
        if (!std::isfinite(e.x) || !std::isfinite(e.y) || !box_.holds(u(e.x), v(e.y), slack)) {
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

void Svg::shots()
{
    const double reach = far_factor * std::max(p_.clothoid.lr * q_.scale, 1.0);
    char station[number_text_max];
    for (const Shot& s : p_.shots) {
        if (std::fabs(u(s.sx)) > reach || std::fabs(v(s.sy)) > reach)
            continue;
        const Placed& pl = s.placed;
        const bool refused = pl.reached < 0;
        out_ += refused ? "<g class=\"shot refused\">\n" : "<g class=\"shot\">\n";
        for (int f = 0; f < pl.count; ++f) {
            const PlacedFoot& foot = pl.feet[f];
            const std::string kind = f == pl.reached ? "reached" : "other";
            line(u(s.sx), v(s.sy), u(foot.x), v(foot.y), "segment " + kind);
            circle(u(foot.x), v(foot.y), labels_ ? 3 : 1.5, "foot " + kind);
            // Every foot's station: the run's own beside it, another's across.
            if (labels_)
                label(u(foot.x), v(foot.y), f == pl.reached ? "station" : "station other",
                      std::string(station, write_f53(foot.l, station)), f == pl.reached ? 5 : -48, 14);
        }
        circle(u(s.sx), v(s.sy), labels_ ? 3.5 : 1.5, "point");
        if (labels_ && !s.name.empty())
            label(u(s.sx), v(s.sy), "name", name_as_utf8(s.name));
        if (labels_ && refused)
            label(u(s.sx), v(s.sy), "reason", status_word(pl.reason), 5, s.name.empty() ? -4 : 10);
        out_ += "</g>\n";
    }
}

void Svg::legend()
{
    // Title, with A and the bending side.
    char text[256];
    const double top = box_.v0 - header_px * px_;
    std::snprintf(text, sizeof text, "Clothoid A = %.12g, bending %s of the direction of travel%s", q_.a,
                  q_.curve > 0 ? "left" : "right", ground_ == FrameKind::survey ? " on the ground, north up" : "");
    label(box_.u0, top, "title", text, 10, 22);
    if (p_.points > static_cast<long long>(p_.shots.size()) || off_frame_ > 0) {
        std::snprintf(text, sizeof text, "%lld of %lld points drawn", static_cast<long long>(p_.shots.size()) - off_frame_,
                      p_.points);
        label(box_.u0, top, "small", text, 10, 40);
    }
    // Below the drawing: the legend on the left, the scale bar and the axes
    // on the right.
    const double lu = box_.u0 + 14 * px_, lv = box_.v1 + 18 * px_;
    const struct {
        const char* cls;
        const char* text;
    } items[] = {{"foot reached", "foot the two-argument run gives, with its station"},
                 {"foot other", "another normal foot"},
                 {"point", "a refused point, with its reason"}};
    for (int i = 0; i < 3; ++i) {
        const double vv = lv + i * 16 * px_;
        if (i < 2) {
            circle(lu, vv, 4, items[i].cls);
        } else {
            out_ += "<g class=\"refused\">";
            circle(lu, vv, 4, "point");
            out_ += "</g>";
        }
        label(lu, vv, "small", items[i].text, 10, 4);
    }
    line(lu - 6 * px_, lv + 48 * px_, lu + 6 * px_, lv + 48 * px_, "evolute");
    label(lu, lv + 48 * px_, "small", "evolute: beyond it a point lies on two normals", 10, 4);
    // The scale bar: 1, 2 or 5 times a power of ten, about 120 pixels.
    const double target = 120 * px_;
    const double decade = std::pow(10.0, std::floor(std::log10(target)));
    double bar = decade;
    for (double k : {2.0, 5.0})
        if (decade * k <= target)
            bar = decade * k;
    const double bu = box_.u1 - 170 * px_ - bar, bv = box_.v1 + 56 * px_;
    out_ += "<g class=\"scale\">";
    line(bu, bv, bu + bar, bv, "curve");
    line(bu, bv - 4 * px_, bu, bv + 4 * px_, "curve");
    line(bu + bar, bv - 4 * px_, bu + bar, bv + 4 * px_, "curve");
    std::snprintf(text, sizeof text, "%g file units = %g A-units", bar, bar / q_.scale);
    label(bu, bv, "small", text, 0, -8);
    out_ += "</g>\n";
    // The axes: +x to the right, +y up.
    // Room for "+y east" on the right when the axes are named on the ground.
    const double au = box_.u1 - (ground_ == FrameKind::survey ? 80 : 60) * px_, av = box_.v1 + 62 * px_;
    out_ += "<g class=\"axes\">";
    line(au, av, au + 30 * px_, av, "curve");
    line(au, av, au, av - 30 * px_, "curve");
    const bool survey = ground_ == FrameKind::survey;
    label(au + 30 * px_, av, "small", survey ? "+y east" : "+x", 3, 4);
    label(au, av - 30 * px_, "small", survey ? "+x north" : "+y", -4, -4);
    out_ += "</g>\n";
}

std::string Svg::text()
{
    frame();
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    attr("width", width_);
    attr("height", height_);
    out_ += " viewBox=\"";
    number(box_.u0);
    out_ += ' ';
    number(box_.v0 - header_px * px_);
    out_ += ' ';
    number(box_.u1 - box_.u0);
    out_ += ' ';
    number(box_.v1 - box_.v0 + (header_px + footer_px) * px_);
    out_ += "\">\n<title>clothoid-foot</title>\n";
    style();
    out_ += "<rect class=\"background\" fill=\"white\"";
    attr("x", box_.u0);
    attr("y", box_.v0 - header_px * px_);
    attr("width", box_.u1 - box_.u0);
    attr("height", box_.v1 - box_.v0 + (header_px + footer_px) * px_);
    out_ += "/>\n<clipPath id=\"frame\"><rect";
    attr("x", box_.u0);
    attr("y", box_.v0);
    attr("width", box_.u1 - box_.u0);
    attr("height", box_.v1 - box_.v0);
    out_ += "/></clipPath>\n";
    evolute();
    out_ += "<g clip-path=\"url(#frame)\">\n";
    lines();
    out_ += "</g>\n";
    curve();
    shots();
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

}  // namespace

std::string svg_text(const Picture& picture)
{
    if (picture.frame == FrameKind::survey)
        return Svg(mirrored(picture), FrameKind::survey).text();
    return Svg(picture, FrameKind::math).text();
}

}  // namespace foot
