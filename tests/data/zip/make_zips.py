#!/usr/bin/env python3
"""Writes the hostile zip archives of the unpacking tests into a folder.

Each is made with Python's zipfile, whose lower level lets an archive say
what a sound writer never would: names that climb out of the folder, links,
a false checksum, an encrypted entry, a size it does not hold.

Usage: make_zips.py <folder>
"""
import os
import struct
import sys
import zipfile


def plain(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def with_info(path, infos):
    with zipfile.ZipFile(path, "w") as z:
        for info, data in infos:
            z.writestr(info, data)


def patch(path, old, new):
    with open(path, "rb") as f:
        data = f.read()
    assert old in data, (path, old)
    with open(path, "wb") as f:
        f.write(data.replace(old, new))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    plain(p("good.zip"), [("parcels/a.txt", b"alpha\n"), ("b.txt", b"beta\n" * 100)])
    plain(p("dotdot.zip"), [("ok.txt", b"x"), ("../x.shp", b"escape")])
    # A name beyond ASCII: the archive marks it UTF-8.
    plain(p("dotdot_letters.zip"), [("ok.txt", b"x"), ("../Caf\u00e9.shp", b"escape")])
    plain(p("absolute.zip"), [("ok.txt", b"x"), ("/x.shp", b"escape")])
    plain(p("inner_dotdot.zip"), [("a/../../x.shp", b"escape")])
    link = zipfile.ZipInfo("link.shp")
    link.create_system = 3
    link.external_attr = (0o120777 << 16)
    with_info(p("link.zip"), [(zipfile.ZipInfo("ok.txt"), b"x"), (link, b"/etc/passwd")])
    fifo = zipfile.ZipInfo("fifo")
    fifo.create_system = 3
    fifo.external_attr = (0o010644 << 16)
    with_info(p("fifo.zip"), [(fifo, b"")])
    plain(p("repeated.zip"), [("x.shp", b"one")])
    with zipfile.ZipFile(p("repeated.zip"), "a") as z:
        import warnings
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            z.writestr("x.shp", b"two")
    # A false checksum: the stored data's bytes changed after writing.
    stored = zipfile.ZipInfo("crc.txt")
    stored.compress_type = zipfile.ZIP_STORED
    with_info(p("badcrc.zip"), [(zipfile.ZipInfo("ok.txt"), b"fine"), (stored, b"original contents")])
    patch(p("badcrc.zip"), b"original contents", b"0riginal contents")
    # The encryption flag set in both headers (the data is not really
    # encrypted: the flag alone must refuse the archive).
    plain(p("encrypted.zip"), [("secret.shp", b"data")])
    with open(p("encrypted.zip"), "rb") as f:
        data = bytearray(f.read())
    local = data.find(b"PK\x03\x04")
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<H", data, local + 6, struct.unpack_from("<H", data, local + 6)[0] | 1)
    struct.pack_into("<H", data, central + 8, struct.unpack_from("<H", data, central + 8)[0] | 1)
    with open(p("encrypted.zip"), "wb") as f:
        f.write(data)
    # A declared size of 10 GB in the central directory (zip64 extra field).
    big = zipfile.ZipInfo("big.shp")
    with_info(p("huge.zip"), [(big, b"small")])
    with open(p("huge.zip"), "rb") as f:
        data = bytearray(f.read())
    cd = data.rfind(b"PK\x01\x02")
    # The uncompressed size field of the central directory entry.
    struct.pack_into("<I", data, cd + 24, 0xFFFFFFFF)
    extra = struct.pack("<HHQ", 1, 8, 10 * 1024 ** 3)
    name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, cd + 28)
    at = cd + 46 + name_len
    data[at:at] = extra
    struct.pack_into("<H", data, cd + 30, extra_len + len(extra))
    eocd = data.rfind(b"PK\x05\x06")
    cd_size = struct.unpack_from("<I", data, eocd + 12)[0]
    struct.pack_into("<I", data, eocd + 12, cd_size + len(extra))
    with open(p("huge.zip"), "wb") as f:
        f.write(data)
    plain(p("noshape.zip"), [("readme.txt", b"no shapes here")])
    with open(p("notzip.zip"), "wb") as f:
        f.write(b"this is not a zip archive at all\n" * 10)


if __name__ == "__main__":
    main()
