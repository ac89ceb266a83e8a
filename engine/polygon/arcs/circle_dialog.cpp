#include "engine/polygon/arcs/circle_dialog.h"

#include "engine/editing/operations/operation_support.h"
#include "engine/editing/set_geometry.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/arcs/arcs.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/decimal_number.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/leading_number.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

constexpr const char *kSection = "Settings";

// The edit boxes, their labels and the values they show.
struct CircleField {
    int labelId, editId;
    const char *label;
    int32_t CircleDialogModel::*value;
    const char *refused; // what OK says when the text is no whole number
};
constexpr CircleField kFields[] = {
    {174, kCircleCentreXId, "&x:", &CircleDialogModel::centreX, "The centre's x must be a whole number."},
    {175, kCircleCentreYId, "&y:", &CircleDialogModel::centreY, "The centre's y must be a whole number."},
    {176, kCircleRadiusId, "Radius:", &CircleDialogModel::radius, "The radius must be a whole number."},
    {177, kCircleSegmentsId, "Segments:", &CircleDialogModel::segments,
     "The number of segments must be a whole number."},
};

// A whole number within the 32-bit range, blanks around it and a sign
// allowed.
bool WholeInt32(const std::string &text)
{
    int64_t value = 0;
    return ParseWholeNumber(text, INT32_MIN, INT32_MAX, value);
}

const SettingsRegKey &KeyOf(HWND window)
{
    static const SettingsRegKey fallback;
    const _WNDRES *rec = GetWndRes(window);
    return rec && rec->settingsKey ? *rec->settingsKey : fallback;
}

int32_t ReadSetting(HWND window, const char *name, int32_t missing)
{
    uint32_t value = 0;
    if (KeyOf(window).GetValue(kSection, name, &value, 0))
        return int32_t(value);
    const uint32_t stored = uint32_t(missing);
    KeyOf(window).SetValue(kSection, name, &stored, 0);
    return missing;
}

bool WriteSetting(HWND window, const char *name, int32_t value)
{
    const uint32_t stored = uint32_t(value);
    return KeyOf(window).SetValue(kSection, name, &stored, 0) != 0;
}

// The selection list, the layers and the selected objects are recorded
// before the selection is taken away, so that undo gives it back.
void UnselectAllForUndo(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec->kernel;
    const OBJHANDLE layers = GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS);
    std::vector<OBJHANDLE> records{layers, GetRootOBJKern(kernel, rec->rootObject, CLASS_SELLIST)};
    for (OBJHANDLE leaf : SelectedLeaves(window)) {
        records.push_back(leaf);
        records.push_back(GetOBJectLayer(kernel, leaf));
    }
    for (OBJHANDLE item : SelectedObjects(window))
        records.push_back(item);
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    for (OBJHANDLE h : records)
        if (h)
            Undo_ChangeObject(kernel, h);
    SetOfObjectsUnSelect(window, layers);
}

} // namespace

void CircleDialogModel::Load(HWND window, OBJHANDLE object, MAP_COORDPT centre)
{
    radius = ReadSetting(window, kCircleRadiusSetting, 100);
    segments = ReadSetting(window, kCircleSegmentsSetting, 10);
    centreX = centre.x;
    centreY = centre.y;
    circle = 0;
    const _WNDRES *rec = GetWndRes(window);
    PointSetAccess access;
    // A circle the user discarded (kept hidden for undo) is passed over:
    // redefining it would write into what undoing its discard brings back.
    if (object && rec && rec->kernel && GetOBJectClassID(rec->kernel, object) == CLASS_POLYGON &&
        IsOBJectInDocument(rec->kernel, object) && LockPointSet(rec->kernel, object, access) &&
        access.count > 0) {
        circle = object;
        const MAP_COORDPT first = access.at(0);
        radius = int32_t(
            std::min(std::hypot(double(first.x) - centre.x, double(first.y) - centre.y), double(INT32_MAX)));
        segments = int32_t(access.count);
        oldBound_ = access.bound();
        loadedX_ = centreX;
        loadedY_ = centreY;
        loadedRadius_ = radius;
        loadedSegments_ = segments;
    }
}

std::string CircleDialogModel::text(int id) const
{
    for (const CircleField &f : kFields)
        if (f.editId == id)
            return std::to_string(this->*f.value);
    return {};
}

void CircleDialogModel::setText(int id, const std::string &text)
{
    for (const CircleField &f : kFields)
        if (f.editId == id)
            this->*f.value = LeadingNumberHeld<int32_t>(text);
}

std::string CircleDialogModel::FieldRefusal(int id, const std::string &text)
{
    for (const CircleField &f : kFields)
        if (f.editId == id && !WholeInt32(text))
            return f.refused;
    return {};
}

std::string CircleDialogModel::CircleRefusal(int32_t centreX, int32_t centreY, int32_t radius,
                                             int32_t segments, int *field)
{
    if (segments < 3 || segments > kCircleMaxSegments) {
        *field = kCircleSegmentsId;
        return "A circle has 3 to " + std::to_string(kCircleMaxSegments) + " segments.";
    }
    *field = kCircleRadiusId;
    if (radius <= 0)
        return "The radius must be greater than 0.";
    if (CirclePolygonVertices(centreX, centreY, radius, uint32_t(segments)).empty())
        return "A circle of this radius about this centre does not fit on the map.";
    return {};
}

bool CircleDialogModel::Apply(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return false;
    settingsKept_ = WriteSetting(window, kCircleRadiusSetting, radius);
    settingsKept_ = WriteSetting(window, kCircleSegmentsSetting, segments) && settingsKept_;
    const bool changing = circle && GetOBJectClassID(rec->kernel, circle) == CLASS_POLYGON &&
                          IsOBJectInDocument(rec->kernel, circle);
    // A circle confirmed as it was loaded stays as it is: not replaced, no
    // step, the map not modified.
    if (changing && centreX == loadedX_ && centreY == loadedY_ && radius == loadedRadius_ &&
        segments == loadedSegments_)
        return true;
    // The new circle first: when none can be made, the old one stays and
    // nothing is recorded.
    if (segments < 3 || segments > kCircleMaxSegments)
        return false;
    const std::vector<MAP_COORDPT> vertices =
        CirclePolygonVertices(centreX, centreY, radius, uint32_t(segments));
    if (vertices.empty())
        return false;
    // A new circle goes into the active layer: a map without a layer to
    // take it makes none, and then neither the selection nor the history
    // may change (a step would undo nothing and drop what Redo held).
    if (!changing && !GetActiveLayer(rec->kernel, GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_LAYERS)))
        return false;
    // New values that round to the vertices the circle has (more segments
    // than its radius can hold, a radius a fraction off) change nothing: no
    // step that would undo nothing, the map not modified.
    PointSetAccess current;
    if (changing && LockPointSet(rec->kernel, circle, current) && current.count == vertices.size()) {
        bool same = true;
        for (uint32_t i = 0; same && i < current.count; ++i)
            same = current.at(i).x == vertices[i].x && current.at(i).y == vertices[i].y;
        if (same)
            return true;
    }
    UndoStepScope step(window);
    UnselectAllForUndo(window);
    OBJHANDLE made = 0;
    if (changing) {
        // The circle keeps its handle, layer, look, identifiers and group:
        // only its vertices change.
        Undo_ChangeObject(rec->kernel, circle);
        if (map_polygon_Set(window, circle, vertices.data(), int32_t(vertices.size()), 0))
            made = circle;
        InvalidateGraphRect(window, &oldBound_, 0);
    } else {
        made = CirclePolygonCreate(window, centreX, centreY, radius, uint32_t(segments));
        if (made)
            Undo_AddNew(rec->kernel, made);
    }
    step.Close(UNDO_CODE_CIRCLE);
    if (!made)
        return false;
    SetSelection(window, &made, 1, 1, 0);
    PointSetAccess access;
    if (LockPointSet(rec->kernel, made, access)) {
        const MAP_COORDRECT bound = access.bound();
        InvalidateGraphRect(window, &bound, 0);
    }
    return true;
}

CCircularSelection::CCircularSelection(_WNDRES *record, _COORDPT, long, int, int) : record_(record) {}

CCircularSelection &CCircularSelection::operator=(const CCircularSelection &other)
{
    record_ = other.record_;
    return *this;
}

int DlgCircle(HWND window, OBJHANDLE circle, MAP_COORDPT centre)
{
    CircleDialogModel model;
    model.Load(window, circle, centre);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Circle"));
    auto *grid = new QGridLayout;
    auto *placement = new QLabel(QStringLiteral("Placement"), &dialog);
    grid->addWidget(placement, 0, 0, 1, 2);
    std::vector<QLineEdit *> edits;
    int row = 1;
    for (const CircleField &f : kFields) {
        auto *label = new QLabel(QString::fromLatin1(f.label), &dialog);
        SetDialogItemId(label, f.labelId);
        auto *edit = new QLineEdit(QString::fromStdString(model.text(f.editId)), &dialog);
        SetDialogItemId(edit, f.editId);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        edits.push_back(edit);
        ++row;
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    SetDialogItemId(ok, IDOK);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    SetDialogItemId(cancel, IDCANCEL);
    auto *help = new QPushButton(QStringLiteral("Help"), &dialog);
    SetDialogItemId(help, kCircleHelpId);
    // OK (pressed, or reached with Enter) refuses a field that is no whole
    // number: the dialog stays, on that field with its text selected.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, &edits, window] {
        for (size_t i = 0; i < edits.size(); ++i) {
            const std::string refused =
                CircleDialogModel::FieldRefusal(kFields[i].editId, ToWindows1252(edits[i]->text()));
            if (refused.empty())
                continue;
            RefuseTypedField(window, edits[i], refused.c_str(), "Circle");
            return;
        }
        // Whole numbers that give no circle are refused too: closed as if
        // done, the dialog would make nothing and store the slip as the
        // next circle's radius or segments.
        int32_t values[std::size(kFields)] = {};
        for (size_t i = 0; i < edits.size(); ++i)
            values[i] = LeadingNumberHeld<int32_t>(ToWindows1252(edits[i]->text()));
        int field = 0;
        const std::string refused =
            CircleDialogModel::CircleRefusal(values[0], values[1], values[2], values[3], &field);
        if (!refused.empty()) {
            for (size_t i = 0; i < edits.size(); ++i)
                if (kFields[i].editId == field)
                    RefuseTypedField(window, edits[i], refused.c_str(), "Circle");
            return;
        }
        dialog.done(IDOK);
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(IDCANCEL); });
    QObject::connect(help, &QPushButton::clicked, &dialog, [window] { GormF1Help(window, kCircleHelpId); });
    // F1, the help command, asks for the same help wherever the focus is.
    HelpOnF1(&dialog, help);
    auto *layout = new QHBoxLayout(&dialog);
    layout->addLayout(grid);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Tab walks the controls in the template's order: OK, which has the
    // focus when the dialog opens, Cancel, the four fields, then Help.
    QWidget *previous = cancel;
    QWidget::setTabOrder(ok, cancel);
    for (QLineEdit *edit : edits) {
        QWidget::setTabOrder(previous, edit);
        previous = edit;
    }
    QWidget::setTabOrder(previous, help);
    ok->setFocus();

    if (RunModalDialog(dialog, kCircleDialogTemplate, window) != IDOK)
        return 1;
    for (size_t i = 0; i < edits.size(); ++i)
        model.setText(kFields[i].editId, ToWindows1252(edits[i]->text()));
    model.Apply(window);
    TellIfSettingsNotKept(model.SettingsKept(), window, "Circle");
    return 1;
}

namespace {

// The map file keeps no centre, so a circle is known by its vertices: those
// that CirclePolygonCreate makes, as a move leaves them. They lie at one
// distance from their mean, which is the centre, the first straight right
// of it, and the others on from there counter-clockwise, once round. Any
// rectangle has its corners at one distance from their mean too, but its
// first corner never lies level with the centre. A circle whose vertices
// were moved, turned or scaled since is no longer one.
bool MadeAsCircle(const PointSetAccess &access, MAP_COORDPT *centre)
{
    uint32_t n = access.count;
    if (n >= 2 && access.at(n - 1).x == access.at(0).x && access.at(n - 1).y == access.at(0).y)
        --n; // a closing vertex repeated counts once
    if (n < 3)
        return false;
    double sx = 0, sy = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sx += access.at(i).x;
        sy += access.at(i).y;
    }
    const MAP_COORDPT c{int32_t(std::lround(sx / n)), int32_t(std::lround(sy / n))};
    if (c.x == 0 || c.y == 0)
        return false;
    const MAP_COORDPT first = access.at(0);
    // The first vertex is (centre x + radius, centre y), each rounded.
    if (first.x <= c.x || std::abs(int64_t(first.y) - c.y) > 1)
        return false;
    const double r = std::hypot(double(first.x) - c.x, double(first.y) - c.y);
    const double tolerance = std::max(3.0, r * 1e-6);
    double turned = 0, previous = 0;
    for (uint32_t i = 0; i <= n; ++i) {
        const MAP_COORDPT p = access.at(i % n);
        const double dx = double(p.x) - c.x, dy = double(p.y) - c.y;
        if (std::fabs(std::hypot(dx, dy) - r) > tolerance)
            return false;
        const double angle = std::atan2(dy, dx);
        if (i > 0) {
            // Each vertex a little further counter-clockwise than the last.
            double step = angle - previous;
            if (step <= -kArcPi)
                step += 2 * kArcPi;
            else if (step > kArcPi)
                step -= 2 * kArcPi;
            if (!(step > 0))
                return false;
            turned += step;
        }
        previous = angle;
    }
    // Once round, not twice.
    if (std::fabs(turned - 2 * kArcPi) > 1e-3)
        return false;
    *centre = c;
    return true;
}

} // namespace

int ReDefCircle(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    const std::vector<OBJHANDLE> selected = SelectedObjects(window);
    if (selected.empty() || GetOBJectClassID(rec->kernel, selected.front()) != CLASS_POLYGON)
        return 0;
    PointSetAccess access;
    if (!LockPointSet(rec->kernel, selected.front(), access) || access.count < 3)
        return 0;
    MAP_COORDPT centre{};
    if (!MadeAsCircle(access, &centre))
        return 0;
    DlgCircle(window, selected.front(), centre);
    return 1;
}
