#!/usr/bin/env python3
"""Pictures that declare far more pixels than their bytes hold, written
without decoding them: a gray baseline JPEG (two bits a block), a gray PNG
deflated row by row, a HEIC tile grid pointing at one small tile, and an ID3v2
tag carrying a cover.

    make-hostile-media.py jpeg WIDTH HEIGHT OUT
    make-hostile-media.py png WIDTH HEIGHT OUT
    make-hostile-media.py grid TILE.heic ROWS COLUMNS WIDTH HEIGHT OUT [thumbnail] [distinct]
    make-hostile-media.py tiles PREFIX ROWS COLUMNS WIDTH HEIGHT OUT [TRANSFORM...]
    make-hostile-media.py cover PICTURE MIME MP3 OUT
    make-hostile-media.py wav OUT
    make-hostile-media.py heif TILE.heic KIND OUT
    make-hostile-media.py index-bomb MP4 OUT [SAMPLES] [LAYOUT]

tiles makes a grid of tiles each of its own bytes, PREFIX-0.heic row by row,
turned by the TRANSFORMs on the grid in their order: rotate-90 (counter-
clockwise, also 180 and 270), mirror-0 (about the vertical axis), mirror-1.

The heif kinds: descriptor-huge (a grid whose descriptor says 16383 x 16383
while its 'ispe' says 64 x 64), big-tiles-2, big-tiles-16, big-tiles-lying
(grids of tiles whose streams code 8192 x 8192; the last one's 'ispe' says
64 x 64), iden-grid-128, iden-grid-32, grid-of-grids, overlay-grid, cycle,
iden-chain-8 and iden-chain-9 (that many 'iden' items, each naming the next,
over the tile), items-many (an 'iden' of the tile, and 100,000 more item
ids in 'ipma').

The index-bomb layouts: deep (the film's boxes inside four more 'moov' boxes,
its sample table 8 containers deep), crowded (65,537 'free' boxes before the
sample table's own).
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


def tile_grid(tile_path, rows, columns, width, height, thumbnail=False, distinct=False):
    # heif-enc writes one picture: item 1, its bytes in the mdat at the end.
    # Distinct, each tile is an item of its own over the same bytes, as in a
    # photo (readers refuse one item repeated past its picture's size).
    top = dict(children(open(tile_path, "rb").read()))
    meta = dict(children(top[b"meta"][4:]))
    iprp = dict(children(meta[b"iprp"]))
    properties = list(children(iprp[b"ipco"]))
    ipma = iprp[b"ipma"]
    tile_associations = ipma[8 + 2 + 1:8 + 2 + 1 + ipma[8 + 2]]
    tile = top[b"mdat"]
    tiles = list(range(1, rows * columns + 1)) if distinct else [1]
    grid_id = len(tiles) + 1
    references = tiles if distinct else tiles * (rows * columns)
    grid = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)

    ipco = box(b"ipco", b"".join(box(kind, body) for kind, body in properties)
               + full_box(b"ispe", 0, 0, struct.pack(">II", width, height)))
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", len(tiles) + 1)
                    + b"".join(struct.pack(">HB", item, len(tile_associations)) + tile_associations for item in tiles)
                    + struct.pack(">HBB", grid_id, 1, len(properties) + 1))
    infe = b"".join(full_box(b"infe", 2, 1, struct.pack(">HH4s", item, 0, b"hvc1") + b"\x00") for item in tiles) \
        + full_box(b"infe", 2, 0, struct.pack(">HH4s", grid_id, 0, b"grid") + b"\x00")
    # With thumbnail, the tile also stands as the grid's stored thumbnail.
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", grid_id, len(references))
                                       + b"".join(struct.pack(">H", item) for item in references))
                    + (box(b"thmb", struct.pack(">HHH", 1, 1, grid_id)) if thumbnail else b""))

    def build(mdat_start):
        iloc = full_box(b"iloc", 0, 0, struct.pack(">BBH", 0x44, 0x00, len(tiles) + 1)
                        + b"".join(struct.pack(">HHHII", item, 0, 1, mdat_start + 8, len(tile)) for item in tiles)
                        + struct.pack(">HHHII", grid_id, 0, 1, mdat_start + 8 + len(tile), len(grid)))
        meta_box = full_box(b"meta", 0, 0, box(b"hdlr", meta[b"hdlr"])
                            + full_box(b"pitm", 0, 0, struct.pack(">H", grid_id))
                            + iloc + full_box(b"iinf", 0, 0, struct.pack(">H", len(tiles) + 1) + infe) + iref
                            + box(b"iprp", ipco + ipma))
        return box(b"ftyp", top[b"ftyp"]) + meta_box

    head = build(0)
    return build(len(head)) + box(b"mdat", tile + grid)


def own_tiles(prefix, rows, columns, width, height, transforms):
    # Each tile its own item, properties and bytes; the grid last.
    count = rows * columns
    grid_id = count + 1
    properties, associations, datas = [], [], []
    for index in range(count):
        top = dict(children(open("%s-%d.heic" % (prefix, index), "rb").read()))
        meta = dict(children(top[b"meta"][4:]))
        iprp = dict(children(meta[b"iprp"]))
        ipma = iprp[b"ipma"]
        offset = len(properties)
        associations.append(bytes(((byte & 0x80) | ((byte & 0x7F) + offset))
                                  for byte in ipma[8 + 2 + 1:8 + 2 + 1 + ipma[8 + 2]]))
        properties += list(children(iprp[b"ipco"]))
        datas.append(top[b"mdat"])
        ftyp, hdlr = top[b"ftyp"], meta[b"hdlr"]
    grid_properties = [full_box(b"ispe", 0, 0, struct.pack(">II", width, height))]
    for transform in transforms:
        kind, value = transform.split("-")
        grid_properties.append(box(b"irot", bytes([int(value) // 90])) if kind == "rotate"
                               else box(b"imir", bytes([int(value)])))
    grid_associations = bytes(range(len(properties) + 1, len(properties) + 1 + len(grid_properties)))
    ipco = box(b"ipco", b"".join(box(kind, body) for kind, body in properties) + b"".join(grid_properties))
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", grid_id)
                    + b"".join(struct.pack(">HB", item + 1, len(associations[item])) + associations[item]
                               for item in range(count))
                    + struct.pack(">HB", grid_id, len(grid_associations)) + grid_associations)
    infe = b"".join(full_box(b"infe", 2, 1, struct.pack(">HH4s", item + 1, 0, b"hvc1") + b"\x00")
                    for item in range(count)) \
        + full_box(b"infe", 2, 0, struct.pack(">HH4s", grid_id, 0, b"grid") + b"\x00")
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", grid_id, count)
                                       + b"".join(struct.pack(">H", item + 1) for item in range(count))))
    grid = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)

    def build(mdat_start):
        at, entries = mdat_start + 8, b""
        for item, data in enumerate(datas + [grid]):
            entries += struct.pack(">HHHII", item + 1, 0, 1, at, len(data))
            at += len(data)
        iloc = full_box(b"iloc", 0, 0, struct.pack(">BBH", 0x44, 0x00, grid_id) + entries)
        meta_box = full_box(b"meta", 0, 0, box(b"hdlr", hdlr) + full_box(b"pitm", 0, 0, struct.pack(">H", grid_id))
                            + iloc + full_box(b"iinf", 0, 0, struct.pack(">H", grid_id) + infe) + iref
                            + box(b"iprp", ipco + ipma))
        return box(b"ftyp", ftyp) + meta_box

    head = build(0)
    return build(len(head)) + box(b"mdat", b"".join(datas) + grid)


class Bits:
    def __init__(self, data=b""):
        self.bits = "".join(format(byte, "08b") for byte in data)
        self.at = 0

    def read(self, count):
        value = int(self.bits[self.at:self.at + count] or "0", 2)
        self.at += count
        return value

    def golomb(self):
        zeros = 0
        while self.read(1) == 0:
            zeros += 1
        return (1 << zeros) - 1 + self.read(zeros)


def golomb_bits(value):
    code = format(value + 1, "b")
    return "0" * (len(code) - 1) + code


def unescape(payload):
    out, zeros = bytearray(), 0
    for byte in payload:
        if zeros >= 2 and byte == 3:
            zeros = 0
            continue
        out.append(byte)
        zeros = zeros + 1 if byte == 0 else 0
    return bytes(out)


def escape(payload):
    out, zeros = bytearray(), 0
    for byte in payload:
        if zeros >= 2 and byte <= 3:
            out.append(3)
            zeros = 0
        out.append(byte)
        zeros = zeros + 1 if byte == 0 else 0
    return bytes(out)


def sps_with_size(nal, width, height):
    # The HEVC sequence parameter set coding another picture size: what a
    # decoder allocates for, whatever the slices hold.
    bits = Bits(unescape(nal[2:]))
    bits.read(4)
    sub_layers = bits.read(3)
    bits.read(1 + 96)
    present = [(bits.read(1), bits.read(1)) for _ in range(sub_layers)]
    if sub_layers:
        bits.read(2 * (8 - sub_layers))
    for profile, level in present:
        bits.read(88 * profile + 8 * level)
    bits.golomb()
    if bits.golomb() == 3:
        bits.read(1)
    start = bits.at
    bits.golomb()
    bits.golomb()
    rest = bits.bits[bits.at:].rstrip("0")[:-1]  # without the stop bit and its padding
    out = bits.bits[:start] + golomb_bits(width) + golomb_bits(height) + rest + "1"
    out += "0" * (-len(out) % 8)
    return nal[:2] + escape(int(out, 2).to_bytes(len(out) // 8, "big"))


def hvcc_with_size(hvcc, width, height):
    out, at = bytearray(hvcc[:23]), 23
    for _ in range(hvcc[22]):
        kind, units = hvcc[at], struct.unpack(">H", hvcc[at + 1:at + 3])[0]
        out += hvcc[at:at + 3]
        at += 3
        for _ in range(units):
            length = struct.unpack(">H", hvcc[at:at + 2])[0]
            nal = hvcc[at + 2:at + 2 + length]
            if kind & 0x3F == 33:
                nal = sps_with_size(nal, width, height)
            out += struct.pack(">H", len(nal)) + nal
            at += 2 + length
    return bytes(out)


def heif_items(tile_path, derived, primary, tile_size=None, tile_ispe=None, extra_items=0):
    """A HEIF of one tile (item 1) and derived items: (id, type, references,
    descriptor bytes or None, (width, height) of its 'ispe'); extra_items more
    ids in 'ipma', each without properties."""
    top = dict(children(open(tile_path, "rb").read()))
    meta = dict(children(top[b"meta"][4:]))
    iprp = dict(children(meta[b"iprp"]))
    properties = []
    for kind, body in children(iprp[b"ipco"]):
        if kind == b"hvcC" and tile_size:
            body = hvcc_with_size(body, *tile_size)
        if kind == b"ispe" and tile_ispe:
            body = body[:4] + struct.pack(">II", *tile_ispe)
        properties.append((kind, body))
    ipma = iprp[b"ipma"]
    tile_associations = ipma[8 + 2 + 1:8 + 2 + 1 + ipma[8 + 2]]
    tile = top[b"mdat"]
    ipco = box(b"ipco", b"".join(box(kind, body) for kind, body in properties)
               + b"".join(full_box(b"ispe", 0, 0, struct.pack(">II", *size)) for _, _, _, _, size in derived))
    # Version 1 has 32-bit item ids.
    item_id = ">I" if extra_items else ">H"
    ipma = full_box(b"ipma", 1 if extra_items else 0, 0, struct.pack(">I", 1 + len(derived) + extra_items)
                    + struct.pack(item_id, 1) + bytes([len(tile_associations)]) + tile_associations
                    + b"".join(struct.pack(item_id, item) + bytes([1, len(properties) + 1 + i])
                               for i, (item, _, _, _, _) in enumerate(derived))
                    + b"".join(struct.pack(item_id, 1000 + n) + b"\x00" for n in range(extra_items)))
    infe = full_box(b"infe", 2, 1, struct.pack(">HH4s", 1, 0, b"hvc1") + b"\x00") + b"".join(
        full_box(b"infe", 2, 0, struct.pack(">HH4s", item, 0, kind) + b"\x00") for item, kind, _, _, _ in derived)
    iref = full_box(b"iref", 0, 0, b"".join(
        box(b"dimg", struct.pack(">HH", item, len(refs)) + b"".join(struct.pack(">H", ref) for ref in refs))
        for item, _, refs, _, _ in derived))
    stored = [(1, tile)] + [(item, data) for item, _, _, data, _ in derived if data is not None]

    def build(mdat_start):
        entries, offset = b"", mdat_start + 8
        for item, data in stored:
            entries += struct.pack(">HHHII", item, 0, 1, offset, len(data))
            offset += len(data)
        iloc = full_box(b"iloc", 0, 0, struct.pack(">BBH", 0x44, 0x00, len(stored)) + entries)
        meta_box = full_box(b"meta", 0, 0, box(b"hdlr", meta[b"hdlr"])
                            + full_box(b"pitm", 0, 0, struct.pack(">H", primary))
                            + iloc + full_box(b"iinf", 0, 0, struct.pack(">H", 1 + len(derived)) + infe) + iref
                            + box(b"iprp", ipco + ipma))
        return box(b"ftyp", top[b"ftyp"]) + meta_box

    head = build(0)
    return build(len(head)) + box(b"mdat", b"".join(data for _, data in stored))


def grid_descriptor(rows, columns, width, height):
    if max(width, height) > 0xFFFF:
        return struct.pack(">BBBBII", 0, 1, rows - 1, columns - 1, width, height)
    return struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)


def hostile_heif(tile_path, kind):
    def grid(item, rows, columns, ref, side):
        size = (columns * side, rows * side)
        return (item, b"grid", [ref] * (rows * columns), grid_descriptor(rows, columns, *size), size)

    big = (8192, 8192)
    if kind == "descriptor-huge":
        return heif_items(tile_path, [(2, b"grid", [1], grid_descriptor(1, 1, 16383, 16383), (64, 64))], 2)
    if kind in ("big-tiles-2", "big-tiles-16"):
        count = 2 if kind == "big-tiles-2" else 16
        return heif_items(tile_path, [grid(2, count, count, 1, 8192)], 2, tile_size=big, tile_ispe=big)
    if kind == "big-tiles-lying":
        return heif_items(tile_path, [grid(2, 2, 2, 1, 64)], 2, tile_size=big)
    # The primary item comes first (item 2), as readers list pictures by item.
    if kind in ("iden-grid-128", "iden-grid-32"):
        count = 128 if kind == "iden-grid-128" else 32
        return heif_items(tile_path, [(2, b"iden", [3], b"", (count * 64,) * 2), grid(3, count, count, 1, 64)], 2)
    if kind == "grid-of-grids":
        return heif_items(tile_path, [grid(2, 8, 8, 3, 1024), grid(3, 16, 16, 1, 64)], 2)
    if kind == "overlay-grid":
        overlay = struct.pack(">BB4HHH", 0, 0, 0, 0, 0, 0xFFFF, 8192, 8192) + struct.pack(">hh", 0, 0)
        return heif_items(tile_path, [(2, b"iovl", [3], overlay, (8192, 8192)), grid(3, 128, 128, 1, 64)], 2)
    if kind in ("iden-chain-8", "iden-chain-9"):
        count = int(kind[-1])
        return heif_items(tile_path, [(item, b"iden", [item + 1 if item <= count else 1], b"", (64, 64))
                                      for item in range(2, count + 2)], 2)
    if kind == "items-many":
        return heif_items(tile_path, [(2, b"iden", [1], b"", (64, 64))], 2, extra_items=100000)
    if kind == "cycle":
        return heif_items(tile_path, [(2, b"iden", [3], b"", (128, 64)),
                                      (3, b"grid", [1, 2], grid_descriptor(1, 2, 128, 64), (128, 64))], 2)
    sys.exit(__doc__)


def tree(data):
    # ISO boxes as [kind, children or body], containers opened.
    nodes = []
    for kind, body in children(data):
        opened = kind in (b"moov", b"trak", b"mdia", b"minf", b"stbl")
        nodes.append([kind, tree(body) if opened else body])
    return nodes


def flatten(nodes):
    return b"".join(box(kind, flatten(body) if isinstance(body, list) else body) for kind, body in nodes)


def index_bomb(mp4, samples=80 * 1000 * 1000, layout=""):
    # The video track declares 80 million 1-byte samples in its one chunk.
    # The mdat comes first, so its chunk offsets stay as they are.
    nodes = tree(mp4)
    moov = next(body for kind, body in nodes if kind == b"moov")
    for trak in (body for kind, body in moov if kind == b"trak"):
        stbl = next(body for kind, body in next(body for kind, body in next(
            body for kind, body in trak if kind == b"mdia") if kind == b"minf") if kind == b"stbl")
        offset = next(body for kind, body in stbl if kind == b"stco")[8:12]
        stbl[:] = [node for node in stbl if node[0] in (b"stsd",)] + [
            [b"stts", struct.pack(">III", 0, 1, samples) + struct.pack(">I", 1)],
            [b"stsc", struct.pack(">IIIII", 0, 1, 1, samples, 1)],
            [b"stsz", struct.pack(">III", 0, 1, samples)],
            [b"stco", struct.pack(">II", 0, 1) + offset]]
        if layout == "crowded":
            stbl[1:1] = [[b"free", b""]] * 65537
    if layout == "deep":
        for _ in range(4):
            moov[:] = [[b"moov", list(moov)]]
    return flatten(nodes)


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
        data, out = tile_grid(args[1], *map(int, args[2:6]), thumbnail="thumbnail" in args[7:],
                              distinct="distinct" in args[7:]), args[6]
    elif kind == "tiles":
        data, out = own_tiles(args[1], *map(int, args[2:6]), args[7:]), args[6]
    elif kind == "cover":
        data, out = with_cover(open(args[1], "rb").read(), args[2], open(args[3], "rb").read()), args[4]
    elif kind == "wav":
        data, out = long_wav(), args[1]
    elif kind == "heif":
        data, out = hostile_heif(args[1], args[2]), args[3]
    elif kind == "index-bomb":
        data, out = index_bomb(open(args[1], "rb").read(), *map(int, args[3:4]), *args[4:5]), args[2]
    else:
        sys.exit(__doc__)
    with open(out, "wb") as stream:
        stream.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
