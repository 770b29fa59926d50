#!/usr/bin/env python3
"""Writes an address book's export as a phone or desktop writes it: vCard 3.0
cards with a name, telephone and mail, nine in ten with a birthday (one in
five of those without a year), one in ten with an anniversary, each with a
JPEG-sized photo in base64, folded at 75 columns, CR LF line ends. With
"vdir" OUTPUT is a folder that gets each card as a file of its own, named
after its UID, as vdirsyncer keeps an address book.

usage: generate_vcards.py CARDS PHOTO_BYTES OUTPUT [vdir]
"""
import base64
import os
import random
import sys

GIVEN = "Anna Bernd Clara Dieter Emil Frieda Gustav Hanna Ingo Jutta Karl Lena Moritz Nora Otto Paula".split()
FAMILY = "Müller Schmidt Schneider Fischer Weber Meyer Wagner Becker Schulz Hoffmann Koch Richter".split()


def folded(line):
    """The line cut into pieces of 75 bytes, each further one after a blank."""
    data = line.encode("utf-8")
    pieces = [data[:75]] + [b" " + data[i:i + 74] for i in range(75, len(data), 74)]
    return b"\r\n".join(pieces) + b"\r\n"


def main():
    cards, photo_bytes, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    vdir = len(sys.argv) > 4 and sys.argv[4] == "vdir"
    rng = random.Random(1)
    names = random.Random(2)  # of the vdir's files, apart from the cards' own draws
    photo = base64.b64encode(bytes(rng.getrandbits(8) for _ in range(photo_bytes))).decode("ascii")
    if vdir:
        os.makedirs(output, exist_ok=True)
    out = None if vdir else open(output, "wb")
    try:
        for i in range(cards):
            given, family = rng.choice(GIVEN), rng.choice(FAMILY)
            uid = "%08x-%04d" % (names.getrandbits(32), i)
            lines = ["BEGIN:VCARD", "VERSION:3.0"] + (["UID:" + uid] if vdir else [])
            lines += ["N:%s;%s;;;" % (family, given), "FN:%s %s %d" % (given, family, i),
                      "TEL;TYPE=CELL:+49 170 %07d" % i,
                      "EMAIL;TYPE=INTERNET:%s.%s%d@example.org" % (given.lower(), "x", i)]
            if rng.random() < 0.9:
                month, day = rng.randint(1, 12), rng.randint(1, 28)
                if rng.random() < 0.2:
                    lines.append("BDAY:--%02d%02d" % (month, day))
                else:
                    lines.append("BDAY:%04d-%02d-%02d" % (rng.randint(1930, 2020), month, day))
            if rng.random() < 0.1:
                lines.append("X-ANNIVERSARY:%04d%02d%02d" % (rng.randint(1960, 2020), rng.randint(1, 12), rng.randint(1, 28)))
            lines.append("PHOTO;ENCODING=b;TYPE=JPEG:" + photo)
            lines.append("END:VCARD")
            card = b"".join(folded(line) for line in lines)
            if vdir:
                with open(os.path.join(output, uid + ".vcf"), "wb") as single:
                    single.write(card)
            else:
                out.write(card)
    finally:
        if out:
            out.close()


if __name__ == "__main__":
    main()
