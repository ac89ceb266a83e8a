"""Writes the DXF fixtures that GDAL's DXF driver does not: blocks placed by
scaled and rotated inserts, POLYLINE bulges, arcs, circles, texts, points,
paper space and Ordnance Survey layer codes. Needs ezdxf (python3-ezdxf)."""
import sys

import ezdxf

folder = sys.argv[1] if len(sys.argv) > 1 else "."

doc = ezdxf.new("R2000")
doc.header["$LIMMAX"] = (5000, 5000)
msp = doc.modelspace()
for name, colour in (("walls", 1), ("_private", 3), ("arcs", 5), ("texts", 7), ("marks", 2)):
    doc.layers.add(name, color=colour)
block = doc.blocks.new(name="TREE", base_point=(1, 1))
block.add_line((1, 1), (3, 1))
block.add_circle((1, 1), 0.5)
msp.add_line((100, 100), (200, 150), dxfattribs={"layer": "walls"})
msp.add_line((200, 150), (200, 300), dxfattribs={"layer": "_private"})
msp.add_arc((500, 500), 25, 0, 90, dxfattribs={"layer": "arcs"})
msp.add_arc((600, 500), 10, 350, 10, dxfattribs={"layer": "arcs"})
msp.add_circle((700, 700), 40, dxfattribs={"layer": "arcs"})
poly = msp.add_polyline2d([(0, 0), (20, 0), (20, 10)], dxfattribs={"layer": "walls"})
poly.vertices[0].dxf.bulge = 1
poly.vertices[1].dxf.bulge = -0.5
# An open ring closed by its last vertex (ezdxf writes the flags, 70, after
# the vertex count, 90).
msp.add_lwpolyline([(300, 300, 0, 0, 0.25), (340, 300), (340, 330), (300, 330), (300, 300)], format="xyseb",
                   dxfattribs={"layer": "walls"})
msp.add_text("Oak Farm", dxfattribs={"layer": "texts", "height": 2.5, "insert": (800, 800)})
msp.add_text("Centre", dxfattribs={"layer": "texts", "height": 1.5}).set_placement(
    (810, 810), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
msp.add_text("Nowhere", dxfattribs={"layer": "unlisted", "height": 2, "insert": (820, 820)})
msp.add_point((900, 900), dxfattribs={"layer": "marks"})
msp.add_point((910, 905), dxfattribs={"layer": "marks"})
msp.add_blockref("TREE", (1000, 1000), dxfattribs={"layer": "marks", "xscale": 2, "yscale": 3, "rotation": 90})
msp.add_blockref("TREE", (1100, 1000), dxfattribs={"layer": "marks"})
doc.layout("Layout1").add_line((0, 0), (9, 9), dxfattribs={"layer": "walls"})
doc.saveas(f"{folder}/drawing.dxf")

os_doc = ezdxf.new("R12")
for code in ("G8010000", "G8010001", "G8030000"):
    os_doc.layers.add(code)
os_msp = os_doc.modelspace()
os_msp.add_line((412000, 134000), (412100, 134000), dxfattribs={"layer": "G8010000"})
os_msp.add_line((412100, 134000), (412100, 134050), dxfattribs={"layer": "G8010001"})
os_msp.add_line((412000, 134050), (412100, 134050), dxfattribs={"layer": "G8030000"})
os_doc.saveas(f"{folder}/landline.dxf")
