#!/usr/bin/env bash
# Makes the reference tables of the grid library's tests with outside tools:
# PROJ's cs2cs (proj-bin), GeographicLib's GeoConvert (geographiclib-tools)
# and GDAL's gdal_create, gdal_translate and gdalinfo (gdal-bin). Needed
# only to remake these files:
#   tests/data/grids/make_fixtures.sh
# Random points come from awk's generator with fixed seeds (the tables were
# made with mawk; another awk draws other points, equally good ones).
set -euo pipefail
cd "$(dirname "$0")"

grs80_tm() { # $1 lat0, $2 lon0, $3 scale, $4 false easting, $5 false northing
  echo "+proj=tmerc +lat_0=$1 +lon_0=$2 +k=$3 +x_0=$4 +y_0=$5 +ellps=GRS80 +units=m +no_defs"
}

# Seeded "lat lon" lines: $1 seed, $2 count, $3 lat min, $4 lat max,
# $5 lon min, $6 lon max.
points() {
  awk -v seed="$1" -v n="$2" -v a="$3" -v b="$4" -v c="$5" -v d="$6" 'BEGIN {
    srand(seed)
    for (i = 0; i < n; i++) printf "%.9f %.9f\n", a + (b - a) * rand(), c + (d - c) * rand()
  }'
}

# Keeps the "lat lon" lines inside an outline of "lon,lat" vertices (the
# grid library's outlines of Britain and Ireland), at most $2 of them.
inside() { # $1 outline, $2 count
  awk -v outline="$1" -v n="$2" 'BEGIN { k = split(outline, v, " ") }
    {
      lat = $1; lon = $2; c = 0
      for (i = 1; i <= k; i++) {
        j = i == 1 ? k : i - 1
        split(v[j], p, ","); split(v[i], q, ",")
        if ((lat >= p[2] && lat < q[2]) || (lat < p[2] && lat >= q[2]))
          if (p[1] + (lat - p[2]) * (q[1] - p[1]) / (q[2] - p[2]) > lon) c = !c
      }
      if (c && kept < n) { print; kept++ }
    }'
}
britain="-7.234,49.737 -0.427,50.244 2.516,51.375 -0.396,61.257 -9.278,57.546 -4.882,54.491"
ireland="-6.56,55.64 -11.501,55.268 -10.687,50.872 -6.4,51.457 -4.95,54.49"

# Projects "lat lon" lines (cs2cs reads "lon lat") and writes
# "grid lat lon easting northing".
project() { # $1 grid id, $2 projection
  local pts
  pts=$(cat)
  paste -d' ' <(echo "$pts") <(echo "$pts" | awk '{print $2, $1}' |
    cs2cs -f %.4f +proj=longlat +ellps=GRS80 +no_defs +to $2 | awk '{print $1, $2}') |
    awk -v g="$1" '{print g, $0}'
}

{
  echo "# grid latitude longitude easting northing (cs2cs, GRS80 transverse Mercator)"
  points 11 400 49.9 60.8 -7.9 1.9 | inside "$britain" 40 | project 61 "$(grs80_tm 49 -2 0.9996012717 400000 -100000)"
  points 12 400 51.4 55.4 -10.4 -5.5 | inside "$ireland" 40 | project 62 "$(grs80_tm 53.5 -8 0.99982 600000 750000)"
  for zone in $(seq 1 60); do
    meridian=$((6 * zone - 183))
    points $((100 + zone)) 4 -79.9 83.9 $((meridian - 3)) $((meridian + 3)) |
      project "$zone" "$(grs80_tm 0 $meridian 0.9996 500000 0)"
  done
} > tm_points.txt

# The whole range the projection accepts, up to 30 degrees either side of
# the central meridian (Krueger's series there differ from GeographicLib's
# exact TransverseMercatorProj by nanometres), on the editor's ellipsoid
# (a, b): "grid lat lon easting northing". Points 30.5 to 89 degrees off
# the meridian are refused; tm_far.txt holds cs2cs's grid points of such
# positions, which must be refused backwards too.
editor_tm() { # $1 lat0, $2 lon0, $3 scale, $4 false easting, $5 false northing
  echo "+proj=tmerc +lat_0=$1 +lon_0=$2 +k=$3 +x_0=$4 +y_0=$5 +a=6378137 +b=6356752.3141 +units=m +no_defs"
}
{
  echo "# grid latitude longitude easting northing (cs2cs, up to 30 degrees off the meridian)"
  points 41 30 0 84 -31.9 27.9 | project 61 "$(editor_tm 49 -2 0.9996012717 400000 -100000)"
  points 42 30 0 84 -37.9 21.9 | project 62 "$(editor_tm 53.5 -8 0.99982 600000 750000)"
  for zone in 1 10 23 31 45 60; do
    meridian=$((6 * zone - 183))
    points $((200 + zone)) 20 -84 84 $((meridian - 30)) $((meridian + 30)) |
      project "$zone" "$(editor_tm 0 $meridian 0.9996 500000 0)"
  done
} | sed 's/ -180\.000000000 / 180.000000000 /' > tm_wide.txt
{
  echo "# grid latitude longitude easting northing (cs2cs, 30.5 to 89 degrees off the meridian)"
  for zone in 23 31; do
    meridian=$((6 * zone - 183))
    points $((300 + zone)) 20 -80 80 30.5 89 | awk -v m=$meridian 'NR % 2 { print $1, m + $2; next } { print $1, m - $2 }' |
      project "$zone" "$(editor_tm 0 $meridian 0.9996 500000 0)"
  done
} > tm_far.txt

# Old Irish Grid metres to ITM: "easting northing itm_easting itm_northing"
# at seeded points of the grid (the test keeps those on the island).
{
  echo "# Irish Grid easting northing -> ITM easting northing (cs2cs EPSG:29903 EPSG:2157)"
  awk 'BEGIN {
    srand(21)
    while (n < 60) {
      e = 20000 + 340000 * rand(); nn = 20000 + 440000 * rand()
      printf "%.3f %.3f\n", e, nn; n++
    }
  }' > irish_in.tmp
  paste -d' ' irish_in.tmp <(cs2cs -f %.4f EPSG:29903 EPSG:2157 < irish_in.tmp | awk '{print $1, $2}')
  rm -f irish_in.tmp
} > irish_itm.txt

# Degree texts: "lat lon dms_lat dms_lon colon_lat colon_lon dec_lat dec_lon":
# GeoConvert's DMS texts to a thousandth of a second, in its two notations,
# and the angles those texts stand for (GeoConvert reading them back).
{
  echo "# lat lon | GeoConvert -d -p 2 | GeoConvert -d -p 2 -: | those texts read back (GeoConvert -g -p 9)"
  points 31 40 -89.9 89.9 -179.9 179.9 > dms_in.tmp
  GeoConvert -d -p 2 < dms_in.tmp > dms_d.tmp
  GeoConvert -d -p 2 -: < dms_in.tmp > dms_c.tmp
  GeoConvert -g -p 9 < dms_d.tmp > dms_g.tmp
  paste -d' ' dms_in.tmp dms_d.tmp dms_c.tmp dms_g.tmp
  rm -f dms_in.tmp dms_d.tmp dms_c.tmp dms_g.tmp
} > dms.txt

# World files of small rasters: gdal_translate writes "<name>.tfw";
# corners.txt holds "name upper_left_x upper_left_y" from gdalinfo.
rm -f world_[a-d].tfw corners.txt
echo "# name upper-left x and y (gdalinfo)" > corners.txt
while read -r name w h ulx uly lrx lry; do
  gdal_create -q -of GTiff -outsize "$w" "$h" -bands 1 -a_srs EPSG:27700 \
    -a_ullr "$ulx" "$uly" "$lrx" "$lry" "$name.src.tif"
  gdal_translate -q -co TFW=YES "$name.src.tif" "$name.tif"
  mv "$name.tfw" "$name.tfw.keep"
  corner=$(gdalinfo "$name.tif" | awk -F'[(),]' '/^Upper Left/ {gsub(/ /, "", $2); gsub(/ /, "", $3); print $2, $3}')
  echo "$name $corner" >> corners.txt
  rm -f "$name.src.tif" "$name.tif" "$name.tif.aux.xml" "$name.src.tif.aux.xml"
  mv "$name.tfw.keep" "$name.tfw"
done <<'RASTERS'
world_a 4 3 400000 200000 400004 199997
world_b 10 20 530123.25 180987.5 530173.25 180887.5
world_c 7 5 -1000.5 500.25 -965.5 475.25
world_d 3 3 651000 313500 651000.75 313499.25
RASTERS

# Hand-written world files beside a small raster without georeferencing
# (gdal_create), and what gdalinfo makes of each: "name upper_left_x
# upper_left_y pixel_width pixel_height", or "name none" when it does not
# place the raster, "name rotated" when it places it by a rotated transform.
# world_cases.txt.
rm -f world_case_*.tfw world_cases.txt
wcase() { # $1 name, $2 the world file's bytes (printf format)
  printf "$2" > "world_case_$1.tfw"
  gdal_create -q -of GTiff -outsize 4 3 -bands 1 "world_case_$1.tif"
  cp "world_case_$1.tfw" "world_case_$1.tfw.keep"
  info=$(gdalinfo "world_case_$1.tif")
  corner=$(echo "$info" | awk -F'[(),]' '/^Upper Left/ {gsub(/ /, "", $2); gsub(/ /, "", $3); print $2, $3}')
  size=$(echo "$info" | awk -F'[(),]' '/^Pixel Size/ {gsub(/ /, "", $2); gsub(/ /, "", $3); print $2, $3}')
  if echo "$info" | grep -q '^Origin'; then echo "$1 $corner $size"
  elif echo "$info" | grep -q 'GeoTransform ='; then echo "$1 rotated"
  else echo "$1 none"; fi >> world_cases.txt
  rm -f "world_case_$1.tif" "world_case_$1.tif.aux.xml"
  mv "world_case_$1.tfw.keep" "world_case_$1.tfw"
}
echo "# name upper-left x and y, pixel width and height (gdalinfo), or none, or rotated" > world_cases.txt
wcase plain '2\n0\n0\n-2\n1001\n2999\n'
wcase crlf '0.5\r\n0\r\n0\r\n-0.5\r\n400000.25\r\n199999.75\r\n'
wcase commas '1,\n0,\n0,\n-1,\n100,\n200,\n'
wcase twelve '2\n0\n0\n-2\n1001\n2999\n4\n0\n0\n-4\n5002\n6998\n'
wcase one_line '2 0 0 -2 1001 2999\n'
wcase south_up '2\n0\n0\n2\n1001\n3001\n'
wcase comment '2\n0\n0\n-2\n1001\n2999\n# written by hand\n'
wcase rotated '2\n0.5\n0.5\n-2\n1001\n2999\n'
wcase five_lines '2\n0\n0\n-2\n1001\n'
