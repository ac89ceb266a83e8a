// The "Transformation" dialog over its model (transformation_model.h).
#pragma once

#include "engine/map_export.h"
#include "engine/editing/tools/transformation_model.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

class TransformationDialog : public QDialog {
public:
    // The template's name is "ID_Nail"; the hook of modal dialogs knows it
    // by this number.
    static constexpr int kTemplateId = 1192;
    static constexpr int kHelpId = 528;

    explicit TransformationDialog(TransformationModel &model, QWidget *parent = nullptr);
    // A dialog destroyed while still shown hides in QDialog's destructor,
    // and the field that loses the focus then must not reach this part.
    ~TransformationDialog() override;

    TransformationValues Values() const;
    // The first field OK refuses (its text no coordinate or number), with
    // the message that says so; nullptr when every field is taken.
    QLineEdit *RefusedField(std::string *message) const;

private:
    void enableAngle(bool on);
    void enableScale(bool on);

    TransformationModel &model_;
    QLineEdit *centreX_, *centreY_, *shiftX_, *shiftY_, *scaleX_, *scaleY_, *angle_;
    QLabel *scaleXLabel_, *scaleYLabel_, *angleLabel_;
    QCheckBox *rotate_, *scale_;
};

// Runs the dialog over the map window; 1.
MAP_EXPORT int Transformation(HWND window);
