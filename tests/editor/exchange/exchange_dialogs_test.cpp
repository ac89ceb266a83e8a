// The DXF, raster and CSV dialogs under offscreen: each opens and closes,
// and on a map of the real control each does its import or export through
// its buttons, the file dialogs answered by their hook.
#include "exchange_fixture.h"
#include "exchange_map_test.h"

#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/csv_forms.h"
#include "editor/exchange/dxf_forms.h"
#include "editor/exchange/exchange_widgets.h"
#include "editor/exchange/raster_export.h"
#include "editor/exchange/raster_forms.h"
#include "editor/exchange/shp_forms.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/dialogs/marker_picker.h"

#include "platform/file_dialog.h"
#include "platform/modal_dialog.h"
#include "platform/printers.h"
#include "platform/text_codec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <fstream>
#include <map>

namespace {

// Answers the file dialogs for one scope.
class FileAnswer {
public:
    explicit FileAnswer(std::optional<std::string> answer)
    {
        old_ = SetFileDialogHook([this, answer](const FileDialogRequest &r) {
            requests.push_back(r);
            return answer;
        });
    }
    ~FileAnswer() { SetFileDialogHook(old_); }
    std::vector<FileDialogRequest> requests;

private:
    FileDialogHook old_;
};

// Each dialog shows and closes on a screen of its own (offscreen under the
// tests), and without a screen and a hook a run is cancelled.
TEST(ExchangeDialogs, OpenAndCloseWithoutAMap)
{
    TfrmImportDXF dxf;
    TfrmExportDXF dxfExport;
    TfrmImportRaster raster;
    TfrmExportRaster rasterExport;
    TfrmImportCSV csv;
    const std::vector<std::pair<QDialog *, std::string>> dialogs = {
        {&dxf, "Import "},
        {&dxfExport, "Export DXF ..."},
        {&raster, "Import "},
        {&rasterExport, "Export data to Raster file ..."},
        {&csv, "Import Comma Separated Values ..."}};
    dxf.FileName = "/no/such/drawing.dxf";
    dxf.FormActivate();
    EXPECT_FALSE(dxf.ImportButton->isEnabled());
    raster.FileName = "/no/such/image.png";
    raster.FormActivate();
    dxfExport.FormActivate();
    rasterExport.FormActivate();
    for (const auto &[dialog, title] : dialogs) {
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog->isVisible()) << title;
        EXPECT_EQ(dialog->windowTitle().toStdString().rfind(title, 0), 0u)
            << dialog->windowTitle().toStdString();
        dialog->close();
        EXPECT_FALSE(dialog->isVisible()) << title;
    }
    EXPECT_EQ(dxfExport.Execute(), QDialog::Rejected);
    EXPECT_EQ(rasterExport.Execute(), QDialog::Rejected);
    // A CSV file that is refused closes at once, its message given.
    MessageRecorder answers(IDOK);
    csv.FileName = "/no/such/points.csv";
    EXPECT_EQ(csv.Execute(), QDialog::Rejected);
    EXPECT_EQ(answers.texts.size(), 1u);
}

// The sample grid of the point imports, with the drags it starts noted
// instead of run.
class NotedDragGrid : public TSampleGrid {
public:
    using TSampleGrid::TSampleGrid;
    std::vector<int> started;

protected:
    void StartColumnDrag(int column) override { started.push_back(column); }
};

// A press on any column drags it, whether its first cell holds a name, an
// empty text, blanks or no cell at all; other buttons and the room beside
// the columns drag nothing.
TEST(ExchangeDialogs, EveryColumnOfTheSampleGridIsDragged)
{
    NotedDragGrid grid(3, 4);
    grid.resize(600, 200);
    grid.setItem(0, 0, new QTableWidgetItem("Name"));
    grid.setItem(0, 1, new QTableWidgetItem(""));
    grid.setItem(0, 3, new QTableWidgetItem("  "));
    for (int c = 0; c < 4; ++c) {
        grid.setColumnWidth(c, 60);
        grid.setItem(1, c, new QTableWidgetItem(QString::number(c)));
    }
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto press = [&](int x, Qt::MouseButton button) {
        QTest::mousePress(grid.viewport(), button, {}, QPoint(x, grid.rowViewportPosition(0) + 5));
        QTest::mouseRelease(grid.viewport(), button, {}, QPoint(x, grid.rowViewportPosition(0) + 5));
    };
    for (int c = 0; c < 4; ++c)
        press(grid.columnViewportPosition(c) + 30, Qt::LeftButton);
    EXPECT_EQ(grid.started, (std::vector<int>{0, 1, 2, 3}));
    grid.started.clear();
    press(grid.columnViewportPosition(0) + 30, Qt::RightButton);
    ASSERT_LT(grid.columnViewportPosition(3) + 60, grid.viewport()->width() - 20);
    press(grid.viewport()->width() - 10, Qt::LeftButton);
    EXPECT_TRUE(grid.started.empty());
}

TEST(ExchangeDialogs, RasterExportBoxesFollowTheFormat)
{
    TfrmExportRaster form;
    form.FormActivate();
    EXPECT_EQ(form.Width->text(), "4800");
    EXPECT_TRUE(form.Information->text().startsWith("(Map panel = "));
    form.Format->button(TRasterExportModel::kPNG)->click();
    EXPECT_TRUE(form.Items->button(TRasterExportModel::itPage)->isEnabled());
    form.Items->button(TRasterExportModel::itPage)->setChecked(true);
    form.Format->button(TRasterExportModel::kDIB)->click();
    EXPECT_FALSE(form.Items->button(TRasterExportModel::itPage)->isEnabled());
    EXPECT_EQ(form.Items->checkedId(), TRasterExportModel::itAll);
    form.Format->button(TRasterExportModel::kTIFF)->click();
    EXPECT_FALSE(form.Lzw->isHidden());
    EXPECT_TRUE(form.Quality->isHidden());
    form.Format->button(TRasterExportModel::kJPG)->click();
    EXPECT_TRUE(form.Lzw->isHidden());
    EXPECT_FALSE(form.Quality->isHidden());
    // A refused box keeps the dialog open and writes nothing.
    MessageRecorder answers(IDOK);
    form.Width->setText("100");
    EXPECT_EQ(form.ExportTo("/no/such/out.jpg"), -1);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], "\"Width\" value must be a whole number greater than 100.");
}

// A refused width or quality is told and its box takes the focus with
// its text chosen, so that the next typing replaces it; the quality's
// message wins when both are refused.
TEST(ExchangeDialogs, RasterExportFocusesTheRefusedBox)
{
    const struct {
        const char *name, *width, *quality;
        int format;
        const char *message;
        bool qualityFocused;
    } cases[] = {
        {"width 100", "100", "100", TRasterExportModel::kDIB,
         "\"Width\" value must be a whole number greater than 100.", false},
        {"width slip", "48OO", "100", TRasterExportModel::kPNG,
         "\"Width\" value must be a whole number greater than 100.", false},
        {"quality 9", "4800", "9", TRasterExportModel::kJPG,
         "\"Quality\" value must be a whole number between 10 and 100.", true},
        {"both refused", "50", "1O1", TRasterExportModel::kJPG,
         "\"Quality\" value must be a whole number between 10 and 100.", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmExportRaster form;
        form.FormActivate();
        form.Format->button(c.format)->click();
        form.Width->setText(c.width);
        form.Quality->setText(c.quality);
        form.show();
        form.ExportButton->setFocus();
        MessageRecorder answers(IDOK);
        EXPECT_EQ(form.ExportTo("/no/such/out.png"), -1);
        EXPECT_EQ(answers.texts, std::vector<std::string>{c.message});
        QLineEdit *refused = c.qualityFocused ? form.Quality : form.Width;
        EXPECT_EQ(form.focusWidget(), refused);
        EXPECT_EQ(refused->selectedText(), refused->text());
        EXPECT_EQ(refused->text(), c.qualityFocused ? c.quality : c.width) << "the typed text stays";
    }
}

// The DXF import's form: the marker picker keeps its place by the marker
// group's right edge, and "Warnings ..." grows the form to show the list
// and "Hide ..." cuts it back to its height without it.
TEST(ExchangeDialogs, DxfImportFormPlacesThePickerAndTogglesItsWarnings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("dots.dxf").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        out << "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n5\n20\n5\n0\nENDSEC\n0\nEOF\n";
    }
    TfrmImportDXF dxf;
    dxf.FileName = path;
    dxf.FormActivate();
    ASSERT_FALSE(dxf.MarkerGroup->isHidden());
    dxf.show();
    QApplication::processEvents();
    for (const int wider : {0, 150}) {
        dxf.resize(dxf.width() + wider, dxf.height());
        QApplication::processEvents();
        EXPECT_EQ(dxf.Picker->x(), dxf.MarkerGroup->width() - 120) << wider;
        EXPECT_EQ(dxf.Picker->y(), 24);
    }
    const int without = dxf.height();
    dxf.cmdWarningsClick();
    QApplication::processEvents();
    EXPECT_EQ(dxf.WarningsButton->text(), "Hide ...");
    EXPECT_EQ(dxf.height(), std::max(520, dxf.minimumSizeHint().height()));
    dxf.cmdWarningsClick();
    QApplication::processEvents();
    EXPECT_EQ(dxf.WarningsButton->text(), "Warnings ...");
    EXPECT_TRUE(dxf.WarningsGroup->isHidden());
    EXPECT_EQ(dxf.height(), without);
}

// A showing of the DXF import form: where it shows and how large (the modal
// run's hook shows it as the run would); with warnings, "Warnings ..." is
// then clicked.
QRect ShowingOf(TfrmImportDXF &form, const std::string &file, bool warnings = false)
{
    QRect shown;
    const ModalDialogHook old = SetModalDialogHook([&](QDialog &dialog, int) {
        dialog.show();
        QApplication::processEvents();
        shown = dialog.geometry();
        if (warnings) {
            form.cmdWarningsClick();
            QApplication::processEvents();
        }
        dialog.hide();
        return IDCANCEL;
    });
    form.FileName = file;
    form.Execute();
    SetModalDialogHook(old);
    return shown;
}

// The import forms are made once and reused. Each showing of the DXF form
// is sized and placed for the file it shows as a new form's first showing
// is: a file after one that needed more room (the marker group, the
// warnings list, a long status line) does not keep that room, and one after
// a narrower file is not placed for the narrower one.
TEST(ExchangeDialogs, ReusedImportFormsFitEachFileAsANewOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto file = [&](const char *name, const std::string &bytes) {
        const std::string path = folder.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::string line = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n";
    const std::string lines = file("lines.dxf", line + "0\nENDSEC\n0\nEOF\n");
    const std::string dots =
        file("dots.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n5\n20\n5\n0\nENDSEC\n0\nEOF\n");
    // Its status line names the section left open: wider than the others.
    const std::string open = file("open.dxf", line + "0\nEOF\n");
    std::map<std::string, QRect> fresh;
    for (const std::string &f : {lines, dots, open}) {
        TfrmImportDXF form;
        fresh[f] = ShowingOf(form, f);
    }
    ASSERT_GT(fresh[dots].height(), fresh[lines].height());
    ASSERT_GT(fresh[open].width(), fresh[lines].width());
    const struct {
        const std::string &file;
        bool warnings;
    } showings[] = {{lines, false}, {dots, false},  {lines, false}, {open, false}, {lines, false},
                    {dots, true},   {lines, false}, {dots, true},   {open, false}, {dots, false}};
    TfrmImportDXF reused;
    for (size_t i = 0; i < std::size(showings); ++i)
        EXPECT_EQ(ShowingOf(reused, showings[i].file, showings[i].warnings), fresh[showings[i].file])
            << "showing " << i << ": "
            << QFileInfo(QString::fromStdString(showings[i].file)).fileName().toStdString();
}

// A row of the warnings list writes the message 100 pixels right of the
// start of the name: nothing is written between a short name and there.
TEST(ExchangeDialogs, DxfImportWarningRowsSetTheMessageApart)
{
    TfrmImportDXF dxf;
    dxf.FileName = "/no/such/drawing.dxf";
    dxf.FormActivate();
    dxf.show();
    dxf.cmdWarningsClick();
    dxf.Warnings->addItem("W\tMMMM");
    QApplication::processEvents();
    const QRect row = dxf.Warnings->visualItemRect(dxf.Warnings->item(0));
    const QImage image = dxf.Warnings->viewport()->grab(row).toImage();
    ASSERT_FALSE(image.isNull());
    const int scale = int(dxf.Warnings->viewport()->devicePixelRatioF());
    auto inkFrom = [&](int from, int to) {
        int first = -1;
        for (int x = from * scale; x < std::min(to * scale, image.width()) && first < 0; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    first = x / scale;
                    break;
                }
        return first;
    };
    const int name = inkFrom(0, row.width());
    ASSERT_GE(name, 0);
    const int message = inkFrom(name + 20, row.width());
    ASSERT_GE(message, 0);
    EXPECT_GE(message, name + 99);
    EXPECT_LE(message, name + 104);
}

// The information line names the default printer's printable width in the
// printer's own pixels, and 0 on a machine without printers.
TEST(ExchangeDialogs, RasterExportNamesTheDefaultPrintersPageWidth)
{
    FakePrinter narrow;
    narrow.device = "Narrow";
    narrow.dpi = 150;
    narrow.sheet = {1240, 1754};
    narrow.offset = {70, 70};
    narrow.printable = {1100, 1614};
    narrow.isDefault = true;
    FakePrinter fine = narrow;
    fine.device = "Fine";
    fine.dpi = 600;
    fine.sheet = {4960, 7016};
    fine.printable = {4800, 6856};
    FakePrinter other = narrow;
    other.device = "Other";
    other.printable = {999, 1614};
    other.isDefault = false;
    struct Case {
        std::vector<FakePrinter> printers;
        int width;
    };
    const Case cases[] = {{{narrow}, 1100}, {{other, fine}, 4800}, {{}, 0}};
    for (const Case &c : cases) {
        SetFakePrinters(c.printers);
        TfrmExportRaster form;
        form.FormActivate();
        const QString text = form.Information->text();
        EXPECT_TRUE(text.startsWith("(Map panel = ")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString(";  Printer width = %1)").arg(c.width))) << text.toStdString();
    }
    SetFakePrinters(std::nullopt);
}

class ExchangeDialogsOnAMap : public ExchangeMapTest {};

TEST_P(ExchangeDialogsOnAMap, DxfImportAndExportThroughTheirButtons)
{
    MessageRecorder answers(IDYES);
    TfrmImportDXF import;
    import.Map = map.get();
    import.FileName = Write(
        "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n2000\n20\n1500\n0\n"
        "ENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nwalls\n62\n1\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nwalls\n10\n0\n20\n0\n11\n2000\n21\n1500\n"
        "0\nPOINT\n8\nwalls\n10\n5\n20\n5\n0\nENDSEC\n0\nEOF\n",
        "plan.dxf");
    import.FormActivate();
    EXPECT_TRUE(import.ImportButton->isEnabled());
    EXPECT_EQ(import.FileType->text().toStdString(), "CAD Application File");
    EXPECT_EQ(import.Units->currentText(), "Metres");
    EXPECT_EQ(import.SizeText->text(), "2.00 kms by 1.50 kms");
    EXPECT_FALSE(import.MarkerGroup->isHidden());
    import.Units->setCurrentIndex(3);
    EXPECT_EQ(import.SizeText->text(), "0.02 kms by 0.01 kms");
    import.Units->setCurrentIndex(1);
    // The status line tells when the drawing into the map begins, once the
    // file's objects are converted.
    std::vector<std::string> shown;
    TDXFImportModel &model = import.Model;
    const auto show = model.OnStatus;
    ASSERT_TRUE(show);
    const QLabel *status = import.Status;
    model.OnStatus = [&](const std::string &text) {
        show(text);
        shown.push_back(status->text().toStdString());
    };
    const State before = Now();
    import.cmdImportClick();
    EXPECT_EQ(import.result(), QDialog::Accepted);
    EXPECT_EQ(shown, std::vector<std::string>{"Drawing ..."});
    EXPECT_EQ(status->text(), "Finished");
    EXPECT_TRUE(import.RunCleaner);
    EXPECT_GT(Now().objects, before.objects);
    const IKrtObject walls = map->GetLayerByName("walls");
    ASSERT_TRUE(walls);
    EXPECT_EQ(map->GetLayerObjects(walls).Count(), 2); // the line and the point's marker

    // The export lists the layers but private ones and the page outline,
    // refuses to write nothing, and writes what is ticked.
    map->NewLayer("_private", map->NextLayerNumber());
    TfrmExportDXF exporter;
    exporter.Map = map.get();
    exporter.FormActivate();
    std::vector<std::string> listed;
    for (int i = 0; i < exporter.Layers->count(); ++i)
        listed.push_back(exporter.Layers->item(i)->text().toStdString());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "walls"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "_private"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "__PAGE__"), listed.end());
    exporter.AllLayersClick(false);
    answers.texts.clear();
    exporter.cmdSaveClick();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("No objects have been selected for export."), std::string::npos);
    exporter.AllLayersClick(true);
    const std::string out = Path("out.dxf");
    FileAnswer file(out);
    exporter.cmdSaveClick();
    EXPECT_EQ(exporter.result(), QDialog::Accepted);
    ASSERT_EQ(file.requests.size(), 1u);
    EXPECT_EQ(file.requests[0].filters[0].second, "*.dxf");
    EXPECT_NE(RunTool({"ogrinfo", "-al", "-q", out}).find("Layer (String) = walls"), std::string::npos);
}

// Escape and the close box while the drawing goes into the map (or the
// file is written) leave the dialog open: it closes as done.
TEST_P(ExchangeDialogsOnAMap, DxfImportAndExportAreNotClosedWhileTheyWork)
{
    MessageRecorder answers(IDYES);
    TfrmImportDXF dialog;
    dialog.Map = map.get();
    dialog.FileName = Write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nwalls\n10\n0\n20\n0\n11\n20\n21\n15\n"
                            "0\nENDSEC\n0\nEOF\n",
                            "escape.dxf");
    dialog.FormActivate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto show = dialog.Model.OnStatus;
    bool openWhileDrawing = false;
    dialog.Model.OnStatus = [&](const std::string &text) {
        show(text);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        openWhileDrawing = dialog.isVisible();
    };
    const State before = Now();
    dialog.cmdImportClick();
    EXPECT_TRUE(openWhileDrawing);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.RunCleaner);
    EXPECT_GT(Now().objects, before.objects);
    // Afterwards Escape cancels as before.
    dialog.FormActivate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The export alike: Escape and the close box that come while the file
    // is written do not end the dialog as cancelled with the file written.
    TfrmExportDXF exporter;
    exporter.Map = map.get();
    exporter.FormActivate();
    exporter.AllLayersClick(true);
    exporter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&exporter));
    int cancelled = 0;
    QObject::connect(&exporter, &QDialog::rejected, [&] { ++cancelled; });
    QCoreApplication::postEvent(&exporter, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(&exporter, new QCloseEvent);
    const std::string out = Path("escape_out.dxf");
    EXPECT_TRUE(exporter.ExportTo(out));
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(exporter.isVisible());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out)));
    EXPECT_TRUE(exporter.CancelButton->isEnabled());
    QTest::keyClick(&exporter, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

// The export's layer list is in caption order whatever the case of the
// names, an accented letter beside its base letter, and a hidden layer is
// listed unticked.
TEST_P(ExchangeDialogsOnAMap, DxfExportListsLayersByCaptionWithHiddenOnesUnticked)
{
    const std::vector<std::pair<std::string, bool>> layers = {
        {"Roads", true},      {"buildings", false}, {"Water", true}, {"\xC9tangs", true}, {"arable", true},
        {"\xE9glise", false}, {"\xC5se", true},     {"zones", true}, {"\xD8st", true}};
    for (const auto &[name, visible] : layers) {
        const IKrtObject made = map->NewLayer(name, map->NextLayerNumber());
        const IKrtLayer layer = made.Layer();
        layer.PutVisible(visible);
        made.PutLayer(layer);
    }
    TfrmExportDXF exporter;
    exporter.Map = map.get();
    exporter.FormActivate();
    std::vector<std::string> order;
    for (int i = 0; i < exporter.Layers->count(); ++i) {
        const QListWidgetItem *item = exporter.Layers->item(i);
        const std::string name = ToWindows1252(item->text());
        const auto made =
            std::find_if(layers.begin(), layers.end(), [&](const auto &l) { return l.first == name; });
        if (made == layers.end())
            continue;
        order.push_back(name);
        EXPECT_EQ(item->checkState(), made->second ? Qt::Checked : Qt::Unchecked) << name;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"arable", "\xC5se", "buildings", "\xE9glise", "\xC9tangs",
                                               "\xD8st", "Roads", "Water", "zones"}));
}

TEST_P(ExchangeDialogsOnAMap, RasterImportOfABatchAndTheExport)
{
    MessageRecorder answers(IDOK);
    map->SetGridSystem(61);
    std::vector<std::string> files;
    for (const char *name : {"su1234.png", "su1235.png", "su1236.png"}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(QString::fromStdString(Path(name))));
        files.push_back(Path(name));
    }
    TfrmImportRaster form;
    form.Map = map.get();
    form.FileName = files[0];
    form.FormActivate();
    EXPECT_NE(form.Line1->text().indexOf("recognised as an OSGB tile"), -1);
    EXPECT_FALSE(form.NoGeoReference->isHidden());
    form.cmdActionClick();
    EXPECT_EQ(form.State(), 1);
    EXPECT_EQ(form.ActionButton->text(), "Finish");
    EXPECT_FALSE(form.RepeatButton->isHidden());

    // Another file: a batch of three from the multi-select dialog.
    std::string all;
    for (const std::string &f : files)
        all += f + "\n";
    {
        FileAnswer chosen(all);
        form.cmdRepeatClick();
        ASSERT_EQ(chosen.requests.size(), 1u);
        EXPECT_TRUE(chosen.requests[0].flags & OFN_ALLOWMULTISELECT);
    }
    EXPECT_EQ(form.windowTitle(), "Import batch files ...");
    EXPECT_EQ(form.State(), 0);
    // The caption names each file while it is read: when it changes, the
    // rasters of the files before it, and no more, are on the map.
    const auto rasters = [&] {
        int count = 0;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            count += o.ObjectType() == otRaster;
        return count;
    };
    const int before = rasters();
    std::vector<std::pair<std::string, int>> captions;
    QObject::connect(&form, &QWidget::windowTitleChanged, [&](const QString &title) {
        captions.emplace_back(title.toStdString(), rasters() - before);
    });
    form.cmdActionClick();
    std::vector<std::pair<std::string, int>> expected;
    for (size_t i = 0; i < files.size(); ++i)
        expected.emplace_back("Import " + files[i], int(i));
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(form.Line2->text(), "Imported 3 of 3 files.");
    EXPECT_EQ(form.Progress->value(), 100);
    EXPECT_EQ(form.Added(), 4);
    form.cmdActionClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.texts.empty());

    // The map, wider than high, as a PNG at the width asked.
    Poly({{40000000, 13000000}, {43000000, 13000000}}, true);
    TfrmExportRaster exporter;
    exporter.Map = map.get();
    exporter.FormActivate();
    exporter.Format->button(TRasterExportModel::kPNG)->click();
    exporter.Width->setText("300");
    const std::string out = Path("map.png");
    FileAnswer file(out);
    exporter.cmdExportClick();
    EXPECT_EQ(exporter.result(), QDialog::Accepted);
    const std::string info = RunTool({"gdalinfo", out});
    EXPECT_NE(info.find("Size is 300,"), std::string::npos) << info;
}

// "Import another file" whose file dialog is cancelled leaves the dialog
// done: Finish and "Import another file" stay, and Finish ends it with the
// raster already imported kept.
TEST_P(ExchangeDialogsOnAMap, RasterImportAnotherFileCancelledStaysDone)
{
    MessageRecorder answers(IDOK);
    map->SetGridSystem(61);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(Path("su1234.png"))));
    TfrmImportRaster form;
    form.Map = map.get();
    form.FileName = Path("su1234.png");
    form.FormActivate();
    form.cmdActionClick();
    ASSERT_EQ(form.State(), 1);
    {
        FileAnswer none(std::nullopt);
        form.cmdRepeatClick();
        ASSERT_EQ(none.requests.size(), 1u);
    }
    EXPECT_EQ(form.State(), 1);
    EXPECT_EQ(form.ActionButton->text(), "Finish");
    EXPECT_FALSE(form.RepeatButton->isHidden());
    EXPECT_TRUE(form.CancelButton->isHidden());
    form.cmdActionClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Added(), 1);
    EXPECT_TRUE(answers.texts.empty());
}

// The exports' save dialogs open in the folder that the import of their
// key keeps, and leave it as it was: that folder is the import's.
TEST_P(ExchangeDialogsOnAMap, ExportsOpenInTheImportsFolderAndKeepIt)
{
    MessageRecorder answers(IDOK);
    map->SetGridSystem(61);
    Poly({{40000000, 13000000}, {43000000, 13000000}, {43000000, 14000000}}, true);
    const std::string importFolder = Path("imports/");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(importFolder)));
    const std::string exportFolder = Path("exports/");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(exportFolder)));
    TfrmExportDXF dxf;
    TfrmExportSHP shp;
    TfrmExportRaster raster;
    const struct {
        const char *key;
        TExporterForm *form;
        std::function<void()> run;
        const char *file;
    } exports[] = {
        {"DXFLib", &dxf,
         [&] {
             dxf.AllLayersClick(true);
             dxf.cmdSaveClick();
         },
         "out.dxf"},
        {"SHPLib", &shp,
         [&] {
             shp.ItemsChoice->button(TShpExportModel::kLines)->setChecked(true);
             shp.cmdExportClick();
         },
         "out.shp"},
        {"RasterLib", &raster,
         [&] {
             raster.Format->button(TRasterExportModel::kPNG)->click();
             raster.Width->setText("300");
             raster.cmdExportClick();
         },
         "out.png"},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.key);
        Global().AppKey().WriteString(e.key, importFolder);
        e.form->Map = map.get();
        e.form->FormActivate();
        FileAnswer file(exportFolder + e.file);
        e.run();
        ASSERT_EQ(file.requests.size(), 1u);
        EXPECT_EQ(file.requests[0].initialPath, importFolder);
        EXPECT_EQ(e.form->result(), QDialog::Accepted);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(exportFolder + e.file)));
        EXPECT_EQ(Global().AppKey().GetString(e.key, ""), importFolder);
    }
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
}

TEST_P(ExchangeDialogsOnAMap, RasterBatchProgressRoundsHalvesToEven)
{
    // Eight files: each one done is 12.5 percent more, an exact half at
    // every odd step.
    MessageRecorder answers(IDOK);
    map->SetGridSystem(61);
    std::string all;
    for (int i = 0; i < 8; ++i) {
        const std::string name = Path("su12" + std::to_string(30 + i) + ".png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(QString::fromStdString(name)));
        all += name + "\n";
    }
    TfrmImportRaster form;
    form.Map = map.get();
    {
        FileAnswer chosen(all);
        form.cmdRepeatClick();
    }
    std::vector<int> shown;
    QObject::connect(form.Progress, &QProgressBar::valueChanged, [&](int v) { shown.push_back(v); });
    form.cmdActionClick();
    EXPECT_EQ(form.Line2->text(), "Imported 8 of 8 files.");
    EXPECT_EQ(shown, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100}));
    EXPECT_TRUE(answers.texts.empty());
}

TEST_P(ExchangeDialogsOnAMap, CsvImportTakesDroppedColumnsAndRemembersThem)
{
    MessageRecorder answers(IDNO);
    map->SetGridSystem(61);
    TfrmImportCSV form;
    form.Map = map.get();
    int refreshes = 0;
    form.RefreshTools = [&refreshes] { ++refreshes; };
    form.FileName = Write("Name,Easting,Northing\r\nA,412000,134000\r\nB,412100,134100\r\n", "sites.csv");
    ASSERT_TRUE(form.FormActivate());
    EXPECT_EQ(form.Grid->item(0, 1)->text(), "Easting");
    form.DropColumn(form.Boxes[ccIdent], 0);
    form.DropColumn(form.Boxes[ccEasting], 1);
    form.DropColumn(form.Boxes[ccNorthing], 2);
    EXPECT_EQ(form.Boxes[ccEasting]->text(), "Easting");
    form.cmdSaveSetupClick();
    EXPECT_EQ(Global().SettingsKey().GetString("CSVFormat", ""), "030102030000");
    form.cmdImportClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(map->GetLayerByName("sites"));
    EXPECT_EQ(refreshes, 1) << "the tools' panels are refreshed once the points are in";

    // The next file of three columns opens with the saved columns.
    TfrmImportCSV again;
    again.Map = map.get();
    again.RefreshTools = [&refreshes] { ++refreshes; };
    again.FileName = Write("Id,E,N\n1,412000,134000\n", "more.csv");
    ASSERT_TRUE(again.FormActivate());
    EXPECT_EQ(again.Boxes[ccNorthing]->text(), "N");
    EXPECT_EQ(again.Boxes[ccNorthing]->Tag(), 3);
    // Without a northing column the dialog stays open and says so.
    again.Boxes[ccNorthing]->Clear();
    again.cmdImportClick();
    EXPECT_NE(again.result(), QDialog::Accepted);
    ASSERT_FALSE(answers.texts.empty());
    EXPECT_EQ(answers.texts.back(), "No Northing column has been selected.");
    EXPECT_EQ(refreshes, 1) << "an import that brought nothing leaves the tools as they were";
    Global().SettingsKey().WriteString("CSVFormat", "00");
}

TEST_P(ExchangeDialogsOnAMap, CsvFormatOfMoreColumnsThanItHoldsIsRefusedAndSaid)
{
    MessageRecorder answers(IDOK);
    Global().SettingsKey().WriteString("CSVFormat", "030102030000");
    TfrmImportCSV form;
    form.Map = map.get();
    // 300 columns: the point's position in the last two.
    std::string header, row;
    for (int c = 1; c <= 300; ++c) {
        header += (c > 1 ? "," : "") + std::string(c == 299 ? "E" : c == 300 ? "N" : "F" + std::to_string(c));
        row += (c > 1 ? "," : "") + std::string(c == 299 ? "412000" : c == 300 ? "134000" : "x");
    }
    form.FileName = Write(header + "\r\n" + row + "\r\n", "wide.csv");
    ASSERT_TRUE(form.FormActivate());
    ASSERT_EQ(form.Model.ColumnCount(), 300);
    form.DropColumn(form.Boxes[ccEasting], 298);
    form.DropColumn(form.Boxes[ccNorthing], 299);
    form.cmdSaveSetupClick();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts.back(), "This format cannot be remembered: a remembered format holds at most 255 "
                                    "columns, and this file has 300.");
    EXPECT_EQ(Global().SettingsKey().GetString("CSVFormat", ""), "030102030000")
        << "the format remembered before stays";
    Global().SettingsKey().WriteString("CSVFormat", "00");
}

INSTANTIATE_TEST_SUITE_P(Controls, ExchangeDialogsOnAMap, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
