#!/usr/bin/env python3
"""A PNG of what Glimrax shows on a terminal, made from a real run.

    console_picture.py [--program build/glimrax] [--prob 1] DATA_DIR OUT.png

Runs the program on a copy of DATA_DIR (the folder itself stays as it is)
in a detached tmux pane, 80 columns wide, under a shell prompt; reads the
screen back cell by cell with its colours; and draws the cells with the VGA
text-mode font (8x16 glyphs in 9x16 cells, code page 437, from the Debian
package console-data) in the sixteen colours of a PC text screen. Rows the
run did not reach are left out. Nothing but the standard library is used.
"""

import argparse
import gzip
import os
import shutil
import struct
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from terminal_pane import BLANK, Pane, tmux_missing  # noqa: E402

FONT = '/usr/share/consolefonts/default8x16.psf.gz'
CELL_WIDTH = 9

# The sixteen colours of a PC text screen, in the console's numbering.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
# A terminal's default colours, as a text screen shows them.
DEFAULT_FG, DEFAULT_BG = 7, 0


class Font:
    """A PSF1 console font with its Unicode table: glyphs of 8 x height bits."""

    def __init__(self, path):
        with gzip.open(path) as file:
            data = file.read()
        if data[:2] != b'\x36\x04':
            raise ValueError('%s is not a PSF1 font' % path)
        mode, self.height = data[2], data[3]
        count = 512 if mode & 1 else 256
        start = 4
        self.glyphs = [data[start + i * self.height:start + (i + 1) * self.height]
                       for i in range(count)]
        if not mode & 2:
            raise ValueError('%s has no Unicode table' % path)
        self.index = {}
        position, glyph = start + count * self.height, 0
        while glyph < count and position + 2 <= len(data):
            (code_point,) = struct.unpack_from('<H', data, position)
            position += 2
            if code_point == 0xFFFF:
                glyph += 1
            elif code_point != 0xFFFE:
                self.index.setdefault(code_point, glyph)

    def glyph(self, char):
        """The glyph's rows, and whether it is line graphics, which the
        VGA draws on into the ninth column."""
        number = self.index.get(ord(char), self.index.get(ord('?')))
        return self.glyphs[number], 0xC0 <= number <= 0xDF


def render(rows, cursor, font, scale):
    """Cells -> (width, height, RGB rows) of the picture."""
    height = font.height
    picture = []
    for y, row in enumerate(rows):
        lines = [bytearray() for _ in range(height)]
        for x, cell in enumerate(row):
            fg = PALETTE[DEFAULT_FG if cell.fg is None else cell.fg]
            bg = PALETTE[DEFAULT_BG if cell.bg is None else cell.bg]
            bits, line_graphics = font.glyph(cell.char)
            for line in range(height):
                pattern = bits[line] << 1 | (bits[line] & 1 if line_graphics else 0)
                if (x, y) == cursor and line >= height - 2:
                    pattern = 0x1FF  # the text-mode underline cursor
                for column in range(CELL_WIDTH):
                    colour = fg if pattern >> (CELL_WIDTH - 1 - column) & 1 else bg
                    lines[line] += bytes(colour) * scale
        for line in lines:
            picture += [bytes(line)] * scale
    return len(picture[0]) // 3, len(picture), picture


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body
                + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b''.join(b'\x00' + row for row in rows)
    with open(path, 'wb') as file:
        file.write(b'\x89PNG\r\n\x1a\n'
                   + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                   + chunk(b'IDAT', zlib.compress(raw, 9))
                   + chunk(b'IEND', b''))


def capture_run(program, prob, data_dir, shown_dir, width, height):
    """The cells and the cursor of a pane after a run and the next prompt."""
    with tempfile.TemporaryDirectory(prefix='glimrax-picture-') as scratch:
        game = os.path.join(scratch, 'game')
        shutil.copytree(data_dir, game)
        prompt = '$ glimrax %s %s' % (prob, shown_dir)
        with Pane([program, prob, game], width=width, height=height,
                  before=prompt.replace('%', '%%').replace('\\', '\\\\') + '\\r\\n',
                  after='$ ') as pane:
            status = pane.wait()
            if status != 0:
                sys.exit('the run ended with status %d:\n%s' % (status, pane.text()))
            return pane.cells(), pane.cursor()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--program', default='build/glimrax')
    parser.add_argument('--prob', default='1', help='the odds; 1 makes every cloak fail')
    parser.add_argument('--scale', type=int, default=1, help='pixels per font pixel')
    parser.add_argument('--rows', type=int, default=60, help='height of the pane')
    parser.add_argument('data_dir')
    parser.add_argument('out_png')
    args = parser.parse_args()
    reason = tmux_missing()
    if reason:
        sys.exit(reason)
    font = Font(FONT)
    cells, cursor = capture_run(os.path.abspath(args.program), args.prob, args.data_dir,
                                args.data_dir, 80, args.rows)
    used = max([y for y, row in enumerate(cells) if any(c != BLANK for c in row)] + [cursor[1]])
    width, height, picture = render(cells[:used + 1], cursor, font, args.scale)
    os.makedirs(os.path.dirname(os.path.abspath(args.out_png)), exist_ok=True)
    write_png(args.out_png, width, height, picture)
    print('%s: %d x %d pixels, %d rows of the terminal' % (args.out_png, width, height, used + 1))


if __name__ == '__main__':
    main()
