#!/usr/bin/env python3
"""Pictures that declare far more pixels than their bytes hold, written
without decoding them: a gray baseline JPEG (two bits a block), a gray PNG
deflated row by row, a HEIC tile grid pointing at one small tile, and an ID3v2
tag carrying a cover.

    make-hostile-media.py jpeg WIDTH HEIGHT OUT
    make-hostile-media.py png WIDTH HEIGHT OUT [rgba]
    make-hostile-media.py grid TILE.heic ROWS COLUMNS WIDTH HEIGHT OUT [thumbnail | thumbnail=PICTURE.heic] [distinct]
    make-hostile-media.py tiles PREFIX ROWS COLUMNS WIDTH HEIGHT OUT [TRANSFORM...]
    make-hostile-media.py photo TILES.hevc TILE.heic ROWS COLUMNS WIDTH HEIGHT OUT [thumbnail=PICTURE.heic] [TRANSFORM...]
    make-hostile-media.py cover PICTURE MIME MP3 OUT
    make-hostile-media.py wav OUT
    make-hostile-media.py heif TILE.heic KIND OUT
    make-hostile-media.py index-bomb MP4 OUT [SAMPLES] [LAYOUT]
    make-hostile-media.py heif-movie HEIC MP4 OUT [FRAME.png]
    make-hostile-media.py declared KIND OUT [INPUT]
    make-hostile-media.py batch

batch reads such commands from its input, one a line (# starts a comment),
and makes them in one run: each start of the interpreter costs a good part
of a second.

heif-movie appends the boxes of MP4 (a movie of one PNG frame, its moov
before its mdat) after the HEIC: a HEIF file to libheif, a movie to FFmpeg.
Its frame is FRAME.png where one is given.

grid's thumbnail is the tile itself; thumbnail=PICTURE.heic stores that
picture as the grid's thumbnail, as phones do.

tiles makes a grid of tiles each of its own bytes, PREFIX-0.heic row by row,
turned by the TRANSFORMs on the grid in their order: rotate-90 (counter-
clockwise, also 180 and 270), mirror-0 (about the vertical axis), mirror-1.

photo makes a grid as a phone's camera writes it: the tiles row by row, each
an item of its own bytes sharing one set of properties, and the picture given
as its stored thumbnail, both turned by the TRANSFORMs (as tiles' are). The
tiles are the pictures of TILES.hevc, an Annex B stream of intra pictures of
one encoder run; their properties TILE.heic's, a picture of the tiles' size,
with the stream's parameter sets in its 'hvcC'.

The heif kinds: descriptor-huge (a grid whose descriptor says 16383 x 16383
while its 'ispe' says 64 x 64), big-tiles-2, big-tiles-16, big-tiles-lying
(grids of tiles whose streams code 8192 x 8192; the last one's 'ispe' says
64 x 64), iden-grid-128, iden-grid-32, grid-of-grids, overlay-grid, cycle,
iden-chain-8 and iden-chain-9 (that many 'iden' items, each naming the next,
over the tile), items-many and items-huge (an 'iden' of the tile, and
100,000 or 3 million more item ids in 'ipma').

The index-bomb layouts: deep (the film's boxes inside four more 'moov' boxes,
its sample table 8 containers deep), crowded (65,537 'free' boxes before the
sample table's own), short-stsz (a table of every sample's size in a box
holding none of them).

The declared kinds, each a small file declaring a large cost, made from the
INPUT ffmpeg wrote where one is named: edit-list (an MP4 whose track has
400,000 edits), traks (an MP4 of 1,000 copies of its track), png-iccp and
png-ztxt (a PNG whose profile or text inflates to 768 MB), png-16bit (a 16-bit
RGBA PNG of 8192 x 8192), flac-cover (a FLAC with that PNG as its picture),
flac-comments (300,000 distinct comments), mkv-tags (200,000 Matroska tags),
mp3-txxx (100,000 ID3 TXXX frames), exif-blocks (a JPEG of 200 EXIF blocks
of 5,000 tags), jpeg-progressive WIDTH (a progressive JPEG of WIDTH x WIDTH,
one DC scan), webp-lossless and gif-huge (8192 x 8192 in a few bytes),
opus-packets (5.1 million one-byte Opus packets in Ogg), amr-no-data (8 million
AMR frames without data), caf-declared (a CAF of one packet declaring
11,125 s), gif-frames (a GIF of a million frames), heif-sps-second,
heif-sps-in-data and heif-av01 (256 tiles whose 'ispe' says 64 x 64 while each
codes 8192 x 8192: by a second SPS in 'hvcC', by parameter sets before the
tile's slices, or by an AV1 sequence header), heif-sps-long-in-data (the same
coding 1024 x 1024 by parameter sets before the slices, the SPS of 5,000
bytes), heif-nal-empty (an 'hvcC' of 4.2 million empty NAL units).
"""

import array
import re
import shlex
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


def deflated_zeros(count):
    # A zlib stream of count zero bytes, without deflating them all: a fully
    # flushed block of zeros deflates to the same bytes each time, so one is
    # made and repeated. Zeros leave Adler-32's first sum at 1.
    block = 1 << 20
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    repeated = packer.compress(bytes(block)) + packer.flush(zlib.Z_FULL_FLUSH)
    last = zlib.compressobj(9, zlib.DEFLATED, -15)
    tail = last.compress(bytes(count % block)) + last.flush()
    return b"\x78\xda" + repeated * (count // block) + tail + struct.pack(">HH", count % 65521, 1)


def gray_png(width, height, rgba=False):
    # Rows of zeros, each after its filter byte (none): black, or transparent.
    depth = 4 if rgba else 1
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if rgba else 0, 0, 0, 0))
            + chunk(b"IDAT", deflated_zeros((width * depth + 1) * height)) + chunk(b"IEND", b""))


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


def picture_parts(path):
    # One picture as heif-enc writes it: its properties, the property indexes
    # of its 'ipma' entry (1-based, with the essential bit), and its bytes.
    top = dict(children(open(path, "rb").read()))
    meta = dict(children(top[b"meta"][4:]))
    iprp = dict(children(meta[b"iprp"]))
    ipma = iprp[b"ipma"]
    return (top, meta, list(children(iprp[b"ipco"])), ipma[8 + 2 + 1:8 + 2 + 1 + ipma[8 + 2]], top[b"mdat"])


def transform_boxes(transforms):
    # rotate-90 (counter-clockwise, also 180 and 270), mirror-0 (about the vertical axis), mirror-1.
    boxes = []
    for transform in transforms:
        kind, value = transform.split("-")
        boxes.append(box(b"irot", bytes([int(value) // 90])) if kind == "rotate" else box(b"imir", bytes([int(value)])))
    return boxes


def tile_grid(tile, rows, columns, width, height, thumbnail=False, distinct=False, own_bytes=None, transforms=()):
    # heif-enc writes one picture: item 1, its bytes in the mdat at the end.
    # Distinct, each tile is an item of its own over the same bytes, as in a
    # photo (readers refuse one item repeated past its picture's size); with
    # own_bytes, each over its own bytes.
    # thumbnail True: the tile also stands as the grid's stored thumbnail; a
    # path: that picture is the thumbnail, an item of its own after the grid.
    # The tile is a path or its picture_parts. The transforms turn the grid
    # and its own thumbnail.
    top, meta, properties, tile_associations, tile = picture_parts(tile) if isinstance(tile, str) else tile
    tiles = list(range(1, rows * columns + 1)) if distinct or own_bytes else [1]
    datas = own_bytes or [tile] * len(tiles)
    grid_id = len(tiles) + 1
    references = tiles if len(tiles) > 1 else tiles * (rows * columns)
    grid = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)
    own_thumbnail = isinstance(thumbnail, str)
    thumbnail_id = grid_id + 1 if own_thumbnail else 1
    thumbnail_properties, thumbnail_associations, thumbnail_data = [], b"", b""
    turns = transform_boxes(transforms)
    turn_indexes = bytes(range(len(properties) + 2, len(properties) + 2 + len(turns)))
    if own_thumbnail:
        _, _, thumbnail_properties, associations, thumbnail_data = picture_parts(thumbnail)
        offset = len(properties) + 1 + len(turns)
        thumbnail_associations = bytes(((byte & 0x80) | ((byte & 0x7F) + offset)) for byte in associations) \
            + turn_indexes

    ipco = box(b"ipco", b"".join(box(kind, body) for kind, body in properties)
               + full_box(b"ispe", 0, 0, struct.pack(">II", width, height)) + b"".join(turns)
               + b"".join(box(kind, body) for kind, body in thumbnail_properties))
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", len(tiles) + 1 + own_thumbnail)
                    + b"".join(struct.pack(">HB", item, len(tile_associations)) + tile_associations for item in tiles)
                    + struct.pack(">HBB", grid_id, 1 + len(turns), len(properties) + 1) + turn_indexes
                    + (struct.pack(">HB", thumbnail_id, len(thumbnail_associations)) + thumbnail_associations
                       if own_thumbnail else b""))
    infe = b"".join(full_box(b"infe", 2, 1, struct.pack(">HH4s", item, 0, b"hvc1") + b"\x00") for item in tiles) \
        + full_box(b"infe", 2, 0, struct.pack(">HH4s", grid_id, 0, b"grid") + b"\x00") \
        + (full_box(b"infe", 2, 0, struct.pack(">HH4s", thumbnail_id, 0, b"hvc1") + b"\x00") if own_thumbnail else b"")
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", grid_id, len(references))
                                       + b"".join(struct.pack(">H", item) for item in references))
                    + (box(b"thmb", struct.pack(">HHH", thumbnail_id, 1, grid_id)) if thumbnail else b""))
    items = len(tiles) + 1 + own_thumbnail

    def build(mdat_start):
        at = mdat_start + 8
        # Repeated bytes are stored once.
        stored = datas if own_bytes else [tile]
        starts = [at + sum(len(data) for data in stored[:index]) for index in range(len(stored))]
        end = at + sum(len(data) for data in stored)
        iloc = full_box(b"iloc", 0, 0, struct.pack(">BBH", 0x44, 0x00, items)
                        + b"".join(struct.pack(">HHHII", item, 0, 1, starts[index if own_bytes else 0],
                                               len(datas[index])) for index, item in enumerate(tiles))
                        + struct.pack(">HHHII", grid_id, 0, 1, end, len(grid))
                        + (struct.pack(">HHHII", thumbnail_id, 0, 1, end + len(grid), len(thumbnail_data))
                           if own_thumbnail else b""))
        meta_box = full_box(b"meta", 0, 0, box(b"hdlr", meta[b"hdlr"])
                            + full_box(b"pitm", 0, 0, struct.pack(">H", grid_id))
                            + iloc + full_box(b"iinf", 0, 0, struct.pack(">H", items) + infe) + iref
                            + box(b"iprp", ipco + ipma))
        return box(b"ftyp", top[b"ftyp"]) + meta_box

    head = build(0)
    return build(len(head)) + box(b"mdat", b"".join(datas if own_bytes else [tile]) + grid + thumbnail_data)


def annexb_units(data):
    # The NAL units of an Annex B stream, without their start codes.
    starts = [match.end() for match in re.finditer(b"\x00\x00\x01", data)]
    ends = [start - 3 for start in starts[1:]] + [len(data)]
    return [data[start:end].rstrip(b"\x00") for start, end in zip(starts, ends)]


def stream_pictures(hevc):
    # The parameter sets of an HEVC stream, and each picture's slices with
    # 4-byte lengths as a HEIF item holds them.
    parameters, pictures = {}, []
    for unit in annexb_units(hevc):
        kind = unit[0] >> 1 & 0x3F
        if kind in (32, 33, 34):
            parameters.setdefault(kind, unit)
        elif kind < 32:
            if unit[2] & 0x80:  # the first slice of a picture
                pictures.append(b"")
            pictures[-1] += struct.pack(">I", len(unit)) + unit
    return parameters, pictures


def photo_grid(hevc, tile_path, rows, columns, width, height, thumbnail, transforms=()):
    # Tiles encoded alike share one set of properties, as a camera's do.
    parameters, pictures = stream_pictures(open(hevc, "rb").read())
    if len(pictures) != rows * columns:
        sys.exit("photo: %d pictures for %d tiles" % (len(pictures), rows * columns))
    top, meta, properties, associations, _ = picture_parts(tile_path)
    head, units = nal_arrays(dict(properties)[b"hvcC"])
    hvcc = hvcc_of(head, [(kind, parameters.get(kind & 0x3F, unit)) for kind, unit in units])
    properties = [(kind, hvcc if kind == b"hvcC" else body) for kind, body in properties]
    return tile_grid((top, meta, properties, associations, pictures[0]), rows, columns, width, height,
                     thumbnail=thumbnail, own_bytes=pictures, transforms=transforms)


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
    grid_properties = [full_box(b"ispe", 0, 0, struct.pack(">II", width, height))] + transform_boxes(transforms)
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
                    + unassociated_items(1000, extra_items))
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


def unassociated_items(first, count):
    # 'ipma' entries of 32-bit ids from first on, each of no property: five
    # bytes an item, laid out by slices rather than packed one at a time.
    ids = array.array("I", range(first, first + count))
    if sys.byteorder == "little":
        ids.byteswap()
    ids = ids.tobytes()
    entries = bytearray(5 * count)
    for at in range(4):
        entries[at::5] = ids[at::4]
    return bytes(entries)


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
    if kind in ("items-many", "items-huge"):
        extra = 100000 if kind == "items-many" else 3000000
        return heif_items(tile_path, [(2, b"iden", [1], b"", (64, 64))], 2, extra_items=extra)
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
        if layout == "short-stsz":
            # Each sample's size, declared without one of them held.
            stbl[3] = [b"stsz", struct.pack(">III", 0, 0, samples)]
    if layout == "deep":
        for _ in range(4):
            moov[:] = [[b"moov", list(moov)]]
    return flatten(nodes)


def with_frame(nodes, frame, width, height):
    # A movie of one frame and its moov before its mdat, the frame replaced
    # by another of the same kind: the sample's size, the sample entry's and
    # the track's sides follow it; the chunk stays where it was.
    moov = next(body for kind, body in nodes if kind == b"moov")
    trak = next(body for kind, body in moov if kind == b"trak")
    tkhd = next(node for node in trak if node[0] == b"tkhd")
    tkhd[1] = tkhd[1][:-8] + struct.pack(">II", width << 16, height << 16)
    stbl = next(body for kind, body in next(body for kind, body in next(
        body for kind, body in trak if kind == b"mdia") if kind == b"minf") if kind == b"stbl")
    stsd = next(node for node in stbl if node[0] == b"stsd")
    # The visual sample entry's sides, after its header and 24 bytes of fields.
    stsd[1] = stsd[1][:40] + struct.pack(">HH", width, height) + stsd[1][44:]
    stsz = next(node for node in stbl if node[0] == b"stsz")
    at = 4 if struct.unpack(">I", stsz[1][4:8])[0] else 12
    stsz[1] = stsz[1][:at] + struct.pack(">I", len(frame)) + stsz[1][at + 4:]
    mdat = next(node for node in nodes if node[0] == b"mdat")
    mdat[1] = frame
    return nodes


def heif_movie(heif, mp4, frame=None):
    # The movie's ftyp goes; its chunks move by what comes before them now.
    nodes = [node for node in tree(mp4) if node[0] != b"ftyp"]
    if frame:
        width, height = struct.unpack(">II", frame[16:24])
        nodes = with_frame(nodes, frame, width, height)
    shift = len(heif) - struct.unpack(">I", mp4[:4])[0]
    moov = next(body for kind, body in nodes if kind == b"moov")
    for trak in (body for kind, body in moov if kind == b"trak"):
        stbl = next(body for kind, body in next(body for kind, body in next(
            body for kind, body in trak if kind == b"mdia") if kind == b"minf") if kind == b"stbl")
        stco = next(node for node in stbl if node[0] == b"stco")
        count = struct.unpack(">I", stco[1][4:8])[0]
        offsets = struct.unpack(">%dI" % count, stco[1][8:8 + 4 * count])
        stco[1] = stco[1][:8] + struct.pack(">%dI" % count, *(offset + shift for offset in offsets))
    return heif + flatten(nodes)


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


def heif_tile(tile_path, tile_size=None, tile_ispe=None):
    # The tile's properties, its associations and its bytes.
    top = dict(children(open(tile_path, "rb").read()))
    meta = dict(children(top[b"meta"][4:]))
    iprp = dict(children(meta[b"iprp"]))
    ipma = iprp[b"ipma"]
    return top, meta, list(children(iprp[b"ipco"])), ipma[8 + 2 + 1:8 + 2 + 1 + ipma[8 + 2]], top[b"mdat"]


def nal_arrays(hvcc):
    # The hvcC's header and its NAL units as (array kind, unit) pairs.
    units, at = [], 23
    for _ in range(hvcc[22]):
        kind, count = hvcc[at], struct.unpack(">H", hvcc[at + 1:at + 3])[0]
        at += 3
        for _ in range(count):
            length = struct.unpack(">H", hvcc[at:at + 2])[0]
            units.append((kind, hvcc[at + 2:at + 2 + length]))
            at += 2 + length
    return hvcc[:22], units


def hvcc_of(head, units):
    kinds = []
    for kind, _ in units:
        if kind not in kinds:
            kinds.append(kind)
    out = bytearray(head) + bytes([len(kinds)])
    for kind in kinds:
        own = [unit for k, unit in units if k == kind]
        out += struct.pack(">BH", kind, len(own)) + b"".join(struct.pack(">H", len(unit)) + unit for unit in own)
    return bytes(out)


def av1_sequence_with_size(obu, width, height):
    # A reduced still-picture sequence header (as AVIF encoders write one)
    # coding another picture size.
    header_size = 1 + (obu[0] >> 2 & 1)
    length, at = 0, header_size
    for shift in range(0, 56, 7):
        length |= (obu[at] & 0x7F) << shift
        at += 1
        if not obu[at - 1] & 0x80:
            break
    bits = Bits(obu[at:at + length])
    bits.read(3)
    bits.read(1)
    if not bits.read(1):
        sys.exit("the AV1 sequence header is not a reduced still-picture one")
    bits.read(5)
    width_bits, height_bits = bits.read(4) + 1, bits.read(4) + 1
    bits.read(width_bits + height_bits)
    rest = bits.bits[bits.at:].rstrip("0")[:-1]
    out = bits.bits[:bits.at - width_bits - height_bits - 8] + format(12, "04b") + format(12, "04b") \
        + format(width - 1, "013b") + format(height - 1, "013b") + rest + "1"
    out += "0" * (-len(out) % 8)
    payload = int(out, 2).to_bytes(len(out) // 8, "big")
    size = bytearray()
    value = len(payload)
    while True:
        size.append((value & 0x7F) | (0x80 if value >> 7 else 0))
        value >>= 7
        if not value:
            break
    return obu[:header_size] + bytes(size) + payload


def lying_tiles(tile_path, kind):
    # 16 x 16 tiles of one item, each coding 8192 x 8192 (or 1024 x 1024) while 'ispe' says 64 x 64.
    top, meta, properties, associations, tile = heif_tile(tile_path)
    long_set = kind == "heif-sps-long-in-data"
    big = (1024, 1024) if long_set else (8192, 8192)
    item_type = b"av01" if kind == "heif-av01" else b"hvc1"
    changed = []
    for name, body in properties:
        if name == b"hvcC":
            head, units = nal_arrays(body)
            sps = next(unit for k, unit in units if k & 0x3F == 33)
            if kind == "heif-sps-second":
                units.append((33, sps_with_size(sps, *big)))
            elif kind in ("heif-sps-in-data", "heif-sps-long-in-data"):
                sets = [sps_with_size(unit, *big) if k & 0x3F == 33 else unit for k, unit in units]
                # Bytes after the set's own, which a decoder reads past.
                sets = [unit + bytes(5000 - len(unit)) if long_set and unit[0] >> 1 & 0x3F == 33 else unit
                        for unit in sets]
                tile = b"".join(struct.pack(">I", len(unit)) + unit for unit in sets) + tile
            elif kind == "heif-nal-empty":
                units = [(32, b"")] * (255 * 16470)
                head = bytearray(head)
                body = bytes(head) + bytes([255]) + b"".join(struct.pack(">BH", 32, 16470) + b"\x00\x00" * 16470
                                                             for _ in range(255))
                changed.append((name, body))
                continue
            body = hvcc_of(head, units)
        if name == b"av1C" and kind == "heif-av01" and len(body) > 4:
            body = body[:4] + av1_sequence_with_size(body[4:], *big)
        changed.append((name, body))
    if kind == "heif-av01":
        # The tile's own sequence header, after its temporal delimiter.
        at = 0
        while tile[at] >> 3 & 15 != 1:
            at += 2 + tile[at + 1]
        length = tile[at + 1]
        tile = tile[:at] + av1_sequence_with_size(tile[at:at + 2 + length], *big) + tile[at + 2 + length:]
    count = 1 if kind == "heif-nal-empty" else 16
    grid = struct.pack(">BBBBHH", 0, 0, count - 1, count - 1, 64 * count, 64 * count)
    ipco = box(b"ipco", b"".join(box(name, body) for name, body in changed)
               + full_box(b"ispe", 0, 0, struct.pack(">II", 64 * count, 64 * count)))
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", 2) + struct.pack(">HB", 1, len(associations)) + associations
                    + struct.pack(">HBB", 2, 1, len(changed) + 1))
    infe = full_box(b"infe", 2, 1, struct.pack(">HH4s", 1, 0, item_type) + b"\x00") \
        + full_box(b"infe", 2, 0, struct.pack(">HH4s", 2, 0, b"grid") + b"\x00")
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", 2, count * count) + struct.pack(">H", 1) * count * count))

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


def edit_list(mp4, entries=400000):
    # Every track's edit list: entries edits of 25 ms each, as many as the
    # film's bytes give no reason for.
    nodes = tree(mp4)
    moov = next(body for kind, body in nodes if kind == b"moov")
    for trak in (body for kind, body in moov if kind == b"trak"):
        elst = full_box(b"elst", 0, 0, struct.pack(">I", entries) + struct.pack(">IIHH", 25, 0, 1, 0) * entries)
        trak.insert(1, [b"edts", box(b"elst", elst[8:])])
    return flatten(nodes)


def many_traks(mp4, count=1000):
    nodes = tree(mp4)
    moov = next(body for kind, body in nodes if kind == b"moov")
    trak = next(node for node in moov if node[0] == b"trak")
    at = moov.index(trak)
    moov[at:at + 1] = [[b"trak", copy_tree(trak[1])] for _ in range(count)]
    return flatten(nodes)


def copy_tree(nodes):
    return [[kind, copy_tree(body) if isinstance(body, list) else body] for kind, body in nodes]


def png_with(kind, width=64, height=64):
    # A small gray PNG with a profile or text inflating to 768 MB before its pixels.
    inflated = deflated_zeros(48 << 24)
    extra = chunk(b"iCCP", b"profile\x00\x00" + inflated) if kind == "png-iccp" \
        else chunk(b"zTXt", b"Comment\x00\x00" + inflated)
    picture = gray_png(width, height)
    return picture[:33] + extra + picture[33:]


def rgba16_png(side=8192):
    # 16 bits a sample, four samples a pixel: 512 MB decoded.
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 16, 6, 0, 0, 0))
            + chunk(b"IDAT", deflated_zeros((1 + side * 8) * side)) + chunk(b"IEND", b""))


def flac_with(flac, kind, block):
    # The FLAC's stream info, one more metadata block, its frames.
    at, blocks = 4, []
    while True:
        head = flac[at]
        length = int.from_bytes(flac[at + 1:at + 4], "big")
        if head & 0x7F == 0:
            blocks.append((0, flac[at + 4:at + 4 + length]))
        at += 4 + length
        if head & 0x80:
            break
    blocks.append((kind, block))
    out = b"fLaC"
    for index, (number, body) in enumerate(blocks):
        out += bytes([number | (0x80 if index == len(blocks) - 1 else 0)]) + len(body).to_bytes(3, "big") + body
    return out + flac[at:]


def flac_comments(flac, count=300000):
    vendor = b"hostile"
    comments = [b"K%d=v" % n for n in range(count)]
    return flac_with(flac, 4, struct.pack("<I", len(vendor)) + vendor + struct.pack("<I", count)
                     + b"".join(struct.pack("<I", len(c)) + c for c in comments))


def flac_cover(flac, picture):
    mime, description = b"image/png", b""
    return flac_with(flac, 6, struct.pack(">II", 3, len(mime)) + mime + struct.pack(">I", len(description))
                     + description + struct.pack(">IIIII", 8192, 8192, 64, 0, len(picture)) + picture)


def ebml(element, body):
    size = len(body)
    return element + (0x01 << 56 | size).to_bytes(8, "big") + body


def mkv_tags(count=200000):
    # One second of 8 kHz mono PCM and count distinct tags before it.
    uint = lambda element, value: ebml(element, value.to_bytes(4, "big"))
    header = ebml(b"\x1a\x45\xdf\xa3", ebml(b"\x42\x82", b"matroska") + uint(b"\x42\x87", 2) + uint(b"\x42\x85", 2))
    info = ebml(b"\x15\x49\xa9\x66", uint(b"\x2a\xd7\xb1", 1000000) + ebml(b"\x4d\x80", b"hostile")
                + ebml(b"\x57\x41", b"hostile"))
    audio = ebml(b"\xe1", ebml(b"\xb5", struct.pack(">d", 8000.0)) + uint(b"\x9f", 1) + uint(b"\x62\x64", 16))
    tracks = ebml(b"\x16\x54\xae\x6b", ebml(b"\xae", uint(b"\xd7", 1) + uint(b"\x73\xc5", 1) + uint(b"\x83", 2)
                                              + ebml(b"\x86", b"A_PCM/INT/LIT") + audio))
    simple = b"".join(ebml(b"\x67\xc8", ebml(b"\x45\xa3", b"K%d" % n) + ebml(b"\x44\x87", b"v"))
                      for n in range(count))
    tags = ebml(b"\x12\x54\xc3\x67", ebml(b"\x73\x73", ebml(b"\x63\xc0", b"") + simple))
    block = ebml(b"\xa3", b"\x81\x00\x00\x80" + bytes(16000))
    cluster = ebml(b"\x1f\x43\xb6\x75", uint(b"\xe7", 0) + block)
    return header + ebml(b"\x18\x53\x80\x67", info + tracks + tags + cluster)


def mp3_txxx(mp3, count=100000):
    bodies = [b"\x00K%d\x00v" % n for n in range(count)]
    frames = b"".join(b"TXXX" + struct.pack(">IH", len(body), 0) + body for body in bodies)
    return b"ID3\x03\x00\x00" + syncsafe(len(frames)) + frames + mp3


def exif_blocks(jpeg, blocks=200, tags=5000):
    # Each APP1 a TIFF header and one IFD of tags unknown to readers.
    entries = b"".join(struct.pack("<HHII", 0x9000 + n % 0x1000, 4, 1, n) for n in range(tags))
    tiff = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", tags) + entries + struct.pack("<I", 0)
    app1 = segment(0xE1, b"Exif\x00\x00" + tiff)
    return jpeg[:2] + app1 * blocks + jpeg[2:]


def progressive_jpeg(width, height):
    # A DC scan only, every block's difference zero by a one-bit code: all data bytes zero.
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    data = bytes((blocks + 7) // 8)
    one_code = bytes([1] + [0] * 15) + b"\x00"
    return (b"\xff\xd8"
            + segment(0xDB, b"\x00" + bytes([1] * 64))
            + segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
            + segment(0xC4, b"\x00" + one_code)
            + segment(0xDA, b"\x01\x01\x00\x00\x00\x00")
            + data + b"\xff\xd9")


def webp_lossless(side=8192):
    # VP8L: no transform, no colour cache, five prefix codes of one symbol
    # each, so that every pixel costs no bits.
    bits = "0" + "0" + "0" + "1000" * 5
    bits = bits[::-1]
    value = int(bits, 2) if bits else 0
    header = (side - 1) | (side - 1) << 14
    stream = b"\x2f" + struct.pack("<I", header) + value.to_bytes((len(bits) + 7) // 8, "little")
    chunk_body = b"VP8L" + struct.pack("<I", len(stream)) + stream + (b"\x00" if len(stream) % 2 else b"")
    return b"RIFF" + struct.pack("<I", 4 + len(chunk_body)) + b"WEBP" + chunk_body


def gif_huge(side=8192):
    return (b"GIF89a" + struct.pack("<HHBBB", side, side, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
            + b"," + struct.pack("<HHHHB", 0, 0, side, side, 0) + b"\x02\x02\x44\x01\x00;")


def gif_frames(count=1000000):
    # Frames of one pixel shown 100 ms each.
    frame = b"\x21\xf9\x04\x00\x0a\x00\x00\x00" + b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    return (b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
            + frame * count + b";")


OGG_TABLE = []
for _n in range(256):
    _r = _n << 24
    for _ in range(8):
        _r = (_r << 1) ^ 0x04C11DB7 if _r & 0x80000000 else _r << 1
    OGG_TABLE.append(_r & 0xFFFFFFFF)


def ogg_page(kind, granule, serial, sequence, laces, body):
    page = bytearray(b"OggS\x00" + bytes([kind]) + struct.pack("<qIII", granule, serial, sequence, 0)
                     + bytes([len(laces)]) + bytes(laces) + body)
    crc = 0
    for byte in page:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ OGG_TABLE[(crc >> 24) ^ byte]
    page[22:26] = struct.pack("<I", crc)
    return bytes(page)


def opus_packets(count=5100000):
    # Packets of their TOC byte alone (20 ms frames without data), 255 a page.
    head = b"OpusHead\x01\x01" + struct.pack("<HIhB", 312, 48000, 0, 0)
    tags = b"OpusTags" + struct.pack("<I", 7) + b"hostile" + struct.pack("<I", 0)
    pages = [ogg_page(2, 0, 1, 0, [len(head)], head), ogg_page(0, 0, 1, 1, [len(tags)], tags)]
    sequence, done = 2, 0
    while done < count:
        packets = min(255, count - done)
        done += packets
        pages.append(ogg_page(4 if done == count else 0, done * 960, 1, sequence, [1] * packets, b"\x08" * packets))
        sequence += 1
    return b"".join(pages)


def caf_declared(caf):
    # The one packet is said to hold 89 million frames: 11,125 s at 8 kHz.
    out, at = bytearray(caf), 8
    while at < len(out):
        kind, length = out[at:at + 4], struct.unpack(">q", out[at + 4:at + 12])[0]
        if kind == b"desc":
            out[at + 12 + 20:at + 12 + 24] = struct.pack(">I", 89000000)
        at += 12 + length
    return bytes(out)


def declared(kind, source):
    if kind == "edit-list":
        return edit_list(source)
    if kind == "traks":
        return many_traks(source)
    if kind in ("png-iccp", "png-ztxt"):
        return png_with(kind)
    if kind == "png-16bit":
        return rgba16_png()
    if kind == "flac-cover":
        return flac_cover(source, rgba16_png())
    if kind == "flac-comments":
        return flac_comments(source)
    if kind == "mkv-tags":
        return mkv_tags()
    if kind == "mp3-txxx":
        return mp3_txxx(source)
    if kind == "exif-blocks":
        return exif_blocks(source)
    if kind.startswith("jpeg-progressive-"):
        side = int(kind.rsplit("-", 1)[1])
        return progressive_jpeg(side, side)
    if kind == "webp-lossless":
        return webp_lossless()
    if kind == "gif-huge":
        return gif_huge()
    if kind == "gif-frames":
        return gif_frames()
    if kind == "opus-packets":
        return opus_packets()
    if kind == "amr-no-data":
        return b"#!AMR\n" + b"\x7c" * 8000000
    if kind == "caf-declared":
        return caf_declared(source)
    sys.exit(__doc__)


def main(args):
    kind = args[0]
    if kind == "jpeg":
        data, out = gray_jpeg(int(args[1]), int(args[2])), args[3]
    elif kind == "png":
        data, out = gray_png(int(args[1]), int(args[2]), "rgba" in args[4:]), args[3]
    elif kind == "grid":
        stored = [arg.split("=", 1)[1] for arg in args[7:] if arg.startswith("thumbnail=")]
        data, out = tile_grid(args[1], *map(int, args[2:6]),
                              thumbnail=stored[0] if stored else "thumbnail" in args[7:],
                              distinct="distinct" in args[7:]), args[6]
    elif kind == "photo":
        stored = [arg.split("=", 1)[1] for arg in args[8:] if arg.startswith("thumbnail=")]
        turns = [arg for arg in args[8:] if not arg.startswith("thumbnail=")]
        data, out = photo_grid(args[1], args[2], *map(int, args[3:7]), stored[0] if stored else False, turns), args[7]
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
    elif kind == "heif-movie":
        frame = open(args[4], "rb").read() if len(args) > 4 else None
        data, out = heif_movie(open(args[1], "rb").read(), open(args[2], "rb").read(), frame), args[3]
    elif kind == "declared" and args[1].startswith("heif-"):
        data, out = lying_tiles(args[3], args[1]), args[2]
    elif kind == "declared":
        data, out = declared(args[1], open(args[3], "rb").read() if len(args) > 3 else b""), args[2]
    else:
        sys.exit(__doc__)
    with open(out, "wb") as stream:
        stream.write(data)


if __name__ == "__main__":
    if sys.argv[1:] == ["batch"]:
        for line in sys.stdin:
            args = shlex.split(line, comments=True)
            if args:
                main(args)
    else:
        main(sys.argv[1:])
