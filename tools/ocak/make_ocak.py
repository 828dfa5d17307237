#!/usr/bin/env python3
"""Paints the page's background picture, ui/ocak.jpg: a dim castle chamber,
1408x768, with a lit hearth in its left part (the page's sparks rise over it).

Everything is drawn by ImageMagick 6 (Debian: imagemagick) from seeded noise and
shapes, so a run gives the same picture again. Usage: make_ocak.py [out.jpg]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

W, H = 1408, 768
# The hearth stands high enough that its fire shows at about 400 px of the
# 600 px window, above the bottom strip and where the page's wash is lightest
# (the picture is scaled by 600/768 in the window).
LIFT = 84
HEARTH_X, HEARTH_Y = 330, 560 - LIFT      # centre of the fire
OPEN_L, OPEN_R, OPEN_T, OPEN_B = 196, 464, 388 - LIFT, 640 - LIFT   # the fireplace opening
FLOOR_Y = 648 - LIFT
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def convert():
    # /usr/local/bin may hold a stand-in; the real program is Debian's.
    for c in ("/usr/bin/convert-im6.q16", "/usr/bin/convert"):
        if os.path.exists(c):
            return c
    return shutil.which("convert") or sys.exit("ImageMagick's convert is missing")


def im(*args):
    subprocess.run([convert(), *map(str, args)], check=True)


def bricks(rng):
    """Mortar lines of a stone wall: courses of blocks of varying length."""
    lines, y, row = [], 0, 0
    while y < FLOOR_Y:
        h = rng.randint(46, 60)
        lines.append(f"line 0,{y} {W},{y}")
        x = -rng.randint(0, 90)
        while x < W:
            w = rng.randint(96, 170)
            x += w
            lines.append(f"line {x},{y} {x + rng.randint(-3, 3)},{y + h}")
        y += h
        row += 1
    return lines


def flames(rng, n, spread, height, base_y):
    """Flame tongues as closed Bezier paths rising from the logs."""
    out = []
    for _ in range(n):
        cx = HEARTH_X + rng.uniform(-spread, spread)
        w = rng.uniform(18, 40)
        h = height * rng.uniform(0.55, 1.0)
        lean = rng.uniform(-22, 22)
        top = base_y - h
        out.append(
            f"path 'M {cx - w:.0f},{base_y} "
            f"C {cx - w:.0f},{base_y - h * 0.5:.0f} {cx + lean - 6:.0f},{top + h * 0.3:.0f} {cx + lean:.0f},{top:.0f} "
            f"C {cx + lean + 6:.0f},{top + h * 0.3:.0f} {cx + w:.0f},{base_y - h * 0.5:.0f} {cx + w:.0f},{base_y} Z'")
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "ui", "ocak.jpg")
    rng = random.Random(1408768)
    tmp = tempfile.mkdtemp()
    t = lambda name: os.path.join(tmp, name)
    try:
        # Stone: seeded plasma, greyed to a warm dark brown, with mortar lines.
        im("-seed", 11, "-size", f"{W}x{H}", "plasma:grey40-grey20", "-colorspace", "gray",
           "-blur", "0x1.2", "-level", "10%,90%", "+level-colors", "#0e0b08,#3a2e22", t("stone.png"))
        mortar = "stroke #050403 stroke-width 5 fill none\n" + "\n".join(bricks(rng))
        im(t("stone.png"), "-draw", mortar, "-blur", "0x1.4",
           "-seed", 5, "-attenuate", 0.35, "+noise", "Gaussian", t("wall.png"))

        # Floor: flagstones in perspective, darker than the wall.
        floor = [f"rectangle 0,{FLOOR_Y} {W},{H}"]
        for i in range(-12, 26):
            x = HEARTH_X + i * 90
            floor.append(f"line {HEARTH_X + i * 40},{FLOOR_Y} {x},{H}")
        for y in (FLOOR_Y + 24, FLOOR_Y + 56, FLOOR_Y + 100):
            floor.append(f"line 0,{y} {W},{y}")
        floor = (f"fill #17120d stroke none\n{floor[0]}\nstroke #070504 stroke-width 3 fill none\n"
                 + "\n".join(floor[1:]))
        im(t("wall.png"), "-draw", floor, "-blur", "0x0.8", t("room.png"))

        # Pillars, a banner and a high window on the right side of the chamber.
        props = [
            f"fill #0a0806 rectangle 760,0 842,{FLOOR_Y}",
            f"fill #0a0806 rectangle 1270,0 1352,{FLOOR_Y}",
            f"fill #1d1712 rectangle 748,0 760,{FLOOR_Y}",
            f"fill #1d1712 rectangle 1258,0 1270,{FLOOR_Y}",
            "fill #3a130f path 'M 960,90 L 1130,90 L 1130,420 L 1045,370 L 960,420 Z'",
            "fill #5a2a14 path 'M 960,90 L 1130,90 L 1130,104 L 960,104 Z'",
            "fill #1b2430 path 'M 1140,150 L 1230,150 L 1230,330 L 1140,330 Z'",
            "fill #1b2430 ellipse 1185,150 45,40 180,360",
            "stroke #0a0806 stroke-width 6 line 1185,112 1185,330",
            "stroke #0a0806 stroke-width 6 line 1140,238 1230,238",
        ]
        im(t("room.png"), "-draw", "\n".join(props), t("room2.png"))

        # The fireplace: a stone surround and mantel laid translucently over the
        # wall's texture, a black opening, logs.
        ox = (OPEN_L + OPEN_R) // 2
        y = lambda v: v - LIFT
        joints = [f"line {x},{y(344)} {x},{y(648)}" for x in (150, 196, 464, 510)]
        joints += [f"line 150,{y(v)} 196,{y(v)}" for v in (420, 500, 580)]
        joints += [f"line 464,{y(v)} 510,{y(v)}" for v in (440, 520, 600)]
        hearth = [
            f"fill #8a6e50 fill-opacity 0.62 stroke none rectangle 150,{y(340)} 510,{y(648)}",
            f"fill #9a7c5a fill-opacity 0.7 rectangle 128,{y(300)} 532,{y(344)}",
            f"fill #2a2018 fill-opacity 0.9 rectangle 120,{y(292)} 540,{y(304)}",
            f"fill #1a130d fill-opacity 0.8 rectangle 134,{y(344)} 526,{y(352)}",
            "stroke #1a130d stroke-width 3 fill none",
            *joints,
            "stroke none fill #020101 path 'M %d,%d L %d,%d L %d,%d Q %d,%d %d,%d Z'" % (
                OPEN_L, OPEN_B, OPEN_R, OPEN_B, OPEN_R, OPEN_T + 40, ox, OPEN_T - 40, OPEN_L, OPEN_T + 40),
            f"fill #2a1a10 path 'M 236,{y(640)} L 420,{y(612)} L 428,{y(628)} L 244,{y(656)} Z'",
            f"fill #24160d path 'M 244,{y(612)} L 424,{y(644)} L 416,{y(658)} L 236,{y(626)} Z'",
        ]
        im(t("room2.png"), "-draw", "\n".join(hearth), t("room3.png"))

        # The fire: deep red outer tongues, saturated orange ones inside, a small
        # hot core and a bed of embers. The page lays a dark wash and a dimming
        # filter over the picture, so even the core stays a saturated orange: a
        # pale yellow fire turns olive under them, an orange one reads as fire.
        layers = [
            ("#8c1804", flames(rng, 16, 96, 236, OPEN_B + 4), 14),
            ("#d2360a", flames(rng, 13, 76, 196, OPEN_B), 9),
            ("#f2580c", flames(rng, 10, 58, 150, OPEN_B - 4), 6),
            ("#ff7c12", flames(rng, 7, 40, 104, OPEN_B - 8), 4),
            ("#ff9a26", flames(rng, 4, 22, 56, OPEN_B - 12), 3),
            ("#ff6e10", ["ellipse %d,%d 104,13 0,360" % (HEARTH_X, OPEN_B - 6)], 7),
        ]
        im("-size", f"{W}x{H}", "xc:black", t("fire.png"))
        for colour, shapes, blur in layers:
            draw = f"fill {colour} stroke none\n" + "\n".join(shapes)
            im("-size", f"{W}x{H}", "xc:black", "-draw", draw, "-blur", f"0x{blur}",
               "-background", "black", "-wave", "4x90", "-gravity", "center",
               "-crop", f"{W}x{H}+0+0", "+repage", t("layer.png"))
            im(t("fire.png"), t("layer.png"), "-compose", "lighten", "-composite", t("fire.png"))

        # Light: the whole room dimmed, then lit from the hearth and a little
        # cold light from the window.
        im("-size", f"{W}x{H}", "xc:#3a2c20", "(", "-size", "900x900", "radial-gradient:#ffb070-#000000",
           "-resize", "1700x1250!", ")", "-geometry", f"+{HEARTH_X - 850}+{HEARTH_Y - 650}",
           "-compose", "screen", "-composite",
           "(", "-size", "520x520", "radial-gradient:#2a3a52-#000000", ")", "-geometry", "+925+-20",
           "-compose", "screen", "-composite", t("light.png"))
        # The vignette darkens the room only: laid over the fire too, it would
        # leave the hearth, far from the picture's centre, a dull patch.
        im("-size", f"{W}x{H}", "radial-gradient:white-#1a1a1a", "-resize", f"{W}x{H}!", t("vig.png"))
        im(t("room3.png"), t("light.png"), "-compose", "multiply", "-composite",
           "-level", "0%,42%", t("vig.png"), "-compose", "multiply", "-composite", t("lit.png"))
        # The fire's light: a wide warm halo over the surround and the wall, a
        # hot one filling the opening, and its spill over the floor.
        im(t("lit.png"), t("fire.png"), "-compose", "screen", "-composite",
           "(", "-size", "900x900", "radial-gradient:#a8400c-#000000", ")",
           "-geometry", f"+{HEARTH_X - 450}+{HEARTH_Y - 470}", "-compose", "screen", "-composite",
           "(", "-size", "400x400", "radial-gradient:#d0520e-#000000", "-resize", "360x300!", ")",
           "-geometry", f"+{HEARTH_X - 180}+{HEARTH_Y - 190}", "-compose", "screen", "-composite",
           "(", "-size", "300x300", "radial-gradient:#b8541a-#000000", "-resize", "700x170!", ")",
           "-geometry", f"+{HEARTH_X - 350}+{FLOOR_Y - 18}", "-compose", "screen", "-composite",
           t("glow.png"))

        # The final JPEG.
        im(t("glow.png"), "-modulate", "100,92", "-strip", "-interlace", "none", "-sampling-factor", "4:2:0",
           "-quality", 86, out)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
