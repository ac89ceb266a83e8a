/*
 * Shows the map control's file, drawing mode, scale and origin on a page and writes edits back,
 * beside the About page and box. Typed text goes from the widgets through ReadFields into the
 * model, and the model's Apply checks it and sets the control. Refresh and ShowFields carry the
 * control's values the other way. A button therefore reads the fields before it runs its model
 * method and shows them afterwards. The model's pointer to the control turns null when the control
 * is destroyed, so its methods fetch and test it on each call.
 */
#include "control/property_pages.h"

#include "control/control_ids.h"
#include "control/krtmap_module.h"
#include "control/map_ctrl.h"
#include "engine/kernel/number_format.h"
#include "platform/decimal_number.h"
#include "platform/file_dialog.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// As the scale field is read back: with a point whatever the locale.
std::string NumberText(double v) { return CNumberGeneral(v, 15); }

// The scale as a number as a whole, blanks around it allowed: a slip such
// as "1O000" or "2,5" is no scale, not its leading digits.
bool ParseScale(const std::string &text, double *out)
{
    // Only spaces are trimmed. In " 2500 " the first digit is at 1 and the last at 4, so 4 + 1 - 1
    // = 4 characters are parsed. A blank text is refused before the length is worked out.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    return ParseDecimal(std::string_view(text).substr(first, text.find_last_not_of(' ') + 1 - first), *out);
}

// An origin as a whole number as a whole, blanks around it allowed.
bool ParseOrigin(const std::string &text, int32_t *out)
{
    // Parsed in 64 bits against the int32_t limits, so 2147483648 is refused and not wrapped. The
    // output is left alone on failure.
    int64_t value = 0;
    if (!ParseWholeNumber(text, INT32_MIN, INT32_MAX, value))
        return false;
    *out = int32_t(value);
    return true;
}

} // namespace

// --- The model -------------------------------------------------------------------

MapPropPageModel::MapPropPageModel(CMapCtrl *control) : control_(control) { Refresh(); }

// Overwrites whatever was typed and not applied, and remembers the number texts so that Apply can
// tell an edited field from an untouched one. With the control gone the fields stay as they are.
void MapPropPageModel::Refresh()
{
    CMapCtrl *c = control_.data();
    if (!c)
        return;
    fileName = c->GetFileName();
    offscreenDrawing = c->GetOffscreenDrawing();
    mapScale = NumberText(c->GetMapScale());
    shownScale_ = mapScale;
    originX = std::to_string(c->GetOriginX());
    originY = std::to_string(c->GetOriginY());
    shownOriginX_ = originX;
    shownOriginY_ = originY;
}

// Returns 0 both when the values were applied and when the control no longer exists; any other
// result is the id of the refused field.
int MapPropPageModel::Apply()
{
    CMapCtrl *c = control_.data();
    if (!c)
        return 0;
    // Every typed number is checked before anything is written: a refused
    // field leaves the control as it was.
    double scale = 0;
    int32_t x = 0, y = 0;
    if (!ParseScale(mapScale, &scale))
        return kMapScaleField;
    if (!ParseOrigin(originX, &x))
        return kOriginXField;
    if (!ParseOrigin(originY, &y))
        return kOriginYField;
    // An unchanged name is not set again, so applying another field does not reopen the map. The
    // file goes first, so that a newly typed scale or origin is applied to the map just opened.
    if (fileName != c->GetFileName())
        c->SetFileName(fileName);
    c->SetOffscreenDrawing(offscreenDrawing);
    // A scale typed anew; the one shown, read back, is not the view's.
    if (mapScale != shownScale_ && scale != c->GetMapScale())
        c->SetMapScale(scale);
    // An origin typed anew; the one shown is that of the view before a file
    // named on the page was opened.
    if (originX != shownOriginX_ && x != c->GetOriginX())
        c->SetOriginX(x);
    // Text and number must both differ: " 100" typed over "100" is a new text but the same origin,
    // and nothing is written.
    if (originY != shownOriginY_ && y != c->GetOriginY())
        c->SetOriginY(y);
    // Reads back what the control really holds and renews the remembered texts, so that a second
    // Apply does not take the same edits for new ones.
    Refresh();
    return 0;
}

const char *MapPropPageModel::Refusal(int field)
{
    switch (field) {
    case kMapScaleField:
        return "The map scale must be a number.";
    case kOriginXField:
        return "Origin X must be a whole number.";
    case kOriginYField:
        return "Origin Y must be a whole number.";
    default:
        return "";
    }
}

HWND MapPropPageModel::Owner() const
{
    CMapCtrl *c = control_.data();
    return c ? c->hwnd() : 0;
}

// A chosen file is opened at once, without waiting for Apply. False also comes back when the
// control is gone.
bool MapPropPageModel::Browse()
{
    CMapCtrl *c = control_.data();
    if (!c)
        return false;
    FileDialogRequest request;
    request.owner = c->hwnd();
    request.initialPath = fileName;
    request.filters = ParseFileFilter("Map Files (*.mpd)|*.mpd| All Files (*.*)|*.*||");
    request.flags = OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request, "mpd");
    if (chosen) {
        fileName = *chosen;
        c->SetFileName(fileName);
        // The name shown is then the control's own, and a scale or origin typed but not applied is
        // replaced.
        Refresh();
    }
    InvalidateControl();
    return chosen.has_value();
}

// Refreshes after zooming, because the scale and origin on the page would otherwise be those of
// the view before.
void MapPropPageModel::ZoomIn()
{
    if (CMapCtrl *c = control_.data()) {
        c->Zoom(nullptr, true);
        Refresh();
    }
}

void MapPropPageModel::ZoomOut()
{
    if (CMapCtrl *c = control_.data()) {
        c->Zoom(nullptr, false);
        Refresh();
        InvalidateControl();
    }
}

void MapPropPageModel::ViewAllObjects()
{
    if (CMapCtrl *c = control_.data()) {
        c->Command(mCmdViewAllObjects);
        Refresh();
    }
}

void MapPropPageModel::ViewPage()
{
    if (CMapCtrl *c = control_.data()) {
        c->Command(mCmdViewPage);
        Refresh();
    }
}

// Leaves the fields alone, since redrawing changes none of the values they show.
void MapPropPageModel::RefreshMap()
{
    if (CMapCtrl *c = control_.data()) {
        c->Command(mCmdViewRefresh);
        InvalidateControl();
    }
}

void MapPropPageModel::InvalidateControl()
{
    if (CMapCtrl *c = control_.data())
        InvalidateRect(c->hwnd(), nullptr, TRUE);
}

// --- The pages -----------------------------------------------------------------------

std::shared_ptr<const MemberTable> CMapPropPage::Table()
{
    // Built on the first call and shared by later ones; the initialization of a local static is
    // thread-safe.
    static const auto table = std::make_shared<const MemberTable>(ClassInfo{
        .className = "CMapPropPage",
        .progId = "KrtLib.MapPropPage",
        .typeName = kMapPropPageTypeName,
        .clsid = kMapPropPageClsid,
    });
    return table;
}

// The model has already read the control when this body runs, so the last step only has to show
// its values. The number fields' ids are also the codes Apply returns for a refusal.
CMapPropPage::CMapPropPage(CMapCtrl *control, QWidget *parent) : QWidget(parent), model_(control)
{
    setWindowTitle("General");
    auto *form = new QFormLayout;
    fileName_ = new QLineEdit;
    SetDialogItemId(fileName_, 212);
    offscreen_ = new QCheckBox("OffScreenDrawing");
    SetDialogItemId(offscreen_, 213);
    mapScale_ = new QLineEdit;
    SetDialogItemId(mapScale_, MapPropPageModel::kMapScaleField);
    originX_ = new QLineEdit;
    SetDialogItemId(originX_, MapPropPageModel::kOriginXField);
    originY_ = new QLineEdit;
    SetDialogItemId(originY_, MapPropPageModel::kOriginYField);
    auto *browse = new QPushButton("Browse");
    SetDialogItemId(browse, 202);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileName_);
    fileRow->addWidget(browse);
    form->addRow("Map file :", fileRow);
    form->addRow(offscreen_);
    form->addRow("Map scale  1 :", mapScale_);
    form->addRow("Origin X :", originX_);
    form->addRow("Origin Y :", originY_);

    auto *buttons = new QHBoxLayout;
    struct Button {
        const char *text;
        int id;
        void (MapPropPageModel::*run)();
    };
    const Button list[] = {{"Zoom In", 203, &MapPropPageModel::ZoomIn},
                           {"Zoom Out", 204, &MapPropPageModel::ZoomOut},
                           {"View All Objects", 205, &MapPropPageModel::ViewAllObjects},
                           {"View Page", 206, &MapPropPageModel::ViewPage},
                           {"Refresh Map", 207, &MapPropPageModel::RefreshMap}};
    for (const Button &b : list) {
        auto *button = new QPushButton(b.text);
        SetDialogItemId(button, b.id);
        // The method pointer is copied into the lambda because the list is gone once the
        // constructor returns.
        connect(button, &QPushButton::clicked, this, [this, run = b.run] {
            // What is typed and not yet applied stays in its field unless
            // the button shows the control's values anew (Refresh Map does
            // not).
            ReadFields();
            (model_.*run)();
            ShowFields();
        });
        buttons->addWidget(button);
    }
    // Connected apart from the list, since Browse returns a bool and does not fit its void method
    // pointers.
    connect(browse, &QPushButton::clicked, this, [this] {
        ReadFields();
        model_.Browse();
        ShowFields();
    });
    // A click changes only the model; the control gets the setting on Apply.
    connect(offscreen_, &QCheckBox::clicked, this, [this] { ReadFields(); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    ShowFields();
}

// A closing page leaves the control to be drawn again.
CMapPropPage::~CMapPropPage() { model_.InvalidateControl(); }

void CMapPropPage::ShowFields()
{
    fileName_->setText(QString::fromStdString(model_.fileName));
    // setChecked does not emit clicked, so ReadFields is not run halfway through and cannot put
    // the old number texts back into the model.
    offscreen_->setChecked(model_.offscreenDrawing);
    mapScale_->setText(QString::fromStdString(model_.mapScale));
    originX_->setText(QString::fromStdString(model_.originX));
    originY_->setText(QString::fromStdString(model_.originY));
}

// A refusal returns before ShowFields, so the faulty text stays in its field to be corrected.
bool CMapPropPage::Apply()
{
    ReadFields();
    const int refused = model_.Apply();
    if (refused) {
        // A nonzero result is one of three ids, so what is neither the scale nor origin X is
        // origin Y.
        QLineEdit *field = refused == MapPropPageModel::kMapScaleField  ? mapScale_
                           : refused == MapPropPageModel::kOriginXField ? originX_
                                                                        : originY_;
        RefuseTypedField(model_.Owner(), field, MapPropPageModel::Refusal(refused), "General");
        return false;
    }
    ShowFields();
    return true;
}

void CMapPropPage::ReadFields()
{
    model_.fileName = fileName_->text().toStdString();
    model_.offscreenDrawing = offscreen_->isChecked();
    model_.mapScale = mapScale_->text().toStdString();
    model_.originX = originX_->text().toStdString();
    model_.originY = originY_->text().toStdString();
}

std::shared_ptr<const MemberTable> CPropPageAbout::Table()
{
    static const auto table = std::make_shared<const MemberTable>(ClassInfo{
        .className = "CPropPageAbout",
        .progId = "KrtLib.CPropPageAbout",
        .typeName = kPropPageAboutTypeName,
        .clsid = kPropPageAboutClsid,
    });
    return table;
}

// Shared by the About page and the About box, so both show the same version. snprintf ends the
// text within the buffer.
std::string CPropPageAbout::VersionText()
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "KrtMap.ocx Library v%d.%d", kControlVersionMajor,
                  kControlVersionMinor);
    return buffer;
}

CPropPageAbout::CPropPageAbout(QWidget *parent) : QWidget(parent)
{
    setWindowTitle("About KrtMap Control");
    auto *layout = new QVBoxLayout(this);
    auto *version = new QLabel(QString::fromStdString(VersionText()));
    SetDialogItemId(version, 201);
    layout->addWidget(version);
    layout->addWidget(new QLabel("Map control of the map editor project."));
}

AboutMapControlDialog::AboutMapControlDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle("About Map Control");
    auto *layout = new QVBoxLayout(this);
    auto *version = new QLabel(QString::fromStdString(CPropPageAbout::VersionText()));
    SetDialogItemId(version, 201);
    layout->addWidget(version);
    auto *ok = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(ok);
}

// The dialog is a local with the control as its parent: it is destroyed on return and takes itself
// off the parent's list of children, so it is not deleted twice.
void CMapCtrl::AboutBox()
{
    AboutMapControlDialog dialog(this);
    RunModalDialog(dialog, 1);
}

// The lock is a member, so it is held from construction until the object's destruction releases
// it.
PropertyPageObject::PropertyPageObject(std::shared_ptr<const MemberTable> table)
    : DispatchObject(std::move(table)), lock_(KrtMapModule())
{
}

PropertyPageObject::~PropertyPageObject() = default;
