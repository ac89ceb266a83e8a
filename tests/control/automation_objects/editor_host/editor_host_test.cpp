// The map control and its object model as the editor uses them: everything
// by ProgID and by name, from a program that links only the platform
// library. Objects are built and added, read back and enumerated, changed
// as one grouped undo step, a font goes through the standard font object,
// the page is set up and printed to the PDF printer, and what is left after
// Close answers empty until the library may go.
#include "platform/automation_control.h"
#include "platform/automation_creation.h"
#include "platform/automation_dispatch.h"
#include "platform/automation_enum.h"
#include "platform/map_control_contract.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/module.h"
#include "platform/print_dialog.h"
#include "platform/profile.h"
#include "tests/control/host/host_support.h"
#include "tests/support/temp_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Drives one map control through a single long scenario in which later stages live off earlier
// ones: the handles that Add answers become the keys for Item, the text's handle leads to the
// layer, and the blue put on that layer is the colour looked for on the printed sheet. Nearly
// every call goes through Do and Set, which record a failure and carry on, so pointers the next
// steps cannot do without are guarded by ASSERT. The library is registered before the first
// Create, and asked whether it can unload only when the last reference is gone.
constexpr DISPID kObjectAddEvent = 14;

// Hears the map's events: the handles of ObjectAddEvent, and whether the
// Add that caused each had returned by then.
class Events : public ComObject<IDispatch> {
public:
    // The sink is called by dispatch id alone, so it resolves no names.
    HRESULT GetIDsOfNames(std::span<const std::string>, std::span<DISPID>) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, WORD, DISPPARAMS &params, VARIANT *, EXCEPINFO *, UINT *) override
    {
        // Other events are accepted with S_OK and leave no trace in the lists.
        if (id == kObjectAddEvent && params.cArgs == 1) {
            added.push_back(params.rgvarg[0].lVal);
            // A snapshot of the flag the test lowers just before each Add and raises just after
            // it: false here means the event arrived while Add was still running.
            addsReturnedFirst.push_back(addReturned);
        }
        return S_OK;
    }
    std::vector<int32_t> added;
    std::vector<bool> addsReturnedFirst;
    bool addReturned = true;

protected:
    void *FindInterface(const IID &iid) override
    {
        // Events are delivered through IDispatch::Invoke, so a source asking for the events
        // interface by its own id gets the same IDispatch pointer.
        return iid == kIMapEventsIid ? static_cast<IDispatch *>(this)
                                     : ComObject<IDispatch>::FindInterface(iid);
    }
};

using Ptr = ComPtr<IDispatch>;

// Late-bound calls that fail the test when the call fails.
Variant Do(IDispatch *o, std::string_view name, std::initializer_list<Variant> args = {})
{
    const std::vector<Variant> list(args);
    HRESULT hr = S_OK;
    EXCEPINFO info{};
    // Both flags are passed so that one helper serves methods and property reads alike; the caller
    // need not know which of the two a name is.
    Variant r = CallByName(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, list, &hr, &info);
    EXPECT_EQ(hr, S_OK) << name << ": "
                        << (info.bstrDescription ? BstrToWindows1252(info.bstrDescription) : "");
    // Clearing comes after the message above has read the description, which is gone from here on.
    ClearExcepInfo(&info);
    return r;
}
void Set(IDispatch *o, std::string_view name, const Variant &v)
{
    EXPECT_EQ(PutByName(o, name, v), S_OK) << name;
}
// A variant of another type gives a null pointer instead of a failure; the check on the text after
// Close counts on that.
Ptr Obj(const Variant &v) { return v.vt == VT_DISPATCH ? Ptr(v.pdispVal) : Ptr(); }
int32_t Long(const Variant &v) { return LongOf(v); }
std::string Str(const Variant &v) { return TextOf(v); }
Ptr Create(const char *progId)
{
    Ptr p;
    // A failed creation is recorded here and a null pointer returned, so callers check the result
    // before they call on it.
    EXPECT_EQ(CreateObject(progId, IDispatch::kIid, p.putVoid()), S_OK) << progId;
    return p;
}

// A tool's output. Run through the shell rather than a Qt process, which
// leaves a helper thread behind.
std::string RunTool(const std::string &command)
{
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        // fread answers 0 at the end of the output, which ends the loop. If the pipe could not be
        // opened the string stays empty, and the caller's search for a label in it fails.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(EditorHost, BuildsPrintsAndLetsGo)
{
    TempSettingsFolders folders;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folders.path())); // the PDF printer writes map.pdf here
    // The machine's default printer is the PDF printer.
    WriteProfileStringA("windows", "device", "PDF,pdf,map.pdf");
    const HMODULE library = LoadLibraryA(KRTMAP_LIBRARY);
    ASSERT_NE(library, HMODULE(0));
    auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(library, "DllCanUnloadNow"));
    ASSERT_TRUE(registerServer && canUnload);
    // Create finds its classes by ProgID, so the server has to be registered before the first one
    // is built.
    ASSERT_EQ(registerServer(), S_OK);

    Ptr map = Create(kMapCtrlProgId);
    ASSERT_TRUE(map);
    ComPtr<IControlWidget> site;
    ASSERT_EQ(map->QueryInterface(IControlWidget::kIid, site.putVoid()), S_OK);
    site->Widget()->resize(600, 400);
    site->Widget()->show();
    QApplication::processEvents();
    auto events = ComPtr<Events>::Adopt(new Events);
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> point;
    // Filled in by Advise and handed back to Unadvise at the end to break the connection.
    DWORD cookie = 0;
    ASSERT_EQ(map->QueryInterface(IConnectionPointContainer::kIid, points.putVoid()), S_OK);
    ASSERT_EQ(points->FindConnectionPoint(kIMapEventsIid, point.put()), S_OK);
    ASSERT_EQ(point->Advise(events->Identity(), &cookie), S_OK);

    // A filled square and a text, built free-standing and added.
    Ptr objects = Obj(Do(map.get(), "MapObjects"));
    Ptr undo = Obj(Do(map.get(), "UndoRedo"));
    Ptr poly = Create("krtlib.krtpoly");
    Ptr text = Create("KRTLib.KRTText");
    ASSERT_TRUE(poly && text);
    Set(poly.get(), "IsPolyline", VariantFromBool(false));
    Ptr vertices = Obj(Do(poly.get(), "Points"));
    // Four corners without repeating the first: IsPolyline false closes the shape, and the copy
    // read back later must count 4 points as well.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{20000, 0}, std::pair{20000, 20000}, std::pair{0, 20000}})
        Do(vertices.get(), "AddXY", {VariantFromLong(x), VariantFromLong(y)});
    Set(text.get(), "Text", VariantFromString("Harbour"));
    Ptr where = Create("KRTLib.KRTPoint");
    Set(where.get(), "x", VariantFromLong(1000));
    Set(where.get(), "y", VariantFromLong(25000));
    Set(text.get(), "Position", VariantFromDispatch(where.get()));

    events->addReturned = false;
    const int32_t hPoly = Long(Do(objects.get(), "Add", {VariantFromDispatch(poly.get())}));
    events->addReturned = true;
    ASSERT_NE(hPoly, 0);
    // Index 0 is the newest step: the same call answers 2 after the polygon is added and 4 after
    // the text.
    EXPECT_EQ(Long(Do(Obj(Do(undo.get(), "UndoItems", {VariantFromLong(0)})).get(), "Identifier")), 2);
    events->addReturned = false;
    const int32_t hText = Long(Do(objects.get(), "Add", {VariantFromDispatch(text.get())}));
    events->addReturned = true;
    ASSERT_NE(hText, 0);
    EXPECT_EQ(Long(Do(Obj(Do(undo.get(), "UndoItems", {VariantFromLong(0)})).get(), "Identifier")), 4);
    EXPECT_EQ(events->added, (std::vector<int32_t>{hPoly, hText}));
    EXPECT_EQ(events->addsReturnedFirst, (std::vector<bool>{false, false})) << "raised before Add returned";

    // Read back as typed copies.
    Ptr polyCopy = Obj(Do(Obj(Do(objects.get(), "Item", {VariantFromLong(hPoly)})).get(), "Poly"));
    EXPECT_EQ(Long(Do(Obj(Do(polyCopy.get(), "Points")).get(), "Count")), 4);
    Ptr textItem = Obj(Do(objects.get(), "Item", {VariantFromLong(hText)}));
    Ptr textCopy = Obj(Do(textItem.get(), "Text"));
    EXPECT_EQ(Str(Do(textCopy.get(), "Text")), "Harbour");

    // Enumerated: both are there.
    Variant e = Do(objects.get(), "_NewEnum");
    // The enumerator comes as VT_UNKNOWN, which Obj would turn into null, so it is queried for its
    // interface directly.
    ASSERT_EQ(e.vt, VT_UNKNOWN);
    ComPtr<IEnumVARIANT> walk;
    ASSERT_EQ(e.punkVal->QueryInterface(IEnumVARIANT::kIid, walk.putVoid()), S_OK);
    std::vector<int32_t> kinds;
    VARIANT item;
    while (walk->Next(1, &item, nullptr) == S_OK) {
        const int32_t type = Long(Do(item.pdispVal, "ObjectType"));
        // Objects of other types are passed over, so the result does not depend on what else the
        // map holds.
        if (type == 2 || type == 3)
            kinds.push_back(type);
        // Each Next hands over a reference in a plain VARIANT, which has no destructor; without
        // this the object would stay alive and hold the library.
        VariantClear(&item);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{2, 3}));

    // The layer gets a blue fill and a second square arrives, as one step.
    Ptr layerItem = Obj(Do(objects.get(), "Item", {VariantFromLong(Long(Do(textItem.get(), "hLayer")))}));
    Ptr layer = Obj(Do(layerItem.get(), "Layer"));
    ASSERT_TRUE(layer);
    const int32_t blue = 0xFF0000; // 0x00BBGGRR
    Set(layer.get(), "FillColor", VariantFromLong(blue));
    Set(layer.get(), "FillPattern", VariantFromLong(0));
    Set(layer.get(), "NoFillColor", VariantFromBool(false));
    // Counted before BeginStep: the layer change and the Add that follow must together raise it by
    // exactly one.
    const int32_t stepsBefore = Long(Do(undo.get(), "UndoItemsCount"));
    Do(undo.get(), "BeginStep");
    Set(layerItem.get(), "Layer", VariantFromDispatch(layer.get()));
    Ptr second = Create("KRTLib.KRTPoly");
    Set(second.get(), "IsPolyline", VariantFromBool(false));
    Ptr secondPoints = Obj(Do(second.get(), "Points"));
    for (auto [x, y] : {std::pair{30000, 0}, std::pair{31000, 0}, std::pair{31000, 1000}})
        Do(secondPoints.get(), "AddXY", {VariantFromLong(x), VariantFromLong(y)});
    const int32_t hSecond = Long(Do(objects.get(), "Add", {VariantFromDispatch(second.get())}));
    Do(undo.get(), "EndStep", {VariantFromShort(6)});
    EXPECT_EQ(Long(Do(undo.get(), "UndoItemsCount")), stepsBefore + 1);
    // Fetches the collection anew on each call, so the count is the one after the latest Undo or
    // Redo.
    auto polygons = [&] { return Long(Do(Obj(Do(map.get(), "MapPolygons")).get(), "Count")); };
    EXPECT_EQ(polygons(), 2);
    Do(undo.get(), "Undo", {VariantFromLong(1)});
    EXPECT_EQ(polygons(), 1);
    EXPECT_NE(Long(Do(Obj(Do(layerItem.get(), "Layer")).get(), "FillColor")), blue) << "both undone";
    Do(undo.get(), "Redo", {VariantFromLong(1)});
    EXPECT_EQ(Long(Do(Obj(Do(layerItem.get(), "Layer")).get(), "FillColor")), blue);
    // The second polygon reaches x = 31000, the square only 20000. It goes before the page is
    // fitted, so that it cannot pull the middle of the sheet towards the square's edge.
    Do(objects.get(), "Remove", {VariantFromLong(hSecond)});

    // A font through the standard font object.
    Ptr font = Create("StdFont");
    ASSERT_TRUE(font);
    Set(font.get(), "Name", VariantFromString("Courier New"));
    Variant size;
    size.vt = VT_CY;
    // A currency value counts ten-thousandths, so 14 points are stored as 140000; read back
    // through Long the size is 14 again.
    size.cyVal.int64 = 14 * 10000;
    Set(font.get(), "Size", size);
    Set(font.get(), "Bold", VariantFromBool(true));
    // The font goes on the text copy, and the copy is then put back on the item. Reading starts
    // again from textItem, so it shows what the map kept and not what the copy holds.
    Set(textCopy.get(), "Font", VariantFromDispatch(font.get()));
    Set(textItem.get(), "Text", VariantFromDispatch(textCopy.get()));
    Ptr fontBack = Obj(Do(Obj(Do(textItem.get(), "Text")).get(), "Font"));
    EXPECT_EQ(Str(Do(fontBack.get(), "Name")), "Courier New");
    EXPECT_EQ(Long(Do(fontBack.get(), "Size")), 14);
    EXPECT_TRUE(Do(fontBack.get(), "Bold").boolVal);

    // A4 landscape, fitted round the objects, printed to the PDF printer
    // chosen in the print dialog.
    SetModalDialogHook([](QDialog &d, int id) {
        // Only the print dialog is accepted; another dialog that turned up would be cancelled.
        if (id == PRINTDLGORD) {
            auto *printers = DialogItemAs<QComboBox>(&d, kPrinterListId);
            // findText answers -1 for a name not in the list, which would leave the box with no
            // printer chosen.
            printers->setCurrentIndex(printers->findText(kPdfPrinterName));
            return IDOK;
        }
        return IDCANCEL;
    });
    Ptr page = Obj(Do(map.get(), "Page"));
    Ptr a4 = Obj(Do(Obj(Do(page.get(), "Papers")).get(), "Item", {VariantFromString("A4")}));
    ASSERT_TRUE(a4);
    Set(page.get(), "Paper", VariantFromDispatch(a4.get()));
    Set(page.get(), "IsPortrait", VariantFromBool(false));
    EXPECT_TRUE(Do(page.get(), "FitToObjects",
                   {VariantFromBool(false), VariantFromBool(false), VariantFromLong(1), VariantFromLong(1)})
                    .boolVal);
    // The paper and orientation were set on the page object; this put hands it to the map, and the
    // next line reads a fresh one to see that it arrived.
    Set(map.get(), "Page", VariantFromDispatch(page.get()));
    EXPECT_FALSE(Do(Obj(Do(map.get(), "Page")).get(), "IsPortrait").boolVal);
    EXPECT_EQ(Long(Do(map.get(), "Command", {VariantFromLong(444)})), 1);
    // The hook is needed only while the command runs, and is taken away before anything else could
    // open a dialog.
    SetModalDialogHook({});

    const QString pdf = folders.path() + "/map.pdf";
    const std::string info = RunTool("pdfinfo '" + pdf.toStdString() + "'");
    const size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    int pages = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + pagesAt, "Pages: %d", &pages), 1);
    EXPECT_EQ(pages, 1);
    double width = 0, height = 0;
    const size_t sizeAt = info.find("Page size:");
    ASSERT_NE(sizeAt, std::string::npos) << info;
    // A blank in the format matches a run of blanks, so the column padding after the label does
    // not matter. A4 is 297 by 210 mm; at 72 points to 25.4 mm that is 841.9 by 595.3.
    ASSERT_EQ(std::sscanf(info.c_str() + sizeAt, "Page size: %lf x %lf", &width, &height), 2) << info;
    EXPECT_NEAR(width, 841.9, 1) << "A4 landscape";
    EXPECT_NEAR(height, 595.3, 1);
    // At 40 dots per inch the sheet comes to about 468 by 331 pixels, enough to sample a colour.
    // With -singlefile the name gets no page number, so the result is sheet.png.
    RunTool("pdftoppm -png -r 40 -singlefile '" + pdf.toStdString() + "' '" + folders.path().toStdString() +
            "/sheet'");
    const QImage sheet(folders.path() + "/sheet.png");
    ASSERT_FALSE(sheet.isNull());
    EXPECT_GT(sheet.width(), sheet.height());
    // The page is fitted round the square, centred: the sheet's middle is
    // the square's fill.
    const QRgb middle = sheet.pixel(sheet.width() / 2, sheet.height() / 2);
    // The fill is the layer's blue, undone and redone above, so this also shows that the redone
    // colour reached the printer. The margins allow for small shifts from pure 0, 0, 255.
    EXPECT_LT(qRed(middle), 40);
    EXPECT_LT(qGreen(middle), 40);
    EXPECT_GT(qBlue(middle), 215);

    // Closed: what is left answers empty and changes nothing.
    EXPECT_EQ(Long(Do(map.get(), "Close")), 1);
    // Do still expects S_OK here: objects held past Close must answer the call, with 0 or nothing,
    // and not fail it.
    EXPECT_EQ(Long(Do(textItem.get(), "ObjectType")), 0);
    EXPECT_EQ(Long(Do(objects.get(), "Count")), 0);
    EXPECT_EQ(Long(Do(undo.get(), "UndoItemsCount")), 0);
    EXPECT_EQ(Obj(Do(textItem.get(), "Text")).get(), nullptr);
    // The enumerator from before Close still hands out an entry, but the object in it has lost its
    // type.
    walk->Reset();
    ASSERT_EQ(walk->Next(1, &item, nullptr), S_OK);
    EXPECT_EQ(Long(Do(item.pdispVal, "ObjectType")), 0);
    VariantClear(&item);

    // Released, all of it: the library may go.
    point->Unadvise(cookie);
    point = ComPtr<IConnectionPoint>();
    points = ComPtr<IConnectionPointContainer>();
    site = ComPtr<IControlWidget>();
    // This variant holds a reference to the enumerator besides the one in walk, so both have to
    // go.
    e = Variant();
    // One library object still referenced would make canUnload answer S_FALSE.
    for (Ptr *p : {&map, &objects, &undo, &poly, &text, &vertices, &where, &polyCopy, &textItem, &textCopy,
                   &layerItem, &layer, &second, &secondPoints, &font, &fontBack, &page, &a4})
        *p = Ptr();
    walk = ComPtr<IEnumVARIANT>();
    EXPECT_EQ(canUnload(), S_OK);
    QDir::setCurrent(previous);
}

} // namespace
