// Every label of the engine's dialogs that carries a mnemonic names the
// control it stands for, so that the "&" is shown as a mnemonic and not
// printed: each dialog built offscreen (the modal ones answered through the
// modal-dialog hook) and its labels walked.
#include "tests/engine/window/window_text_fixture.h"

#include "engine/editing/tools/transformation_dialog.h"
#include "engine/editing/tools/transformation_model.h"
#include "engine/presentation/grid/grid_wizard.h"
#include "engine/view/dialogs/text_dialog_model.h"
#include "engine/view/dialogs/text_dialogs.h"
#include "engine/window/dialogs/identifier_dialog.h"
#include "engine/window/dialogs/identifier_dialog_model.h"
#include "engine/window/dialogs/layers_dialog.h"
#include "engine/window/dialogs/layers_dialog_model.h"
#include "engine/window/settings/copy_page.h"
#include "engine/window/settings/general_page.h"
#include "engine/window/settings/gps_page.h"
#include "engine/window/settings/measures_page.h"
#include "engine/window/settings/selection_page.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "tests/support/caption_fit.h"
#include "tests/support/enter_button.h"
#include "tests/support/label_mnemonics.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace {

class DialogLabelsTest : public WindowTextTest {
protected:
    void TearDown() override
    {
        // Cleared here as well, in case run() in OfModal was left by an exception: the hook would
        // then still refer to a list that is gone.
        SetModalDialogHook({});
        WindowTextTest::TearDown();
    }

    // The labels of the dialog that the call runs modally, cancelled once
    // they are read.
    static QStringList OfModal(const std::function<void()> &run)
    {
        // The list starts with an entry because the tests take an empty list as success. If run()
        // never opens a dialog, this text stays and the check fails with it.
        QStringList found{QStringLiteral("<the dialog did not open>")};
        // The hook stands in for the modal loop: it reads the labels while the dialog exists and
        // answers Cancel, so no user input is needed. It holds found by reference and must be
        // removed before this method returns.
        SetModalDialogHook([&found](QDialog &dialog, int) {
            found = LabelsPrintingTheirAmpersand(dialog);
            return int(IDCANCEL);
        });
        run();
        SetModalDialogHook({});
        return found;
    }
};

TEST_F(DialogLabelsTest, MnemonicLabelsNameTheirControls)
{
    // Each case builds its dialog only when its function is called, so one dialog is finished
    // before the next is made.
    const struct {
        const char *dialog;
        std::function<QStringList()> labels;
    } cases[] = {
        {"Identifier",
         [this] {
             // The model is a local declared ahead of the dialog, which is a temporary that ends
             // with the return expression; the model therefore outlives it.
             IdentifierDialogModel m(window);
             return LabelsPrintingTheirAmpersand(CIdDlg(m));
         }},
        {"Text Orientation",
         [this] { return LabelsPrintingTheirAmpersand(CTextOrientDlg(0, window, nullptr)); }},
        {"Text Object Editor",
         [this] {
             TextDialogModel m;
             return LabelsPrintingTheirAmpersand(CTextObjectDlg(m, window));
         }},
        {"Transformation",
         [this] {
             TransformationModel m(window);
             return LabelsPrintingTheirAmpersand(TransformationDialog(m));
         }},
        {"Layers",
         [this] {
             // The callback answers any failure the model reports with IDOK.
             LayersDialogModel m(window, 0, [](const FailureReport &) { return int(IDOK); });
             return LabelsPrintingTheirAmpersand(CLayersDlg(m));
         }},
        {"Selection settings", [this] { return LabelsPrintingTheirAmpersand(CSelSettings(&rec)); }},
        {"Copy settings", [this] { return LabelsPrintingTheirAmpersand(CCopyDlg(&rec)); }},
        {"Distance options",
         [] {
             // The dialog is made inside the run function and not handed out here, so its labels
             // can be read only through the hook.
             return OfModal([] {
                 int32_t limit = 0, power = 2, duplicates = 0;
                 DistanceOptionsRun(nullptr, &limit, &power, &duplicates);
             });
         }},
        {"Kriging options",
         [] {
             return OfModal([] {
                 int32_t model = 0;
                 KrigingOptionsRun(nullptr, &model);
             });
         }},
        {"Grid page",
         [this] {
             return OfModal([this] {
                 GridPageModel m;
                 // The extents and steps are set before countsFromExtent, which takes no arguments
                 // and relies on the model being filled in.
                 m.width = m.height = 1000;
                 m.dx = m.dy = 10;
                 m.countsFromExtent();
                 OBJHANDLE ranges = 0;
                 GridPageRun(window, 0, m, &ranges);
             });
         }},
    };
    for (const auto &c : cases) {
        const QStringList printing = c.labels();
        // EXPECT lets the loop go on, so one run names every dialog with a faulty label and lists
        // those labels.
        EXPECT_TRUE(printing.isEmpty())
            << c.dialog << ": " << printing.join(QStringLiteral(", ")).toStdString();
    }
}

// Shown at their own size, the dialogs and settings pages show every caption
// whole and no printed "&"; in the dialogs Enter, from where the focus is
// when they open, presses OK.
TEST_F(DialogLabelsTest, CaptionsShowWholeWithoutAPrintedAmpersandAndEnterPressesOk)
{
    // The models stand outside the table here, unlike in the test above, because each dialog is
    // returned from its make function and used afterwards. A model local to that function would be
    // gone by then.
    TextDialogModel text;
    TransformationModel transformation(window);
    LayersDialogModel layers(window, 0, [](const FailureReport &) { return int(IDOK); });
    IdentifierDialogModel identifier(window);
    const struct {
        const char *dialog;
        // The common type is QWidget so that dialogs and settings pages can share one loop. The
        // options and grid dialogs of the test above are absent, as they are reached only through
        // their run functions.
        std::function<std::unique_ptr<QWidget>()> make;
    } cases[] = {
        {"Identifier", [&] { return std::make_unique<CIdDlg>(identifier); }},
        {"Text Orientation", [&] { return std::make_unique<CTextOrientDlg>(0, window, nullptr); }},
        {"Text Object Editor", [&] { return std::make_unique<CTextObjectDlg>(text, window); }},
        {"Font",
         [&] { return std::make_unique<CMyFontDlg>(nullptr, CF_SCREENFONTS | CF_EFFECTS, HDC(0), nullptr); }},
        {"Transformation", [&] { return std::make_unique<TransformationDialog>(transformation); }},
        {"Layers", [&] { return std::make_unique<CLayersDlg>(layers); }},
        {"General settings", [&] { return std::make_unique<CGenSettings>(&rec); }},
        {"Selection settings", [&] { return std::make_unique<CSelSettings>(&rec); }},
        {"Copy settings", [&] { return std::make_unique<CCopyDlg>(&rec); }},
        {"Measures settings", [&] { return std::make_unique<CMeasureDlg>(&rec); }},
        {"GPS settings", [&] { return std::make_unique<CGPSDlg>(&rec); }},
    };
    for (const auto &c : cases) {
        // The widget is owned by this iteration and destroyed at its end, so the next one is shown
        // with the previous one gone.
        const std::unique_ptr<QWidget> w = c.make();
        // Showing comes first because Qt then applies the layout, and the captions are to be
        // judged at the size the widget really gets.
        w->show();
        // The first list holds captions that do not fit, the second labels whose "&" would be
        // printed; both must be empty, and each is reported by itself.
        const QStringList cut = CaptionsCutShort(*w), printing = LabelsPrintingTheirAmpersand(*w);
        EXPECT_TRUE(cut.isEmpty()) << c.dialog << ": " << cut.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(printing.isEmpty())
            << c.dialog << ": " << printing.join(QStringLiteral(", ")).toStdString();
        // The cast gives null for a page that is not a QDialog, and the Enter check is then
        // skipped, as such a page has no OK of its own to press. The pointer is only borrowed; w
        // keeps ownership.
        if (auto *dialog = qobject_cast<QDialog *>(w.get()))
            EXPECT_EQ(ItemEnterPresses(*dialog), IDOK) << c.dialog;
    }
}

} // namespace
