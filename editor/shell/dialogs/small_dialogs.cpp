/*
 * Builds four small windows of the editor together with the functions that do their reckoning. The
 * About box and the support form run modally through Execute, while the debug window and the
 * symbol picker are shown with show() and stay on top. In the picker a font name becomes a table
 * row, and the drawing, the box height and the hit test all work from that row and the paint box
 * width, so their column arithmetic has to agree. Callers share one picker through the static
 * ShowFor, and its Target receives the picked character.
 */
#include "editor/shell/dialogs/small_dialogs.h"

#include "platform/modal_dialog.h"

#include "editor/shell/geometry/points_tree.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/asc_reader.h"
#include "editor/shell/support/button_row.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/text_routines.h"

#include "platform/ascii_case.h"
#include "platform/text_codec.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <random>

// --- About box -----------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> AboutVersions(const std::string &folder)
{
    std::vector<std::pair<std::string, std::string>> out = {{"Orvane Standard :", "Version 5.61"}};
    const std::pair<const char *, const char *> files[] = {{"Configuration File :", "Config.ini"},
                                                           {"OS DXF File :", "OS DXF.ini"},
                                                           {"OS MasterMap File :", "MasterMap.ini"},
                                                           {"OS VectorMap File :", "VectorMap.ini"}};
    for (const auto &[item, file] : files) {
        std::string version = "Not present";
        TASCReader reader;
        // The name is appended without a separator, so the folder must already end in one. An
        // empty folder skips the reading, since the bare name would be looked up in the current
        // directory.
        if (!folder.empty() && reader.Open(folder + file)) {
            std::string line;
            reader.ReadLine(line);
            // The search is case-sensitive and drops what precedes the word: a first line ";
            // Version 2.10" is listed as "Version 2.10", cut at 99 characters.
            const size_t at = line.find("Version");
            if (at != std::string::npos)
                version = line.substr(at, 99);
        }
        out.emplace_back(item, version);
    }
    return out;
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle("About Orvane Standard");
    auto *layout = new QVBoxLayout(this);
    auto *product = new QLabel("Orvane Digital Map Editor", this);
    QFont big = product->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    product->setFont(big);
    layout->addWidget(product);
    versions_ = new QTreeWidget(this);
    versions_->setObjectName("lstVersions");
    versions_->setColumnCount(2);
    versions_->setHeaderHidden(true);
    versions_->setRootIsDecorated(false);
    layout->addWidget(versions_);
    layout->addWidget(new QLabel("Vorn Technology", this));
    layout->addWidget(new QLabel("Tel : 01234 567890", this));
    layout->addWidget(new QLabel("Map control supplied by KRT", this));
    layout->addWidget(ClickButton("OK", this, &QDialog::accept, true), 0, Qt::AlignRight);
}

void TAboutBox::FormShow() { ShowVersions(AboutVersions(Global().CommonDataFolder())); }

void TAboutBox::ShowVersions(const std::vector<std::pair<std::string, std::string>> &versions)
{
    // FormShow may run more than once on the same box, and without this the rows would pile up.
    versions_->clear();
    for (const auto &[item, version] : versions)
        versions_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{FromWindows1252(item), FromWindows1252(version)}));
    // The list as wide and as high as its names and versions need, so that
    // none is cut and no scroll bar shows.
    // (The item view's public size hints: the tree's own are protected.)
    const QAbstractItemView &view = *versions_;
    // Measured after the rows are in, because the size hints come from them. The frame counts
    // twice, once for each side.
    int width = 2 * versions_->frameWidth();
    for (int c = 0; c < versions_->columnCount(); ++c) {
        versions_->setColumnWidth(c, view.sizeHintForColumn(c));
        width += view.sizeHintForColumn(c);
    }
    int height = 2 * versions_->frameWidth();
    for (int r = 0; r < versions_->topLevelItemCount(); ++r)
        height += view.sizeHintForRow(r);
    versions_->setMinimumSize(width, height);
}

int TAboutBox::Execute()
{
    // Filled before the dialog is shown, so that the list's minimum size is already set when the
    // layout is made.
    FormShow();
    return RunModalDialog(*this, 0);
}

// --- Support form ----------------------------------------------------------------------

TfrmSupport::TfrmSupport(QWidget *parent) : QDialog(parent)
{
    setWindowTitle("Vorn Support Software Installation");
    auto *layout = new QVBoxLayout(this);
    auto *action = new QLabel("Click \"Ok\" to link to the Vorn Remote Support service.", this);
    auto *info =
        new QLabel("To use this service you must be a registered Vorn Support customer and your PC must "
                   "have a broadband internet connection. Refer to your User Manual for details.",
                   this);
    info->setWordWrap(true);
    layout->addWidget(action);
    layout->addWidget(info);
    AddButtonRow(layout, {ClickButton("Ok", this, &QDialog::accept, true),
                          ClickButton("Cancel", this, &QDialog::reject)});
}

int TfrmSupport::Execute() { return RunModalDialog(*this, 0); }

// --- Debug tools -----------------------------------------------------------------------

std::optional<int> DebugPointCount(const std::string &text)
{
    std::string t = text;
    // For a text of spaces only, the search gives npos and everything is erased. The next line
    // then gets npos + 1, which is 0, and erases from the start of an empty string.
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    // At most six digits keep std::stoi within int, so it cannot throw. Signs and decimal points
    // are refused, while leading zeros count towards the six: "010000" passes as 10000, "0000010"
    // does not.
    bool digits = !t.empty() && t.size() <= 6 && std::all_of(t.begin(), t.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    const int n = digits ? std::stoi(t) : 0;
    if (!digits || n < 1 || n > 10000) {
        ErrorMessage("Number of Points must be a whole number from 1 to 10000.");
        return std::nullopt;
    }
    return n;
}

int32_t TestPointsTree(TPMap &map, int count, uint32_t seed)
{
    // The same seed repeats the same points, so a trial can be run again.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> coordinate(4000000, 4999999);
    TPointsTree tree;
    std::vector<IKrtObject> objects;
    // The tree keeps pointers to the elements of this vector. Room for all of them is reserved
    // first, because a reallocation in push_back would leave the earlier pointers dangling. The
    // max keeps a negative count from becoming a huge size.
    objects.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const int32_t x = coordinate(random);
        const int32_t y = coordinate(random);
        const IKrtObject o = map.AddPolyGeometry(
            GeometryFactory().Rectangle(x - 1000, y - 1000, x + 1000, y + 1000), IKrtObject());
        // A square that the map did not make enters neither the vector nor the tree, so the
        // nearest node stands for an existing object.
        if (!o)
            continue;
        // Stored before the tree gets its address: it must be the element's address, not that of
        // the local o, which ends with this pass.
        objects.push_back(o);
        tree.Add(TPoint(x, y), &objects.back());
    }
    const TPointsTreeNode *nearest = tree.Nearest(TPoint(4500000, 4500000));
    if (!nearest || !nearest->Data)
        return 0;
    const IKrtObject &chosen = *static_cast<IKrtObject *>(nearest->Data);
    chosen.PutIsSelected(true);
    return chosen.hObject();
}

TfrmDebug::TfrmDebug(QWidget *parent) : TPopupForm(parent)
{
    setWindowTitle("Debug Tools");
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->addTab(new QWidget(pages), "General");
    auto *trials = new QWidget(pages);
    auto *tl = new QHBoxLayout(trials);
    tl->addWidget(new QLabel("Number of Points :", trials));
    count_ = new QLineEdit("10", trials);
    count_->setObjectName("txtPoints");
    tl->addWidget(count_);
    tl->addWidget(ClickButton("Test Points Tree", this, [this] { TestClick(); }));
    pages->addTab(trials, "Trials");
    layout->addWidget(pages);
}

void TfrmDebug::ShowForMap(TPMap *map)
{
    map_ = map;
    show();
    raise();
}

void TfrmDebug::TestClick()
{
    if (!map_)
        return;
    const std::optional<int> n = DebugPointCount(count_->text().toStdString());
    if (!n) {
        // The refused count is where the typing goes next: the window comes
        // back with the keyboard, which the closed box may have left with
        // the main window.
        count_->setFocus();
        // With the whole text selected, the next typing replaces the refused count.
        count_->selectAll();
        raise();
        activateWindow();
        return;
    }
    // The objects' order of addition only matters for ties; any seed does.
    LastSelected = TestPointsTree(*map_, *n, std::random_device()());
}

// --- Symbol picker -----------------------------------------------------------------------

namespace {

// Each row holds name, first code, last code, point size, cell width and cell height. A name
// matches as a prefix and the first match wins, so a shorter name must stand before the longer
// ones that begin with it: with the Extension row first, "GORM Symbols" would find the wrong font.
const char *const kSymbolFonts[] = {
    "GORM Symbols,51,180,12,48,32", "GORM Symbols Extension,65,88,12,48,48", "Wingdings,33,254,16,36,32",
    "Wingdings 2,33,248,16,36,32",  "Wingdings 3,33,240,16,36,32",           "Webdings,33,255,16,36,32",
};

} // namespace

std::optional<TSymbolFontRow> FindSymbolFont(const std::string &name)
{
    // An empty name is a prefix of every row and would otherwise find the first one.
    if (name.size() < 4)
        return std::nullopt;
    for (const char *row : kSymbolFonts) {
        const std::string text = row;
        if (!EqualNoCase(std::string_view(text).substr(0, name.size()), name))
            continue;
        // The position is shared by the six calls below, so they must stay in the order of the
        // row's fields.
        int at = 1;
        TSymbolFontRow r;
        r.Name = NextField(at, ',', text);
        r.First = std::stoi(NextField(at, ',', text));
        r.Last = std::stoi(NextField(at, ',', text));
        r.Size = std::stoi(NextField(at, ',', text));
        r.CellWidth = std::stoi(NextField(at, ',', text));
        r.CellHeight = std::stoi(NextField(at, ',', text));
        return r;
    }
    return std::nullopt;
}

int SymbolColumns(const TSymbolFontRow &row, int paintWidth)
{
    // A width of 238 with cells of 36 gives 264 / 36 = 7 columns. At least 1 is returned, because
    // SymbolHeight divides by the result.
    return std::max(1, (paintWidth + 30 - 4) / row.CellWidth);
}

int SymbolHeight(const TSymbolFontRow &row, int columns)
{
    // Dividing the distance from first to last code, not their number, avoids an empty row when
    // the last one is full: codes 51 to 180 in 5 columns give 129 / 5 + 1 = 26 rows.
    return ((row.Last - row.First) / columns + 1) * row.CellHeight;
}

int SymbolCodeAt(const TSymbolFontRow &row, int columns, int x, int y)
{
    // Division rounds towards zero, so a slightly negative position would otherwise count as the
    // first row or column.
    if (x < 0 || y < 0)
        return -1;
    const int column = x / row.CellWidth;
    // With 7 columns of 36 by 32 and first code 33, a click at (80, 40) is in column 2 of row 1: 7
    // + 33 + 2 = 42.
    int code = (y / row.CellHeight) * columns + row.First + column;
    // The column count may round down, leaving a strip to the right of the last full column. A
    // click there belongs to the last column; without the step back it would give the first code
    // of the next row.
    if (column == columns)
        --code;
    return code <= row.Last ? code : -1;
}

std::vector<std::pair<int, int>> SymbolCells(const TSymbolFontRow &row, int paintWidth)
{
    const int w = paintWidth + 30;
    std::vector<std::pair<int, int>> cells;
    int x = 4, y = 4;
    for (int code = row.First; code <= row.Last; ++code) {
        cells.emplace_back(x, y);
        // Wraps when the cell after this one would pass the right edge. For width 238 and cells of
        // 36 the limit is 268: from x = 184 the row goes on to 220, where 292 is too far, which
        // makes the 7 columns of SymbolColumns.
        if (x + 2 * row.CellWidth > w) {
            x = 4;
            y += row.CellHeight;
        } else
            x += row.CellWidth;
    }
    return cells;
}

// The picker's drawing surface. It keeps no state of its own: it reads the row from the form at
// each paint and hands clicks back to it, so the form must outlive it, as its parent does.
class TCharSetBox : public QWidget {
public:
    explicit TCharSetBox(TfrmCharSet &form, QWidget *parent) : QWidget(parent), form_(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!form_.row_)
            return;
        const TSymbolFontRow &row = *form_.row_;
        QFont font(QString::fromStdString(row.Name));
        font.setPointSize(row.Size);
        p.setFont(font);
        p.setPen(Qt::black);
        // The same width that Columns() uses, so a click is reckoned with the columns drawn here.
        // The cells come in code order, so cell i shows code First + i.
        const auto cells = SymbolCells(row, width());
        for (size_t i = 0; i < cells.size(); ++i)
            p.drawText(QRect(cells[i].first, cells[i].second, row.CellWidth, row.CellHeight), Qt::AlignLeft,
                       FromWindows1252(std::string(1, char(row.First + int(i)))));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        form_.ClickAt(at.x(), at.y());
    }

private:
    TfrmCharSet &form_;
};

TfrmCharSet::TfrmCharSet(QWidget *parent) : TPopupForm(parent)
{
    setWindowTitle("Choose a symbol ...");
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    scroll_ = new QScrollArea(this);
    box_ = new TCharSetBox(*this, scroll_);
    // This width fixes the number of columns; ShowFor later changes only the height. The scroll
    // area leaves its widget's size alone by default.
    box_->resize(238, 100);
    scroll_->setWidget(box_);
    layout->addWidget(scroll_);
}

namespace {
// The pointer clears itself when the picker is destroyed, for instance along with its parent
// window, and the next request then makes a new one.
QPointer<TfrmCharSet> &ThePicker()
{
    static QPointer<TfrmCharSet> picker;
    return picker;
}
} // namespace

void TfrmCharSet::ShowFor(const std::string &fontName, QWidget *target)
{
    QPointer<TfrmCharSet> &picker = ThePicker();
    // A font without a row never creates a picker, but an existing one still gets the call below,
    // which hides it.
    const bool symbols = FindSymbolFont(fontName).has_value();
    if (!picker) {
        if (!symbols)
            return;
        picker = new TfrmCharSet(target ? target->window() : nullptr);
    }
    // Null for a target that is not a plain text edit; ClickAt then ignores clicks.
    picker->Target = qobject_cast<QPlainTextEdit *>(target);
    picker->ShowFor(fontName);
}

int TfrmCharSet::Columns() const { return row_ ? SymbolColumns(*row_, box_->width()) : 0; }

void TfrmCharSet::ShowFor(const std::string &fontName)
{
    // Set before anything is measured, since Columns() gives 0 without a row and SymbolHeight
    // would divide by it.
    row_ = FindSymbolFont(fontName);
    if (!row_) {
        hide();
        return;
    }
    box_->resize(box_->width(), SymbolHeight(*row_, Columns()));
    show();
    box_->update();
}

void TfrmCharSet::ClickAt(int x, int y)
{
    if (!row_ || !Target)
        return;
    const int code = SymbolCodeAt(*row_, Columns(), x, y);
    if (code < 0)
        return;
    // In this mode the pick replaces the whole text and ends the choice; otherwise picks are
    // inserted at the cursor one after another.
    if (CloseAfterPick)
        Target->clear();
    // The symbol fonts keep their glyphs at their codes: the text takes the
    // code's Windows-1252 character.
    Target->insertPlainText(FromWindows1252(std::string(1, char(code))));
    if (CloseAfterPick)
        close();
}
