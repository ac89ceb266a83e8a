#!/bin/bash
# Makes the shapefile fixtures of the exchange tests from the WKT tables
# beside this script with GDAL's ogr2ogr, then cuts the damaged variants
# from them. Run it from anywhere; it rewrites the fixtures in this folder.
set -euo pipefail
cd "$(dirname "$0")"

rm -f ./*.shp ./*.shx ./*.dbf ./*.cpg ./*.SHX ./*.DBF ./*.prj

# One set from one table: name, table, geometry type, encoding.
make() {
  ogr2ogr -f "ESRI Shapefile" "$1.shp" "$2" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
    -nlt "$3" -lco ENCODING="$4" -nln "$1"
}

make polygons polygons.csv POLYGON UTF-8
make polygons1252 polygons.csv POLYGON CP1252
make roads.main polygons.csv POLYGON UTF-8
make lines lines.csv LINESTRING UTF-8
make points points.csv POINT UTF-8
make polygonsz polygonsz.csv POLYGON25D UTF-8
make polygonsm polygonsm.csv POLYGONM UTF-8
make multipoint multipoint.csv MULTIPOINT UTF-8
make nulls nulls.csv LINESTRING UTF-8

# Companions whose extensions differ in case from the .shp's.
mv points.dbf points.DBF
mv points.shx points.SHX

# The damaged variants.
python3 - <<'EOF'
import shutil, struct

def read(name):
    return bytearray(open(name, "rb").read())

def write(name, data):
    open(name, "wb").write(bytes(data))

def copy_set(src, dst, exts=("shp", "shx", "dbf", "cpg")):
    for ext in exts:
        shutil.copyfile(src + "." + ext, dst + "." + ext)

# The offset of record i's header (from 0) through the index.
def record_offset(base, i):
    shx = read(base + ".shx")
    return struct.unpack(">i", shx[100 + 8 * i:104 + 8 * i])[0] * 2

# Not a shapefile at all.
write("notshape.shp", b"This is a text file, not a shapefile.\n" * 4)

# A header shape type of 31.
copy_set("polygons", "type31")
d = read("type31.shp"); d[32] = 31; write("type31.shp", d)

# A point count that runs far past the file.
copy_set("lines", "countpast")
d = read("countpast.shp"); o = record_offset("lines", 0)
d[o + 8 + 40:o + 8 + 44] = struct.pack("<i", 0x7fffffff); write("countpast.shp", d)

# Part starts out of order (0, 10, 5).
copy_set("polygons", "startsorder")
d = read("startsorder.shp"); o = record_offset("polygons", 0)
assert struct.unpack("<i", d[o + 8 + 36:o + 8 + 40])[0] == 3
d[o + 8 + 44:o + 8 + 56] = struct.pack("<3i", 0, 10, 5); write("startsorder.shp", d)

# A Z polygon file cut inside the first record's z values.
d = read("polygonsz.shp"); o = record_offset("polygonsz", 0)
parts, points = struct.unpack("<2i", d[o + 8 + 36:o + 8 + 44])
cut = o + 8 + 44 + 4 * parts + 16 * points + 16 + 8 * (points // 2)
write("cutz.shp", d[:cut])

# An index that belongs to another file.
copy_set("polygons", "badshx", ("shp", "dbf", "cpg"))
shutil.copyfile("lines.shx", "badshx.shx")

# Coordinates that are not numbers, and one far beyond any map.
for name, value in (("nan", float("nan")), ("huge", 1e300)):
    copy_set("points", name, ("shp",))
    shutil.copyfile("points.SHX", name + ".shx")
    shutil.copyfile("points.DBF", name + ".dbf")
    d = read(name + ".shp"); o = 100
    d[o + 12:o + 20] = struct.pack("<d", value); write(name + ".shp", d)

# Record numbers 1, 2, 4.
d = read("nulls.shp"); o = record_offset("nulls", 2)
d[o:o + 4] = struct.pack(">i", 4); write("seq124.shp", d)

# One polygon record of ten points with part starts 0, 5, 5.
pts = [(0, 0), (0, 10), (10, 10), (10, 0), (0, 0), (20, 0), (20, 10), (30, 10), (30, 0), (20, 0)]
pts = [(x + 450000, y + 200000) for x, y in pts]
content = struct.pack("<i4d2i", 5, 450000, 200000, 450030, 200010, 3, 10) + struct.pack("<3i", 0, 5, 5)
content += b"".join(struct.pack("<2d", x, y) for x, y in pts)
rec = struct.pack(">2i", 1, len(content) // 2) + content
head = struct.pack(">7i", 9994, 0, 0, 0, 0, 0, (100 + len(rec)) // 2) + struct.pack("<2i4d", 1000, 5, 450000, 200000, 450030, 200010) + bytes(32)
write("starts055.shp", head + rec)

# Tables: another version, widths that miss the record length, a deleted
# row, and none at all.
copy_set("polygons", "dbfversion")
d = read("dbfversion.dbf"); d[0] = 4; write("dbfversion.dbf", d)
copy_set("polygons", "dbfwidths")
d = read("dbfwidths.dbf"); d[10:12] = struct.pack("<H", struct.unpack("<H", d[10:12])[0] + 1); write("dbfwidths.dbf", d)
copy_set("polygons", "dbfdeleted")
d = read("dbfdeleted.dbf"); hl, rl = struct.unpack("<2H", d[8:12]); d[hl + rl] = ord("*"); write("dbfdeleted.dbf", d)
copy_set("lines", "nodbf", ("shp", "shx"))
EOF

# The fixtures of nested rings, long descriptions, null shapes and an empty
# file.
./make_more_fixtures.sh
