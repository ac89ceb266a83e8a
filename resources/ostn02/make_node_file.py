#!/usr/bin/env python3
"""Makes the program's National Grid node file "OSTN02.dat" from the survey
agency's published node shifts: OSTN15, the table it publishes now, or
OSTN02, the one it published before.

    resources/ostn02/make_node_file.py OSTN15_OSGM15_DataFile.txt OSTN02.dat
    resources/ostn02/make_node_file.py OSTN02_OSGM02_GB.txt OSTN02.dat
    resources/ostn02/make_node_file.py --shift-tables EAST NORTH OSTN02.dat

The first two read the agency's comma-separated text of its 1-km nodes
(record number, easting, northing, east shift, north shift, geoid height,
flag). The third reads OSTN15 as two tables of little-endian unsigned 16-bit
values, node (e_km, n_km) at index e_km + 701 * n_km: east shift in
millimetres = 82140 + value, north shift = -84180 + value.

The program reads records of 8 bytes, little-endian, sorted by key:
    int32  key = easting km + 65536 * northing km
    uint16 east shift in millimetres - bias, north shift in millimetres - bias
OSTN15 covers every node of the 701 x 1251 grid: its file has a record for
each, 876951 in all, with OSTN15's biases (east 82140, north -84180). Its
shifts do not all fit OSTN02's biases (east 86275, north -81603): at tens of
thousands of nodes, west and south of the land, the east shift is below
86.275 m or the north shift below -81.603 m, so no node is left out or
changed to fit; the program knows the layout from the count. A text that
holds every node is OSTN15.
For OSTN02, nodes whose flag is 0 lie outside the transformation and are
left out, and the file must hold exactly 309798 records.
Otherwise nothing is written and the script fails, as the program would not
use the file.
"""
import struct
import sys

OSTN02_RECORDS = 309798
OSTN02_BIASES = (86275, -81603)
COLUMNS, ROWS = 701, 1251
OSTN15_RECORDS = COLUMNS * ROWS
OSTN15_BIASES = (82140, -84180)


def text_nodes(lines):
    """(key, east mm, north mm, flag) of each node line of the text."""
    for number, line in enumerate(lines, 1):
        fields = [f.strip() for f in line.split(",")]
        if len(fields) < 7 or not fields[0].isdigit():
            continue  # a heading or an empty line
        easting, northing = float(fields[1]), float(fields[2])
        east, north, flag = float(fields[3]), float(fields[4]), int(float(fields[6]))
        if easting % 1000 or northing % 1000:
            raise ValueError(f"line {number}: node {easting}, {northing} is not on the 1-km grid")
        e_km, n_km = int(easting) // 1000, int(northing) // 1000
        if not (0 <= e_km < COLUMNS and 0 <= n_km < ROWS):
            raise ValueError(f"line {number}: node {e_km} km, {n_km} km lies outside the grid")
        yield e_km + 65536 * n_km, round(east * 1000), round(north * 1000), flag


def table_nodes(east_file, north_file):
    """(key, east mm, north mm) of every node of the two 16-bit tables."""
    tables = []
    for name in (east_file, north_file):
        with open(name, "rb") as f:
            data = f.read()
        if len(data) != 2 * OSTN15_RECORDS:
            raise ValueError(f"{name}: {len(data)} bytes, not {2 * OSTN15_RECORDS}")
        tables.append(struct.unpack(f"<{OSTN15_RECORDS}H", data))
    east, north = tables
    for index in range(OSTN15_RECORDS):
        e_km, n_km = index % COLUMNS, index // COLUMNS
        yield (e_km + 65536 * n_km, OSTN15_BIASES[0] + east[index], OSTN15_BIASES[1] + north[index])


def records_of(nodes, biases):
    """The stored values of each node, the first of duplicate keys kept."""
    records = {}
    for key, east, north in nodes:
        e_value, n_value = east - biases[0], north - biases[1]
        if not (0 <= e_value <= 0xFFFF and 0 <= n_value <= 0xFFFF):
            raise ValueError(f"node {key % 65536} km, {key // 65536} km: shifts {east}, {north} mm "
                             "do not fit the record")
        records.setdefault(key, (e_value, n_value))
    return records


def main(argv):
    try:
        if len(argv) == 5 and argv[1] == "--shift-tables":
            source, target = argv[2], argv[4]
            records, wanted = records_of(table_nodes(argv[2], argv[3]), OSTN15_BIASES), OSTN15_RECORDS
        elif len(argv) == 3 and not argv[1].startswith("--"):
            source, target = argv[1], argv[2]
            with open(source, encoding="ascii", errors="replace") as text:
                nodes = list(text_nodes(text))
            if len({key for key, _, _, _ in nodes}) == OSTN15_RECORDS:
                wanted, biases = OSTN15_RECORDS, OSTN15_BIASES
                kept = ((key, e, n) for key, e, n, _ in nodes)
            else:
                wanted, biases = OSTN02_RECORDS, OSTN02_BIASES
                kept = ((key, e, n) for key, e, n, flag in nodes if flag != 0)
            records = records_of(kept, biases)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (OSError, ValueError) as error:
        print(f"{error}: nothing written", file=sys.stderr)
        return 1
    if len(records) != wanted:
        print(f"{source}: {len(records)} nodes, not {wanted}: nothing written", file=sys.stderr)
        return 1
    with open(target, "wb") as out:
        out.write(b"".join(struct.pack("<iHH", key, *records[key]) for key in sorted(records)))
    with open(target, "rb") as check:
        written = len(check.read())
    if written != wanted * 8:
        print(f"{target}: {written} bytes written, not {wanted * 8}", file=sys.stderr)
        return 1
    print(f"{target}: {wanted} records")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
