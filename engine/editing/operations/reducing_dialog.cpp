/*
 * Runs the point-reduction command: a modal dialog asks for a method and a threshold, and the
 * selected polygons and polylines are thinned with them. A model holds the settings. It is loaded
 * first, shown in the dialog, given the field's text back on OK, and then applied, which stores
 * the settings and reduces the objects in one undo step. The model remembers both the threshold
 * text it first showed and the exact number behind it, so an untouched field loses no precision.
 */
#include "engine/editing/operations/reducing_dialog.h"

#include "engine/editing/operations/map_reduction.h"
#include "engine/editing/operations/operation_support.h"
#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/ascii_case.h"
#include "platform/profile.h"
#include "platform/text_codec.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char *kReducingKey = "Settings\\Reducing";

// Reduces one object; 1 changed, 0 unchanged, -1 too small a result.
int ReduceObject(HWND window, OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, bool linear,
                 double threshold)
{
    // The smallest result worth keeping is three points for a polygon and two for a polyline.
    const bool polygon = classId == CLASS_POLYGON;
    const uint32_t minimum = polygon ? 3 : 2;
    // The same steps over plain points and over points with heights.
    const auto reduceWith =
        [&]<class Point>(auto get, auto set,
                         unsigned long (*reduce)(const Point *, Point *, unsigned long, int, double)) {
            // The first call, without a buffer, only fetches the count. The second fills the
            // buffer, which is then cut to the number of points it reports.
            int32_t total = 0;
            get(window, object, &total, nullptr, 0);
            std::vector<Point> points(size_t(std::max(total, 0)));
            if (total > 0)
                points.resize(size_t(get(window, object, &total, points.data(), total)));
            std::vector<Point> reduced(points.size());
            const unsigned long n = reduce(points.data(), reduced.data(), points.size(), linear, threshold);
            // Tested before the minimum, so an object that loses no points counts as unchanged
            // even if it has very few.
            if (n == points.size())
                return 0;
            // A polygon of 4 points that comes down to 2 ends here with -1 and keeps its 4 points.
            if (n < minimum)
                return -1;
            // Recorded before the new points are written, so that undo gets the old ones, and
            // after both early returns, so that an object left alone gets no undo record.
            Undo_ChangeObject(kernel, object);
            set(window, object, reduced.data(), int32_t(n), 0);
            return 1;
        };
    // Objects with heights take the 3D functions, so that the heights pass through the reduction
    // with their points. Point is deduced from the reduce function alone.
    if (map3d_is_object_3d(window, object))
        return reduceWith(polygon ? map3d_polygon_Get : map3d_polyline_Get,
                          polygon ? map3d_polygon_Set : map3d_polyline_Set, map3d_Reduce);
    return reduceWith(polygon ? map_polygon_Get : map_polyline_Get,
                      polygon ? map_polygon_Set : map_polyline_Set, map_Reduce);
}

} // namespace

void ReducingPointsModel::Load()
{
    // Only the first character of the system's separator is used, and a point stands in for an
    // empty setting.
    char decimal[8] = {};
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    decimal_ = decimal[0] ? decimal[0] : '.';

    double threshold = 2.0;
    // The value name must match the one Apply writes, letter for letter, or the stored threshold
    // is no longer found.
    if (!m_RegValueGet(kReducingKey, "Thresold", &threshold))
        threshold = 2.0;
    // A stored -1 becomes 0, is shown as "0.00", and reduces nothing if confirmed as it stands.
    threshold = std::max(threshold, 0.0);
    thresholdText_ = CNumberFixed(threshold, 2);
    std::replace(thresholdText_.begin(), thresholdText_.end(), '.', decimal_);
    storedThreshold_ = threshold;
    // Copied after the separator is put in, since later comparisons are with the field's text: 2.0
    // with a comma separator is kept as "2,00".
    shownText_ = thresholdText_;

    char method[32] = {};
    if (!m_RegValueGet(kReducingKey, "Method", method, sizeof method))
        method[0] = 0;
    // Case is ignored because Apply writes "Linear". Any other text, or none, means the recursive
    // method.
    linear_ = EqualNoCase(method, "LINEAR");
}

double ReducingPointsModel::threshold() const
{
    // OK on the field as shown keeps the stored value (0.125 is shown as
    // "0.12", 0.004 as "0.00", which would reduce nothing).
    if (!shownText_.empty() && thresholdText_ == shownText_)
        return storedThreshold_;
    // With a comma separator, "1,50" becomes "1.50" and scans as 1.5. Only the first separator is
    // replaced.
    std::string text = thresholdText_.substr(0, 128);
    if (const size_t at = text.find(decimal_); at != std::string::npos)
        text[at] = '.';
    return CNumberScan(text.c_str());
}

// Returns an empty string when the threshold can be used, otherwise the message to show. It
// prepares the text just as threshold() does, and the two must stay alike so that what is checked
// is what is applied.
std::string ReducingPointsModel::thresholdRefusal() const
{
    if (!shownText_.empty() && thresholdText_ == shownText_)
        return {};
    std::string text = thresholdText_.substr(0, 128);
    if (const size_t at = text.find(decimal_); at != std::string::npos)
        text[at] = '.';
    double value = 0;
    return CNumberParse(text, &value) ? std::string() : kThresholdRefused;
}

// Stores the settings and reduces the selection. The outcome counts the changed objects and tells
// whether any came out too small and whether the settings were stored.
ReducingPointsModel::Outcome ReducingPointsModel::Apply(HWND window) const
{
    Outcome outcome;
    const MapDoc doc(window);
    if (!doc)
        return outcome;
    const std::vector<OBJHANDLE> objects = SelectedLeaves(window);
    UndoStepScope step(window);
    const double limit = threshold();
    outcome.settingsKept = m_RegValueSet(kReducingKey, "Method", linear_ ? "Linear" : "Recursive") != 0;
    // A threshold of zero or less, or one that is not a number, ends here: the method is already
    // stored, but the old threshold stays and no object is touched.
    if (!(limit > 0.0))
        return outcome;
    // The write stands left of the && so that it runs even when storing the method failed.
    outcome.settingsKept = m_RegValueSet(kReducingKey, "Thresold", limit) && outcome.settingsKept;
    if (objects.empty())
        return outcome;

    {
        // The cursor is back before the step closes and the warning shows.
        WaitCursorScope wait;
        const SelectionArea area(window);
        for (OBJHANDLE h : objects) {
            const uint16_t classId = doc.classOf(h);
            // Other classes are passed over without counting as not reduced.
            if (classId != CLASS_POLYGON && classId != CLASS_POLYLINE)
                continue;
            const int result = ReduceObject(window, doc.kernel, h, classId, linear_, limit);
            if (result > 0)
                ++outcome.changed;
            else if (result < 0)
                outcome.notReduced = true;
        }
        area.Repaint();
    }
    // Closed once after the loop, so that a single undo takes back the whole selection.
    step.Close(kUndoReducing);

    if (outcome.notReduced)
        MessageBoxA(window, LoadStringMapOr(795, "Some (small) objects were not reduced!").c_str(),
                    LoadStringMapOr(796, "Reducing warning").c_str(), MB_OK);
    return outcome;
}

// Returns 1 whether the dialog was confirmed, cancelled or refused, so the result does not tell if
// anything changed.
int ReduceDlg(HWND window)
{
    // Declared before the dialog, whose OK handler holds a reference to it.
    ReducingPointsModel model;
    model.Load();

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Reducing Points"));
    auto *method = WithItemId(new QGroupBox(QStringLiteral("Method"), &dialog), 1016);
    // Sharing the group box as parent makes the two buttons exclusive, so reading the linear one
    // alone gives the method.
    auto *recursive = WithItemId(new QRadioButton(QStringLiteral("Recursive"), method), kReducingRecursiveId);
    auto *linear = WithItemId(new QRadioButton(QStringLiteral("Linear"), method), kReducingLinearId);
    (model.linear() ? linear : recursive)->setChecked(true);
    TabStopAtCheckedRadio({recursive, linear});
    auto *methodLayout = new QVBoxLayout(method);
    methodLayout->addWidget(recursive);
    methodLayout->addWidget(linear);

    auto *label = WithItemId(new QLabel(QStringLiteral("Threshold:"), &dialog), 1017);
    auto *threshold =
        WithItemId(new QLineEdit(FromWindows1252(model.thresholdText()), &dialog), kReducingThresholdId);
    // The same limit as in the model, which cuts the text at 128 characters before reading it.
    threshold->setMaxLength(128);

    auto *ok = WithItemId(new QPushButton(QStringLiteral("OK"), &dialog), IDOK);
    ok->setDefault(true);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel"), &dialog), IDCANCEL);
    auto *help = WithItemId(new QPushButton(QStringLiteral("&Help"), &dialog), kReducingHelpId);
    // OK (pressed, or reached with Enter) refuses a threshold that is no
    // number: the dialog stays on the field with its text selected.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, &model, threshold, window] {
        // The model needs the typed text before it can judge it.
        model.setThresholdText(ToWindows1252(threshold->text()));
        const std::string refused = model.thresholdRefusal();
        if (refused.empty()) {
            dialog.done(IDOK);
            return;
        }
        RefuseTypedField(window, threshold, refused.c_str(), "Reducing Points");
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(IDCANCEL); });
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window] { GormF1Help(window, kReducingDialogId); });
    // F1, the help command, asks for the same help wherever the focus is.
    HelpOnF1(&dialog, help);

    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(method);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(threshold);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    // With any other answer the model is dropped, and neither the settings nor the map change.
    if (RunModalDialog(dialog, kReducingDialogId, window) == IDOK) {
        model.setLinear(linear->isChecked());
        model.setThresholdText(ToWindows1252(threshold->text()));
        // An answer of OK that did not come through the button is checked too.
        if (const std::string refused = model.thresholdRefusal(); !refused.empty())
            MessageBoxA(window, refused.c_str(), "Reducing Points", MB_OK | MB_ICONEXCLAMATION);
        else
            TellIfSettingsNotKept(model.Apply(window).settingsKept, window, "Reducing Points");
    }
    return 1;
}
