#!/usr/bin/env bash
# Seeds of the raster converters' fuzz target, made by GDAL's tools: a tiny
# three-band raster (gdal_create), translated into each format the
# converters read, and a one-band paletted and a one-bit TIFF.
#   tests/data/raster_seeds/make_seeds.sh   (writes beside itself)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gdal_create -q -of GTiff -outsize 5 3 -bands 3 -burn 30 -burn 120 -burn 220 -ot Byte \
  -a_ullr 530000 180030 530050 180000 "$work/rgb.tif"
gdal_translate -q -of GTiff -co COMPRESS=NONE "$work/rgb.tif" "$here/rgb.tif"
gdal_translate -q -of GTiff -co COMPRESS=LZW "$work/rgb.tif" "$here/rgb_lzw.tif"
gdal_translate -q -of PNG "$work/rgb.tif" "$here/rgb.png"
gdal_translate -q -of BMP "$work/rgb.tif" "$here/rgb.bmp"
gdal_translate -q -of JPEG "$work/rgb.tif" "$here/rgb.jpg"
gdal_translate -q -of GIF -b 1 "$work/rgb.tif" "$here/grey.gif"
gdal_translate -q -of GTiff -b 1 -co NBITS=1 "$work/rgb.tif" "$here/bits.tif"
rm -f "$here"/*.aux.xml "$here"/*.wld
