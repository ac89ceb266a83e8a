#include "engine/view/dialogs/text_dialogs.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/view/dialogs/chooser_keys.h"
#include "engine/view/dialogs/dialog_items.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "platform/gdi_objects.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/screen_metrics.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr uint16_t kOperationCreateText = 4;

// The symbol picker built beside the program (modules/symbol_picker), else
// the one on the search path.
std::string &charMapProgram()
{
    static std::string program = [] {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/symbol_picker");
        return QFileInfo(beside).isExecutable() ? beside.toStdString() : std::string("symbol_picker");
    }();
    return program;
}

int screenDpi() { return ScreenMetric(LOGPIXELSY); }

// The chooser's font over the font given: face, height, weight and effects.
LOGFONTA logFontOf(const QFont &f, LOGFONTA lf)
{
    SetLogFontFace(lf, ToWindows1252(f.family()));
    if (f.pixelSize() > 0)
        lf.lfHeight = -f.pixelSize();
    else if (f.pointSizeF() > 0)
        lf.lfHeight = -LONG(f.pointSizeF() * screenDpi() / 72.0 + 0.5);
    lf.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = f.italic() ? 1 : 0;
    lf.lfUnderline = f.underline() ? 1 : 0;
    lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
    return lf;
}

// The sixteen colours of the font dialog's colour list.
struct NamedColour {
    const char *name;
    COLORREF colour;
};
constexpr NamedColour kColours[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

} // namespace

QFont TextDialogFont(const LOGFONTA &lf)
{
    // The face name is the engine's Windows-1252 text.
    QFont f(FromWindows1252(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName))));
    if (lf.lfHeight != 0)
        f.setPixelSize(int(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
    f.setBold(lf.lfWeight >= FW_BOLD);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

QString FitTextDialogText(const QString &shown)
{
    // Each line ends in CR LF when stored, so a line end takes two of the
    // characters a text keeps.
    qsizetype stored = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        stored += shown[i] == QLatin1Char('\n') ? 2 : 1;
        if (stored > qsizetype(TEXT_MAX_LENGTH))
            return shown.left(i);
    }
    return shown;
}

// ---------------------------------------------------------------------------

CMyFontDlg::CMyFontDlg(const LOGFONTA *font, DWORD, HDC, QWidget *parent) : QDialog(parent), font_{}
{
    if (font)
        font_ = *font;
    setObjectName(QStringLiteral("CMyFontDlg"));
    setWindowTitle(QStringLiteral("Font"));
    auto *layout = new QVBoxLayout(this);
    chooser_ = new QFontDialog(this);
    chooser_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    chooser_->setWindowFlags(Qt::Widget);
    layout->addWidget(chooser_);
    auto *effects = new QHBoxLayout;
    colourLabel_ = WithItemId(new QLabel(QStringLiteral("Colour:")), kColourLabelId);
    colours_ = WithItemId(new QComboBox, kColourListId);
    for (const NamedColour &c : kColours)
        colours_->addItem(QString::fromLatin1(c.name), QVariant::fromValue(uint(c.colour)));
    effects->addWidget(colourLabel_);
    effects->addWidget(colours_);
    layerColour_ =
        WithItemId(new QCheckBox(FromWindows1252(LoadStringMapOr(718, "Layer Color"))), kLayerColourId);
    effects->addWidget(layerColour_);
    effects->addStretch();
    layout->addLayout(effects);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = WithItemId(new QPushButton(QStringLiteral("OK")), IDOK);
    ok->setDefault(true);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(layerColour_, &QCheckBox::clicked, this, [this] { OnLayerColourClicked(); });
    TakeChooserKeys(
        chooser_, [this] { OnOK(); }, [this] { done(IDCANCEL); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void CMyFontDlg::OnInitDialog()
{
    chooser_->setCurrentFont(TextDialogFont(font_));
    shown_ = chooser_->currentFont();
    // A text in its layer's colour may have no colour of its own (-1): the
    // list then offers black for one, as a text's own colour starts, rather
    // than a "Custom" entry that would give the text the missing colour.
    noColour_ = colour_ == CLR_INVALID;
    int index = noColour_ ? 0 : colours_->findData(QVariant::fromValue(uint(colour_)));
    if (index < 0) {
        colours_->addItem(QStringLiteral("Custom"), QVariant::fromValue(uint(colour_)));
        index = colours_->count() - 1;
    }
    colours_->setCurrentIndex(index);
    layerColour_->setChecked(ownColour == 0);
    showColourState();
}

void CMyFontDlg::showColourState()
{
    colours_->setEnabled(ownColour != 0);
    colourLabel_->setEnabled(ownColour != 0);
}

void CMyFontDlg::OnLayerColourClicked()
{
    ownColour = ownColour ? 0 : 1;
    showColourState();
}

void CMyFontDlg::OnOK()
{
    ownColour = layerColour_->isChecked() ? 0 : 1;
    // The font given stays as it is unless another was chosen.
    if (const QFont chosen = chooser_->currentFont(); chosen != shown_)
        font_ = logFontOf(chosen, font_);
    // Left on the layer's colour, a text without a colour of its own keeps
    // having none.
    if (!(noColour_ && ownColour == 0))
        colour_ = COLORREF(colours_->currentData().toUInt());
    done(IDOK);
}

int CMyFontDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this, 0);
}

// ---------------------------------------------------------------------------

CTextOrientDlg::CTextOrientDlg(int deg, HWND window, QWidget *parent)
    : QDialog(parent), degrees(deg), window_(window)
{
    setObjectName(QStringLiteral("TOORIENT"));
    setWindowTitle(QStringLiteral("Text Orientation"));
    auto *grid = new QGridLayout(this);
    auto *escapementLabel = WithItemId(new QLabel(QStringLiteral("&Escapement:")), 180);
    grid->addWidget(escapementLabel, 0, 0);
    grid->addWidget(edit_ = WithItemId(new QLineEdit, 181), 0, 1);
    escapementLabel->setBuddy(edit_);
    auto *rotationLabel = WithItemId(new QLabel(QStringLiteral("&Rotation:")), 182);
    auto *rotation = WithItemId(new QLineEdit, 183);
    rotationLabel->setBuddy(rotation);
    rotationLabel->setEnabled(false);
    rotation->setEnabled(false);
    grid->addWidget(rotationLabel, 1, 0);
    grid->addWidget(rotation, 1, 1);
    auto *picture = WithItemId(new QPushButton, 184); // a frame that nothing draws
    picture->setFixedSize(72, 72);
    picture->setFlat(true);
    // An owner-drawn button: with the keyboard on it, Enter is still OK's.
    picture->setAutoDefault(false);
    grid->addWidget(picture, 0, 2, 2, 1);
    auto *ok = WithItemId(new QPushButton(QStringLiteral("OK")), IDOK);
    ok->setDefault(true);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
    auto *help = WithItemId(new QPushButton(QStringLiteral("&Help")), kHelpId);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {ok, cancel, help})
        buttons->addWidget(b);
    grid->addLayout(buttons, 0, 3, 2, 1);
    edit_->setText(QString::number(degrees));
    connect(ok, &QPushButton::clicked, this, [this] {
        if (!TextDialogModel::DegreesFieldValid(ToWindows1252(edit_->text()))) {
            // The dialog stays, with the refused field to correct.
            RefuseTypedField(window_, edit_, TextDialogModel::kDegreesRefused, "Text Orientation");
            return;
        }
        // The number typed counts, not its spelling: the degrees shown,
        // typed again with a blank or a leading zero, are no change.
        const int typed = TextDialogModel::DegreesFieldValue(ToWindows1252(edit_->text()));
        edited = typed != degrees;
        degrees = typed;
        done(IDOK);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(help, &QPushButton::clicked, this, [this] { GormF1Help(window_, 628); });
    HelpOnF1(this, help);
}

int CTextOrientDlg::DoModal() { return RunModalDialog(*this, 0); }

// ---------------------------------------------------------------------------

namespace {

// The keys of the text field as its label gives them: CTRL+ENTER starts a
// new line, ENTER alone confirms the dialog (a text field would otherwise
// take ENTER for the new line and ignore CTRL+ENTER).
class TextFieldEnterKeys : public QObject {
public:
    TextFieldEnterKeys(QPlainTextEdit *field, std::function<void()> confirm)
        : QObject(field), field_(field), confirm_(std::move(confirm))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != field_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier) {
            field_->textCursor().insertText(QStringLiteral("\n"));
            return true;
        }
        if (mods == Qt::NoModifier) {
            confirm_();
            return true;
        }
        return false;
    }

private:
    QPlainTextEdit *field_;
    std::function<void()> confirm_;
};

} // namespace

CTextObjectDlg::CTextObjectDlg(TextDialogModel &model, HWND window, QWidget *parent)
    : QDialog(parent), model_(model), window_(window)
{
    setObjectName(QStringLiteral("TEXTDIALOG"));
    setWindowTitle(QStringLiteral("Text Object Editor"));
    auto *grid = new QGridLayout(this);
    text_ = WithItemId(new QPlainTextEdit, 150);
    new TextFieldEnterKeys(text_, [this] { OnOK(); });
    // A dialog's text field passes Tab on to the next field (Shift+Tab to
    // the one before), as its other fields do, rather than keeping a tab
    // character in the text.
    text_->setTabChangesFocus(true);
    x_ = WithItemId(new QLineEdit, 171);
    y_ = WithItemId(new QLineEdit, 172);
    // Each label names its field, so its "&" is a mnemonic rather than a
    // printed ampersand.
    const auto label = [](const char *text, QWidget *field) {
        auto *l = new QLabel(QString::fromLatin1(text));
        l->setBuddy(field);
        return l;
    };
    grid->addWidget(label("T&ext to edit:  (for new line press CTRL+ENTER)", text_), 0, 0, 1, 4);
    grid->addWidget(text_, 1, 0, 1, 4);
    grid->addWidget(WithItemId(label("&x:", x_), 174), 2, 0);
    grid->addWidget(x_, 2, 1);
    grid->addWidget(WithItemId(label("&y:", y_), 175), 2, 2);
    grid->addWidget(y_, 2, 3);
    auto *lists = new QFormLayout;
    auto makeList = [&](int id, const char *label,
                        std::initializer_list<std::pair<unsigned, const char *>> texts) {
        auto *list = WithItemId(new QComboBox, id);
        for (auto [sid, fallback] : texts)
            list->addItem(FromWindows1252(LoadStringMapOr(sid, fallback)));
        lists->addRow(QString::fromLatin1(label), list);
        return list;
    };
    horz_ = makeList(160, "Horizontal:", {{163, "Left"}, {164, "Center"}, {165, "Right"}});
    vert_ = makeList(161, "Vertical:", {{166, "Top"}, {164, "Center"}, {167, "Bottom"}});
    lock_ = makeList(162, "Locked to:", {{169, "Page"}, {168, "Map"}, {170, "Screen"}});
    grid->addLayout(lists, 3, 0, 1, 4);
    fontLabel_ = WithItemId(new QLabel, 157);
    grid->addWidget(fontLabel_, 4, 0, 1, 4);

    auto *buttons = new QVBoxLayout;
    auto *ok = WithItemId(new QPushButton(QStringLiteral("OK")), IDOK);
    ok->setDefault(true);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
    auto *font = WithItemId(new QPushButton(QStringLiteral("&Font...")), 151);
    auto *orientation = WithItemId(new QPushButton(QStringLiteral("&Orientation...")), 152);
    auto *charMap = WithItemId(new QPushButton(QStringLiteral("CharMap")), 177);
    auto *help = WithItemId(new QPushButton(QStringLiteral("Help")), kHelpId);
    for (QPushButton *b : {ok, cancel, font, orientation, charMap, help})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 4, 5, 1);
    // Tab walks the controls in the order the dialog lists them: the text,
    // its position, the buttons, then the three lists.
    QWidget *previous = text_;
    for (QWidget *next : std::initializer_list<QWidget *>{x_, y_, font, orientation, charMap, ok, cancel,
                                                          help, horz_, vert_, lock_}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // Fill (OnInitDialog).
    text_->setPlainText(FromWindows1252(model_.text));
    x_->setText(QString::number(model_.data.x));
    y_->setText(QString::number(model_.data.y));
    horz_->setCurrentIndex(model_.HorzIndex());
    vert_->setCurrentIndex(model_.VertIndex());
    lock_->setCurrentIndex(model_.LockIndex());
    showFontLabel();
    model_.changeMask = 0;

    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        // The edit holds no more than the text keeps: what it shows is what
        // is stored.
        const QString shown = text_->toPlainText();
        if (const QString fitted = FitTextDialogText(shown); fitted.size() != shown.size()) {
            QTextCursor c = text_->textCursor();
            text_->setPlainText(fitted);
            c.movePosition(QTextCursor::End);
            text_->setTextCursor(c);
        }
        model_.TextEdited();
    });
    // Every choice in a list counts, the entry already shown too, as the
    // system's lists tell a click on it: choosing a text's own alignment or
    // lock again is how it goes to every selected text.
    connect(horz_, &QComboBox::activated, this, [this] { model_.HorzChanged(); });
    connect(vert_, &QComboBox::activated, this, [this] { model_.VertChanged(); });
    connect(lock_, &QComboBox::activated, this, [this] { model_.LockChanged(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(orientation, &QPushButton::clicked, this, [this] { OnOrientation(); });
    connect(charMap, &QPushButton::clicked, this, [this] { OnCharMap(); });
    connect(help, &QPushButton::clicked, this, [this] { GormF1Help(window_, 757); });
    HelpOnF1(this, help);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { OnActivateApp(s == Qt::ApplicationActive); });
}

void CTextObjectDlg::showFontLabel() { fontLabel_->setText(FromWindows1252(model_.FontLabel())); }

int CTextObjectDlg::DoModal() { return RunModalDialog(*this, 0); }

void CTextObjectDlg::OnFont()
{
    const int dpi = screenDpi();
    const LOGFONTA given = model_.FontForDialog(dpi);
    CMyFontDlg dlg(&given, CF_SCREENFONTS | CF_EFFECTS, 0, this);
    dlg.SetColor(model_.data.colour);
    dlg.ownColour = model_.data.ownColour;
    const bool ok = dlg.DoModal() == IDOK;
    model_.FontDialogClosed(ok ? dlg.GetLogFont() : given, ok, dlg.GetColor(), dlg.ownColour, dpi);
    if (ok)
        showFontLabel();
}

void CTextObjectDlg::OnOrientation()
{
    CTextOrientDlg dlg(model_.OrientationDegrees(), window_, this);
    if (dlg.DoModal() == IDOK)
        model_.OrientationConfirmed(dlg.degrees, dlg.edited);
}

void CTextObjectDlg::OnCharMap()
{
    if (QProcess::startDetached(QString::fromStdString(charMapProgram()), {}))
        return;
    const std::string text =
        LoadStringMapOr(719, "Windows accessory Charmap is not installed,\nplease install it");
    MessageBoxA(window_, text.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
}

void CTextObjectDlg::OnActivateApp(bool active)
{
    if (!active)
        return;
    model_.TakeClipboardFace(window_);
    showFontLabel();
}

void CTextObjectDlg::OnOK()
{
    for (QLineEdit *field : {x_, y_})
        if (!TextDialogModel::PositionFieldValid(ToWindows1252(field->text()))) {
            // The dialog stays, with the refused field to correct.
            RefuseTypedField(window_, field, TextDialogModel::kPositionRefused, "Text Object Editor");
            return;
        }
    const QString shown = text_->toPlainText();
    std::string text = model_.text;
    if (model_.changeMask & TEXTDLG_TEXT) {
        // Lines end as the edit control of the system ends them.
        text = ToWindows1252(QString(shown).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    }
    model_.Accept(text, horz_->currentIndex(), vert_->currentIndex(), lock_->currentIndex(),
                  x_->text().toStdString(), y_->text().toStdString());
    done(IDOK);
}

void SetCharMapProgram(const std::string &program) { charMapProgram() = program; }
std::string CharMapProgram() { return charMapProgram(); }

// ---------------------------------------------------------------------------

namespace {

_COORDRECT boundOf(OBJectKernel *kernel, OBJHANDLE h)
{
    _COORDRECT r{};
    SendOBJectMessage(kernel, 0, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    return r;
}

// The model of an existing text, read through the window-level getter.
bool loadText(HWND window, OBJHANDLE handle, TextDialogModel &m)
{
    std::vector<char> buffer(kTextDialogMaxText + 1, 0);
    uint32_t length = 0;
    MAP_COORDPT anchor{};
    char face[sizeof m.data.font.lfFaceName] = {};
    int32_t size = 0;
    int style = 0, rotation = 0, escapement = 0, own = 0;
    COLORREF colour = 0;
    uint16_t flags = 0;
    uint8_t charSet = 0;
    if (!map_text_GetEx(window, handle, &length, buffer.data(), uint16_t(kTextDialogMaxText), &anchor, face,
                        uint16_t(sizeof face), &size, &style, &colour, &rotation, &escapement, &flags,
                        &charSet, &own))
        return false;
    m.text.assign(buffer.data(), strnlen(buffer.data(), kTextDialogMaxText));
    m.data.x = anchor.x;
    m.data.y = anchor.y;
    SetLogFontFace(m.data.font, std::string_view(face, strnlen(face, sizeof face)));
    m.data.font.lfHeight = size;
    FontFromTextStyle(m.data.font, style);
    m.data.font.lfEscapement = rotation;
    m.data.font.lfCharSet = charSet;
    m.data.colour = colour;
    m.data.ownColour = own;
    m.flags = flags;
    return true;
}

// Whether the dialog was confirmed with every value as it was read: what
// map_text_SetEx would write then is what the text holds.
bool sameValues(const TextDialogModel &a, const TextDialogModel &b)
{
    const LOGFONTA &f = a.data.font, &g = b.data.font;
    return a.text == b.text && a.flags == b.flags && a.data.x == b.data.x && a.data.y == b.data.y &&
           a.data.colour == b.data.colour && a.data.ownColour == b.data.ownColour &&
           f.lfHeight == g.lfHeight && f.lfEscapement == g.lfEscapement && f.lfCharSet == g.lfCharSet &&
           TextStyleFromFont(f) == TextStyleFromFont(g) &&
           std::strncmp(f.lfFaceName, g.lfFaceName, sizeof f.lfFaceName) == 0;
}

// The selected texts, in the order of the selection list.
std::vector<OBJHANDLE> selectedTexts(HWND window)
{
    std::vector<OBJHANDLE> out;
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return out;
    const OBJHANDLE list = GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_SELLIST);
    for (const OBJHANDLE h : ReferenceTargets(rec->kernel, list, REF_SELECTED))
        if (GetOBJectClassID(rec->kernel, h) == CLASS_TEXT)
            out.push_back(h);
    return out;
}

} // namespace

int DlgText(HWND window, OBJHANDLE handle, MAP_COORDPT anchor)
{
    _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    TextDialogModel m;
    _COORDRECT oldBound{};
    // A text in its own colour on an opaque background keeps that
    // background unless the layer's colour is chosen: the dialog has no
    // switch for it.
    int opaqueMode = 0;
    if (handle) {
        // A discarded text is kept, hidden, for its undo as it was: it is
        // gone from the map, and undoing the discard must bring it back
        // unchanged.
        if (!kernel || !IsOBJectInDocument(kernel, handle))
            return -1;
        if (!loadText(window, handle, m))
            return -1;
        oldBound = boundOf(kernel, handle);
        if (const char *record = TextObjectLock(kernel, handle)) {
            const int32_t mode = TextRecordLoad(record).colorMode;
            if (mode != 0 && mode != 1) {
                opaqueMode = mode;
                m.data.ownColour = 1;
            }
        }
    } else {
        m.data = TextDefaultsRead(window, &m.flags);
        m.data.x = anchor.x;
        m.data.y = anchor.y;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return -1; // no dialog can run
    const TextDialogModel asRead = m;
    {
        CTextObjectDlg dlg(m, window);
        OwnDialogByWindow(dlg, window);
        if (dlg.DoModal() != IDOK)
            return -1;
    }
    const int style = TextStyleFromFont(m.data.font);
    const MAP_COORDPT at{m.data.x, m.data.y};
    int result = m.changeMask;
    if (handle && sameValues(asRead, m)) {
        // Confirmed as it was: the text and the document stay as they are.
    } else if (handle) {
        const int colourMode = m.data.ownColour && opaqueMode ? opaqueMode : m.data.ownColour;
        // A text the setter refuses stays as it was: nothing to mark.
        if (!map_text_SetEx(window, handle, m.text.c_str(), &at, m.data.font.lfFaceName, m.data.font.lfHeight,
                            style, m.data.colour, m.data.font.lfEscapement, 0, m.flags, 0,
                            m.data.font.lfCharSet, colourMode))
            return -1;
        // A changed text is a changed document, though no undo step is kept.
        SetMapModified(window);
        _COORDRECT area = oldBound;
        const _COORDRECT now = boundOf(kernel, handle);
        SumBoundRect(&area, &now);
        InvalidateGraphRect(window, &area, 0);
    } else if (!m.text.empty() && kernel) {
        OBJHANDLE created = 0;
        map_text_CreateEx(window, &created, m.text.c_str(), &at, m.data.font.lfFaceName, m.data.font.lfHeight,
                          style, m.data.colour, m.data.font.lfEscapement, 0, m.flags, 0,
                          m.data.font.lfCharSet, m.data.ownColour);
        if (created) {
            SetMapModified(window);
            Undo_AddNew(kernel, created);
            Undo_SetNewStep(window, kernel, kOperationCreateText);
            SetSelection(window, &created, 1, 0, 1); // the new text alone
            const _COORDRECT area = boundOf(kernel, created);
            InvalidateGraphRect(window, &area, 0);
        } else {
            result = -1;
        }
    } else {
        result = -1;
    }
    TellIfSettingsNotKept(TextDefaultsWrite(window, m.data, m.flags), window, "Text Object Editor");
    return result;
}

int ReDefTextObj(HWND window)
{
    const std::vector<OBJHANDLE> texts = selectedTexts(window);
    if (texts.empty())
        return 0;
    _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec->kernel;
    const int mask = DlgText(window, texts.front(), MAP_COORDPT{0, 0});
    if (mask == -1)
        return 1;
    const char *firstRecord = TextObjectLock(kernel, texts.front());
    if (!firstRecord)
        return 1;
    const TextObjectData first = TextRecordLoad(firstRecord);
    std::vector<char> firstText(kTextDialogMaxText + 1, 0);
    TextObjectTextGet(kernel, texts.front(), firstText.data(), int(kTextDialogMaxText));

    const bool waitCursor = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (waitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Where the texts that took a value they did not have were and are now:
    // the window shows them again there (the first text's own dialog
    // repaints only its own change, and a text telling its new rectangle
    // repaints nothing). None: a confirmation that handed every text what
    // it holds leaves the map unmodified.
    std::optional<_COORDRECT> changed;
    std::vector<char> ownText(kTextDialogMaxText + 1, 0);
    for (OBJHANDLE h : texts) {
        char *p = TextObjectLock(kernel, h);
        if (!p)
            continue;
        TextObjectData d = TextRecordLoad(p);
        const TextObjectData before = d;
        if (mask & TEXTDLG_TEXT) {
            std::fill(ownText.begin(), ownText.end(), 0);
            TextObjectTextGet(kernel, h, ownText.data(), int(kTextDialogMaxText));
            if (!(p = TextObjectLock(kernel, h)))
                continue;
        }
        if (mask & TEXTDLG_FONT) {
            std::memcpy(d.faceName, first.faceName, sizeof d.faceName);
            d.style = first.style;
            d.charSet = first.charSet;
            d.ownColor = first.ownColor;
            d.size = first.size;
            d.mapHeight = first.mapHeight;
            d.colorMode = first.colorMode;
        }
        if (mask & TEXTDLG_ROTATION)
            d.rotation = first.rotation;
        uint16_t flags = d.flags;
        constexpr std::pair<int, int> kFlagBits[] = {
            {TEXTDLG_HORZ, 0x03}, {TEXTDLG_VERT, 0x0C}, {TEXTDLG_LOCK, 0x30}};
        for (const auto &[change, bits] : kFlagBits)
            if (mask & change)
                flags = uint16_t((flags & ~bits) | (first.flags & bits));
        if (mask & (TEXTDLG_HORZ | TEXTDLG_VERT | TEXTDLG_LOCK))
            d.flags = uint16_t(flags & 0x00FF);
        TextRecordStore(p, d);
        // A text that keeps its lock keeps its height: a map-locked text
        // would otherwise take the height of its size in whole points at the
        // page's scale (and none without a page).
        if ((mask & TEXTDLG_LOCK) && ((d.flags ^ before.flags) & (TEXT_LOCK_MAP | TEXT_LOCK_SCREEN))) {
            const int32_t height = TextHeightToWindow(window, d.size, d.flags);
            if (char *q = TextObjectLock(kernel, h)) {
                TextObjectData e = TextRecordLoad(q);
                e.mapHeight = height;
                TextRecordStore(q, e);
            }
        }
        if (mask & TEXTDLG_TEXT)
            TextObjectTextSet(kernel, h, firstText.data());
        TextObjectRecalcRect(window, h);
        if (const char *q = TextObjectLock(kernel, h)) {
            const TextObjectData after = TextRecordLoad(q);
            const bool textChanged =
                (mask & TEXTDLG_TEXT) && std::strcmp(ownText.data(), firstText.data()) != 0;
            if (textChanged || std::memcmp(after.faceName, before.faceName, sizeof after.faceName) != 0 ||
                after.style != before.style || after.charSet != before.charSet ||
                after.ownColor != before.ownColor || after.size != before.size ||
                after.mapHeight != before.mapHeight || after.colorMode != before.colorMode ||
                after.rotation != before.rotation || after.flags != before.flags) {
                if (!changed)
                    changed = before.bound;
                SumBoundRect(&*changed, &before.bound);
                SumBoundRect(&*changed, &after.bound);
            }
        }
    }
    if (waitCursor)
        QApplication::restoreOverrideCursor();
    if (changed) {
        SetMapModified(window);
        InvalidateGraphRect(window, &*changed, 0);
    }
    return 1;
}
