// The Copy page (dialog 161) of the engine settings sheet: a view of
// CopySettingsModel.
#pragma once

#include "engine/window/settings/copy_settings.h"

#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;
class QRadioButton;

class CCopyDlg : public QWidget {
public:
    explicit CCopyDlg(const _WNDRES *rec, QWidget *parent = nullptr);
    CopySettingsModel &model() { return model_; }
    // Takes the widths typed and not yet left (Enter in a field confirms the
    // sheet from it) as leaving their fields would; the first field whose
    // text is refused, or null.
    QLineEdit *TakeTypedFields();
    // Writes the values (the sheet's OK or Apply), typed widths included.
    // False when a value could not be kept.
    bool Apply();
    // Tells whether the sheet is being left without OK: a field left then
    // is neither taken nor refused, and asks nothing.
    void SetLeaving(std::function<bool()> leaving) { leaving_ = std::move(leaving); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showValues();
    // The field's text checked and taken as when the field is left; false
    // when it was refused (told, and the kept value shown).
    bool takeField(QLineEdit *field);

    CopySettingsModel model_;
    QLineEdit *bitmap_, *metafile_;
    QLabel *unit_;
    QRadioButton *metric_, *inches_;
    std::function<bool()> leaving_;
};
