#include "engine/editing/tools/transformation_dialog.h"

#include "engine/kernel/map_notifications.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TransformationDialog::TransformationDialog(TransformationModel &model, QWidget *parent)
    : QDialog(parent), model_(model)
{
    setWindowTitle("Transformation");
    auto edit = [this](int id) { return WithItemId(new QLineEdit(this), id); };
    // Each label names its field, so its "&" is a mnemonic rather than a
    // printed ampersand.
    auto label = [this](const char *text, int id, QWidget *field) {
        auto *l = new QLabel(QString::fromLatin1(text), this);
        if (id)
            SetDialogItemId(l, id);
        l->setBuddy(field);
        return l;
    };
    centreX_ = edit(1005);
    centreY_ = edit(1001);
    scaleX_ = edit(1056);
    scaleY_ = edit(1058);
    angle_ = edit(1007);
    shiftX_ = edit(1000);
    shiftY_ = edit(1006);
    scaleXLabel_ = label("Scale &X:", 1055, scaleX_);
    scaleYLabel_ = label("Scale &Y:", 1057, scaleY_);
    angleLabel_ = label("A&ngle:", 1014, angle_);
    scale_ = WithItemId(new QCheckBox("Sca&le free", this), 1013);
    rotate_ = WithItemId(new QCheckBox("&Rotate free", this), 1012);

    auto *centre = new QGroupBox("Centre of Operation", this);
    auto *cl = new QGridLayout(centre);
    cl->addWidget(label("&X Pos.:", 0, centreX_), 0, 0);
    cl->addWidget(centreX_, 0, 1);
    cl->addWidget(label("&Y Pos.:", 0, centreY_), 1, 0);
    cl->addWidget(centreY_, 1, 1);
    auto *geometry = new QGroupBox("Geometric Operation", this);
    auto *gl = new QGridLayout(geometry);
    gl->addWidget(scale_, 0, 0, 1, 2);
    gl->addWidget(scaleXLabel_, 1, 0);
    gl->addWidget(scaleX_, 1, 1);
    gl->addWidget(scaleYLabel_, 2, 0);
    gl->addWidget(scaleY_, 2, 1);
    gl->addWidget(rotate_, 3, 0, 1, 2);
    gl->addWidget(angleLabel_, 4, 0);
    gl->addWidget(angle_, 4, 1);
    gl->addWidget(label("M&ove X:", 0, shiftX_), 5, 0);
    gl->addWidget(shiftX_, 5, 1);
    gl->addWidget(label("Mo&ve Y:", 0, shiftY_), 6, 0);
    gl->addWidget(shiftY_, 6, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = WithItemId(buttons->addButton("&OK", QDialogButtonBox::AcceptRole), IDOK);
    QPushButton *cancel = WithItemId(buttons->addButton("&Cancel", QDialogButtonBox::RejectRole), IDCANCEL);
    QPushButton *help = WithItemId(buttons->addButton("&Help", QDialogButtonBox::HelpRole), 57670);
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(centre);
    layout->addWidget(geometry);
    layout->addWidget(buttons);
    // Tab walks the fields as they are laid out, each switch before the
    // fields it frees, then the buttons; OK has the focus at opening.
    QWidget *previous = ok;
    for (QWidget *next :
         {static_cast<QWidget *>(cancel), static_cast<QWidget *>(help), static_cast<QWidget *>(centreX_),
          static_cast<QWidget *>(centreY_), static_cast<QWidget *>(scale_), static_cast<QWidget *>(scaleX_),
          static_cast<QWidget *>(scaleY_), static_cast<QWidget *>(rotate_), static_cast<QWidget *>(angle_),
          static_cast<QWidget *>(shiftX_), static_cast<QWidget *>(shiftY_)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    ok->setFocus();

    const TransformationValues &v = model_.Initial();
    auto put = [](QLineEdit *e, const std::string &t) { e->setText(FromWindows1252(t)); };
    put(centreX_, model_.CoordinateText(v.centreX));
    put(centreY_, model_.CoordinateText(v.centreY));
    put(shiftX_, model_.CoordinateText(v.shiftX));
    put(shiftY_, model_.CoordinateText(v.shiftY));
    put(scaleX_, model_.NumberText(v.scaleX));
    put(scaleY_, model_.NumberText(v.scaleX));
    put(angle_, model_.NumberText(v.angle));
    rotate_->setChecked(v.rotateFree);
    scale_->setChecked(v.scaleFree);
    enableAngle(v.rotateFree);
    enableScale(v.scaleFree);

    connect(rotate_, &QCheckBox::toggled, this, [this](bool on) { enableAngle(on); });
    connect(scale_, &QCheckBox::toggled, this, [this](bool on) { enableScale(on); });
    // An edited field is read back and shown as it was understood.
    for (QLineEdit *e : {centreX_, centreY_, shiftX_, shiftY_})
        connect(e, &QLineEdit::editingFinished, this, [this, e, put] {
            if (!e->isModified())
                return;
            // A text that is no coordinate stays as typed, for OK to refuse.
            const std::string text = ToWindows1252(e->text());
            int32_t value = 0;
            if (model_.CoordinateTextValid(text.substr(0, 47)) && model_.ParseCoordinate(text, &value))
                put(e, model_.CoordinateText(value));
            e->setModified(false);
        });
    for (QLineEdit *e : {scaleX_, scaleY_})
        connect(e, &QLineEdit::editingFinished, this, [this, e, put] {
            // A text that is no number stays as typed, for OK to refuse.
            if (e->isModified() && model_.NumberTextValid(ToWindows1252(e->text())))
                put(e, model_.NumberText(model_.ParseScale(ToWindows1252(e->text()))));
            e->setModified(false);
        });
    connect(angle_, &QLineEdit::editingFinished, this, [this, put] {
        if (angle_->isModified() && model_.NumberTextValid(ToWindows1252(angle_->text())))
            put(angle_, model_.NumberText(model_.ParseNumber(ToWindows1252(angle_->text()))));
        angle_->setModified(false);
    });
    connect(help, &QPushButton::clicked, this, [this] { GormF1Help(model_.Window(), kHelpId); });
    // F1, the help command, asks for the same help wherever the focus is.
    HelpOnF1(this, help);
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    // OK (pressed, or reached with Enter) refuses a field whose text is no
    // coordinate or number: the dialog stays on it with its text selected.
    connect(ok, &QPushButton::clicked, this, [this] {
        std::string message;
        if (QLineEdit *refused = RefusedField(&message)) {
            RefuseTypedField(model_.Window(), refused, message.c_str(), "Transformation");
            return;
        }
        if (model_.Apply(Values()) == TransformationModel::kLeavesPlane) {
            MessageBoxA(model_.Window(),
                        "The selected objects cannot be transformed so: they would leave the map's "
                        "coordinate range.",
                        "Transformation", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        done(IDOK);
    });
}

TransformationDialog::~TransformationDialog()
{
    for (QLineEdit *e : {centreX_, centreY_, shiftX_, shiftY_, scaleX_, scaleY_, angle_})
        disconnect(e, nullptr, this, nullptr);
}

void TransformationDialog::enableAngle(bool on)
{
    angle_->setEnabled(on);
    angleLabel_->setEnabled(on);
}

void TransformationDialog::enableScale(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(scaleX_), static_cast<QWidget *>(scaleY_),
                       static_cast<QWidget *>(scaleXLabel_), static_cast<QWidget *>(scaleYLabel_)})
        w->setEnabled(on);
}

QLineEdit *TransformationDialog::RefusedField(std::string *message) const
{
    // The fields in the order OK checks them, with the names their messages
    // use and the texts they were shown with: a field left as shown is
    // taken as it was given.
    const TransformationValues &initial = model_.Initial();
    const struct {
        QLineEdit *edit;
        const char *name;
        bool coordinate;
        std::string shown;
    } fields[] = {
        {centreX_, "X Pos.", true, model_.CoordinateText(initial.centreX)},
        {centreY_, "Y Pos.", true, model_.CoordinateText(initial.centreY)},
        {scaleX_, "Scale X", false, model_.NumberText(initial.scaleX)},
        {scaleY_, "Scale Y", false, model_.NumberText(initial.scaleX)},
        {angle_, "Angle", false, model_.NumberText(initial.angle)},
        {shiftX_, "Move X", true, model_.CoordinateText(initial.shiftX)},
        {shiftY_, "Move Y", true, model_.CoordinateText(initial.shiftY)},
    };
    for (const auto &f : fields) {
        const std::string text = ToWindows1252(f.edit->text());
        if (text == f.shown)
            continue;
        if (f.coordinate ? model_.CoordinateTextValid(text.substr(0, 47)) : model_.NumberTextValid(text))
            continue;
        *message =
            std::string("\"") + f.name + (f.coordinate ? "\" is not a coordinate." : "\" is not a number.");
        return f.edit;
    }
    return nullptr;
}

TransformationValues TransformationDialog::Values() const
{
    // A field that still shows what it was given keeps that value exactly:
    // its text may round it (three fraction digits; hundredths of a second
    // in an angular unit), and OK must not change what was left alone.
    const TransformationValues &initial = model_.Initial();
    auto coordinate = [this](QLineEdit *e, int32_t shown) {
        if (e->text() == FromWindows1252(model_.CoordinateText(shown)))
            return shown;
        int32_t value = 0;
        model_.ParseCoordinate(ToWindows1252(e->text()).substr(0, 47), &value);
        return value;
    };
    auto number = [this](QLineEdit *e, double shown, bool scale) {
        if (e->text() == FromWindows1252(model_.NumberText(shown)))
            return shown;
        const std::string text = ToWindows1252(e->text());
        return scale ? model_.ParseScale(text) : model_.ParseNumber(text);
    };
    TransformationValues v;
    v.centreX = coordinate(centreX_, initial.centreX);
    v.centreY = coordinate(centreY_, initial.centreY);
    v.shiftX = coordinate(shiftX_, initial.shiftX);
    v.shiftY = coordinate(shiftY_, initial.shiftY);
    v.scaleX = number(scaleX_, initial.scaleX, true);
    v.scaleY = number(scaleY_, initial.scaleX, true);
    v.angle = number(angle_, initial.angle, false);
    v.rotateFree = rotate_->isChecked();
    v.scaleFree = scale_->isChecked();
    return v;
}

int Transformation(HWND window)
{
    TransformationModel model(window);
    TransformationDialog dialog(model);
    RunModalDialog(dialog, TransformationDialog::kTemplateId, window);
    return 1;
}
