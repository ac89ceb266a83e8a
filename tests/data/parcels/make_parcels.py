#!/usr/bin/env python3
"""Writes the land-parcel deliveries of the import tests into a folder.

The shapefiles are written by ogr2ogr from WKT (a record without geometry
becomes a null shape) and zipped with zip; the hostile archives come from
the zip tests' script beside them.

Usage: make_parcels.py <folder>
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# British National Grid metres: a 100 m square (1 ha), a 200 m square with
# a 100 m hole (3 ha), two 100 m squares apart (2 ha) and a record without a
# shape; and a point, which is no parcel.
SQUARE = "POLYGON ((450000 200000,450000 200100,450100 200100,450100 200000,450000 200000))"
HOLED = ("POLYGON ((450200 200000,450200 200200,450400 200200,450400 200000,450200 200000),"
         "(450250 200050,450350 200050,450350 200150,450250 200150,450250 200050))")
TWO = ("MULTIPOLYGON (((450500 200000,450500 200100,450600 200100,450600 200000,450500 200000)),"
       "((450700 200000,450700 200100,450800 200100,450800 200000,450700 200000)))")


def shapefile(folder, name, header, rows, kind="MULTIPOLYGON"):
    csv = os.path.join(folder, name + ".csv")
    with open(csv, "w") as f:
        f.write("WKT," + header + "\n")
        for row in rows:
            f.write(",".join('"%s"' % v for v in row) + "\n")
    out = os.path.join(folder, name + ".shp")
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-nlt", kind, "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                    "-oo", "KEEP_GEOM_COLUMNS=NO", "-a_srs", "EPSG:27700", out, csv], check=True)
    os.remove(csv)
    return out


def zipped(folder, name, files):
    archive = os.path.join(folder, name)
    subprocess.run(["zip", "-q", "-j", archive] + files, check=True)
    listing = subprocess.run(["unzip", "-l", archive], check=True, capture_output=True, text=True).stdout
    for f in files:
        assert os.path.basename(f) in listing, (archive, f)
    return archive


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    ngc = os.path.join(folder, "ngc")
    parcel = os.path.join(folder, "parcel")
    neither = os.path.join(folder, "neither")
    points = os.path.join(folder, "points")
    for d in (ngc, parcel, neither, points):
        os.makedirs(d, exist_ok=True)
    shp = shapefile(ngc, "fields", "NGC,AGREED_ARE",
                    [(SQUARE, "SU12345678", ""), (HOLED, "SU12340001", "2.5e+00"), ("", "SU99999999", "9"),
                     (TWO, "SU12340002", "0.75")])
    base = shp[:-4]
    zipped(folder, "ngc.zip", [base + ext for ext in (".shp", ".shx", ".dbf", ".prj")])
    shapefile(parcel, "parcels", "PARCEL_ID,SPS_ELIGIB", [(SQUARE, "P-1", "1.00"), (HOLED, "P-2", "")])
    shp = shapefile(neither, "plain", "NAME", [(SQUARE, "a"), (TWO, "b")])
    base = shp[:-4]
    zipped(folder, "neither.zip", [base + ext for ext in (".shp", ".shx", ".dbf")])
    # A delivery of points: no parcel at all.
    shapefile(points, "points", "PARCEL_ID", [("POINT (450000 200000)", "P-9")], "POINT")
    # The hostile archives and one without a shapefile.
    subprocess.run([sys.executable, os.path.join(HERE, "..", "zip", "make_zips.py"), folder], check=True)


if __name__ == "__main__":
    main()
