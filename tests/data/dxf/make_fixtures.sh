#!/bin/sh
# Makes the DXF fixtures: roads.dxf by GDAL's DXF driver from the WKT of
# roads.csv (LWPOLYLINE on layers, a label), the others by ezdxf
# (make_fixtures.py). Run from anywhere; writes beside this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rm -f "$here/roads.dxf"
ogr2ogr -f DXF "$here/roads.dxf" "$here/roads.csv" -sql "SELECT Layer, Style AS OGR_STYLE FROM roads"
/usr/bin/python3 "$here/make_fixtures.py" "$here"
