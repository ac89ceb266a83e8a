#!/usr/bin/env python3
"""Writes the GML fixtures of the import tests into a folder.

The files are written by hand in the forms that MasterMap and VectorMap
deliveries take (GML 2 with gml:coordinates, and the GML 3 forms
gml:posList and gml:pos), so that the tests can compare what the reader
takes with what ogrinfo -ro -al reads from the same files.

Usage: make_fixtures.py <folder>
"""
import os
import sys


class Writer:
    """Collects the document."""

    def __init__(self, vectormap=False):
        self.vectormap = vectormap
        self.parts = []

    def text(self, s):
        self.parts.append(s)

    def data(self):
        return "".join(self.parts).encode("utf-8")

def mm_header(w, extra=""):
    w.text("<?xml version='1.0' encoding='UTF-8'?>\n")
    w.text("<osgb:FeatureCollection xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
           "xmlns:gml='http://www.opengis.net/gml' fid='GDS-1'>\n")
    w.text("<gml:description>Fixture</gml:description>\n")
    w.text("<osgb:queryTime>2009-07-30T10:06:51</osgb:queryTime>\n")
    w.text(extra)


def coords(ring, form):
    """One coordinate list in the form named: "coordinates" (GML 2),
    "attributes" (GML 2 with its decimal, cs and ts written out), "comma"
    (decimal comma, ";" between numbers), "posList" or "pos" (GML 3)."""
    if form == "coordinates":
        return "<gml:coordinates>%s</gml:coordinates>" % " ".join("%s,%s" % p for p in ring)
    if form == "attributes":
        return "<gml:coordinates decimal=\".\" cs=\",\" ts=\" \">%s</gml:coordinates>" % " ".join(
            "%s,%s" % p for p in ring)
    if form == "comma":
        return "<gml:coordinates decimal=\",\" cs=\";\" ts=\" \">%s</gml:coordinates>" % " ".join(
            "%s;%s" % (x.replace(".", ","), y.replace(".", ",")) for x, y in ring)
    if form == "posList":
        return "<gml:posList srsDimension=\"2\">%s</gml:posList>" % " ".join("%s %s" % p for p in ring)
    return "".join("<gml:pos>%s %s</gml:pos>" % p for p in ring)


def mm_feature(w, kind, fid, code, coords_lists, groups=(), terms=(), text=None, member="osgb:topographicMember",
               geometry="osgb:polygon", form="coordinates", orientation=None):
    """A MasterMap feature; fid is a number (written with the "osgb"
    prefix), a text written as it is, or None for no fid. A symbol's
    orientation (tenths of a degree) is written when given."""
    if fid is None:
        w.text("<%s><osgb:%s>\n" % (member, kind))
    elif isinstance(fid, str):
        w.text("<%s><osgb:%s fid=\"%s\">\n" % (member, kind, fid))
    else:
        w.text("<%s><osgb:%s fid='osgb%d'>\n" % (member, kind, fid))
    w.text("<osgb:featureCode>%d</osgb:featureCode>\n" % code)
    for g in groups:
        w.text("<osgb:descriptiveGroup>%s</osgb:descriptiveGroup>\n" % g)
    for t in terms:
        w.text("<osgb:descriptiveTerm>%s</osgb:descriptiveTerm>\n" % t)
    if text is not None:
        w.text("<osgb:textRendering><osgb:anchorPosition>%d</osgb:anchorPosition>"
               "<osgb:font>2</osgb:font><osgb:height>%s</osgb:height>"
               "<osgb:orientation>%d</osgb:orientation></osgb:textRendering>\n" % (text[1], text[2], text[3]))
        w.text("<osgb:textString>%s</osgb:textString>\n" % text[0])
    if orientation is not None:
        w.text("<osgb:orientation>%d</osgb:orientation>\n" % orientation)
    gml3 = form in ("posList", "pos")
    if kind == "TopographicArea":
        w.text("<osgb:polygon><gml:Polygon>")
        for k, ring in enumerate(coords_lists):
            if gml3:
                side = "exterior" if k == 0 else "interior"
            else:
                side = "outerBoundaryIs" if k == 0 else "innerBoundaryIs"
            w.text("<gml:%s><gml:LinearRing>%s</gml:LinearRing></gml:%s>" % (side, coords(ring, form), side))
        w.text("</gml:Polygon></osgb:polygon>\n")
    elif kind in ("TopographicLine", "BoundaryLine"):
        w.text("<osgb:polyline><gml:LineString>%s</gml:LineString></osgb:polyline>\n"
               % coords(coords_lists[0], form))
    else:
        point = coords(coords_lists[0][:1], "pos" if form == "posList" else form)
        w.text("<osgb:point><gml:Point>%s</gml:Point></osgb:point>\n" % point)
    w.text("</osgb:%s></%s>\n" % (kind, member))


def mm_footer(w):
    w.text("</osgb:FeatureCollection>\n")


SQUARE = [("531200.00", "181200.00"), ("531210.00", "181200.00"), ("531210.00", "181210.00"),
          ("531200.00", "181210.00"), ("531200.00", "181200.00")]
HOLE = [("531202.50", "181202.50"), ("531204.50", "181202.50"), ("531204.50", "181204.50"),
        ("531202.50", "181204.50"), ("531202.50", "181202.50")]


def mastermap(refill=False, form="coordinates", fids="long"):
    """The six kinds of feature. fids: "long" (the delivered length),
    "short" (numbers of other lengths) or "none"."""
    w = Writer(False)
    mm_header(w, "<!-- a comment with <osgb:TopographicArea fid='osgb1'> inside -->\n")

    def fid(n):
        if fids == "none":
            return None
        if fids == "short":
            return "osgb%d" % (7 * 10 ** (n % 5))
        return 1000000347615645 + n

    mm_feature(w, "TopographicArea", fid(0), 10021, [SQUARE, HOLE], groups=["Building"], form=form)
    mm_feature(w, "TopographicLine", fid(1), 10019,
               [[("531200.123", "181200.456"), ("531300.999", "181250.001")]],
               groups=["Built Environment"], terms=["Outline", "Polygon Closing Link"], form=form)
    mm_feature(w, "BoundaryLine", fid(2), 10131, [[("531000", "181000"), ("531100", "181050")]],
               groups=["Political Or Administrative"], terms=["Parish"], member="osgb:boundaryMember",
               form=form)
    mm_feature(w, "TopographicPoint", fid(3), 10197, [[("531205.55", "181205.55")]],
               groups=["Terrain And Height"], terms=["Spot Height"], form=form)
    mm_feature(w, "CartographicSymbol", fid(4), 10091, [[("531206.00", "181206.00")]],
               member="osgb:cartographicMember", form=form)
    mm_feature(w, "CartographicText", fid(5), 10026, [[("531207.00", "181207.00")]],
               groups=["Buildings Or Structure"],
               text=("Fish &amp; Chips &apos;R&apos; Us <![CDATA[& more]]>", 4, "1.75", 900),
               member="osgb:cartographicMember", form=form)
    if refill:
        # Filler features until a feature's long start tag runs across the
        # end of the reader's first window (256 KiB).
        n = 0
        while len(w.data()) < 262144 - 600:
            mm_feature(w, "TopographicLine", 2000000000000000 + n, 10019,
                       [[("530000.%02d" % (n % 100), "180000.00"), ("530001.00", "180001.00")]])
            n += 1
        pad = 262144 - 45 - len(w.data())
        w.text(" " * pad)
        mm_feature(w, "CartographicText", 3000000000000001, 10026, [[("531208.00", "181208.00")]],
                   text=("A text that runs across the refill of the window " * 4, 4, "2.0", 0),
                   member="osgb:cartographicMember")
    mm_footer(w)
    return w.data()


def unassigned():
    """Only features that no rule of MasterMap.ini places (feature codes
    that no delivery uses): two texts and a symbol."""
    w = Writer(False)
    mm_header(w)
    mm_feature(w, "CartographicText", 1000001113606751, 10092, [[("347243.85", "461299.5")]],
               groups=["Terrain And Height"], text=("17.1m", 8, "1.500", 0), member="osgb:cartographicMember")
    mm_feature(w, "CartographicText", 1000001113606603, 10092, [[("347251.45", "461250.85")]],
               groups=["Terrain And Height"], text=("16.3m", 8, "1.500", 0), member="osgb:cartographicMember")
    mm_feature(w, "CartographicSymbol", 1000001113606604, 10091, [[("347252.00", "461251.00")]],
               member="osgb:cartographicMember")
    mm_footer(w)
    return w.data()


def kinds():
    """One feature of each kind that the rules of MasterMap.ini place
    through a rule other than the first fixture's: a boundary line by its
    term alone, spot heights, a bench mark symbol turned, a rail switch,
    a road name, a height text and a text of a general surface; and one
    symbol that no rule places."""
    w = Writer(False)
    mm_header(w)
    mm_feature(w, "BoundaryLine", 1000000738106555, 10999,
               [[("290929.40", "92373.75"), ("290930.85", "92373.90"), ("290936.45", "92373.35")]],
               groups=["Political Or Administrative"], terms=["Electoral"], member="osgb:boundaryMember")
    mm_feature(w, "BoundaryLine", 1000000738106556, 10128, [[("290596.66", "95091.57"), ("290587.88", "95083.43")]],
               groups=["Political Or Administrative"], terms=["Electoral"], member="osgb:boundaryMember")
    for n, (x, y) in enumerate([("291548.75", "92569.85"), ("291574.55", "92876.70")]):
        mm_feature(w, "TopographicPoint", 1000000732239646 + n, 10197, [[(x, y)]],
                   groups=["Terrain And Height"], terms=["Spot Height"])
    mm_feature(w, "CartographicSymbol", 1000000729439974, 10066, [[("291706.10", "92740.50")]],
               groups=["Height Control"], terms=["Bench Mark"], member="osgb:cartographicMember",
               orientation=2230)
    mm_feature(w, "CartographicSymbol", 1000000729439973, 10165, [[("291781.47", "92943.57")]],
               groups=["Rail"], terms=["Switch"], member="osgb:cartographicMember", orientation=3009)
    mm_feature(w, "CartographicSymbol", 1000000729439972, 10091, [[("291781.00", "92943.00")]],
               member="osgb:cartographicMember")
    mm_feature(w, "CartographicText", 1000000729440002, 10169, [[("291536.80", "92866.80")]],
               groups=["Road Or Track"], terms=["Road Name Or Classification"],
               text=("HALDON ROAD", 7, "1.75", 473), member="osgb:cartographicMember")
    mm_feature(w, "CartographicText", 1000001113606751, 10198, [[("291543.85", "92299.50")]],
               groups=["Terrain And Height"], text=("17.1m", 8, "1.5", 0), member="osgb:cartographicMember")
    mm_feature(w, "CartographicText", 1000001113606509, 10059, [[("291508.25", "92429.10")]],
               groups=["General Surface"], text=("Car", 5, "1.5", 0), member="osgb:cartographicMember")
    mm_footer(w)
    return w.data()


def vectormap():
    w = Writer(True)
    w.text("<?xml version='1.0' encoding='UTF-8'?>\n")
    w.text("<osgb:FeatureCollection xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
           "xmlns:gml='http://www.opengis.net/gml'>\n")
    w.text("<osgb:tileExtent>TQ38</osgb:tileExtent>\n")
    w.text("<osgb:areaMember><osgb:featureCode>25999</osgb:featureCode><gml:Polygon><gml:outerBoundaryIs>"
           "<gml:LinearRing><gml:coordinates>%s</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs>"
           "</gml:Polygon></osgb:areaMember>\n" % " ".join("%s,%s" % p for p in SQUARE))
    w.text("<osgb:lineMember><osgb:featureCode>25710</osgb:featureCode><gml:LineString><gml:coordinates>"
           "530000,180000 530100,180100</gml:coordinates></gml:LineString></osgb:lineMember>\n")
    w.text("<osgb:roadCLineMember><osgb:featureCode>25723</osgb:featureCode><gml:LineString><gml:coordinates>"
           "530200,180000 530300,180100</gml:coordinates></gml:LineString></osgb:roadCLineMember>\n")
    w.text("<osgb:textMember><osgb:featureCode>25801</osgb:featureCode><osgb:textString>Bow &amp; Arrow"
           "</osgb:textString><osgb:height>3.5</osgb:height><osgb:anchorPosition>8</osgb:anchorPosition>"
           "<osgb:orientation>450</osgb:orientation><gml:Point><gml:coordinates>530050,180050</gml:coordinates>"
           "</gml:Point></osgb:textMember>\n")
    w.text("<osgb:pointMember><osgb:featureCode>25900</osgb:featureCode><gml:Point><gml:coordinates>"
           "530060,180060</gml:coordinates></gml:Point></osgb:pointMember>\n")
    w.text("</osgb:FeatureCollection>\n")
    return w.data()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    good = mastermap()
    files = {
        "mastermap.gml": good,
        "mastermap_refill.gml": mastermap(refill=True),
        "vectormap.gml": vectormap(),
        # The same features in the other forms deliveries take: fids of
        # other lengths or none, coordinates with their decimal, cs and ts
        # written out or a decimal comma, GML 3 positions, and a byte-order
        # mark with Windows line ends.
        "fid_short.gml": mastermap(fids="short"),
        "fid_none.gml": mastermap(fids="none"),
        "attributes.gml": mastermap(form="attributes"),
        "comma.gml": mastermap(form="comma"),
        "poslist.gml": mastermap(form="posList"),
        "pos.gml": mastermap(form="pos"),
        "bom.gml": b"\xef\xbb\xbf" + good.replace(b"\n", b"\r\n"),
        "unassigned.gml": unassigned(),
        "kinds.gml": kinds(),
        # Damaged deliveries.
        "cut.gml": good[: good.rindex(b"</osgb:FeatureCollection>")],
        "odd_poslist.gml": mastermap(form="posList").replace(b"531000 181000 531100 181050",
                                                             b"531000 181000 531100"),
        "unclosed.gml": good.replace(b"</osgb:featureCode>", b"</osgb:featurecode>", 1),
        "digits.gml": good.replace(b"531000,181000", b"53100012345678901234,181000"),
        "letters.gml": good.replace(b"531000,181000", b"531000,18x000"),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
