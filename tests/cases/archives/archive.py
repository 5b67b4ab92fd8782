#!/usr/bin/env python3
"""Builds PVCS archives and TLIB libraries for the archive cases.

    archive.py pvcs FILE [--mtime "Y-M-D h:m:s"] ITEM...
    archive.py tlib FILE [--mtime "Y-M-D h:m:s"] LINE...

PVCS items:
    rev NUMBER "Y-M-D h:m:s" ORDER   a revision (B, C and D records)
    label TEXT NUMBER                a version label (S record)

TLIB lines are written as given, each ended by a carriage return and a
line feed. --mtime sets the file's own modification time (local time).
"""
import os
import sys
import time


def dos_time(stamp):
    t = time.strptime(stamp, "%Y-%m-%d %H:%M:%S")
    date = (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday
    clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
    return date << 16 | clock


def record(rtype, body):
    return rtype.encode() + len(body).to_bytes(2, "big") + body


def components(number):
    parts = [int(p) for p in number.split(".")]
    return bytes([2 * len(parts)]) + b"".join(p.to_bytes(2, "big") for p in parts)


def pvcs(items):
    out = bytes([0xE1, 0x00, 0x02]) + b"hd"
    i = 0
    while i < len(items):
        kind = items[i]
        if kind == "rev":
            number, stamp, order = items[i + 1:i + 4]
            out += record("B", components(number))
            out += record("C", dos_time(stamp).to_bytes(4, "big"))
            out += record("D", int(order).to_bytes(4, "big", signed=True))
            i += 4
        elif kind == "label":
            text, number = items[i + 1:i + 3]
            label = text.encode()
            out += record("S", bytes([len(label) + 1]) + label + b"\0" + components(number))
            i += 3
        else:
            sys.exit(f"archive.py: unknown item {kind}")
    return out


def main():
    kind, path, *rest = sys.argv[1:]
    mtime = None
    if rest[:1] == ["--mtime"]:
        mtime = time.mktime(time.strptime(rest[1], "%Y-%m-%d %H:%M:%S"))
        rest = rest[2:]
    if kind == "pvcs":
        data = pvcs(rest)
    elif kind == "tlib":
        data = "".join(line + "\r\n" for line in rest).encode("latin-1")
    else:
        sys.exit(f"archive.py: unknown kind {kind}")
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


if __name__ == "__main__":
    main()
