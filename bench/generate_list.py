#!/usr/bin/env python3
"""Writes a list file of dated lines in ascending order: dates spread evenly
over the chosen months of a leap year, texts of 20 to 40 bytes, four in five
lines with a birth year, CR LF line ends, and a last line dated 99.12.
With "shuffled", the same lines in a random order (the same every time).

usage: generate_list.py LINES LAST_MONTH OUTPUT [shuffled]
"""
import random
import sys

MONTH_LENGTHS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
WORDS = ("Anna Bernd Clara Dieter Emil Frieda Gustav Hanna Ingo Jutta Karl Lena Moritz Nora Otto "
         "Paula Geburtstag Hochzeitstag Jubil\x84um Namenstag Onkel Tante Oma Opa").split()


def main():
    lines, last_month, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    shuffled = sys.argv[4:] == ["shuffled"]
    rng = random.Random(1)
    dates = ["%02d.%02d." % (day + 1, month + 1)
             for month in range(last_month) for day in range(MONTH_LENGTHS[month])]
    texts = []
    for _ in range(4096):
        size = rng.randint(20, 40)
        text = ""
        while len(text) < size:
            text += rng.choice(WORDS) + " "
        texts.append(text[:size])
    chunk = []
    with open(output, "wb") as out:
        for i in range(lines):
            date = dates[i * len(dates) // lines]
            pick = rng.getrandbits(32)
            text = texts[pick & 4095]
            if (pick >> 12) % 5:
                chunk.append("%s%04d %s\r\n" % (date, 1920 + (pick >> 16) % 101, text))
            else:
                chunk.append("%s %s\r\n" % (date, text))
            if len(chunk) >= 100000 and not shuffled:
                out.write("".join(chunk).encode("latin-1"))
                chunk = []
        chunk.append("99.12. Ende\r\n")
        if shuffled:
            random.Random(15).shuffle(chunk)
        out.write("".join(chunk).encode("latin-1"))

main()
