#!/usr/bin/env python3
"""Writes the GML fixtures of the import tests into a folder.

The files follow the tag codes by which the reader knows the tags it acts
on: each code is worked out here from the tag's length and bytes, every tag
that is acted on is checked to give its code, and every other tag is checked
to give none of them, so a fixture cannot pass by a code met by chance.

Usage: make_fixtures.py <folder>
"""
import os
import sys

# Codes the MasterMap reader acts on, by tag.
MASTERMAP_ACTIONS = {
    "osgb:BoundaryLine": 100, "osgb:TopographicLine": 109, "osgb:TopographicPoint": 115,
    "osgb:TopographicArea": 118, "osgb:CartographicSymbol": 119, "osgb:CartographicText": 120,
    "osgb:featureCode": 2378, "osgb:descriptiveGroup": 3062, "osgb:descriptiveTerm": 2937,
    "gml:coordinates": 2167, "osgb:textString": 2286, "osgb:height": 1741,
    "osgb:anchorPosition": 2789, "osgb:orientation": 2382,
    "/osgb:BoundaryLine": 2644, "/osgb:TopographicLine": 3054, "/osgb:TopographicArea": 3063,
    "/osgb:CartographicText": 3168, "/osgb:TopographicPoint": 3188, "/osgb:CartographicSymbol": 3423,
    "/osgb:FeatureCollection": 3294,
}
MASTERMAP_SKIPS = {2258, 2659, 3296, 3674, 2392, 2797, 3432, 3818}
VECTORMAP_ACTIONS = {
    "osgb:textMember": 17688, "osgb:lineMember": 17816, "osgb:roadCLineMember": 23135,
    "osgb:areaMember": 18104, "osgb:pointMember": 19040, "osgb:featureCode": 18725,
    "gml:coordinates": 18011, "osgb:textString": 17703, "osgb:height": 13607,
    "osgb:anchorPosition": 22085, "osgb:orientation": 19143,
    "/osgb:textMember": 19196, "/osgb:lineMember": 18940, "/osgb:roadCLineMember": 24242,
    "/osgb:areaMember": 18588, "/osgb:pointMember": 20099, "/osgb:FeatureCollection": 24900,
}


def mastermap_code(tag, after=b""):
    b = tag + after
    n = len(tag)  # from "<" up to, not including, ">"
    at = lambda i: b[i] if i < len(b) else 0
    if n >= 36:
        return (at(18) & 31) + 100
    code = ((at(3) & 3) + 4 * n) * 32 + (at(8) & 31)
    if n > 12:
        code += at(12) & 31
    if n > 19:
        code += at(19) & 31
    return code + 100


def vectormap_code(tag, after=b""):
    b = tag + after
    n = len(tag)
    at = lambda i: b[i] if i < len(b) else 0
    code = ((at(7) & 63) + 32 * n) * 32 + at(2)
    if n > 11:
        code += at(11) & 31
    return code


class Writer:
    """Collects the document and checks the code of every tag in it."""

    def __init__(self, vectormap):
        self.vectormap = vectormap
        self.parts = []

    def text(self, s):
        self.parts.append(s)

    def data(self):
        return "".join(self.parts).encode("utf-8")

    def check(self):
        data = self.data()
        actions = VECTORMAP_ACTIONS if self.vectormap else MASTERMAP_ACTIONS
        known = set(actions.values()) | (set() if self.vectormap else MASTERMAP_SKIPS)
        code_of = vectormap_code if self.vectormap else mastermap_code
        i = 0
        while True:
            i = data.find(b"<", i)
            if i < 0:
                break
            if data.startswith(b"<!--", i):
                i = data.index(b"-->", i)
                continue
            if data.startswith(b"<![CDATA[", i):
                i = data.index(b"]]>", i)
                continue
            if data.startswith(b"<?", i):
                i = data.index(b"?>", i)
                continue
            end = data.index(b">", i)
            tag = data[i:end]
            code = code_of(tag, data[end:end + 24])
            name = tag[1:].split(b" ")[0].decode()
            want = actions.get(name)
            if want is not None:
                assert code == want, (name, code, want)
            else:
                assert code not in known, ("tag %r gives the code %d" % (tag, code))
            i = end


def mm_header(w, extra=""):
    w.text("<?xml version='1.0' encoding='UTF-8'?>\n")
    w.text("<osgb:FeatureCollection xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
           "xmlns:gml='http://www.opengis.net/gml' fid='GDS-1'>\n")
    w.text("<gml:description>Fixture</gml:description>\n")
    w.text("<osgb:queryTime>2009-07-30T10:06:51</osgb:queryTime>\n")
    w.text(extra)


def mm_feature(w, kind, fid, code, coords_lists, groups=(), terms=(), text=None, member="osgb:topographicMember",
               geometry="osgb:polygon"):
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
    if kind == "TopographicArea":
        w.text("<osgb:polygon><gml:Polygon>")
        for k, ring in enumerate(coords_lists):
            side = "outerBoundaryIs" if k == 0 else "innerBoundaryIs"
            w.text("<gml:%s><gml:LinearRing><gml:coordinates>%s</gml:coordinates></gml:LinearRing></gml:%s>"
                   % (side, " ".join("%s,%s" % p for p in ring), side))
        w.text("</gml:Polygon></osgb:polygon>\n")
    elif kind in ("TopographicLine", "BoundaryLine"):
        w.text("<osgb:polyline><gml:LineString><gml:coordinates>%s</gml:coordinates></gml:LineString>"
               "</osgb:polyline>\n" % " ".join("%s,%s" % p for p in coords_lists[0]))
    else:
        w.text("<osgb:point><gml:Point><gml:coordinates>%s,%s</gml:coordinates></gml:Point></osgb:point>\n"
               % coords_lists[0][0])
    w.text("</osgb:%s></%s>\n" % (kind, member))


def mm_footer(w):
    w.text("</osgb:FeatureCollection>\n")


SQUARE = [("531200.00", "181200.00"), ("531210.00", "181200.00"), ("531210.00", "181210.00"),
          ("531200.00", "181210.00"), ("531200.00", "181200.00")]
HOLE = [("531202.50", "181202.50"), ("531204.50", "181202.50"), ("531204.50", "181204.50"),
        ("531202.50", "181204.50"), ("531202.50", "181202.50")]


def mastermap(refill=False):
    w = Writer(False)
    mm_header(w, "<!-- a comment with <osgb:TopographicArea fid='osgb1'> inside -->\n")
    mm_feature(w, "TopographicArea", 1000000347615645, 10021, [SQUARE, HOLE], groups=["Building"])
    mm_feature(w, "TopographicLine", 1000000347615646, 10019,
               [[("531200.123", "181200.456"), ("531300.999", "181250.001")]],
               groups=["Built Environment"], terms=["Outline", "Polygon Closing Link"])
    mm_feature(w, "BoundaryLine", 1000000347615647, 10131, [[("531000", "181000"), ("531100", "181050")]],
               groups=["Political Or Administrative"], terms=["Parish"], member="osgb:boundaryMember")
    mm_feature(w, "TopographicPoint", 1000000347615648, 10197, [[("531205.55", "181205.55")]],
               groups=["Terrain And Height"], terms=["Spot Height"])
    mm_feature(w, "CartographicSymbol", 1000000347615649, 10091, [[("531206.00", "181206.00")]],
               member="osgb:cartographicMember")
    mm_feature(w, "CartographicText", 1000000347615650, 10026, [[("531207.00", "181207.00")]],
               groups=["Buildings Or Structure"],
               text=("Fish &amp; Chips &apos;R&apos; Us <![CDATA[& more]]>", 4, "1.75", 900),
               member="osgb:cartographicMember")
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
    w.check()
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
    w.check()
    return w.data()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    good = mastermap()
    files = {
        "mastermap.gml": good,
        "mastermap_refill.gml": mastermap(refill=True),
        "vectormap.gml": vectormap(),
        # Damaged and unsupported deliveries.
        "cut.gml": good[: good.rindex(b"</osgb:FeatureCollection>")],
        "posList.gml": good.replace(b"<gml:coordinates>531000,181000 531100,181050</gml:coordinates>",
                                    b"<gml:posList>531000 181000 531100 181050</gml:posList>"),
        "digits.gml": good.replace(b"531000,181000", b"53100012345678901234,181000"),
        "letters.gml": good.replace(b"531000,181000", b"531000,18x000"),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
