// The control's property pages and About box. Each page is a widget over a
// model that reads the control's properties into its fields, writes them
// back and runs its buttons, so that a test drives the model without a
// person; the page classes are registered by class id.
#pragma once

#include "platform/automation_dispatch.h"
#include "platform/automation_server.h"
#include "platform/types.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

class CMapCtrl;
class QCheckBox;
class QLineEdit;

// The "General" page's fields and buttons.
class MapPropPageModel {
public:
    explicit MapPropPageModel(CMapCtrl *control);

    // The fields from the control's properties.
    void Refresh();
    // The page's number fields, by their control ids.
    static constexpr int kMapScaleField = 214;
    static constexpr int kOriginXField = 215;
    static constexpr int kOriginYField = 216;

    // The fields to the control, in the page's order; 0. A scale that is no
    // number as a whole, or an origin that is no whole number as a whole
    // ("1O000", "12x", ""), is refused instead of read as its leading
    // digits: its field's id, with nothing written to the control.
    int Apply();
    // The message of a refused field.
    static const char *Refusal(int field);
    // The window that owns the page's messages: the control's.
    HWND Owner() const;
    // 202 Browse: the chosen map file is opened through FileName. False when
    // the dialog was cancelled.
    bool Browse();
    void ZoomIn();         // 203
    void ZoomOut();        // 204
    void ViewAllObjects(); // 205
    void ViewPage();       // 206
    void RefreshMap();     // 207
    // The control's whole window marked for drawing again.
    void InvalidateControl();

    std::string fileName;
    bool offscreenDrawing = false;
    std::string mapScale;
    std::string originX;
    std::string originY;

private:
    QPointer<CMapCtrl> control_;
    // The scale's text as last shown: the field shows fewer digits than the
    // view holds, so that text left as it was stands for the view's scale.
    std::string shownScale_;
    // The origin's texts as last shown: left as they were, they name no
    // origin of their own (a map opened through the page keeps its view).
    std::string shownOriginX_, shownOriginY_;
};

class CMapPropPage : public QWidget {
public:
    static std::shared_ptr<const MemberTable> Table();
    explicit CMapPropPage(CMapCtrl *control, QWidget *parent = nullptr);
    ~CMapPropPage() override;
    MapPropPageModel &model() { return model_; }
    // The fields to the control (the frame's Apply and OK): false when a
    // number field is refused, with its message and the field chosen again.
    bool Apply();
    // The fields shown again from the model / read back into it.
    void ShowFields();
    void ReadFields();

private:
    MapPropPageModel model_;
    QLineEdit *fileName_;
    QCheckBox *offscreen_;
    QLineEdit *mapScale_;
    QLineEdit *originX_;
    QLineEdit *originY_;
};

class CPropPageAbout : public QWidget {
public:
    static std::shared_ptr<const MemberTable> Table();
    explicit CPropPageAbout(QWidget *parent = nullptr);
    // "KrtMap.ocx Library v2.7".
    static std::string VersionText();
};

// The modal "About Map Control" box (dialog resource 1).
class AboutMapControlDialog : public QDialog {
public:
    explicit AboutMapControlDialog(QWidget *parent = nullptr);
};

// The COM object a property page class id makes: it holds the library.
class PropertyPageObject : public DispatchObject {
public:
    explicit PropertyPageObject(std::shared_ptr<const MemberTable> table);

protected:
    ~PropertyPageObject() override;

private:
    ModuleLock lock_;
};
