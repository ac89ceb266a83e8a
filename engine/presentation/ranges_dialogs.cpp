/*
 * Builds the dialogs for choosing and editing attribute sets, each a set of Qt widgets, most of
 * them around a model that holds the state and the rules. RangesWizard runs RangesPageRun, which
 * opens AttrSetDlgRun for one set, which in turn opens EditIntervalDlgRun and HatchDlgRun for its
 * intervals. Within the two larger dialogs a command changes the model and then calls refresh,
 * which writes the model back into the widgets under a filling flag that silences their handlers.
 * The three inner dialogs return 1 for OK and 2 otherwise, and change the caller's value only on
 * OK; the page and the wizard return WIZ_ codes. Texts are Windows-1252 in the models and are
 * converted at the widgets.
 */
#include "engine/presentation/ranges_dialogs.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/map_notifications.h"
#include "engine/presentation/attr_set_models.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/dialogs/colour_chooser.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QBrush>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// A COLORREF has red in its lowest byte: 0x00FF8000 is red 0, green 128, blue 255. The top byte is
// ignored, so kRangeColourNone comes out white.
QColor qcolour(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The hatch styles 0..5 (horizontal, vertical, the two diagonals, the two
// crosses); any other hatch is solid.
Qt::BrushStyle hatchStyle(int32_t hatch)
{
    constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                           Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // The range is tested before the table is used, since kHatchSolid is -1 and would index in
    // front of it.
    return hatch >= 0 && hatch < int32_t(std::size(kHatches)) ? kHatches[hatch] : Qt::SolidPattern;
}

// The white ground comes first because a hatch brush paints only its lines and leaves the rest of
// the new pixmap undefined.
QPixmap sample(COLORREF colour, int32_t hatch, int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.fillRect(QRect(0, 0, w, h), QBrush(qcolour(colour), hatchStyle(hatch)));
    painter.setPen(Qt::black);
    // An outline one pixel wide reaches one pixel beyond the rectangle's size, so w - 1 and h - 1
    // keep the right and bottom edges inside the pixmap.
    painter.drawRect(0, 0, w - 1, h - 1);
    return p;
}

// The models answer with an empty message when there is nothing to tell, so callers can pass any
// answer on without a test.
void say(HWND window, const ModelMessage &m)
{
    if (!m.empty())
        MessageBoxA(window, m.text.c_str(), m.caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// A label whose mnemonic takes the keyboard to its field.
QLabel *labelFor(QWidget *field, const char *text)
{
    auto *label = new QLabel(FromWindows1252(text), field->parentWidget());
    label->setBuddy(field);
    return label;
}

// The rows of the interval list: each row filled with its interval's
// colour, a sample of its hatch in that colour (plain for a solid one, in a
// frame) 2 pixels from its left edge and a quarter of the font's height
// inside its top and bottom, twice that height wide, and its bounds and
// legend 4 pixels right of the sample, written in black or white, whichever
// reads on the colour. A chosen row is inverted but for 3 pixels at its top
// and bottom. The font is the dialog's, 3 points smaller; a row is twice
// its height less 6 pixels high.
class IntervalRows : public QStyledItemDelegate {
public:
    static constexpr int kColourRole = Qt::UserRole + 1;
    static constexpr int kHatchRole = Qt::UserRole + 2;

    // The list becomes the delegate's parent and deletes it. That is needed because a view does
    // not take ownership of the delegate set on it.
    explicit IntervalRows(QWidget *list) : QStyledItemDelegate(list), font_(list->font())
    {
        // A font sized in pixels reports a point size of -1 and is left as it is. A 9 point font
        // becomes 6, and nothing goes below 4.
        if (font_.pointSizeF() > 0)
            font_.setPointSizeF(std::max(4.0, font_.pointSizeF() - 3));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QFontMetrics m(font_);
        const int h = m.height();
        // The width adds up what paint lays out: margin, sample, gap, text and a last margin. With
        // a font height of 12 a row is 34 pixels plus its text wide and 18 high; for fonts below 8
        // pixels the second height takes over, so that the text still fits.
        return {2 + 2 * h + 4 + m.horizontalAdvance(index.data().toString()) + 4, std::max(2 * h - 6, h + 2)};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect row = option.rect;
        const QColor colour = index.data(kColourRole).value<QColor>();
        const int hatch = index.data(kHatchRole).toInt();
        const int h = QFontMetrics(font_).height();
        // The painter is shared with the rows drawn after this one, so the pen, the font and above
        // all the composition mode set below have to be undone at the end.
        painter->save();
        painter->fillRect(row, colour);
        // With a font height of 12 and a row of 18 the sample is 24 wide, starts 3 below the row's
        // top and is 12 high. The minimum of 1 covers a row too low for both margins.
        const QRect box(row.left() + 2, row.top() + h / 4, 2 * h, std::max(1, row.height() - 2 * (h / 4)));
        // A solid interval needs no fill of its own, as the row already has its colour.
        if (hatch >= 0 && hatch <= 5) {
            painter->fillRect(box, Qt::white);
            painter->fillRect(box, QBrush(colour, hatchStyle(hatch)));
        }
        painter->setPen(Qt::black);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->setFont(font_);
        // The grey value weighs green most and blue least: pure blue gives 39 and white text,
        // yellow gives 215 and black text.
        painter->setPen(qGray(colour.rgb()) < 128 ? Qt::white : Qt::black);
        // QRect::right() is the last pixel inside, hence the + 1. In a row starting at 0 with a
        // sample 24 wide, box.right() is 25 and the text starts at 30, as sizeHint reckons.
        const QRect text(box.right() + 1 + 4, row.top(), std::max(0, row.right() - box.right() - 4),
                         row.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        if (option.state & QStyle::State_Selected) {
            // XOR with white inverts each colour channel, so it has to come last, over the
            // finished colour, sample and text.
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter->fillRect(row.adjusted(0, 3, 0, -3), Qt::white);
        }
        painter->restore();
    }

private:
    QFont font_;
};

} // namespace

// The state is in chosen, and the buttons merely show it. A null style is allowed: the dialog then
// starts with solid and its answer goes nowhere.
int HatchDlgRun(QWidget *parent, COLORREF colour, int32_t *style)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Hatch Brush"));
    auto *grid = new QGridLayout(&dialog);
    int32_t chosen = style ? *style : kHatchSolid;
    QPushButton *buttons[6];
    for (int s = 0; s < 6; ++s) {
        auto *b = WithItemId(new QPushButton(&dialog), kHatchFirstButton + s);
        b->setCheckable(true);
        // ENTER confirms the dialog; it does not press a sample.
        b->setAutoDefault(false);
        // No button stands for solid; it shows as none of the six pressed.
        b->setChecked(chosen == s);
        b->setIcon(QIcon(sample(colour, s, 32, 24)));
        b->setIconSize(QSize(32, 24));
        buttons[s] = b;
        // Three to a row: style 4 sits in row 1, column 1.
        grid->addWidget(b, s / 3, s % 3);
        // A click on the pressed style goes back to solid. A checkable button has already toggled
        // itself by then and knows nothing of the others, so all six are set again from chosen.
        // The references to locals hold because the modal dialog ends inside this function.
        QObject::connect(b, &QPushButton::clicked, [&chosen, &buttons, s] {
            chosen = chosen == s ? kHatchSolid : s;
            for (int k = 0; k < 6; ++k)
                buttons[k]->setChecked(k == chosen);
        });
    }
    auto *cancel = WizardButton(dialog, "Cancel", IDCANCEL, true);
    auto *ok = WizardButton(dialog, "OK", IDOK, true);
    ok->setDefault(true);
    grid->addWidget(cancel, 2, 1);
    grid->addWidget(ok, 2, 2);
    if (RunModalDialog(dialog, kHatchTemplate) != IDOK)
        return 2;
    PutIfAsked(style, chosen);
    return 1;
}

// The typed texts go through the model into a copy, and *interval is assigned only once the model
// has accepted them, so Cancel or a refused bound leaves it unchanged.
int EditIntervalDlgRun(QWidget *parent, RangeInterval *interval, int decimals, HWND window)
{
    if (!interval)
        return 2;
    IntervalModel model(*interval, decimals);
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Edit Interval"));
    auto *form = new QGridLayout(&dialog);
    auto *lower = WithItemId(new QLineEdit(FromWindows1252(model.lowerText.c_str()), &dialog), kAttrFrom);
    auto *upper = WithItemId(new QLineEdit(FromWindows1252(model.upperText.c_str()), &dialog), kAttrTo);
    auto *legend = WithItemId(new QLineEdit(FromWindows1252(model.legend.c_str()), &dialog), kIntervalLegend);
    // A bound is typed with at most 31 characters; a field shows all of a
    // longer one (a quantile bound near the largest double), which OK
    // without a change then keeps.
    for (QLineEdit *bound : {lower, upper})
        bound->setMaxLength(std::max(int(kRangeNumberChars), int(bound->text().size())));
    legend->setMaxLength(int(kLegendLimit));
    form->addWidget(labelFor(lower, "L&ower value:"), 0, 0);
    form->addWidget(lower, 0, 1);
    form->addWidget(labelFor(upper, "U&pper value:"), 1, 0);
    form->addWidget(upper, 1, 1);
    form->addWidget(labelFor(legend, "Le&gend:"), 2, 0);
    form->addWidget(legend, 2, 1);
    auto *ok = WizardButton(dialog, "OK", IDOK);
    ok->setDefault(true);
    auto *cancel = WizardButton(dialog, "Cancel", IDCANCEL, true);
    auto *help = WizardButton(dialog, "&Help", kHelpButton);
    form->addWidget(ok, 3, 0);
    form->addWidget(cancel, 3, 1);
    form->addWidget(help, 3, 2);
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window] { GormF1Help(window, kIntervalTemplate); });
    WizardHelpKey(dialog, window, kIntervalTemplate);
    // The fields' values, or the refusal of a bound that is no number.
    RangeInterval taken = *interval;
    // Can be called repeatedly: each call hands the model the current texts, and an empty message
    // means that taken holds the result.
    auto take = [&] {
        model.lowerText = ToWindows1252(lower->text());
        model.upperText = ToWindows1252(upper->text());
        model.legend = ToWindows1252(legend->text());
        return model.ok(&taken);
    };
    // A refused bound keeps the dialog open with what was typed, the
    // field taking the focus with its text selected.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        const ModelMessage m = take();
        if (m.empty()) {
            dialog.done(IDOK);
            return;
        }
        say(0, m);
        double number = 0;
        // The message does not say which bound was refused, so the lower text is parsed again:
        // with "abc" as lower that field gets the focus, with "5" as lower and "x" as upper the
        // upper one does.
        QLineEdit *field = RangeParseNumber(model.lowerText, &number) ? upper : lower;
        field->setFocus();
        field->selectAll();
    });
    WizardWindowPlace(&dialog);
    if (RunModalDialog(dialog, kIntervalTemplate) != IDOK)
        return 2;
    // An answer of OK that did not come through the button is checked too.
    const ModelMessage m = take();
    if (!m.empty()) {
        say(0, m);
        return 2;
    }
    *interval = taken;
    return 1;
}

// Edits through an AttrSetModel and assigns *set only after OK. The name is read once at the end,
// while the other fields reach the model as they are typed or before a command that uses them.
int AttrSetDlgRun(QWidget *parent, HWND window, OBJHANDLE presentation, RangeSet *set, uint32_t seed)
{
    if (!set)
        return 2;
    AttrSetModel model(window, presentation, *set, seed);
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Attribute Set"));
    auto *layout = new QGridLayout(&dialog);
    auto text = [](const std::string &s) { return FromWindows1252(s.c_str()); };
    auto *name = WithItemId(new QLineEdit(text(model.name), &dialog), kAttrName);
    name->setMaxLength(int(kAttrNameLimit));
    auto *count = WithItemId(new QLineEdit(text(model.countText), &dialog), kAttrCount);
    auto *from = WithItemId(new QLineEdit(text(model.fromText), &dialog), kAttrFrom);
    auto *to = WithItemId(new QLineEdit(text(model.toText), &dialog), kAttrTo);
    layout->addWidget(labelFor(name, "&Attribute:"), 0, 0);
    layout->addWidget(name, 0, 1, 1, 3);
    layout->addWidget(labelFor(count, "Number of inter&vals:"), 1, 0);
    layout->addWidget(count, 1, 1);
    layout->addWidget(labelFor(from, "&from:"), 2, 0);
    layout->addWidget(from, 2, 1);
    layout->addWidget(labelFor(to, "&to:"), 2, 2);
    layout->addWidget(to, 2, 3);

    auto *whole = new QGroupBox(QStringLiteral("Whole Set:"), &dialog);
    auto *wholeLayout = new QVBoxLayout(whole);
    auto *linear = WithItemId(new QRadioButton(QStringLiteral("&Linear"), whole), kAttrLinear);
    auto *logarithmic = WithItemId(new QRadioButton(QStringLiteral("Lo&garithmic"), whole), kAttrLogarithmic);
    auto *quantiles = WithItemId(new QRadioButton(QStringLiteral("&Quantiles"), whole), kAttrQuantiles);
    auto *suggestIntervals =
        WithItemId(new QPushButton(QStringLiteral("Suggest Int&ervals"), whole), kAttrSuggestIntervals);
    auto *suggestColours =
        WithItemId(new QPushButton(QStringLiteral("Suggest Col&ours"), whole), kAttrSuggestColours);
    for (QWidget *w :
         std::initializer_list<QWidget *>{linear, logarithmic, quantiles, suggestIntervals, suggestColours})
        wholeLayout->addWidget(w);
    (model.division == RangeDivision::Quantiles     ? quantiles
     : model.division == RangeDivision::Logarithmic ? logarithmic
                                                    : linear)
        ->setChecked(true);
    TabStopAtCheckedRadio({linear, logarithmic, quantiles});
    layout->addWidget(whole, 3, 0, 1, 2);

    auto *single = new QGroupBox(QStringLiteral("Single Interval:"), &dialog);
    auto *singleLayout = new QVBoxLayout(single);
    auto *insert = WithItemId(new QPushButton(QStringLiteral("&Insert"), single), kAttrInsert);
    auto *remove = WithItemId(new QPushButton(QStringLiteral("&Remove"), single), kAttrRemove);
    auto *colour = WithItemId(new QPushButton(QStringLiteral("&Colour..."), single), kAttrColour);
    auto *hatching = WithItemId(new QPushButton(QStringLiteral("&Hatching..."), single), kAttrHatching);
    auto *edit = WithItemId(new QPushButton(QStringLiteral("E&dit..."), single), kAttrEditInterval);
    for (QPushButton *b : {insert, remove, colour, hatching, edit})
        singleLayout->addWidget(b);
    layout->addWidget(single, 3, 2, 1, 2);

    auto *list = WithItemId(new QListWidget(&dialog), kAttrList);
    // Several rows can be selected but just one is current; the model is told of both, since
    // colour, hatch and edit start from the current one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setItemDelegate(new IntervalRows(list));
    layout->addWidget(list, 4, 0, 1, 4);
    auto *ok = WizardButton(dialog, "OK", IDOK, true);
    // ENTER in a field confirms the dialog; without a default button it
    // would press the first command button after the fields.
    ok->setDefault(true);
    auto *cancel = WizardButton(dialog, "Cancel", IDCANCEL, true);
    auto *help = WizardButton(dialog, "&Help", kHelpButton);
    layout->addWidget(ok, 5, 1);
    layout->addWidget(cancel, 5, 2);
    layout->addWidget(help, 5, 3);

    // True while code, not the user, changes the widgets. Clearing and selecting rows emits
    // itemSelectionChanged, and without the flag its handler would store a half-built selection in
    // the model that refresh is reading.
    bool filling = false;
    auto refresh = [&] {
        filling = true;
        // Taken before the list is cleared, to be put back once the rows exist again.
        const int current = model.current();
        list->clear();
        for (int k = 0; k < int(model.set().intervals.size()); ++k) {
            const RangeInterval &iv = model.set().intervals[size_t(k)];
            auto *row = new QListWidgetItem(text(model.itemText(k)), list);
            row->setData(Qt::UserRole, k);
            row->setData(IntervalRows::kColourRole, qcolour(iv.colour));
            row->setData(IntervalRows::kHatchRole, int(iv.hatch));
        }
        for (int k : model.selected())
            if (QListWidgetItem *row = list->item(k))
                row->setSelected(true);
        // NoUpdate makes the row current without touching the selection restored just above, which
        // a plain setCurrentRow would replace with this one row.
        if (current >= 0)
            list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
        // The name field is left out on purpose: its text gets to the model only at OK, so writing
        // the model's name back here would undo what was typed.
        count->setText(text(model.countText));
        from->setText(text(model.fromText));
        to->setText(text(model.toText));
        const bool one = model.intervalCommandsEnabled();
        for (QPushButton *b : {remove, colour, hatching, edit})
            b->setEnabled(one);
        suggestIntervals->setEnabled(model.suggestIntervalsEnabled());
        suggestColours->setEnabled(model.suggestColoursEnabled());
        filling = false;
    };
    // The opposite way to refresh, from widgets to model. The radio buttons have no handler of
    // their own, so the model learns of a new division only here, and a command that depends on it
    // has to call this first.
    auto takeFields = [&] {
        model.countText = ToWindows1252(count->text());
        model.fromText = ToWindows1252(from->text());
        model.toText = ToWindows1252(to->text());
        model.division = quantiles->isChecked()     ? RangeDivision::Quantiles
                         : logarithmic->isChecked() ? RangeDivision::Logarithmic
                                                    : RangeDivision::Linear;
    };
    auto fieldsTyped = [&] {
        if (filling)
            return;
        takeFields();
        // Renews the row texts in place. A full refresh would also rewrite the field being typed
        // in and move its cursor.
        if (model.fieldsChanged()) {
            filling = true;
            for (int k = 0; k < list->count(); ++k)
                list->item(k)->setText(text(model.itemText(k)));
            filling = false;
        }
        suggestIntervals->setEnabled(model.suggestIntervalsEnabled());
    };
    QObject::connect(count, &QLineEdit::textEdited, &dialog, fieldsTyped);
    QObject::connect(from, &QLineEdit::textEdited, &dialog, fieldsTyped);
    QObject::connect(to, &QLineEdit::textEdited, &dialog, fieldsTyped);
    QObject::connect(list, &QListWidget::itemSelectionChanged, &dialog, [&] {
        if (filling)
            return;
        std::vector<int> selected;
        for (QListWidgetItem *row : list->selectedItems())
            selected.push_back(row->data(Qt::UserRole).toInt());
        model.setCurrent(list->currentRow());
        model.setSelected(selected);
        // Only the buttons are brought up to date; a refresh would rebuild the list in the middle
        // of the user's selecting.
        for (QPushButton *b : {remove, colour, hatching, edit})
            b->setEnabled(model.intervalCommandsEnabled());
    });
    QObject::connect(suggestIntervals, &QPushButton::clicked, &dialog, [&] {
        takeFields();
        const ModelMessage m = model.suggestIntervals();
        // Comes before any message, because it rewrites the fields and would take away the text
        // selection that marks a refused one.
        refresh();
        // A typed field that is refused takes the focus with its text
        // chosen, for the user to put it right.
        if (QLineEdit *field = m.field ? DialogItemAs<QLineEdit>(&dialog, m.field) : nullptr)
            RefuseTypedField(window, field, m.text.c_str(), m.caption.c_str());
        else
            say(window, m);
    });
    QObject::connect(suggestColours, &QPushButton::clicked, &dialog, [&] {
        model.suggestColours();
        refresh();
    });
    QObject::connect(insert, &QPushButton::clicked, &dialog, [&] {
        // Makes sure that the new interval is inserted with the fields as they now stand. The
        // answer of fieldsChanged is not needed, since refresh rebuilds all rows anyway.
        takeFields();
        model.fieldsChanged();
        model.insert();
        refresh();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        model.remove();
        refresh();
    });
    QObject::connect(colour, &QPushButton::clicked, &dialog, [&] {
        if (model.current() < 0)
            return;
        // The current interval only supplies the colour the chooser starts with; which intervals
        // take the new one is left to the model.
        COLORREF c = model.set().intervals[size_t(model.current())].colour;
        if (ChooseColour(&dialog, &c)) {
            model.setColour(c);
            refresh();
        }
    });
    QObject::connect(hatching, &QPushButton::clicked, &dialog, [&] {
        if (model.current() < 0)
            return;
        // A reference into the model's set, so it must not be used once setHatch has run; the
        // style handed to the dialog is a copy.
        const RangeInterval &iv = model.set().intervals[size_t(model.current())];
        int32_t style = iv.hatch;
        if (HatchDlgRun(&dialog, iv.colour, &style) == 1) {
            model.setHatch(style);
            refresh();
        }
    });
    // Serves the button and the double click alike. A double click does not depend on the button
    // being enabled, so the test for a current interval has to be made here.
    auto editCurrent = [&] {
        if (model.current() < 0)
            return;
        RangeInterval copy = model.set().intervals[size_t(model.current())];
        if (EditIntervalDlgRun(&dialog, &copy, model.decimals(), window) == 1) {
            model.replaceCurrent(copy);
            refresh();
        }
    };
    QObject::connect(edit, &QPushButton::clicked, &dialog, editCurrent);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, editCurrent);
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window] { GormF1Help(window, kAttrSetTemplate); });
    WizardHelpKey(dialog, window, kAttrSetTemplate);
    // The list has had no rows until now and the command buttons are not yet set to the model's
    // state; this first call does both.
    refresh();
    WizardWindowPlace(&dialog);
    if (RunModalDialog(dialog, kAttrSetTemplate) != IDOK)
        return 2;
    // A division chosen after the last command has not reached the model yet, so the fields are
    // taken once more before ok builds the result.
    takeFields();
    model.name = ToWindows1252(name->text());
    *set = model.ok();
    return 1;
}

extern "C" {

// Sets *list to 0 first, so a return without a kernel leaves the caller something AttrSetsFree
// accepts. Otherwise the list is the caller's to free, whichever button ended the page.
int RangesPageRun(HWND window, OBJHANDLE presentation, OBJHANDLE *list)
{
    PutIfAsked(list, 0);
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return WIZ_CANCEL;
    RangesPageModel model(window, presentation);
    // A fault of the set file is told before the page opens, and the page then works with whatever
    // sets were loaded.
    say(window, model.loadMessage());
    const bool grid = P_GetId(kernel, presentation) == PRES_GRID;

    QDialog dialog;
    QString caption = QStringLiteral("Presentation Wizard - Ranges");
    // Keeps everything up to the blank after the hyphen: the hyphen is at index 20, so 22
    // characters stay and "Grid" follows them.
    if (grid)
        caption = caption.left(caption.indexOf('-') + 2) + QStringLiteral("Grid");
    dialog.setWindowTitle(caption);
    auto *layout = new QGridLayout(&dialog);
    auto text = [](const std::string &s) { return FromWindows1252(s.c_str()); };
    auto *sets = WithItemId(new QListWidget(&dialog), kRangesSetList);
    layout->addWidget(labelFor(sets, "&Attribute Sets:"), 0, 0);
    layout->addWidget(sets, 1, 0, 4, 2);
    auto *edit = WithItemId(new QPushButton(QStringLiteral("&Edit..."), &dialog), kRangesEdit);
    auto *add = WithItemId(new QPushButton(QStringLiteral("&New..."), &dialog), kRangesNew);
    auto *remove = WithItemId(new QPushButton(QStringLiteral("&Remove"), &dialog), kRangesRemove);
    layout->addWidget(edit, 1, 2);
    layout->addWidget(add, 2, 2);
    layout->addWidget(remove, 3, 2);
    auto *infoBox = new QGroupBox(QStringLiteral("Information:"), &dialog);
    auto *infoLayout = new QVBoxLayout(infoBox);
    auto *info = WithItemId(new QLabel(infoBox), kRangesInfo);
    info->setAlignment(Qt::AlignCenter);
    infoLayout->addWidget(info);
    layout->addWidget(infoBox, 5, 0, 1, 3);
    auto *selfAdjust =
        WithItemId(new QCheckBox(QStringLiteral("&Self adjusting"), &dialog), kRangesSelfAdjust);
    auto *useDefault =
        WithItemId(new QCheckBox(QStringLiteral("&Use as default"), &dialog), kRangesUseDefault);
    layout->addWidget(selfAdjust, 6, 0);
    layout->addWidget(useDefault, 6, 1);
    auto *nameLabel = WithItemId(new QLabel(QStringLiteral("Name:"), &dialog), 1090);
    auto *name = WithItemId(new QLineEdit(text(model.presentationName), &dialog), kRangesName);
    name->setMaxLength(int(kAttrNameLimit));
    layout->addWidget(nameLabel, 7, 0);
    layout->addWidget(name, 7, 1, 1, 2);
    // The name field is hidden for a grid but still exists, so the code after the dialog can read
    // it in either case.
    nameLabel->setVisible(!grid);
    name->setVisible(!grid);
    auto *buttons = new QHBoxLayout;
    auto *help = WizardButton(dialog, "&Help", kHelpButton);
    auto *cancel = WizardButton(dialog, "&Cancel", IDCANCEL, true);
    auto *back = WizardButton(dialog, "< Back", WIZ_BACK, true);
    auto *finish = WizardButton(dialog, "Finish", WIZ_FINISH, true);
    // ENTER in the name field finishes the page (Finish answers the
    // dialog's OK) instead of pressing "Edit...".
    finish->setDefault(true);
    for (QPushButton *b : {help, cancel, back, finish})
        buttons->addWidget(b);
    layout->addLayout(buttons, 8, 0, 1, 3);

    // Matters most for the check boxes: setChecked emits toggled, so without this flag a mere
    // redraw could run makeDefault.
    bool filling = false;
    auto refresh = [&] {
        filling = true;
        sets->clear();
        for (const std::string &s : model.listTexts())
            sets->addItem(text(s));
        sets->setCurrentRow(model.selection());
        selfAdjust->setChecked(model.selfAdjusting());
        useDefault->setChecked(model.useAsDefault());
        QStringList lines;
        for (const std::string &l : model.infoLines())
            lines << text(l);
        info->setText(lines.join('\n'));
        edit->setEnabled(model.selection() >= 0);
        remove->setEnabled(model.selection() >= 0);
        filling = false;
    };
    // Handed to the model, which decides when a set is edited and on which values, without knowing
    // the dialog. True means that the editor was left with OK and s holds the new set.
    auto editor = [&](RangeSet &s, uint32_t seed) {
        return AttrSetDlgRun(&dialog, window, presentation, &s, seed) == 1;
    };
    // The chosen set is the selected line, not the current one: a list
    // given the focus makes its first line current without choosing it.
    QObject::connect(sets, &QListWidget::itemSelectionChanged, &dialog, [&] {
        if (filling)
            return;
        const QList<QListWidgetItem *> chosen = sets->selectedItems();
        // An empty selection is passed as -1, and the refresh then disables "Edit..." and
        // "Remove".
        model.select(chosen.isEmpty() ? -1 : sets->row(chosen.constFirst()));
        refresh();
    });
    const auto editSelected = [&] {
        model.editSelected(editor);
        refresh();
    };
    QObject::connect(sets, &QListWidget::itemDoubleClicked, &dialog, editSelected);
    QObject::connect(selfAdjust, &QCheckBox::toggled, &dialog, [&](bool on) {
        if (!filling)
            model.setSelfAdjusting(on);
    });
    // The new state of the box is not passed on: makeDefault decides, and the refresh then shows
    // the box as the model has it, which need not be what the click made of it.
    QObject::connect(useDefault, &QCheckBox::toggled, &dialog, [&](bool) {
        if (filling)
            return;
        model.makeDefault();
        refresh();
    });
    QObject::connect(edit, &QPushButton::clicked, &dialog, editSelected);
    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        model.addNew(editor);
        refresh();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        model.removeSelected();
        refresh();
    });
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window, grid] { GormF1Help(window, grid ? 684 : kRangesPageTemplate); });
    WizardHelpKey(dialog, window, grid ? 684 : kRangesPageTemplate);
    refresh();
    WizardWindowPlace(&dialog);
    const int r = RunModalDialog(dialog, kRangesPageTemplate, window);
    // Only Finish passes the name on and runs the model's finish; its message, if there is one,
    // appears after the page has closed.
    if (r == WIZ_FINISH) {
        model.presentationName = ToWindows1252(name->text());
        say(window, model.finish());
    }
    if (list)
        *list = model.takeList();
    // Every other way out, such as closing the window, counts as Cancel, so callers have three
    // codes to handle.
    return r == WIZ_FINISH || r == WIZ_BACK ? r : WIZ_CANCEL;
}

// What gets copied is the set AttrSetDefault finds in the returned list, that is, the first one
// flagged as default. Back and Cancel skip the copy.
int RangesWizard(HWND window, OBJHANDLE presentation)
{
    OBJectKernel *kernel = PresKernelOf(window);
    OBJHANDLE list = 0;
    const int r = RangesPageRun(window, presentation, &list);
    if (r == WIZ_FINISH)
        if (const OBJHANDLE chosen = AttrSetDefault(kernel, list))
            CopyRangesToPres(kernel, presentation, chosen);
    // Runs for each outcome and only after the copy, as the chosen set is part of the list.
    AttrSetsFree(kernel, list);
    return r;
}

} // extern "C"
