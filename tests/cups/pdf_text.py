#!/usr/bin/env python3
"""Prints the text of each page of a PDF the CUPS text filter made, pages separated by a
form feed. The filter embeds its font as CID TrueType glyph numbers without a ToUnicode map,
so pdftotext sees only glyph numbers; the font it embeds keeps its own cmap, which gives each
glyph its character back.
    pdf_text.py FILE.pdf"""
import re
import struct
import sys
import zlib


def objects(data):
    found = {}
    for m in re.finditer(rb"(\d+) 0 obj\s*(.*?)endobj", data, re.S):
        found[int(m.group(1))] = m.group(2)
    return found


def stream(body):
    m = re.search(rb"stream\r?\n", body)
    raw = body[m.end():body.rindex(b"endstream")]
    return zlib.decompress(raw) if b"/FlateDecode" in body[:m.start()] else raw


def ref(body, key):
    m = re.search(rb"/" + key + rb"\s+(\d+) 0 R", body)
    return int(m.group(1)) if m else None


def glyph_chars(font):
    """The character of each glyph, from the font's (3,1) or (3,0) format-4 cmap."""
    count = struct.unpack(">H", font[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, _ = struct.unpack(">4sLLL", font[12 + 16 * i:28 + 16 * i])
        tables[tag] = offset
    cmap = tables[b"cmap"]
    subtables = struct.unpack(">H", font[cmap + 2:cmap + 4])[0]
    chars = {}
    for i in range(subtables):
        platform, encoding, offset = struct.unpack(">HHL", font[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        at = cmap + offset
        if platform != 3 or struct.unpack(">H", font[at:at + 2])[0] != 4:
            continue
        segments = struct.unpack(">H", font[at + 6:at + 8])[0] // 2
        ends = struct.unpack(">%dH" % segments, font[at + 14:at + 14 + 2 * segments])
        base = at + 16 + 2 * segments
        starts = struct.unpack(">%dH" % segments, font[base:base + 2 * segments])
        deltas = struct.unpack(">%dh" % segments, font[base + 2 * segments:base + 4 * segments])
        range_at = base + 4 * segments
        offsets = struct.unpack(">%dH" % segments, font[range_at:range_at + 2 * segments])
        for s in range(segments):
            for code in range(starts[s], ends[s] + 1):
                if code == 0xFFFF:
                    continue
                if offsets[s] == 0:
                    glyph = (code + deltas[s]) & 0xFFFF
                else:
                    where = range_at + 2 * s + offsets[s] + 2 * (code - starts[s])
                    glyph = struct.unpack(">H", font[where:where + 2])[0]
                    if glyph:
                        glyph = (glyph + deltas[s]) & 0xFFFF
                if glyph:
                    chars.setdefault(glyph, chr(code))
    return chars


def page_content(objs, body):
    """A page's content and that of the forms it draws (the filter's pages are forms)."""
    content = stream(objs[ref(body, b"Contents")]) if ref(body, b"Contents") else b""
    if b"stream" in body:
        content = stream(body)
    forms = re.search(rb"/XObject\s*<<(.*?)>>", body, re.S)
    for number in re.findall(rb"(\d+) 0 R", forms.group(1)) if forms else []:
        content += page_content(objs, objs[int(number)])
    return content


def main(path):
    data = open(path, "rb").read()
    objs = objects(data)
    fonts = {}
    for number, body in objs.items():
        if b"/FontFile2" in body:
            fonts[number] = glyph_chars(stream(objs[ref(body, b"FontFile2")]))
    # Every font of these files is one face; its glyphs decode every page.
    chars = {}
    for table in fonts.values():
        chars.update(table)
    root = ref(data[data.rindex(b"trailer"):], b"Root") if b"trailer" in data else None
    pages_obj = ref(objs[root], b"Pages")
    kids = [int(k) for k in re.findall(rb"(\d+) 0 R",
                                       re.search(rb"/Kids\s*\[(.*?)\]", objs[pages_obj], re.S).group(1))]
    out = []
    for kid in kids:
        content = page_content(objs, objs[kid])
        runs = []
        for block in re.finditer(rb"BT(.*?)ET", content, re.S):
            body = block.group(1)
            text = ""
            for hexes in re.findall(rb"<([0-9a-fA-F]*)>\s*Tj", body):
                for i in range(0, len(hexes), 4):
                    text += chars.get(int(hexes[i:i + 4], 16), "?")
            at = re.search(rb"([\d.]+)\s+([\d.]+)\s+Td", body)
            size = re.search(rb"([\d.]+)\s+Tf", body)
            scale = re.search(rb"([\d.]+)\s+Tz", body)
            # A monospaced face: every glyph is 0.6 of the type size wide, times the scaling.
            width = 0.6 * (float(size.group(1)) if size else 12) * \
                (float(scale.group(1)) if scale else 100) / 100
            if at and text:
                runs.append((float(at.group(2)), float(at.group(1)), width, text))
        # The filter draws a line in several runs (one per kind of text); each is put back at
        # its column, and the lines from the top of the sheet down.
        left = min((x for _, x, _, _ in runs), default=0.0)
        lines = {}
        for y, x, width, text in runs:
            line = lines.setdefault(round(y, 1), {})
            line[round((x - left) / width)] = text
        page = []
        for y in sorted(lines, reverse=True):
            row = ""
            for column in sorted(lines[y]):
                row = row.ljust(column) + lines[y][column]
            page.append(row.rstrip())
        out.append("\n".join(page))
    sys.stdout.write("\f".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
