#!/usr/bin/env bash
# Seeds of the interchange-file reader's fuzz target, made by GDAL's tools:
# a point, a line and a polygon with two attributes (ogr2ogr from a CSV of
# well-known text), written as ".mif" with its ".mid": once in a plane
# coordinate system of metres, once in the British National Grid.
#   tests/data/mif_seeds/make_seeds.sh   (writes beside itself)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/shapes.csv" <<'CSV'
WKT,Code,Name
"POINT (530000.5 180000.25)",P1,"Well"
"LINESTRING (530000 180000,530100 180050.5,530200 180000)",L1,"Lane, old"
"POLYGON ((530000 180000,530100 180000,530100 180100,530000 180100,530000 180000))",A1,"Field"
"MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))",M1,"Two"
CSV
ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF -a_srs 'LOCAL_CS["grid",UNIT["metre",1]]' \
  "$work/shapes.mif" "$work/shapes.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF -a_srs EPSG:27700 \
  "$work/osgb.mif" "$work/shapes.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
cp "$work/shapes.mif" "$work/shapes.mid" "$work/osgb.mif" "$work/osgb.mid" "$here/"
