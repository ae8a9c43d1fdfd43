#!/usr/bin/env python3
"""The picture of the worked example, rendered by a real SVG renderer.

Runs the tool with --svg in a fresh directory, parses the SVG as XML, renders
it with rsvg-convert (which must print no warning), and checks the rendered
pixels where the curve, the subject point and the foot must be: the foot from
temp.txt as printed, the curve point at L = 32 from a quadrature of our own
(the frame holds the point and a quarter more curve).

    render_check.py TOOL EXAMPLES
Then the labels of three more pictures, measured with the font's own
widths (label_check.py). Exit 0 on success, 77 when rsvg-convert, or
fontTools or DejaVu Sans for the labels, is missing, 1 on a failure.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def png_pixels(data):
    """RGBA rows of an 8-bit, non-interlaced PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, colour = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0 and colour in (2, 6)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def clothoid(a, l, n=20000):
    """X, Y of the clothoid by Simpson's rule."""
    h, sx, sy = l / n, 0.0, 0.0
    for i in range(n + 1):
        s = h * i
        w = 1 if i in (0, n) else (4 if i % 2 else 2)
        sx += w * math.cos(s * s / (2 * a * a))
        sy += w * math.sin(s * s / (2 * a * a))
    return sx * h / 3, sy * h / 3


def main():
    tool, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    renderer = shutil.which("rsvg-convert")
    if renderer is None:
        print("rsvg-convert missing (Debian: librsvg2-bin)")
        return 77
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(examples, "worked.txt"), work)
        run = subprocess.run([tool, "--svg", "q.svg", "worked.txt", "100"], cwd=work, capture_output=True)
        assert run.returncode == 0 and run.stdout == b"" and run.stderr == b"", run
        temp = open(os.path.join(work, "temp.txt"), "rb").read()
        assert temp == open(os.path.join(examples, "worked-temp.txt"), "rb").read()
        root = ET.parse(os.path.join(work, "q.svg")).getroot()
        assert root.tag == SVG + "svg"
        # Self-contained: no script, no link, no external font.
        assert all(e.tag != SVG + "script" and not any("href" in k for k in e.attrib) for e in root.iter())

        render = subprocess.run([renderer, "-o", "q.png", "q.svg"], cwd=work, capture_output=True)
        assert render.returncode == 0 and render.stderr == b"", render.stderr
        width, height, channels, rows = png_pixels(open(os.path.join(work, "q.png"), "rb").read())
        vx, vy, vw, vh = (float(t) for t in root.get("viewBox").split())
        assert abs(width / vw - height / vh) < 1e-3 * width / vw

        def pixel(x, y):
            """The rendered colour at world (x, y), start point (2000, 1000)."""
            u, v = x - 2000, -(y - 1000)
            px, py = int((u - vx) * width / vw), int((v - vy) * height / vh)
            assert 0 <= px < width and 0 <= py < height, "(%s, %s) outside the picture" % (x, y)
            line = rows[py]
            return tuple(line[px * channels:px * channels + 3])

        def near(x, y, want, radius=2):
            """Some pixel within radius of (x, y) is close to the colour want."""
            scale = vw / width
            for dx in range(-radius, radius + 1):
                for dy in range(-radius, radius + 1):
                    got = pixel(x + dx * scale, y + dy * scale)
                    if all(abs(g - w) < 60 for g, w in zip(got, want)):
                        return True
            return False

        foot_y, foot_x = (float(t) for t in temp.split()[:2])
        assert near(foot_x, foot_y, (0x1B, 0x78, 0x37)), "no foot at %s" % ((foot_x, foot_y),)
        assert near(30000, 5000, (0x22, 0x22, 0x22)), "no subject point"
        x32, y32 = clothoid(100, 32)
        assert near(2000 + 1000 * x32, 1000 + 1000 * y32, (0x2C, 0x3E, 0x91)), "no curve at L = 32"
        assert not near(2000 + 1000 * x32, 1000 + 1000 * y32 + 3000, (0x2C, 0x3E, 0x91)), "curve off"
        labels = [t.text for t in root.iter(SVG + "text") if t.get("class") == "station"]
        assert labels == ["28.148"], labels
        # A stations run's picture, with names that need escaping and one in
        # Shift_JIS, parses too and renders without a warning.
        with open(os.path.join(work, "s.txt"), "wb") as f:
            f.write(b'"a<b&c",5000,30000\n\x93\x5f\x82\x50,1000,190000\n"q""",1000,500\n')
        run = subprocess.run([tool, "--svg", "s.svg", "--stations", "worked.txt", "100", "s.txt"],
                             cwd=work, capture_output=True)
        assert run.returncode == 0 and run.stderr == b"", run
        # The one beyond the frame is named beside its arrow, with its reason.
        names = [t.text for t in ET.parse(os.path.join(work, "s.svg")).getroot().iter(SVG + "text")
                 if t.get("class") == "name" or t.get("class") == "reason" and t.text.endswith(")")]
        names = [n.split(" (")[0] for n in names]
        assert sorted(names) == sorted(["a<b&c", "\u70b9\uff11", 'q"']), names
        render = subprocess.run([renderer, "-o", "s.png", "s.svg"], cwd=work, capture_output=True)
        assert render.returncode == 0 and render.stderr == b"", render.stderr
        print("rendered %dx%d: curve, point and foot where they belong" % (width, height))
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import label_check
        return label_check.main(tool)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAILED:", e)
        sys.exit(1)
