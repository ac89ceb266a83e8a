#!/usr/bin/env bash
# Makes the WGS-84 UTM tables of the engine's UTM series and the "utm"
# module with PROJ's cs2cs (Debian package proj-bin; needed only to remake
# these files):
#   tests/data/projection/make_utm_wgs84.sh
# Seeded random positions (awk's generator; the tables were made with mawk,
# another awk draws other points, equally good ones) are projected with
#   cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=utm +zone=N [+south]
# ("+south" for southern latitudes), the grid point is cut to whole metres,
# as the "utm" module takes it, and the position of that whole-metre point
# is taken back from cs2cs with the same command and -I, to 1e-10 degree.
# Rows: "zone latitude longitude easting northing", the zone negative in the
# south, where the northing carries the 10,000,000 m false northing.
#   utm_wgs84_wide.txt: up to 30 degrees either side of the central meridian,
#     the range the series hold to a millimetre, at any latitude.
#   utm_wgs84_far.txt: positions 30.5 to 89 degrees off the meridian, which
#     are refused, and their grid points, refused backwards.
set -euo pipefail
cd "$(dirname "$0")"

# Seeded "lat lon" lines: $1 seed, $2 count, $3 lat min, $4 lat max,
# $5 lon min, $6 lon max (longitudes may leave -180..180; cs2cs wraps them).
points() {
  awk -v seed="$1" -v n="$2" -v a="$3" -v b="$4" -v c="$5" -v d="$6" 'BEGIN {
    srand(seed)
    for (i = 0; i < n; i++) printf "%.9f %.9f\n", a + (b - a) * rand(), c + (d - c) * rand()
  }'
}

# "zone lat lon" lines in, table rows out.
rows() {
  while read -r zone lat lon; do
    south=""
    signed=$zone
    if awk "BEGIN{exit !($lat < 0)}"; then south="+south"; signed=-$zone; fi
    utm="+proj=utm +zone=$zone $south"
    read -r e n _ < <(echo "$lon $lat" | cs2cs -f %.4f +proj=longlat +datum=WGS84 +to $utm)
    [ "$e" = "*" ] && continue # beyond what cs2cs projects
    read -r e n < <(awk -v e="$e" -v n="$n" 'BEGIN { printf "%d %d\n", int(e), int(n) }')
    read -r blon blat _ < <(echo "$e $n" | cs2cs -I -f %.10f +proj=longlat +datum=WGS84 +to $utm)
    echo "$signed $blat $blon $e $n"
  done
}

{
  echo "# zone latitude longitude easting northing: cs2cs, WGS-84 UTM, up to 30 degrees off the meridian"
  echo "# (tests/data/projection/make_utm_wgs84.sh)"
  for zone in 1 7 18 31 32 45 56 60; do
    meridian=$((6 * zone - 183))
    points $((500 + zone)) 16 -89.9 89.9 $((meridian - 30)) $((meridian + 30)) | awk -v z=$zone '{ print z, $0 }'
  done | rows
  # The edges: just inside 30 degrees on either side, on the equator, near
  # the poles and a few metres from each pole on the meridian.
  printf '%s\n' "31 0.000000001 32.999" "31 0.000000001 -26.999" "31 -0.000000001 32.999" \
    "31 45 32.999" "31 -45 -26.999" "31 89.99 32.5" "31 -89.99 -26.5" "31 89.99999 3" "31 -89.99999 3" | rows
} > utm_wgs84_wide.txt

{
  echo "# zone latitude longitude easting northing: cs2cs, WGS-84 UTM, 30.5 to 89 degrees off the meridian"
  echo "# (tests/data/projection/make_utm_wgs84.sh)"
  for zone in 7 31 56; do
    meridian=$((6 * zone - 183))
    points $((600 + zone)) 12 -80 80 30.5 89 |
      awk -v z=$zone -v m=$meridian 'NR % 2 { print z, $1, m + $2; next } { print z, $1, m - $2 }'
  done | rows
} > utm_wgs84_far.txt
