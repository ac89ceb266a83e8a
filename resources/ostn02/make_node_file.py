#!/usr/bin/env python3
"""Makes the shipped "OSTN02.dat" from the survey agency's published OSTN02
node file (the comma-separated text of its 1-km nodes: record number,
easting, northing, east shift, north shift, geoid height, flag).

    resources/ostn02/make_ostn02.py OSTN02_OSGM02_GB.txt OSTN02.dat

The program reads records of 8 bytes, little-endian, sorted by key:
    int32  key = easting km + 65536 * northing km
    uint16 east shift in millimetres - 86275
    uint16 north shift in millimetres + 81603
Nodes whose flag is 0 lie outside the transformation and are left out. The
file must hold exactly 309798 records: otherwise nothing is written and the
script fails, as the program would not use the file.
"""
import struct
import sys

RECORDS = 309798
EAST_BIAS = 86275
NORTH_BIAS = -81603


def nodes(lines):
    for number, line in enumerate(lines, 1):
        fields = [f.strip() for f in line.split(",")]
        if len(fields) < 7 or not fields[0].isdigit():
            continue  # a heading or an empty line
        easting, northing = float(fields[1]), float(fields[2])
        east, north, flag = float(fields[3]), float(fields[4]), int(float(fields[6]))
        if flag == 0:
            continue
        if easting % 1000 or northing % 1000:
            raise ValueError(f"line {number}: node {easting}, {northing} is not on the 1-km grid")
        e_km, n_km = int(easting) // 1000, int(northing) // 1000
        if not (0 <= e_km <= 700 and 0 <= n_km <= 1250):
            raise ValueError(f"line {number}: node {e_km} km, {n_km} km lies outside the grid")
        e_value = round(east * 1000) - EAST_BIAS
        n_value = round(north * 1000) - NORTH_BIAS
        if not (0 <= e_value <= 0xFFFF and 0 <= n_value <= 0xFFFF):
            raise ValueError(f"line {number}: shifts {east}, {north} do not fit the record")
        yield e_km + 65536 * n_km, e_value, n_value


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="ascii", errors="replace") as source:
        records = {}
        for key, east, north in nodes(source):
            records.setdefault(key, (east, north))  # the first of duplicates
    if len(records) != RECORDS:
        print(f"{argv[1]}: {len(records)} nodes, not {RECORDS}: nothing written", file=sys.stderr)
        return 1
    with open(argv[2], "wb") as out:
        for key in sorted(records):
            out.write(struct.pack("<iHH", key, *records[key]))
    with open(argv[2], "rb") as check:
        written = len(check.read())
    if written != RECORDS * 8:
        print(f"{argv[2]}: {written} bytes written, not {RECORDS * 8}", file=sys.stderr)
        return 1
    print(f"{argv[2]}: {RECORDS} records")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
