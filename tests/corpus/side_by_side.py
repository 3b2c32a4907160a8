#!/usr/bin/env python3
"""Two pictures side by side in one small PNG, without ImageMagick's +append.

    side_by_side.py OUT.png LEFT RIGHT [--crop-left X,Y,W,H] [--crop-right X,Y,W,H] [--height H]

LEFT and RIGHT are PNG or PPM files (a PNG is read through `convert FILE.png ppm:-`);
each is cut to its crop, scaled to the height (nearest pixel) and put beside the other
with a grey gap.
"""
import argparse
import struct
import subprocess
import zlib


def read_ppm(data):
    parts, at = [], 0
    while len(parts) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[at:end])
        at = end
    assert parts[0] == b'P6' and parts[3] == b'255', 'an 8-bit P6 picture'
    w, h = int(parts[1]), int(parts[2])
    pixels = data[at + 1:at + 1 + w * h * 3]
    return w, h, [pixels[y * w * 3:(y + 1) * w * 3] for y in range(h)]


def load(path):
    data = open(path, 'rb').read()
    if data.startswith(b'\x89PNG'):
        data = subprocess.run(['convert', path, 'ppm:-'], capture_output=True, check=True).stdout
    return read_ppm(data)


def crop(pic, box):
    w, h, rows = pic
    if not box:
        return pic
    x, y, cw, ch = box
    cw, ch = min(cw, w - x), min(ch, h - y)
    return cw, ch, [r[x * 3:(x + cw) * 3] for r in rows[y:y + ch]]


def scale(pic, height):
    w, h, rows = pic
    nw = max(1, round(w * height / h))
    out = []
    for y in range(height):
        src = rows[min(h - 1, y * h // height)]
        out.append(b''.join(src[(x * w // nw) * 3:(x * w // nw) * 3 + 3] for x in range(nw)))
    return nw, height, out


def write_png(path, w, h, rows):
    raw = b''.join(b'\x00' + r for r in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def box(text):
    return tuple(int(v) for v in text.split(',')) if text else None


def main():
    a = argparse.ArgumentParser()
    a.add_argument('out')
    a.add_argument('left')
    a.add_argument('right')
    a.add_argument('--crop-left')
    a.add_argument('--crop-right')
    a.add_argument('--height', type=int, default=600)
    o = a.parse_args()
    left = scale(crop(load(o.left), box(o.crop_left)), o.height)
    right = scale(crop(load(o.right), box(o.crop_right)), o.height)
    gap = 12
    rows = [left[2][y] + b'\x99' * (gap * 3) + right[2][y] for y in range(o.height)]
    write_png(o.out, left[0] + gap + right[0], o.height, rows)


if __name__ == '__main__':
    main()
