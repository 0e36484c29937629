#!/usr/bin/env python3
"""Writes the program's pictures as XPM files and the main window's image list "Bitmap" value.

The pictures are drawn here as character grids; run this script after changing one."""
import struct

TOOL = {  # tool-bar glyphs: ' ' is transparent
    'New': ('k #000000 w #FFFFFF', [
        "                ",
        "  kkkkkkkk      ",
        "  kwwwwwwkk     ",
        "  kwwwwwwkwk    ",
        "  kwwwwwwkkkk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kwwwwwwwwwk   ",
        "  kkkkkkkkkkk   ",
        "                "]),
    'Open': ('k #805000 o #E0A800 y #F8D058 h #FFF0A0', [
        "                ",
        "                ",
        "  kkkk          ",
        " kooook         ",
        " kooooookkkkkk  ",
        " kooooooooooook ",
        " koookkkkkkkkkkk",
        " kookhhhhhhhhhk ",
        " kokyyyyyyyyyk  ",
        " kokyyyyyyyyyk  ",
        " kkyyyyyyyyyk   ",
        " kkyyyyyyyyyk   ",
        " kyyyyyyyyyk    ",
        " kkkkkkkkkkk    ",
        "                ",
        "                "]),
    'Save': ('k #000000 b #2050C0 w #FFFFFF s #C0C0C0 g #808080', [
        "                ",
        " kkkkkkkkkkkkkk ",
        " kbkwwwwwwwwkbk ",
        " kbkwggggggwkbk ",
        " kbkwwwwwwwwkbk ",
        " kbkwggggggwkbk ",
        " kbkwwwwwwwwkbk ",
        " kbbkkkkkkkkbbk ",
        " kbbbbbbbbbbbbk ",
        " kbbsssssssssbk ",
        " kbbsskkssssgbk ",
        " kbbsskkssssgbk ",
        " kbbsskkssssgbk ",
        " kbbsssssssssbk ",
        " kkkkkkkkkkkkkk ",
        "                "]),
    'Exit': ('k #000000 d #A05820 e #C07838 g #00A000 G #006000', [
        "                ",
        "  kkkkkkk       ",
        "  kdddddk       ",
        "  kdeeedk       ",
        "  kdeeedk   G   ",
        "  kdeeedk   GG  ",
        "  kdeeedk   GgG ",
        "  kdeekdGGGGGggG",
        "  kdeekdgggggggG",
        "  kdeeedGGGGGgG ",
        "  kdeeedk   GG  ",
        "  kdeeedk   G   ",
        "  kdeeedk       ",
        "  kdddddk       ",
        "  kkkkkkk       ",
        "                "]),
    'Prop': ('k #000000 b #000080 w #FFFFFF s #C0C0C0', [
        "                ",
        " kkkkkkkkkkkkkk ",
        " kbbbbbbbbbbbbk ",
        " kkkkkkkkkkkkkk ",
        " kwwwwwwwwwwwwk ",
        " kwkkkwsssssswk ",
        " kwwwwwwwwwwwwk ",
        " kwkkkwsssssswk ",
        " kwwwwwwwwwwwwk ",
        " kwkkkwsssssswk ",
        " kwwwwwwwwwwwwk ",
        " kwkkkwsssssswk ",
        " kwwwwwwwwwwwwk ",
        " kkkkkkkkkkkkkk ",
        "                ",
        "                "]),
    'Delete': ('r #D01010 R #800000', [
        "                ",
        "                ",
        "  Rr        rR  ",
        "  rrr      rrr  ",
        "   rrr    rrr   ",
        "    rrr  rrr    ",
        "     rrrrrr     ",
        "      rrrr      ",
        "      rrrr      ",
        "     rrrrrr     ",
        "    rrr  rrr    ",
        "   rrr    rrr   ",
        "  rrr      rrr  ",
        "  Rr        rR  ",
        "                ",
        "                "]),
}

# The image list's pictures: ' ' is white, the colour of the bottom-left pixel, which the list
# makes transparent; nothing inside a picture may be pure white.
IMAGES = [
    ('ClosedFolder', 'k #805000 o #E0A800 y #F8D058 h #FFF0A0', [
        "                ",
        "                ",
        "  kkkkk         ",
        " kooooook       ",
        " kkkkkkkkkkkkkk ",
        " khhhhhhhhhhhhk ",
        " kyyyyyyyyyyyyk ",
        " kyyyyyyyyyyyyk ",
        " kyyyyyyyyyyyyk ",
        " kyyyyyyyyyyyyk ",
        " kyyyyyyyyyyyyk ",
        " kyyyyyyyyyyyyk ",
        " kyyyyyyyyyyyyk ",
        " kkkkkkkkkkkkkk ",
        "                ",
        "                "]),
    ('OpenFolder', TOOL['Open'][0], TOOL['Open'][1]),
    ('Record', 'k #000000 p #F8F8F0 b #3050B0', [
        "                ",
        "  kkkkkkkkk     ",
        "  kppppppkpk    ",
        "  kppppppkppk   ",
        "  kppppppkkkkk  ",
        "  kppppppppppk  ",
        "  kpbbbbbbbbpk  ",
        "  kppppppppppk  ",
        "  kpbbbbbbbbpk  ",
        "  kppppppppppk  ",
        "  kpbbbbbbbbpk  ",
        "  kppppppppppk  ",
        "  kpbbbbbppppk  ",
        "  kppppppppppk  ",
        "  kkkkkkkkkkkk  ",
        "                "]),
]


def hand():
    """The 32 by 32 pointing hand of the hyperlink cursor, finger tip at (13, 9)."""
    filled = set()

    def box(x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                filled.add((x, y))
    box(12, 9, 16, 22)          # index finger
    filled -= {(12, 9), (16, 9)}
    box(16, 14, 20, 22)         # middle
    filled -= {(20, 14)}
    box(20, 15, 24, 22)         # ring
    filled -= {(24, 15)}
    box(24, 17, 27, 22)         # little
    filled -= {(27, 17)}
    box(12, 20, 27, 28)         # palm
    for y, (x0, x1) in zip(range(17, 25), [(7, 9), (6, 10), (7, 11), (8, 12), (9, 12), (10, 12), (11, 12), (12, 12)]):
        box(x0, y, x1, y)       # thumb
    box(13, 29, 26, 31)         # cuff
    rows = []
    for y in range(32):
        row = ''
        for x in range(32):
            if (x, y) not in filled:
                row += ' '
                continue
            edge = any((x + dx, y + dy) not in filled for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            seam = ((x == 16 and 14 <= y <= 19) or (x == 20 and 15 <= y <= 19) or
                                     (x == 24 and 17 <= y <= 19) or (y == 28 and 13 <= x <= 26))
            row += '.' if edge or seam else '+'
        rows.append(row)
    return rows


def parse_palette(spec, transparent):
    parts = spec.split()
    colours = {' ': transparent}
    for i in range(0, len(parts), 2):
        colours[parts[i]] = parts[i + 1]
    return colours


def write_xpm(name, palette, rows, hotspot=None):
    width, height = len(rows[0]), len(rows)
    assert all(len(r) == width for r in rows), name
    used = sorted({c for r in rows for c in r} | set(palette))
    values = f'{width} {height} {len(used)} 1' + (f' {hotspot[0]} {hotspot[1]}' if hotspot else '')
    lines = [f'"{values}"'] + [f'"{c} c {palette[c]}"' for c in used] + [f'"{r}"' for r in rows]
    ident = name.replace('-', '_')
    with open(f'{name}.xpm', 'w') as f:
        f.write('/* XPM */\nstatic const char* const %s[] = {\n' % ident)
        f.write(',\n'.join(lines) + '\n};\n')


def bmp32(palette, rows):
    """A 16 by 16, 32 bits per pixel, bottom-up BMP file as the platform's bitmap writes it."""
    width, height = len(rows[0]), len(rows)
    pixels = b''
    for row in reversed(rows):
        for c in row:
            rgb = palette[c]
            r, g, b = int(rgb[1:3], 16), int(rgb[3:5], 16), int(rgb[5:7], 16)
            pixels += bytes((b, g, r, 0))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    header = b'BM' + struct.pack('<IHHI', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


# The tree view's six header columns: text, width, clickable, masked.
COLUMNS = [("Site/Program name", 150, 1, 0), ("Location", 150, 1, 0), ("Username/ID", 80, 1, 0),
           ("Account", 100, 0, 1), ("Password", 100, 1, 1), ("Additional info", 100, 1, 0)]


def sections_data():
    """The header sections' "Data" value, layout -3 (36-byte records with the masked flag)."""
    value = struct.pack('<ii', -3, len(COLUMNS))
    for index, (text, width, clickable, masked) in enumerate(COLUMNS):
        # Reserved bytes keep the leftover values the stored form carries.
        value += struct.pack('<BB2siiiBBBBiBB2siBB2s', 1, 0, b'\xc0\x02', width, 0, 10000, 0, clickable, 0,
                             0x69, index, 1, 0, b'\x65\x65', 0, 0, masked, b'\x00\x00')
        for s in (text.encode('cp1252'), b''):
            value += struct.pack('<i', len(s) + 1) + s + b'\x00'
    return value


def main():
    for name, (spec, rows) in TOOL.items():
        write_xpm(name, parse_palette(spec, 'None'), rows)
    value = struct.pack('<i', len(IMAGES))
    for name, spec, rows in IMAGES:
        palette = parse_palette(spec, '#FFFFFF')
        assert '#FFFFFF' not in [palette[c] for c in palette if c != ' '], name
        write_xpm(name, palette, rows)
        value += bmp32(palette, rows)
    assert len(value) == 3238
    with open('OxImgList.Bitmap', 'wb') as f:
        f.write(value)
    data = sections_data()
    assert len(data) == 350
    with open('OxTree.HeaderSections.Data', 'wb') as f:
        f.write(data)
    write_xpm('URLCURSOR', {' ': 'None', '.': '#000000', '+': '#FFFFFF'}, hand(), (13, 9))


main()
