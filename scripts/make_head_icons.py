#!/usr/bin/env python3
"""Writes the head-icon artwork of the buddy views into res/bitmaps/ as SVG, named by resource number:
251 the default picture, 166..249 the 84 head icons, 312/313/314/324 group-room pictures, 329..331 and
328 the group-header markers (large and small), 316 the buddy tree's background tile."""
import colorsys
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "res" / "bitmaps"
HUES = [0, 30, 55, 90, 130, 165, 195, 215, 245, 275, 305, 335]
STYLES = ["plain", "fringe", "glasses", "hat", "bow", "beard", "cap"]


def colour(hue, light, sat):
    r, g, b = colorsys.hls_to_rgb(hue / 360.0, light, sat)
    return "#%02x%02x%02x" % (int(r * 255), int(g * 255), int(b * 255))


def svg(size, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n{body}</svg>\n')


def person(back, shirt, skin="#f6d3b3", hair="#4a3424", style="plain"):
    parts = [f'<rect x="1" y="1" width="30" height="30" rx="6" fill="{back}" stroke="#000000" stroke-opacity="0.2"/>',
             f'<path d="M5 31 C5 22 11 19 16 19 C21 19 27 22 27 31 Z" fill="{shirt}"/>',
             f'<circle cx="16" cy="12" r="7" fill="{skin}"/>',
             '<circle cx="13.5" cy="12" r="1" fill="#222"/><circle cx="18.5" cy="12" r="1" fill="#222"/>',
             '<path d="M13.5 15 Q16 17 18.5 15" stroke="#a04040" stroke-width="1" fill="none"/>']
    if style == "fringe":
        parts.append(f'<path d="M9 11 C9 4 23 4 23 11 C20 8 12 8 9 11 Z" fill="{hair}"/>')
    elif style == "glasses":
        parts.append('<circle cx="13.5" cy="12" r="2.4" fill="none" stroke="#222" stroke-width="0.9"/>'
                     '<circle cx="18.5" cy="12" r="2.4" fill="none" stroke="#222" stroke-width="0.9"/>'
                     '<path d="M15.9 12 H16.1" stroke="#222"/>')
    elif style == "hat":
        parts.append(f'<rect x="8" y="5" width="16" height="2" fill="{hair}"/>'
                     f'<rect x="11" y="1.5" width="10" height="4.5" rx="1" fill="{hair}"/>')
    elif style == "bow":
        parts.append('<path d="M19 4 L23 2 L23 7 Z M19 4 L15 2 L15 7 Z" fill="#e0307a"/>')
    elif style == "beard":
        parts.append(f'<path d="M10 13 C10 20 22 20 22 13 C20 17 12 17 10 13 Z" fill="{hair}"/>')
    elif style == "cap":
        parts.append(f'<path d="M9 10 C9 3 23 3 23 10 Z" fill="{shirt}"/><rect x="20" y="8.5" width="7" height="1.8" '
                     f'rx="0.9" fill="{shirt}"/>')
    return "".join(parts) + "\n"


def group_room(colours):
    parts = ['<rect x="1" y="1" width="30" height="30" rx="6" fill="#eef4fb" stroke="#000000" stroke-opacity="0.2"/>']
    for x, y, c in [(9, 13, colours[0]), (23, 13, colours[1]), (16, 17, colours[2])]:
        parts.append(f'<circle cx="{x}" cy="{y - 5}" r="4" fill="#f6d3b3" stroke="#000000" stroke-opacity="0.25" stroke-width="0.5"/>'
                     f'<path d="M{x - 6} {y + 10} C{x - 6} {y + 2} {x + 6} {y + 2} {x + 6} {y + 10} Z" fill="{c}"/>')
    return "".join(parts) + "\n"


def marker(size, down):
    c = size / 2
    r = size / 2 - 1
    a = size / 4
    arrow = (f"M{c - a} {c - a / 2} L{c + a} {c - a / 2} L{c} {c + a * 0.75} Z" if down
             else f"M{c - a / 2} {c - a} L{c - a / 2} {c + a} L{c + a * 0.75} {c} Z")
    return svg(size, f'<circle cx="{c}" cy="{c}" r="{r}" fill="#5b8fd0" stroke="#2f5f9e"/>'
                     f'<path d="{arrow}" fill="#ffffff"/>\n')


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "251.svg").write_text(svg(32, person("#d8dde3", "#8a949e", skin="#c8ccd0", style="plain")))
    for n in range(84):
        hue, style = HUES[n % len(HUES)], STYLES[n // len(HUES)]
        body = person(colour(hue, 0.88, 0.6), colour(hue, 0.45, 0.65), hair=colour((hue + 180) % 360, 0.25, 0.4),
                      style=style)
        (OUT / f"{166 + n}.svg").write_text(svg(32, body))
    rooms = {312: ["#d9534f", "#5bc0de", "#5cb85c"], 313: ["#f0ad4e", "#337ab7", "#9b59b6"],
             314: ["#1abc9c", "#e67e22", "#34495e"], 324: ["#8e44ad", "#c0392b", "#16a085"]}
    for number, colours in rooms.items():
        (OUT / f"{number}.svg").write_text(svg(32, group_room(colours)))
    (OUT / "331.svg").write_text(marker(32, True))
    (OUT / "328.svg").write_text(marker(16, True))
    (OUT / "329.svg").write_text(marker(32, False))
    (OUT / "330.svg").write_text(marker(16, False))
    tile = ('<rect width="64" height="64" fill="#f4f8fd"/>'
            '<path d="M0 64 L64 0 M-16 16 L16 -16 M48 80 L80 48" stroke="#e3ecf7" stroke-width="6"/>\n')
    (OUT / "316.svg").write_text(svg(64, tile))


if __name__ == "__main__":
    main()
