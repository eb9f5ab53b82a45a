"""Makes one of the launcher's fonts from Debian's Lato: its glyphs for the
given Unicode ranges only (fontTools' subsetter, as pyftsubset runs it), the
outlines and metrics of what it keeps unchanged.

Lato's licence (SIL OFL 1.1) reserves the name "Lato": a modified font may
not be presented under it, so the subset's own names say "Zeltor Latin". The
copyright, trademark, designer and licence records stay as they are.

    latin_font.py SOURCE.ttf OUTPUT.ttf UNICODE-RANGES
"""

import sys

from fontTools import subset

# Family, unique id, full name, PostScript name, typographic family and style.
NAME_IDS = (1, 3, 4, 6, 16, 17)


def main(source, output, ranges):
    options = subset.Options()
    # Every name record, the copyright and licence among them (the
    # subsetter keeps only the first seven by default).
    options.name_IDs = ["*"]
    # As pyftsubset loads and saves it: the head table's dates kept, so the
    # same sources make the same bytes.
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(ranges))
    subsetter.subset(font)
    for record in font["name"].names:
        if record.nameID not in NAME_IDS:
            continue
        text = record.toUnicode()
        new = text.replace("Lato", "ZeltorLatin" if record.nameID in (3, 6) else "Zeltor Latin")
        if new != text:
            record.string = new
    subset.save_font(font, output, options)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
