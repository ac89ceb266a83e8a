#!/usr/bin/env bash
# Makes tm_edges.txt, the transverse Mercator's reference points at the
# edges of its domain, with PROJ's cs2cs (Debian package proj-bin; needed
# only to remake the file):
#   tests/data/projection/make_tm_edges.sh
# The points: the poles and points a hair from them, the date line crossed
# from the zones on either side of it (longitudes given beyond 180 degrees
# too), and the full 30 degrees from the central meridian, on UTM (WGS-84)
# and the National Grid's projection on GRS80. Metres to the micrometre.
set -euo pipefail
cd "$(dirname "$0")"

bng="+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=GRS80"
# grid definition latitude longitude
points() {
cat <<PTS
UTM_60N|+proj=utm +zone=60 +ellps=WGS84|0 180
UTM_60N|+proj=utm +zone=60 +ellps=WGS84|45 -179.5
UTM_60N|+proj=utm +zone=60 +ellps=WGS84|71.25 -175.000001
UTM_60N|+proj=utm +zone=60 +ellps=WGS84|89.9999 -156
UTM_60N|+proj=utm +zone=60 +ellps=WGS84|30 181
UTM_60N|+proj=utm +zone=60 +ellps=WGS84|90 0
UTM_1N|+proj=utm +zone=1 +ellps=WGS84|0 -180
UTM_1N|+proj=utm +zone=1 +ellps=WGS84|52.5 179.5
UTM_1N|+proj=utm +zone=1 +ellps=WGS84|83.999999 175
UTM_1S|+proj=utm +zone=1 +south +ellps=WGS84|-45 179.999999
UTM_1S|+proj=utm +zone=1 +south +ellps=WGS84|-89.99999999 153
UTM_1S|+proj=utm +zone=1 +south +ellps=WGS84|-90 -177
UTM_31N|+proj=utm +zone=31 +ellps=WGS84|0 33
UTM_31N|+proj=utm +zone=31 +ellps=WGS84|0 -27
UTM_31N|+proj=utm +zone=31 +ellps=WGS84|60 33
UTM_31N|+proj=utm +zone=31 +ellps=WGS84|89.999999999 -27
UTM_31S|+proj=utm +zone=31 +south +ellps=WGS84|-0.000001 3
UTM_31S|+proj=utm +zone=31 +south +ellps=WGS84|-30 -27
BNG|$bng|90 -2
BNG|$bng|89.9999 28
BNG|$bng|49 -32
BNG|$bng|-89.9999 -2
BNG|$bng|61 1.7
PTS
}

{
  echo "# Transverse Mercator at the edges of its domain, from PROJ $(cs2cs 2>&1 | head -1 | awk '{print $2}' | tr -d ,):"
  echo "#   cs2cs -f %.6f +proj=longlat +ellps=E +to DEFINITION (UTM: +proj=utm +zone=Z [+south] +ellps=WGS84;"
  echo "#   BNG: $bng)"
  echo "# grid latitude longitude easting northing"
  points | while IFS='|' read -r grid def ll; do
    read -r lat lon <<<"$ll"
    ellps=$(sed 's/.*+ellps=\([^ ]*\).*/\1/' <<<"$def")
    read -r e n _ < <(echo "$lon $lat" | cs2cs -f %.6f +proj=longlat +ellps="$ellps" +no_defs +to $def +no_defs)
    echo "$grid $lat $lon $e $n"
  done
} > tm_edges.txt
