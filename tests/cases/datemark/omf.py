#!/usr/bin/env python3
"""Builds and lists small object files for the datemark cases.

    omf.py make FILE [--time "Y-M-D h:m:s"] RECORD...
    omf.py dump FILE...

RECORD is one of:
    theadr:NAME          module header
    coment:CLASS:TEXT    comment record (CLASS in hex, attribute 0)
    stamp:Y-M-D h:m:s    time-stamp comment (class DD, attribute C0)
    rec:TYPE:HEX         any record with these contents (check byte added)
    raw:HEX              bytes as they stand
    modend               module end

dump lists each file's size and modification time, then its records one
per line, so that cases compare plain text.
"""
import os
import sys
import time

NAMES = {0x80: "THEADR", 0x88: "COMENT", 0x8A: "MODEND", 0x96: "LNAMES", 0xA0: "LEDATA"}


def record(rtype, contents):
    body = bytes([rtype]) + (len(contents) + 1).to_bytes(2, "little") + contents
    return body + bytes([(-sum(body)) & 0xFF])


def pack(stamp):
    t = time.strptime(stamp, "%Y-%m-%d %H:%M:%S")
    date = (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday
    clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
    return date << 16 | clock


def unpack(value):
    date, clock = value >> 16, value & 0xFFFF
    return "%04d-%02d-%02d %02d:%02d:%02d" % (
        (date >> 9) + 1980, (date >> 5) & 15, date & 31, clock >> 11, (clock >> 5) & 63, (clock & 31) * 2)


def build(item):
    kind, _, rest = item.partition(":")
    if kind == "theadr":
        name = rest.encode("latin-1")
        return record(0x80, bytes([len(name)]) + name)
    if kind == "coment":
        cls, _, text = rest.partition(":")
        return record(0x88, bytes([0, int(cls, 16)]) + text.encode("latin-1"))
    if kind == "stamp":
        return record(0x88, bytes([0xC0, 0xDD]) + pack(rest).to_bytes(4, "little"))
    if kind == "rec":
        rtype, _, hexdata = rest.partition(":")
        return record(int(rtype, 16), bytes.fromhex(hexdata))
    if kind == "raw":
        return bytes.fromhex(rest)
    if kind == "modend":
        return record(0x8A, b"\x00")
    raise SystemExit("omf.py: unknown record " + item)


def make(args):
    name, stamp = args[0], None
    args = args[1:]
    if args[:1] == ["--time"]:
        stamp, args = args[1], args[2:]
    with open(name, "wb") as f:
        for item in args:
            f.write(build(item))
    if stamp:
        t = time.mktime(time.strptime(stamp, "%Y-%m-%d %H:%M:%S"))
        os.utime(name, (t, t))


def describe(rtype, contents, check_ok):
    name = NAMES.get(rtype, "rec %02X" % rtype)
    text = name
    if rtype == 0x80 and contents:
        text += " " + contents[1:1 + contents[0]].decode("latin-1")
    elif rtype == 0x88 and len(contents) >= 2:
        if contents[1] == 0xDD and len(contents) == 6:
            text = "STAMP %s attr=%02X" % (unpack(int.from_bytes(contents[2:6], "little")), contents[0])
        else:
            text += " class=%02X %s" % (contents[1], contents[2:].decode("latin-1"))
    elif rtype not in NAMES or rtype != 0x8A:
        text += " " + contents.hex()
    return text + ("" if check_ok else " (bad check byte)")


def dump(names):
    for name in names:
        with open(name, "rb") as f:
            data = f.read()
        mtime = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(os.stat(name).st_mtime))
        print("%s size=%d mtime=%s" % (name, len(data), mtime))
        pos = 0
        while pos + 3 <= len(data):
            length = int.from_bytes(data[pos + 1:pos + 3], "little")
            end = pos + 3 + length
            if length == 0 or end > len(data):
                break
            print("  " + describe(data[pos], data[pos + 3:end - 1], sum(data[pos:end]) % 256 == 0))
            pos = end
        if pos < len(data):
            print("  %d bytes more" % (len(data) - pos))


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("make", "dump"):
        raise SystemExit(__doc__)
    (make if sys.argv[1] == "make" else dump)(sys.argv[2:])


if __name__ == "__main__":
    main()
