"""Reads a ZIP archive independently and checks it against the files it was made from.

Usage: zip_check.py ARCHIVE EXPECT.json
EXPECT: {"entries": [[name, source path or null for no data], ...], "stored": [name, ...],
        "descriptors": bool, "deep": bool (false: names, flags and fields only)}
Prints "ok" or one line per fault.
"""
import json
import os
import struct
import sys
import time
import zipfile
import zlib

archive, expect = sys.argv[1], json.load(open(sys.argv[2]))
faults = []
raw = open(archive, "rb").read() if expect.get("deep", True) else None


def fault(text):
    faults.append(text)


def extra_fields(blob):
    fields = {}
    while len(blob) >= 4:
        tag, size = struct.unpack("<HH", blob[:4])
        fields[tag] = blob[4:4 + size]
        blob = blob[4 + size:]
    return fields


with zipfile.ZipFile(archive) as z:
    infos = z.infolist()
    names = [i.filename for i in infos]
    wanted = [e[0] for e in expect["entries"]]
    if names != wanted:
        fault("names %r, wanted %r" % (names[:10], wanted[:10]))
    sources = dict(expect["entries"])
    for info in infos:
        name = info.filename
        data = open(sources[name], "rb").read() if sources.get(name) and expect.get("deep", True) else b""
        if raw is not None:
            off = info.header_offset
            (sig, _ver, flags, method, _t, _d, crc, csize, usize, nlen, xlen) = struct.unpack(
                "<IHHHHHIIIHH", raw[off:off + 30])
            if sig != 0x04034B50:
                fault("%s: no local header" % name)
            if flags != info.flag_bits:
                fault("%s: local flags %#x, central %#x" % (name, flags, info.flag_bits))
            if bool(flags & 8) != expect.get("descriptors", False):
                fault("%s: data descriptor flag %#x" % (name, flags))
            if not (flags & 8) and (crc, csize, usize) != (info.CRC, info.compress_size, info.file_size):
                fault("%s: local CRC or sizes differ" % name)
            body = raw[off + 30 + nlen + xlen:off + 30 + nlen + xlen + info.compress_size]
            if method == 8:
                c = zlib.compressobj(8, zlib.DEFLATED, -15)
                if body != c.compress(data) + c.flush():
                    fault("%s: deflated bytes differ from zlib level 8" % name)
            if xlen != 17 and not info.file_size >= 0xFF000000:
                fault("%s: local extra length %d" % (name, xlen))
        if name in expect.get("stored", []) and info.compress_type != 0:
            fault("%s: not stored" % name)
        if bool(info.flag_bits & 0x800) != (not name.isascii()):
            fault("%s: UTF-8 flag %#x" % (name, info.flag_bits))
        if len(data) == 0 and sources.get(name) is not None and expect.get("deep", True):
            if (info.compress_type, info.CRC, info.compress_size, info.file_size) != (0, 0, 0, 0):
                fault("%s: empty entry not stored with CRC 0" % name)
        if expect.get("deep", True) and not name.endswith("/"):
            if z.read(info) != data:
                fault("%s: contents differ" % name)
            if info.CRC != zlib.crc32(data):
                fault("%s: CRC differs" % name)
        ut = extra_fields(info.extra).get(0x5455)
        if ut is None or len(ut) != 5:
            fault("%s: central UT field missing" % name)
        elif sources.get(name) and expect.get("deep", True):
            mtime = struct.unpack("<I", ut[1:5])[0]
            real = int(os.stat(sources[name]).st_mtime)
            if mtime != real:
                fault("%s: UT time %d, file %d" % (name, mtime, real))
            local = time.localtime(real)
            dos = local[:5] + (local[5] - local[5] % 2,)
            if info.date_time != dos:
                fault("%s: DOS time %r, local time %r" % (name, info.date_time, dos))
    if expect.get("deep", True) and z.testzip() is not None:
        fault("testzip failed")

print("\n".join(faults) if faults else "ok")
