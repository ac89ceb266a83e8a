#!/bin/sh
# Makes the small GeoTIFF images of the raster import's tests with GDAL's
# tools (GDAL 3.6): images of 20 x 10 pixels of 60 m that carry a placement
# in their own GeoTIFF tags, in the forms a TIFF holds it, with and without
# a world file beside them. Run in this folder: sh make_fixtures.sh
set -e
cd "$(dirname "$0")"
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
gdal_create -q -of GTiff -outsize 20 10 -bands 1 -ot Byte -burn 7 "$src/plain.tif"
ullr="440720 3751320 441920 3750720"
tags() { gdal_translate -q -a_ullr $ullr -a_srs EPSG:26711 "$@"; }
# The tie point and pixel scale, little-endian, big-endian and as BigTIFF.
tags "$src/plain.tif" tags_only.tif
tags -co ENDIANNESS=BIG "$src/plain.tif" tags_big_endian.tif
tags -co BIGTIFF=YES "$src/plain.tif" tags_bigtiff.tif
# The tie point given for the centre of the first pixel (PixelIsPoint).
tags -mo AREA_OR_POINT=Point "$src/plain.tif" tags_pixel_is_point.tif
# A world file that agrees with the tags, and one that does not.
tags -co TFW=YES "$src/plain.tif" tags_world_agree.tif
tags "$src/plain.tif" tags_world_differ.tif
printf '60\n0\n0\n-60\n130\n170\n' > tags_world_differ.tfw
# A turned image: a model transformation with rotation terms.
tags "$src/plain.tif" tags_turned.tif
gdal_edit.py -a_ulurll 440720 3751320 441920 3751380 440750 3750720 tags_turned.tif
# Control points only (tie points without a pixel scale).
gdal_translate -q -a_srs EPSG:26711 -gcp 0 0 440720 3751320 -gcp 20 0 441920 3751320 \
    -gcp 0 10 440720 3750720 "$src/plain.tif" tags_control_points.tif
# No placement at all.
gdal_translate -q -co PROFILE=BASELINE "$src/plain.tif" no_tags.tif
rm -f ./*.aux.xml
