#!/usr/bin/env python3
"""Pictures that declare far more pixels than their bytes hold, written
without decoding them: a gray baseline JPEG (two bits a block), a gray PNG
deflated row by row, a HEIC tile grid pointing at one small tile, and an ID3v2
tag carrying a cover.

    make-hostile-media.py jpeg WIDTH HEIGHT OUT
    make-hostile-media.py png WIDTH HEIGHT OUT
    make-hostile-media.py grid TILE.heic ROWS COLUMNS WIDTH HEIGHT OUT [thumbnail]
    make-hostile-media.py cover PICTURE MIME MP3 OUT
    make-hostile-media.py wav OUT
"""

import struct
import sys
import zlib


def segment(marker, body):
    return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body


def gray_jpeg(width, height):
    # One component, every block a zero DC difference and an end of block,
    # each the single one-bit code of its table: all data bytes are zero.
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = blocks * 2
    data = bytes(bits // 8)
    if bits % 8:
        data += bytes([0xFF >> (bits % 8)])  # the rest of the last byte is padding ones
    one_code = bytes([1] + [0] * 15) + b"\x00"
    return (b"\xff\xd8"
            + segment(0xDB, b"\x00" + bytes([1] * 64))
            + segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
            + segment(0xC4, b"\x00" + one_code)
            + segment(0xC4, b"\x10" + one_code)
            + segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
            + data + b"\xff\xd9")


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def gray_png(width, height):
    packer = zlib.compressobj(9)
    row = bytes(width + 1)
    deflated = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", deflated) + chunk(b"IEND", b""))


def box(kind, body):
    return struct.pack(">I", len(body) + 8) + kind + body


def full_box(kind, version, flags, body):
    return box(kind, struct.pack(">I", (version << 24) | flags) + body)


def children(data):
    at = 0
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + size]
        at += size


def tile_grid(tile_path, rows, columns, width, height, thumbnail=False):
    # heif-enc writes one picture: item 1, its bytes in the mdat at the end.
    top = dict(children(open(tile_path, "rb").read()))
    meta = dict(children(top[b"meta"][4:]))
    iprp = dict(children(meta[b"iprp"]))
    properties = list(children(iprp[b"ipco"]))
    ipma = iprp[b"ipma"]
    tile_associations = ipma[8 + 2 + 1:8 + 2 + 1 + ipma[8 + 2]]
    tile = top[b"mdat"]
    grid = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)

    ipco = box(b"ipco", b"".join(box(kind, body) for kind, body in properties)
               + full_box(b"ispe", 0, 0, struct.pack(">II", width, height)))
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", 2)
                    + struct.pack(">HB", 1, len(tile_associations)) + tile_associations
                    + struct.pack(">HBB", 2, 1, len(properties) + 1))
    infe = full_box(b"infe", 2, 1, struct.pack(">HH4s", 1, 0, b"hvc1") + b"\x00") \
        + full_box(b"infe", 2, 0, struct.pack(">HH4s", 2, 0, b"grid") + b"\x00")
    # With thumbnail, the tile also stands as the grid's stored thumbnail.
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", 2, rows * columns)
                                       + struct.pack(">H", 1) * (rows * columns))
                    + (box(b"thmb", struct.pack(">HHH", 1, 1, 2)) if thumbnail else b""))

    def build(mdat_start):
        iloc = full_box(b"iloc", 0, 0, struct.pack(">BBH", 0x44, 0x00, 2)
                        + struct.pack(">HHHII", 1, 0, 1, mdat_start + 8, len(tile))
                        + struct.pack(">HHHII", 2, 0, 1, mdat_start + 8 + len(tile), len(grid)))
        meta_box = full_box(b"meta", 0, 0, box(b"hdlr", meta[b"hdlr"]) + full_box(b"pitm", 0, 0, struct.pack(">H", 2))
                            + iloc + full_box(b"iinf", 0, 0, struct.pack(">H", 2) + infe) + iref
                            + box(b"iprp", ipco + ipma))
        return box(b"ftyp", top[b"ftyp"]) + meta_box

    head = build(0)
    return build(len(head)) + box(b"mdat", tile + grid)


def syncsafe(value):
    return bytes([(value >> shift) & 0x7F for shift in (21, 14, 7, 0)])


def with_cover(picture, mime, mp3):
    apic = b"\x00" + mime.encode() + b"\x00\x03\x00" + picture
    frame = b"APIC" + struct.pack(">IH", len(apic), 0) + apic
    return b"ID3\x03\x00\x00" + syncsafe(len(frame)) + frame + mp3


def long_wav():
    # 8 kHz mono 16-bit PCM whose header says nearly 4 GB of samples: 74 hours.
    data = 0xFFFFFFD8
    return (b"RIFF" + struct.pack("<I", data + 36) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16)
            + b"data" + struct.pack("<I", data))


def main(args):
    kind = args[0]
    if kind == "jpeg":
        data, out = gray_jpeg(int(args[1]), int(args[2])), args[3]
    elif kind == "png":
        data, out = gray_png(int(args[1]), int(args[2])), args[3]
    elif kind == "grid":
        data, out = tile_grid(args[1], *map(int, args[2:6]), thumbnail=args[7:] == ["thumbnail"]), args[6]
    elif kind == "cover":
        data, out = with_cover(open(args[1], "rb").read(), args[2], open(args[3], "rb").read()), args[4]
    elif kind == "wav":
        data, out = long_wav(), args[1]
    else:
        sys.exit(__doc__)
    with open(out, "wb") as stream:
        stream.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
