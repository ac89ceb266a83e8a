// A host as the editor is one (it links only the platform library and
// reaches the map control by ProgID and by name), on a real X display (the
// control's test starts it under Xvfb). It opens a document of four squares
// named A1 to A4 and makes each kind of presentation, 2 to 7, from
// KrtDataSet columns, adds it to MapObjects and checks the event and the
// undo step; the map is painted and grabbed; the settings are changed and
// written back through KrtObject.Presentation, read back as a table of
// fields, the document is saved, a KrtLegend is made for it, written back
// and read, and both steps are undone.
//   presentation_host <document.mpd> <folder> <pieHigh> <pieLow> <points>
// pieHigh and pieLow are the pie radii (centimetres on the page), points
// the symbol and text size, all chosen by the test for the document's
// page. Writes <folder>/kind_<n>.png (made), kind_<n>_back.png (written
// back), kind_<n>_legend.png, kind_<n>_undone.png and kind_<n>.mpd (saved
// after writing back),
// prints one "read <n> ..." line a kind and "presentations: <k> failed".
#include "platform/automation_control.h"
#include "platform/automation_creation.h"
#include "platform/automation_dispatch.h"
#include "platform/map_control_contract.h"
#include "platform/registry.h"
#include "tests/control/host/host_support.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr DISPID kObjectAddEvent = 14;

using Ptr = ComPtr<IDispatch>;
int failures = 0;

void Check(bool ok, const std::string &what)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "presentation_host: check failed: %s\n", what.c_str());
    }
}

class Events : public ComObject<IDispatch> {
public:
    HRESULT GetIDsOfNames(std::span<const std::string>, std::span<DISPID>) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, WORD, DISPPARAMS &params, VARIANT *, EXCEPINFO *, UINT *) override
    {
        if (id == kObjectAddEvent && params.cArgs == 1)
            added.push_back(params.rgvarg[0].lVal);
        return S_OK;
    }
    std::vector<int32_t> added;

protected:
    void *FindInterface(const IID &iid) override
    {
        return iid == kIMapEventsIid ? static_cast<IDispatch *>(this)
                                     : ComObject<IDispatch>::FindInterface(iid);
    }
};

Variant Do(IDispatch *o, std::string_view name, std::vector<Variant> args = {})
{
    HRESULT hr = S_OK;
    Variant r = CallByName(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &hr);
    Check(hr == S_OK, std::string(name));
    return r;
}
void Set(IDispatch *o, std::string_view name, const Variant &v)
{
    Check(PutByName(o, name, v) == S_OK, "put " + std::string(name));
}
Ptr Obj(const Variant &v) { return v.vt == VT_DISPATCH ? Ptr(v.pdispVal) : Ptr(); }
Ptr Create(const char *progId)
{
    Ptr p;
    Check(CreateObject(progId, IDispatch::kIid, p.putVoid()) == S_OK, progId);
    return p;
}

// A column of the presentation from its values, made by ProgID.
void AddColumn(IDispatch *presentation, const char *name, int32_t type, const std::vector<Variant> &values,
               int32_t colour = 0, int32_t points = 0)
{
    Ptr column = Create("KrtLib.KrtColumn");
    Ptr data = Create("KrtLib.KrtDataSet");
    if (!column || !data)
        return;
    Set(column.get(), "Name", VariantFromString(name));
    Set(column.get(), "Type", VariantFromLong(type));
    Set(column.get(), "Color", VariantFromLong(colour));
    if (points) {
        Ptr font = Obj(Do(column.get(), "Font"));
        Variant size;
        size.vt = VT_CY;
        size.cyVal.int64 = int64_t(points) * 10000;
        Set(font.get(), "Size", size);
        Set(font.get(), "Bold", VariantFromBool(true));
        Set(column.get(), "Font", VariantFromDispatch(font.get()));
    }
    for (const Variant &v : values)
        Do(data.get(), "Add", {v});
    Set(column.get(), "DataSet", VariantFromDispatch(data.get()));
    Do(Obj(Do(presentation, "Columns")).get(), "Add", {VariantFromDispatch(column.get())});
}

std::vector<Variant> Numbers(std::initializer_list<double> values)
{
    std::vector<Variant> out;
    for (double v : values)
        out.push_back(VariantFromDouble(v));
    return out;
}

void AddIdentifiers(IDispatch *p)
{
    std::vector<Variant> ids;
    for (const char *id : {"A1", "A2", "A3", "A4"})
        ids.push_back(VariantFromString(id));
    AddColumn(p, "ID", 0, ids);
}

// The four classes of the attribute set the ranges take, saved into the
// shared attribute file by KrtAttribute.
void SaveClasses()
{
    Ptr set = Create("KrtLib.KrtAttribute");
    if (!set)
        return;
    Set(set.get(), "Name", VariantFromString("Four classes"));
    Set(set.get(), "FromValue", VariantFromDouble(0));
    Set(set.get(), "ToValue", VariantFromDouble(40));
    const int32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF}; // red, green, blue, yellow
    for (int i = 0; i < 4; ++i) {
        Ptr interval = Create("KrtLib.KrtInterval");
        Set(interval.get(), "FromValue", VariantFromDouble(i * 10));
        Set(interval.get(), "ToValue", VariantFromDouble(i * 10 + 10));
        Set(interval.get(), "Colour", VariantFromLong(colours[i]));
        Set(interval.get(), "Title", VariantFromString("class " + std::to_string(i + 1)));
        Do(set.get(), "AddInterval", {VariantFromDispatch(interval.get())});
    }
    Do(set.get(), "Save");
    Ptr again = Create("KrtLib.KrtAttribute");
    Check(LongOf(Do(again.get(), "Read", {VariantFromString("Four classes")})) == 1, "the set reads back");
    Check(LongOf(Do(again.get(), "NumberOfIntervals")) == 4, "with its four classes");
}

struct Screen {
    QWidget *control;
    std::string folder;
    // Paints the map (synchronously: the host turned the drawing thread
    // off) and grabs the control's area of the X screen. The control paints
    // its map from a queued call; the queue is run out first (a paint may
    // queue one more, for the area it invalidated on its way).
    void Grab(const std::string &name) const
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        control->repaint();
        const QPoint origin = control->mapToGlobal(QPoint(0, 0));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, origin.x(), origin.y(), control->width(), control->height())
                                .toImage();
        Check(shot.save(QString::fromStdString(folder + "/" + name)), "saved " + name);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: presentation_host document folder pieHigh pieLow points\n");
        return 2;
    }
    const std::string folder = argv[2];
    const double pieHigh = std::atof(argv[3]), pieLow = std::atof(argv[4]);
    const int32_t points = std::atoi(argv[5]);

    // The map is painted in the calling thread, so that a grab after a
    // repaint holds the whole picture.
    HKEY settings = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Settings", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &settings,
                        nullptr) == ERROR_SUCCESS) {
        const DWORD off = 0;
        RegSetValueExA(settings, "UseThreads", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&off),
                       sizeof off);
        RegCloseKey(settings);
    }

    Ptr map = Create(kMapCtrlProgId);
    if (!map)
        return 1;
    ComPtr<IControlWidget> site;
    if (map->QueryInterface(IControlWidget::kIid, site.putVoid()) != S_OK || !site->Widget())
        return 1;
    auto events = ComPtr<Events>::Adopt(new Events);
    ComPtr<IConnectionPointContainer> points_;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (map->QueryInterface(IConnectionPointContainer::kIid, points_.putVoid()) != S_OK ||
        points_->FindConnectionPoint(kIMapEventsIid, point.put()) != S_OK ||
        point->Advise(events->Identity(), &cookie) != S_OK)
        return 1;
    QWidget window;
    QWidget *control = site->Widget();
    if (!ShowControlInWindow(window, control, "Presentation host")) {
        std::fprintf(stderr, "presentation_host: the window was never shown\n");
        return 1;
    }
    if (LongOf(Do(map.get(), "Open", {VariantFromString(argv[1])})) != 1) {
        std::fprintf(stderr, "presentation_host: the document did not open\n");
        return 1;
    }
    Ptr rect = Create("KrtLib.KrtRect");
    Set(rect.get(), "left", VariantFromLong(-300));
    Set(rect.get(), "top", VariantFromLong(-1700));
    Set(rect.get(), "right", VariantFromLong(6300));
    Set(rect.get(), "bottom", VariantFromLong(2700));
    Do(map.get(), "Zoom", {VariantFromDispatch(rect.get()), VariantFromBool(true)});
    SaveClasses();

    const Screen screen{control, folder};
    Ptr objects = Obj(Do(map.get(), "MapObjects"));
    Ptr undo = Obj(Do(map.get(), "UndoRedo"));
    if (!objects || !undo)
        return 1;
    for (int32_t kind = 2; kind <= 7; ++kind) {
        const std::string k = std::to_string(kind);
        Ptr p = Create("KrtLib.KrtPresentation");
        if (!p)
            break;
        Set(p.get(), "Type", VariantFromLong(kind));
        Set(p.get(), "Name", VariantFromString("Kind " + k));
        switch (kind) {
        case 2:
            AddIdentifiers(p.get());
            AddColumn(p.get(), "Pop", 3, Numbers({10, 20, 30, 40}));
            Set(p.get(), "Color", VariantFromLong(0x0000DC)); // red
            Set(p.get(), "DotSize", VariantFromLong(3));
            Set(p.get(), "DotValue", VariantFromDouble(0.1));
            break;
        case 3:
            AddIdentifiers(p.get());
            AddColumn(p.get(), "Pop", 3, Numbers({5, 15, 25, 35}));
            Set(p.get(), "AttributeName", VariantFromString("Four classes"));
            break;
        case 4:
            AddIdentifiers(p.get());
            AddColumn(p.get(), "Men", 3, Numbers({10, 20, 30, 40}), 0xC80000); // blue
            AddColumn(p.get(), "Women", 3, Numbers({10, 20, 30, 40}), 0x00A000);
            Set(p.get(), "Max", VariantFromDouble(pieHigh));
            Set(p.get(), "Min", VariantFromDouble(pieLow));
            break;
        case 5:
            AddIdentifiers(p.get());
            AddColumn(p.get(), "Pop", 3, Numbers({10, 20, 30, 40}));
            Set(p.get(), "Color", VariantFromLong(0xC800C8)); // magenta
            Set(p.get(), "Symbol", VariantFromShort(0x6E));   // the letter n of the default face
            Set(p.get(), "Max", VariantFromDouble(2 * points));
            Set(p.get(), "Min", VariantFromDouble(points));
            break;
        case 6: {
            AddIdentifiers(p.get());
            std::vector<Variant> names;
            for (const char *n : {"Ash", "Bay", "Cove", "Dale"})
                names.push_back(VariantFromString(n));
            AddColumn(p.get(), "Name", 3, names, 0x009600, points);
            break;
        }
        default: {
            std::vector<double> x, y, z;
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 3; ++j) {
                    x.push_back(i * 900 + 100);
                    y.push_back(j * 450 + 50);
                    z.push_back((i * 7 + j * 3) % 10 + 1);
                }
            std::vector<Variant> xs, ys, zs;
            for (size_t i = 0; i < x.size(); ++i) {
                xs.push_back(VariantFromDouble(x[i]));
                ys.push_back(VariantFromDouble(y[i]));
                zs.push_back(VariantFromDouble(z[i]));
            }
            AddColumn(p.get(), "X", 1, xs);
            AddColumn(p.get(), "Y", 2, ys);
            AddColumn(p.get(), "Value", 3, zs);
            break;
        }
        }
        const int32_t steps = LongOf(Do(undo.get(), "UndoItemsCount"));
        events->added.clear();
        const int32_t h = LongOf(Do(objects.get(), "Add", {VariantFromDispatch(p.get())}));
        Check(h != 0 && LongOf(Do(p.get(), "hObject")) == h, "kind " + k + " made");
        Check(events->added == std::vector<int32_t>{h}, "kind " + k + ": ObjectAddEvent");
        Check(LongOf(Do(undo.get(), "UndoItemsCount")) == steps + 1, "kind " + k + ": one step");
        Check(LongOf(Do(Obj(Do(undo.get(), "UndoItems", {VariantFromLong(0)})).get(), "Identifier")) == 7,
              "kind " + k + ": step 7");
        screen.Grab("kind_" + k + ".png");

        // Written back through the map's own object: the dots turn blue, the
        // grid gets two more columns and rows.
        Ptr item = Obj(Do(objects.get(), "Item", {VariantFromLong(h)}));
        Check(item && LongOf(Do(item.get(), "ObjectType")) == 8, "kind " + k + ": a presentation object");
        if (!item)
            continue;
        Ptr back = Obj(Do(item.get(), "Presentation"));
        if (kind == 2)
            Set(back.get(), "Color", VariantFromLong(0xDC0000));
        if (kind == 7) {
            Set(back.get(), "Min", VariantFromDouble(LongOf(Do(back.get(), "Min")) + 2));
            Set(back.get(), "Max", VariantFromDouble(LongOf(Do(back.get(), "Max")) + 2));
        }
        Set(item.get(), "Presentation", VariantFromDispatch(back.get()));
        Check(LongOf(Do(undo.get(), "UndoItemsCount")) == steps + 1,
              "kind " + k + ": writing back adds no step");
        screen.Grab("kind_" + k + "_back.png");

        // Read back as a table of fields.
        Ptr read = Obj(Do(item.get(), "Presentation"));
        std::string line = "read " + k;
        for (const char *field : {"Type", "Name", "Color", "Min", "Max", "DotSize", "DotValue", "Symbol",
                                  "GridMethod", "GridApplyTo"})
            line += std::string(" ") + field + "=" + TextOf(Do(read.get(), field));
        Ptr columns = Obj(Do(read.get(), "Columns"));
        line += " Columns=";
        for (int32_t i = 0; i < LongOf(Do(columns.get(), "Count")); ++i) {
            Ptr c = Obj(Do(columns.get(), "Item", {VariantFromLong(i)}));
            line += (i ? "," : "") + TextOf(Do(c.get(), "Name")) + ":" + TextOf(Do(c.get(), "Type"));
        }
        std::printf("%s\n", line.c_str());
        Check(LongOf(Do(map.get(), "Save", {VariantFromString(folder + "/kind_" + k + ".mpd")})) == 1,
              "kind " + k + " saved");

        // A legend for it, step 6: its title font written bold italic stays
        // so when written back plain.
        Ptr legend = Create("KrtLib.KrtLegend");
        Set(legend.get(), "hPresentation", VariantFromLong(h));
        Set(legend.get(), "Title", VariantFromString("Legend " + k));
        Ptr corner = Create("KrtLib.KrtPoint");
        Set(corner.get(), "x", VariantFromLong(-200));
        Set(corner.get(), "y", VariantFromLong(2600));
        Set(legend.get(), "Position", VariantFromDispatch(corner.get()));
        Ptr font = Obj(Do(legend.get(), "TitleFont"));
        Set(font.get(), "Bold", VariantFromBool(true));
        Set(font.get(), "Italic", VariantFromBool(true));
        Set(legend.get(), "TitleFont", VariantFromDispatch(font.get()));
        events->added.clear();
        const int32_t l = LongOf(Do(objects.get(), "Add", {VariantFromDispatch(legend.get())}));
        Check(l != 0 && events->added == std::vector<int32_t>{l}, "kind " + k + ": a legend added");
        Check(LongOf(Do(Obj(Do(undo.get(), "UndoItems", {VariantFromLong(0)})).get(), "Identifier")) == 6,
              "kind " + k + ": legend step 6");
        Ptr legendItem = Obj(Do(objects.get(), "Item", {VariantFromLong(l)}));
        Ptr legendBack = legendItem ? Obj(Do(legendItem.get(), "Legend")) : Ptr();
        Check(legendBack && TextOf(Do(legendBack.get(), "Title")) == "Legend " + k &&
                  LongOf(Do(legendBack.get(), "hPresentation")) == h,
              "kind " + k + ": the legend read back");
        if (legendBack) {
            Ptr plain = Obj(Do(legendBack.get(), "TitleFont"));
            Set(plain.get(), "Bold", VariantFromBool(false));
            Set(plain.get(), "Italic", VariantFromBool(false));
            Set(legendBack.get(), "TitleFont", VariantFromDispatch(plain.get()));
            Set(legendItem.get(), "Legend", VariantFromDispatch(legendBack.get()));
            Ptr again = Obj(Do(Obj(Do(legendItem.get(), "Legend")).get(), "TitleFont"));
            Check(Do(again.get(), "Bold").boolVal && Do(again.get(), "Italic").boolVal,
                  "kind " + k + ": the title stays bold italic");
        }
        screen.Grab("kind_" + k + "_legend.png");
        Do(undo.get(), "Undo", {VariantFromLong(1)});
        Check(LongOf(Do(legendItem.get(), "ObjectType")) == 0, "kind " + k + ": the legend undone");

        // Undone whole.
        Do(undo.get(), "Undo", {VariantFromLong(1)});
        Check(LongOf(Do(item.get(), "ObjectType")) == 0, "kind " + k + ": undone");
        Check(LongOf(Do(undo.get(), "UndoItemsCount")) == steps, "kind " + k + ": the step taken back");
        screen.Grab("kind_" + k + "_undone.png");
    }
    point->Unadvise(cookie);
    std::printf("presentations: %d failed\n", failures);
    std::fflush(stdout);
    return failures ? 1 : 0;
}
