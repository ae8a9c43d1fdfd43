#!/usr/bin/env python3
"""No label of a picture overlaps another label or a marker.

Runs the tool with --svg on three questions: five points in the first 90 m
of a railway transition (A = 300, three of them on one normal), 100 points
about the worked example's clothoid, and a generated alignment of 50
elements with points along it. Reads each label's text, position, font size
and anchor from the SVG and measures it with DejaVu Sans's own advance
widths and heights, read by fontTools from the font file (not with the
tool's table); a character the font lacks counts a full em. Every picture
must render with rsvg-convert without a word on standard error.

    label_check.py TOOL
(render_check.py runs it too, under CTest.) Exit 0 on success, 77 when fontTools, DejaVu Sans or rsvg-convert is
missing, 1 on a failure.
"""
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def font_tools():
    try:
        from fontTools.ttLib import TTFont
    except ImportError:
        # Debian's python3-fonttools, under another interpreter.
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            from fontTools.ttLib import TTFont
        except ImportError:
            return None
    return TTFont


class Font:
    def __init__(self, ttfont):
        self.cmap = ttfont.getBestCmap()
        self.advance = ttfont["hmtx"]
        self.em = ttfont["head"].unitsPerEm
        self.ascent = ttfont["hhea"].ascent / self.em
        self.descent = -ttfont["hhea"].descent / self.em

    def width(self, text, size):
        units = 0
        for c in text:
            glyph = self.cmap.get(ord(c))
            units += self.advance[glyph][0] if glyph is not None else self.em
        return units / self.em * size


def boxes(root, font):
    """(text, box) of every label: x0, y0, x1, y1 in the picture's units."""
    found = []
    for t in root.iter(SVG + "text"):
        text = "".join(t.itertext())
        size = float(t.get("font-size"))
        x, y = float(t.get("x")), float(t.get("y"))
        w = font.width(text, size)
        anchor = t.get("text-anchor", "start")
        x0 = x - (w if anchor == "end" else w / 2 if anchor == "middle" else 0)
        found.append((text, (x0, y - font.ascent * size, x0 + w, y + font.descent * size)))
    return found


def markers(root):
    """The box of every marker: circles, and dots drawn as empty strokes."""
    found = []
    for c in root.iter(SVG + "circle"):
        x, y, r = float(c.get("cx")), float(c.get("cy")), float(c.get("r"))
        found.append((x - r, y - r, x + r, y + r))
    for p in root.iter(SVG + "path"):
        if "dots" not in p.get("class", "").split():
            continue
        r = float(p.get("stroke-width")) / 2
        for x, y in re.findall(r"M(-?[\d.]+),(-?[\d.]+)h0", p.get("d")):
            x, y = float(x), float(y)
            found.append((x - r, y - r, x + r, y + r))
    return found


def meet(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_picture(path, font, renderer, must=()):
    root = ET.parse(path).getroot()
    labels = boxes(root, font)
    texts = [t for t, _ in labels]
    for want in must:
        assert want in texts, "%s: no label %r" % (path, want)
    for i, (ta, a) in enumerate(labels):
        for tb, b in labels[:i]:
            assert not meet(a, b), "%s: labels %r and %r overlap" % (path, ta, tb)
    dots = markers(root)
    assert dots, "%s: no markers" % path
    # A grid, so that many markers stay quick.
    cell = max(b[3] - b[1] for _, b in labels) if labels else 1
    grid = {}
    for m in dots:
        for i in range(int(math.floor(m[0] / cell)), int(math.floor(m[2] / cell)) + 1):
            for j in range(int(math.floor(m[1] / cell)), int(math.floor(m[3] / cell)) + 1):
                grid.setdefault((i, j), []).append(m)
    for t, b in labels:
        for i in range(int(math.floor(b[0] / cell)), int(math.floor(b[2] / cell)) + 1):
            for j in range(int(math.floor(b[1] / cell)), int(math.floor(b[3] / cell)) + 1):
                for m in grid.get((i, j), ()):
                    assert not meet(b, m), "%s: label %r covers a marker at %s" % (path, t, m)
    png = path[:-4] + ".png"
    render = subprocess.run([renderer, "-o", png, path], capture_output=True)
    assert render.returncode == 0 and render.stderr == b"", (path, render.stderr)
    return texts


def clothoid(a, l, n=2000):
    """X, Y of the clothoid by Simpson's rule."""
    h, sx, sy = l / n, 0.0, 0.0
    for i in range(n + 1):
        s = h * i
        w = 1 if i in (0, n) else (4 if i % 2 else 2)
        sx += w * math.cos(s * s / (2 * a * a))
        sy += w * math.sin(s * s / (2 * a * a))
    return sx * h / 3, sy * h / 3


def across(a, l, offset):
    """The point offset to the left of the clothoid's point at l (metres)."""
    x, y = clothoid(a, l)
    t = l * l / (2 * a * a)
    return x - offset * math.sin(t), y + offset * math.cos(t)


def run(tool, work, args):
    done = subprocess.run([tool] + args, cwd=work, capture_output=True)
    assert done.returncode == 0, (args, done.stderr)
    return done


def railway(tool, work, font, renderer):
    """Five points in the first 90 m at up to 1.5 m, three on one normal."""
    with open(os.path.join(work, "rail.txt"), "w") as f:
        f.write("hp1 0 0\r\nhp2 0 1000\r\n")
    points = [("P1", 20, 1.5), ("P2", 88, -1.5), ("P3", 60, 1.5), ("P4", 60, -1.5), ("P5", 60, 0.75)]
    with open(os.path.join(work, "rail-points.txt"), "w") as f:
        for name, l, offset in points:
            x, y = across(300, l, offset)
            f.write("%s %.3f %.3f\n" % (name, 1000 * y, 1000 * x))
    rows = run(tool, work, ["--stations", "--svg", "rail.svg", "rail.txt", "300", "rail-points.txt"]).stdout
    assert rows.count(b",60.000,") == 3, rows
    texts = check_picture(os.path.join(work, "rail.svg"), font, renderer,
                          ["P1", "P2", "P3", "P4", "P5", "20.000", "88.000", "60.000"])
    # The three feet on one normal share one station label.
    assert texts.count("60.000") == 1, texts
    # The points fill the frame: the view box is about 90 m wide, not the
    # curve's 532 m to its right angle.
    root = ET.parse(os.path.join(work, "rail.svg")).getroot()
    width = float(root.get("viewBox").split()[2])
    assert 90000 < width < 150000, width


def hundred(tool, work, font, renderer):
    """100 points about the worked example's clothoid."""
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "worked.txt"), work)
    rng = random.Random(7)
    with open(os.path.join(work, "hundred.txt"), "w") as f:
        for i in range(100):
            x, y = across(100, rng.uniform(1, 150), rng.uniform(-25, 25))
            f.write("P%d %.3f %.3f\n" % (i + 1, 1000 + 1000 * y, 2000 + 1000 * x))
    run(tool, work, ["--stations", "--svg", "hundred.svg", "worked.txt", "100", "hundred.txt"])
    texts = check_picture(os.path.join(work, "hundred.svg"), font, renderer)
    names = [t for t in texts if re.fullmatch(r"P\d+", t)]
    assert len(names) >= 50, "only %d names of 100" % len(names)


def road_xml(elements):
    """A LandXML alignment of the given elements: (kind, length, radius, rot);
    radius None for a line, for a spiral (radius_start, radius_end)."""
    x, y, t = 2683000.0, 1251000.0, 0.4
    geometry = []

    def ground(px, py):
        return "%.6f %.6f" % (py, px)

    for kind, length, radius, rot in elements:
        side = 1 if rot == "ccw" else -1
        start = (x, y)
        if kind == "line":
            x, y = x + length * math.cos(t), y + length * math.sin(t)
            geometry.append('<Line length="%g"><Start>%s</Start><End>%s</End></Line>'
                            % (length, ground(*start), ground(x, y)))
        elif kind == "arc":
            cx, cy = x - side * radius * math.sin(t), y + side * radius * math.cos(t)
            k = side / radius
            chord = 2 / abs(k) * math.sin(abs(k) * length / 2)
            mid = t + k * length / 2
            x, y = x + chord * math.cos(mid), y + chord * math.sin(mid)
            t += k * length
            geometry.append('<Curve rot="%s" crvType="arc" radius="%g" length="%g"><Start>%s</Start>'
                            '<Center>%s</Center><End>%s</End></Curve>'
                            % (rot, radius, length, ground(*start), ground(cx, cy), ground(x, y)))
        else:
            r0, r1 = radius
            k0 = 0 if r0 is None else side / r0
            k1 = 0 if r1 is None else side / r1
            pi = (x + 10 * math.cos(t), y + 10 * math.sin(t))
            n = 400
            h = length / n
            t0 = t
            for i in range(n):  # midpoint steps of the direction
                s = (i + 0.5) * h
                d = t0 + k0 * s + (k1 - k0) * s * s / (2 * length)
                x, y = x + h * math.cos(d), y + h * math.sin(d)
            t = t0 + (k0 + k1) * length / 2
            geometry.append('<Spiral length="%g" radiusStart="%s" radiusEnd="%s" rot="%s" spiType="clothoid">'
                            '<Start>%s</Start><PI>%s</PI><End>%s</End></Spiral>'
                            % (length, "INF" if r0 is None else "%g" % r0, "INF" if r1 is None else "%g" % r1,
                               rot, ground(*start), ground(*pi), ground(x, y)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" version="1.2">\n'
            '<Units><Metric linearUnit="meter"/></Units>\n'
            '<Alignments><Alignment name="Generated" staStart="0"><CoordGeom>\n'
            + "\n".join(geometry) + "\n</CoordGeom></Alignment></Alignments></LandXML>\n")


def alignment(tool, work, font, renderer):
    """50 elements: lines, spirals and arcs turning both ways; points along."""
    elements = []
    for k in range(12):
        rot = "ccw" if k % 2 == 0 else "cw"
        radius = 250 + 50 * (k % 3)
        elements += [("line", 80, None, rot), ("spiral", 60, (None, radius), rot), ("arc", 100, radius, rot),
                     ("spiral", 60, (radius, None), rot)]
    elements += [("line", 50, None, "ccw"), ("line", 40, None, "ccw")]
    assert len(elements) == 50
    with open(os.path.join(work, "road.xml"), "w") as f:
        f.write(road_xml(elements))
    check = run(tool, work, ["--elements", "road.xml"]).stdout.decode().splitlines()
    assert len(check) == 51 and all(abs(float(r.split(",")[-1] or 0)) < 0.01 for r in check[1:]), check
    # Points beside it, from the elements' own report of where they start.
    rng = random.Random(11)
    with open(os.path.join(work, "road-points.txt"), "w") as f:
        for i, row in enumerate(check[1:]):
            fields = row.split(",")
            sy, sx, ey, ex = (float(v) for v in fields[7:11])
            along = rng.uniform(0.2, 0.8)
            f.write("K%d %.3f %.3f\n" % (i + 1, sy + along * (ey - sy) + rng.uniform(-15, 15),
                                         sx + along * (ex - sx) + rng.uniform(-15, 15)))
    run(tool, work, ["--stations", "--svg", "road.svg", "--alignment", "road.xml", "road-points.txt"])
    texts = check_picture(os.path.join(work, "road.svg"), font, renderer, ["BEG 0.000"])
    root = ET.parse(os.path.join(work, "road.svg")).getroot()
    kinds = {p.get("class") for p in root.iter(SVG + "path")}
    assert {"element line", "element arc", "element clothoid", "tick"} <= kinds, kinds
    assert any(re.fullmatch(r"\d+", t) for t in texts), "no station of a tick"
    # Without points: the whole alignment.
    run(tool, work, ["--stations", "--svg", "whole.svg", "--alignment", "road.xml", os.devnull])
    check_picture(os.path.join(work, "whole.svg"), font, renderer, ["BEG 0.000", "END 3690.000"])


def main(tool):
    tool = os.path.abspath(tool)
    renderer = shutil.which("rsvg-convert")
    if renderer is None:
        print("rsvg-convert missing (Debian: librsvg2-bin)")
        return 77
    ttfont = font_tools()
    if ttfont is None:
        print("fontTools missing (Debian: python3-fonttools)")
        return 77
    if not os.path.exists(FONT):
        print("DejaVu Sans missing (Debian: fonts-dejavu-core)")
        return 77
    font = Font(ttfont(FONT))
    work = tempfile.mkdtemp()
    try:
        for case in (railway, hundred, alignment):
            case(tool, work, font, renderer)
        print("no label overlaps another or a marker; every picture renders")
        return 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except AssertionError as e:
        print("FAILED:", e)
        sys.exit(1)
