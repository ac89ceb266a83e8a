#!/usr/bin/env python3
"""Writes the polygons of a large shapefile as a CSV file of WKT for ogr2ogr.

    make_parcels.py COUNT parcels.csv [MOST]
    ogr2ogr -f "ESRI Shapefile" -oo KEEP_GEOM_COLUMNS=NO parcels.shp parcels.csv

COUNT parcels, each a ring of 4 to MOST (16 unless given) vertices round a
centre in the National Grid's metres (east 100 to 600 km, north 100 to
700 km) with a radius of 20 to 400 m, vertices on whole centimetres; every tenth parcel
has a hole of half its radius. Columns: WKT, Serial (00000, 00001, ...),
Name ("Parcel n"). The numbers come from a fixed linear congruential
sequence, so the same arguments always give the same file. The large-import tests and
bench/import_large make their files this way at run time.
"""
import math
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    count = int(sys.argv[1])
    most = int(sys.argv[3]) if len(sys.argv) == 4 else 16
    state = 46

    def draw(low, high):
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return low + (state >> 33) % (high - low + 1)

    def ring(cx, cy, r, n, clockwise):
        sign = -1 if clockwise else 1
        points = []
        for k in range(n):
            a = sign * 2 * math.pi * k / n
            points.append("%.2f %.2f" % (round((cx + r * math.cos(a)) * 100) / 100,
                                         round((cy + r * math.sin(a)) * 100) / 100))
        points.append(points[0])
        return "(" + ",".join(points) + ")"

    with open(sys.argv[2], "w", encoding="ascii", newline="\n") as out:
        out.write("WKT,Serial,Name\n")
        for i in range(count):
            n = draw(4, most)
            cx, cy, r = draw(100000, 600000), draw(100000, 700000), draw(20, 400)
            rings = [ring(cx, cy, r, n, True)]
            if i % 10 == 0:
                rings.append(ring(cx, cy, r / 2, n, False))
            out.write('"POLYGON (%s)",%05d,Parcel %d\n' % (",".join(rings), i, i))


if __name__ == "__main__":
    main()
