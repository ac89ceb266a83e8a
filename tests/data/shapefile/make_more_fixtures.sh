#!/bin/bash
# Makes the shapefile fixtures of nested rings, long descriptions, null
# shapes and an empty file with GDAL's ogr2ogr (and, for the records that
# GDAL does not write, a few lines of Python). make_fixtures.sh runs it after
# its own; it only rewrites the files it makes.
set -euo pipefail
cd "$(dirname "$0")"

rm -f stacks.* empty.* nullparts.* fewpoints.* fewcorners.*

# British National Grid metres. S1: a 100 m square with an 80 m hole, in
# the hole a 60 m island with a 40 m hole of its own (GDAL reads two
# polygons); S2: a 100 m square with two 20 m holes; S3: a plain square.
cat > stacks.csv <<'CSV'
WKT,Name,Descr
"MULTIPOLYGON (((450000 200000,450000 200100,450100 200100,450100 200000,450000 200000),(450010 200010,450090 200010,450090 200090,450010 200090,450010 200010)),((450020 200020,450020 200080,450080 200080,450080 200020,450020 200020),(450030 200030,450070 200030,450070 200070,450030 200070,450030 200030)))",S1,Stacks of rings: an island that lies inside a hole
"POLYGON ((450200 200000,450200 200100,450300 200100,450300 200000,450200 200000),(450210 200010,450230 200010,450230 200030,450210 200030,450210 200010),(450260 200060,450280 200060,450280 200080,450260 200080,450260 200060))",S2,Two holes
"POLYGON ((450400 200000,450400 200100,450500 200100,450500 200000,450400 200000))",S3,Exactly thirty-two characters ok
CSV
ogr2ogr -f "ESRI Shapefile" stacks.shp stacks.csv -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -nlt MULTIPOLYGON -lco ENCODING=UTF-8 -nln stacks

# A polygon file without records.
printf 'WKT,Name\n' > empty.csv
ogr2ogr -f "ESRI Shapefile" empty.shp empty.csv -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -nlt POLYGON -lco ENCODING=UTF-8 -nln empty
rm -f stacks.csv empty.csv

# Polygon records without parts, as other writers make them (GDAL writes a
# null shape as type 0): N1 a square, N2 no parts and no points, N3 one part
# of no points, N4 a square. GDAL reads N2 without a geometry and N3 as an
# empty polygon.
python3 - <<'PY'
import struct

def rec(number, content):
    return struct.pack(">2i", number, len(content) // 2) + content

def square(x):
    pts = [(x, 200000), (x, 200100), (x + 100, 200100), (x + 100, 200000), (x, 200000)]
    c = struct.pack("<i4d2i", 5, x, 200000, x + 100, 200100, 1, len(pts)) + struct.pack("<i", 0)
    return c + b"".join(struct.pack("<2d", *p) for p in pts)

recs = [rec(1, square(450000)),
        rec(2, struct.pack("<i4d2i", 5, 0, 0, 0, 0, 0, 0)),
        rec(3, struct.pack("<i4d3i", 5, 0, 0, 0, 0, 1, 0, 0)),
        rec(4, square(450200))]
body = b"".join(recs)
box = struct.pack("<4d", 450000, 200000, 450300, 200100)

def header(words):
    return struct.pack(">7i", 9994, 0, 0, 0, 0, 0, words) + struct.pack("<2i", 1000, 5) + box + bytes(32)

open("nullparts.shp", "wb").write(header((100 + len(body)) // 2) + body)
index, offset = b"", 50
for r in recs:
    words = len(r) // 2 - 4
    index += struct.pack(">2i", offset, words)
    offset += words + 4
open("nullparts.shx", "wb").write(header((100 + len(index)) // 2) + index)
PY
# Its table: a name and a number per record.
printf 'Name,Number\nN1,1\nN2,2\nN3,3\nN4,4\n' > nullparts.csv
ogr2ogr -f "ESRI Shapefile" nullparts_table.dbf nullparts.csv -lco ENCODING=UTF-8
mv nullparts_table.dbf nullparts.dbf
rm -f nullparts.csv nullparts_table.*

# Shapes the map cannot take beside ones it can. fewpoints (lines): F1 a
# line of one point, F2 a line of two, F3 two parts, a line of two and a
# line of one. fewcorners (polygons): C1 a ring of two corners (closed by a
# third point), C2 a square, C3 a square with a hole of two corners.
python3 - <<'PY'
import struct

def rec(number, shape_type, parts):
    pts = [p for part in parts for p in part]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    c = struct.pack("<i4d2i", shape_type, min(xs), min(ys), max(xs), max(ys), len(parts), len(pts))
    start = 0
    for part in parts:
        c += struct.pack("<i", start)
        start += len(part)
    c += b"".join(struct.pack("<2d", *p) for p in pts)
    return struct.pack(">2i", number, len(c) // 2) + c

def square(x, side=100, y=200000):
    return [(x, y), (x, y + side), (x + side, y + side), (x + side, y), (x, y)]

def write(name, shape_type, shapes):
    recs = [rec(i + 1, shape_type, parts) for i, parts in enumerate(shapes)]
    pts = [p for parts in shapes for part in parts for p in part]
    box = struct.pack("<4d", min(p[0] for p in pts), min(p[1] for p in pts),
                      max(p[0] for p in pts), max(p[1] for p in pts))
    def header(words):
        return struct.pack(">7i", 9994, 0, 0, 0, 0, 0, words) + struct.pack("<2i", 1000, shape_type) + box + bytes(32)
    body = b"".join(recs)
    open(name + ".shp", "wb").write(header((100 + len(body)) // 2) + body)
    index, offset = b"", 50
    for r in recs:
        words = len(r) // 2 - 4
        index += struct.pack(">2i", offset, words)
        offset += words + 4
    open(name + ".shx", "wb").write(header((100 + len(index)) // 2) + index)

write("fewpoints", 3, [[[(450000, 200000)]],
                       [[(450000, 200000), (450100, 200100)]],
                       [[(450200, 200000), (450300, 200100)], [(450400, 200000)]]])
write("fewcorners", 5, [[[(450000, 200000), (450100, 200100), (450000, 200000)]],
                        [square(450200)],
                        [square(450400), [(450420, 200020), (450440, 200040), (450420, 200020)]]])
PY
printf 'Name,Number\nF1,1\nF2,2\nF3,3\n' > fewpoints.csv
printf 'Name,Number\nC1,1\nC2,2\nC3,3\n' > fewcorners.csv
for f in fewpoints fewcorners; do
  ogr2ogr -f "ESRI Shapefile" ${f}_table.dbf $f.csv -lco ENCODING=UTF-8
  mv ${f}_table.dbf $f.dbf
  mv ${f}_table.cpg $f.cpg 2>/dev/null || true
  rm -f $f.csv ${f}_table.*
done
