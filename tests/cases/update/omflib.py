#!/usr/bin/env python3
"""Builds small object libraries for the update cases.

    omflib.py make LIB [--time "Y-M-D h:m:s"] MODULE...
    omflib.py stamps LIB

MODULE is NAME (a module without a time stamp) or "NAME=Y-M-D h:m:s" (with
one). The dictionary has two blocks and every entry sits where the
format's hash puts it. stamps lists each module's stamp, or "none".
"""
import os
import sys
import time

PAGE = 16
BLOCKS = 2


def record(rtype, contents):
    body = bytes([rtype]) + (len(contents) + 1).to_bytes(2, "little") + contents
    return body + bytes([(-sum(body)) & 0xFF])


def pack(text):
    t = time.strptime(text, "%Y-%m-%d %H:%M:%S")
    date = (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday
    clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
    return clock, date


def unpack(clock, date):
    return "%04d-%02d-%02d %02d:%02d:%02d" % (1980 + (date >> 9), date >> 5 & 15, date & 31,
                                              clock >> 11, clock >> 5 & 63, (clock & 31) * 2)


def stamp(text):
    clock, date = pack(text)
    body = bytes([0x88, 7, 0, 0xC0, 0xDD]) + clock.to_bytes(2, "little") + date.to_bytes(2, "little")
    return body + bytes([(-sum(body)) & 0xFF])


def rotl(v, n):
    return ((v << n) | (v >> (16 - n))) & 0xFFFF


def rotr(v, n):
    return ((v >> n) | (v << (16 - n))) & 0xFFFF


def place(dictionary, entry, page):
    s = bytes([len(entry)]) + entry
    block_x = block_d = bucket_x = bucket_d = 0
    for i in range(len(s)):
        back = s[len(s) - 1 - i] | 0x20
        front = s[i] | 0x20
        bucket_x = rotr(bucket_x, 2) ^ back
        block_d = rotl(block_d, 2) ^ back
        block_x = rotl(block_x, 2) ^ front
        bucket_d = rotr(bucket_d, 2) ^ front
    block = block_x % BLOCKS
    block_step = block_d % BLOCKS or 1
    bucket_step = bucket_d % 37 or 1
    size = (len(entry) + 4) & ~1
    for _ in range(BLOCKS):
        base = block * 512
        free = 2 * dictionary[base + 37]
        bucket = bucket_x % 37
        for _ in range(37):
            if dictionary[base + bucket] == 0 and free + size <= 512:
                dictionary[base + bucket] = free // 2
                dictionary[base + free] = len(entry)
                dictionary[base + free + 1:base + free + 1 + len(entry)] = entry
                dictionary[base + free + 1 + len(entry):base + free + 3 + len(entry)] = page.to_bytes(2, "little")
                dictionary[base + 37] = (free + size) // 2
                return
            bucket = (bucket + bucket_step) % 37
        block = (block + block_step) % BLOCKS
    sys.exit("dictionary full")


def make(path, modules, mtime):
    image = bytearray(PAGE)
    pages = []
    for module in modules:
        name, _, when = module.partition("=")
        pages.append((name, len(image) // PAGE))
        image += record(0x80, bytes([len(name)]) + name.encode())
        image += record(0x88, bytes([0x80, 0xA1, 0x01]))
        if when:
            image += stamp(when)
        image += record(0x8A, b"\0")
        while len(image) % PAGE:
            image.append(0)
    while len(image) % 512:
        image.append(0)
    offset = len(image)
    dictionary = bytearray(BLOCKS * 512)
    for b in range(BLOCKS):
        dictionary[b * 512 + 37] = 19
    for name, page in pages:
        place(dictionary, name.encode() + b"!", page)
    image += dictionary
    image[0] = 0xF0
    image[1:3] = (PAGE - 3).to_bytes(2, "little")
    image[3:7] = offset.to_bytes(4, "little")
    image[7:9] = BLOCKS.to_bytes(2, "little")
    with open(path, "wb") as f:
        f.write(image)
    if mtime:
        t = time.mktime(time.strptime(mtime, "%Y-%m-%d %H:%M:%S"))
        os.utime(path, (t, t))


def stamps(path):
    data = open(path, "rb").read()
    page_size = int.from_bytes(data[1:3], "little") + 3
    pos = page_size
    while pos < len(data) and data[pos] == 0x80:
        n = data[pos + 3]
        name = data[pos + 4:pos + 4 + n].decode()
        found = "none"
        pos += 3 + int.from_bytes(data[pos + 1:pos + 3], "little")
        while data[pos] == 0x88:
            if data[pos + 4] == 0xDD:
                clock = int.from_bytes(data[pos + 5:pos + 7], "little")
                date = int.from_bytes(data[pos + 7:pos + 9], "little")
                found = unpack(clock, date)
            pos += 3 + int.from_bytes(data[pos + 1:pos + 3], "little")
        print(name, found)
        pos += 3 + int.from_bytes(data[pos + 1:pos + 3], "little")  # MODEND
        pos = (pos + page_size - 1) // page_size * page_size


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "make":
        path, rest, mtime = args[1], args[2:], None
        if rest[:1] == ["--time"]:
            mtime, rest = rest[1], rest[2:]
        make(path, rest, mtime)
    elif len(args) == 2 and args[0] == "stamps":
        stamps(args[1])
    else:
        sys.exit(__doc__)


main()
