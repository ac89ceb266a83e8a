#!/bin/sh
# Writes the fixtures of the coordinate texts and projection schemes from
# GeographicLib's GeoConvert (package geographiclib-tools) and proj's cs2cs
# (package proj-bin).
# geo_cases.tsv: coordinate texts with the positions GeographicLib's
# GeoConvert gives for them (package geographiclib-tools). One line each:
#   mgrs  TEXT  EASTING  NORTHING          (metres, UTM, as GeoConvert -u)
#   dm    TEXT  LATITUDE LONGITUDE         (degrees, as GeoConvert -g)
# geo_utm.tsv: positions with their UTM coordinates in a chosen zone:
#   SETUP  LATITUDE  LONGITUDE  EASTING  NORTHING   (GeoConvert -u -z)
# geo_datum.tsv: positions on the Ordnance Survey's 1936 datum with their
# UTM zone 30 coordinates on WGS-84, through the same three-parameter shift
# as the engine's datum table (cs2cs of the proj package):
#   LATITUDE  LONGITUDE  EASTING  NORTHING
# The texts in degrees and minutes are in the form 5130.250,N,00007.500,W;
# GeoConvert reads the same position as 51d30.250'N 0d7.500'W.
set -e
cd "$(dirname "$0")"
out=geo_cases.tsv
: > $out
for m in 30UXC9940013800 31UDQ4825111932 33HYD1234567890 18TWL8385107236 \
         55GEN2638356389 01CDN6219814498 60XWG0154912345 23KPQ2345678901; do
  set -- $(echo "$m" | GeoConvert -u -p 3)
  printf 'mgrs\t%s\t%s\t%s\n' "$m" "$2" "$3" >> $out
done
while read -r text dms; do
  set -- $(echo "$dms" | GeoConvert -g -p 9)
  printf 'dm\t%s\t%s\t%s\n' "$text" "$1" "$2" >> $out
done <<'CASES'
5130.250,N,00007.500,W 51d30.250'N 0d7.500'W
4852.500,N,00221.000,E 48d52.500'N 2d21.000'E
3352.123,S,15112.456,E 33d52.123'S 151d12.456'E
0012.345,N,07830.000,W 0d12.345'N 78d30.000'W
6430.999,S,00059.001,W 64d30.999'S 0d59.001'W
8959.999,N,17959.999,E 89d59.999'N 179d59.999'E
CASES

out=geo_utm.tsv
: > $out
while read -r setup zone lat lon; do
  set -- $(echo "$lat $lon" | GeoConvert -u -z "$zone" -p 3)
  printf '%s\t%s\t%s\t%s\t%s\n' "$setup" "$lat" "$lon" "$2" "$3" >> $out
done <<'CASES'
UTM_30N 30n 51.5 -0.125
UTM_30N 30n 50.0 -6.0
UTM_30N 30n 55.75 -3.25
UTM_31N 31n 48.875 2.35
UTM_56S 56s -33.875 151.25
UTM_18N 18n 40.75 -74.0
CASES

out=geo_datum.tsv
: > $out
while read -r lat lon; do
  set -- $(echo "$lon $lat" | cs2cs -f "%.3f" +proj=longlat +ellps=airy +towgs84=375,-111,431 +no_defs \
             +to +proj=utm +zone=30 +datum=WGS84 +units=m +no_defs)
  printf '%s\t%s\t%s\t%s\n' "$lat" "$lon" "$1" "$2" >> $out
done <<'CASES'
51.5 -0.125
50.0 -6.0
55.75 -3.25
57.5 -4.25
CASES
