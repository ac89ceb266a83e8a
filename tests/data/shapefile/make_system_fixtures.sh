#!/bin/bash
# Makes the shapefile fixtures whose .prj says what their numbers are, with
# GDAL's ogr2ogr: longitude/latitude points spread over three UTM zones,
# National Grid points in US survey feet, and a polygon of a system that is
# none of the editor's grids (Texas state plane, US survey feet), and
# degrees of another datum than WGS 84 (OSGB 1936 on the Airy ellipsoid).
set -euo pipefail
cd "$(dirname "$0")"

rm -f degrees.* bngfeet.* texasfeet.* osgbdegrees.*

# WGS 84 degrees: P1 in UTM zone 30, P2 and P4 in 31, P3 and P5 in 32.
cat > degrees.csv <<'CSV'
WKT,Name
"POINT (-0.62 45.13)",P1
"POINT (4.85 46.22)",P2
"POINT (11.53 50.83)",P3
"POINT (2.09 34.12)",P4
"POINT (8.72 51.0)",P5
CSV
ogr2ogr -f "ESRI Shapefile" degrees.shp degrees.csv -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -nlt POINT -a_srs EPSG:4326 -lco ENCODING=UTF-8 -nln degrees

# The National Grid in US survey feet: three points of British National Grid
# metres written with the grid's parameters and the foot as unit.
BNG_FEET='PROJCS["British_National_Grid_Feet",GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",SPHEROID["Airy_1830",6377563.396,299.3249646]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",1312333.3333333333],PARAMETER["False_Northing",-328083.3333333333],PARAMETER["Central_Meridian",-2.0],PARAMETER["Scale_Factor",0.9996012717],PARAMETER["Latitude_Of_Origin",49.0],UNIT["Foot_US",0.3048006096012192]]'
cat > bngfeet.csv <<'CSV'
WKT,Name
"POINT (450000 200000)",F1
"POINT (451000 201000)",F2
"POINT (330000 420000)",F3
CSV
ogr2ogr -f "ESRI Shapefile" bngfeet.shp bngfeet.csv -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -nlt POINT -s_srs EPSG:27700 -t_srs "$BNG_FEET" -lco ENCODING=UTF-8 -nln bngfeet

# Texas South Central in US survey feet (EPSG 2278): a 1000 ft square.
cat > texasfeet.csv <<'CSV'
WKT,Name
"POLYGON ((3115000 13891000,3115000 13892000,3116000 13892000,3116000 13891000,3115000 13891000))",T1
CSV
ogr2ogr -f "ESRI Shapefile" texasfeet.shp texasfeet.csv -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -nlt POLYGON -a_srs EPSG:2278 -lco ENCODING=UTF-8 -nln texasfeet
# OSGB 1936 degrees (EPSG 4277): two points in England.
cat > osgbdegrees.csv <<'CSV'
WKT,Name
"POINT (-1.5 52.5)",G1
"POINT (-1.0 51.8)",G2
CSV
ogr2ogr -f "ESRI Shapefile" osgbdegrees.shp osgbdegrees.csv -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -nlt POINT -a_srs EPSG:4277 -lco ENCODING=UTF-8 -nln osgbdegrees
rm -f degrees.csv bngfeet.csv texasfeet.csv osgbdegrees.csv
