#!/usr/bin/python3
"""Draws docs/tagesblick.svg from a real run of the sample listing.

Runs tagesblick in examples/ inside a private tmux pane of 80 x 16 cells,
captures the pane with its colours (capture-pane -p -e) and writes each cell
as its glyph in its colour on a monospace grid.

    tools/picture.py BINARY OUTPUT.svg
"""

import os
import re
import subprocess
import sys
from xml.sax.saxutils import escape

COLUMNS, ROWS = 80, 16
# A Friday after Christmas: a Sunday, two Mondays with their weeks, and
# entries with and without an age in the sample list.
TODAY = "26.12.2026"

# The text palette 0..15 in the colours of a VGA screen.
PALETTE = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
]
DEFAULT_COLOUR = 7
# SGR counts black, red, green, yellow, blue, magenta, cyan, white; the
# palette counts black, blue, green, cyan, red, magenta, brown, grey.
PALETTE_OF_SGR = [0, 4, 2, 6, 1, 5, 3, 7]

CELL_WIDTH, CELL_HEIGHT, FONT_SIZE, MARGIN = 9.6, 20, 16, 14
SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def tmux(socket, *arguments, **options):
    return subprocess.run(["tmux", "-u", "-L", socket, "-f", "/dev/null", *arguments],
                          check=True, stdout=subprocess.PIPE, text=True, **options)


def capture(binary, folder):
    socket = "tagesblick-picture-%d" % os.getpid()
    environment = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TMUX")}
    environment.update(LC_ALL="C.UTF-8", TERM="xterm-256color")
    # The pane signals when the program has ended, then idles until the
    # server is killed, so the screen stays as the program left it.
    script = "%s --datum=%s; tmux -L %s wait-for -S shown; exec sleep 600" % (
        shell_quoted(binary), TODAY, socket)
    try:
        tmux(socket, "new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), "-c", folder,
             ";", "set-option", "status", "off", ";", "respawn-pane", "-k", script,
             env=environment)
        tmux(socket, "wait-for", "shown", env=environment, timeout=30)
        return tmux(socket, "capture-pane", "-p", "-e", env=environment).stdout
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], stderr=subprocess.DEVNULL)


def shell_quoted(word):
    return "'" + word.replace("'", "'\\''") + "'"


def apply_sgr(state, parameters):
    codes = [int(p) if p else 0 for p in re.split("[;:]", parameters)]
    i = 0
    while i < len(codes):
        code = codes[i]
        if code == 0:
            state.update(colour=DEFAULT_COLOUR, bold=False)
        elif code == 1:
            state["bold"] = True
        elif code == 22:
            state["bold"] = False
        elif 30 <= code <= 37:
            state["colour"] = PALETTE_OF_SGR[code - 30]
        elif 90 <= code <= 97:
            state["colour"] = PALETTE_OF_SGR[code - 90] + 8
        elif code == 39:
            state["colour"] = DEFAULT_COLOUR
        elif code in (38, 48) and i + 1 < len(codes):
            # Colours beyond the palette are not drawn; skip their numbers.
            if codes[i + 1] == 5 and code == 38 and i + 2 < len(codes) and codes[i + 2] < 16:
                state["colour"] = codes[i + 2]
            i += 2 if codes[i + 1] == 5 else 4
        i += 1


def cells(text):
    """The pane as rows of (glyph, colour, bold), one per column."""
    rows = []
    state = {"colour": DEFAULT_COLOUR, "bold": False}
    for line in text.split("\n")[:ROWS]:
        row, at = [], 0
        for match in SGR.finditer(line):
            row += [(c, state["colour"], state["bold"]) for c in line[at:match.start()]]
            apply_sgr(state, match.group(1))
            at = match.end()
        row += [(c, state["colour"], state["bold"]) for c in line[at:]]
        rows.append(row[:COLUMNS])
    return rows + [[]] * (ROWS - len(rows))


def svg(rows):
    width = COLUMNS * CELL_WIDTH + 2 * MARGIN
    height = ROWS * CELL_HEIGHT + 2 * MARGIN
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">' % (
            width, height, width, height),
        "<title>tagesblick --datum=%s in examples/</title>" % TODAY,
        '<rect width="100%" height="100%" rx="6" fill="#000000"/>',
        '<g font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" font-size="%d">' % FONT_SIZE,
    ]
    for y, row in enumerate(rows):
        baseline = MARGIN + y * CELL_HEIGHT + 0.78 * CELL_HEIGHT
        x = 0
        while x < len(row):
            glyph, colour, bold = row[x]
            end = x
            while end < len(row) and row[end][1:] == (colour, bold) and row[end][0] != " ":
                end += 1
            if end == x:
                x += 1
                continue
            positions = " ".join("%g" % (MARGIN + column * CELL_WIDTH) for column in range(x, end))
            text = escape("".join(cell[0] for cell in row[x:end]))
            weight = ' font-weight="bold"' if bold else ""
            out.append('<text x="%s" y="%g" fill="%s"%s>%s</text>' % (
                positions, baseline, PALETTE[colour], weight, text))
            x = end
    out += ["</g>", "</svg>", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, output = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    picture = svg(cells(capture(binary, os.path.abspath(folder))))
    with open(output, "w", encoding="utf-8") as file:
        file.write(picture)


if __name__ == "__main__":
    main()
