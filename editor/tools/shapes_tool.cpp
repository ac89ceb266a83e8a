#include "editor/tools/shapes_tool.h"
#include "editor/tools/tab_support.h"

#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/idents.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/text_codec.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

constexpr uint8_t kDeselectId = 166;
constexpr uint8_t kPolylineId = 169;
constexpr uint8_t kDiscardId = 185;
// The ids of the tab's own buttons.
constexpr uint8_t kShapeButtonIds[] = {kFitShapeId,     kCentreShapeId,    kDrawShapeId,
                                       kRelocateNodeId, kRelocateObjectId, kUpdateLineId};
constexpr int kPickRadius = 20;
constexpr int kMinSegments = 3;
constexpr int kMaxSegments = 1000;

// Undo operation codes.
constexpr int32_t kDrawnLine = 10;
constexpr int32_t kDrawnBox = 11;
constexpr int32_t kDrawnCircle = 12;
constexpr int32_t kNodeEdit = 14;
constexpr int32_t kObjectEdit = 15;
constexpr int32_t kLengthChange = 16;

double N(double v) { return RoundHalfEven(v); }

const char *const kFieldDefaults[] = {"00", "25", "90", "25", "10", "25", "24"};

const char *const kOptionItems[3][4] = {
    {"No dimension label", "Show dimension label", nullptr, nullptr},
    {"None", "Width", "Height", "Both"},
    {"Radius (m)", "Diameter (m)", "Circumference (m)", "Area (sq m)"},
};

std::string CentiOf(double units) { return TORVUITool::CentiToText(int32_t(N(units))); }

// A dimension caption given a new text, sized to it and ending 4 pixels left
// of its edit again: the label keeps the size of its first text otherwise,
// and a longer one ("Number of segments :") was cut.
void Recaption(QLabel *caption, const QString &text, const QWidget *edit)
{
    if (!caption || !edit)
        return;
    caption->setText(text);
    caption->adjustSize();
    caption->move(edit->x() - caption->width() - 4, caption->y());
}

} // namespace

// --- Parameters ---

void TShapeParms::Parse(const std::string &value)
{
    int position = 1;
    for (int i = 0; i < 7; ++i) {
        const std::string field = NextField(position, '|', value);
        double v = 0;
        bool good = ValidFloat(field, v);
        if (good && i == 0)
            good = v >= 0 && v <= 63 && v == std::floor(v);
        fields_[size_t(i)] = good ? field : kFieldDefaults[i];
    }
}

std::string TShapeParms::Join() const
{
    std::string text;
    // A typed separator would split its field in two and shift every later
    // field into another shape's place: such a field is stored empty, and
    // read back as its default as any damaged field is.
    for (size_t i = 0; i < fields_.size(); ++i)
        text += (i ? "|" : "") + (fields_[i].find('|') == std::string::npos ? fields_[i] : std::string());
    return text;
}

int TShapeParms::Option(int shape) const
{
    int32_t bits = 0;
    if (!ValidInteger(fields_[0], bits))
        bits = 0;
    return (bits >> (2 * shape)) & 3;
}

void TShapeParms::SetOption(int shape, int index)
{
    int32_t bits = 0;
    if (!ValidInteger(fields_[0], bits))
        bits = 0;
    bits = (bits & ~(3 << (2 * shape))) | ((index & 3) << (2 * shape));
    fields_[0] = std::to_string(bits & 63);
}

// --- The model ---

std::optional<double> TShapeModel::ReadDimension(int shape, int which, int circleMeasure,
                                                 const std::string &text, const std::string &caption,
                                                 std::string &error)
{
    Global().TraceText("TShapesTool.ValidParm(" + text + ")");
    const std::string name = caption.size() >= 2 ? caption.substr(0, caption.size() - 2) : caption;
    const std::string refused = "\"" + text + "\" is not an acceptable value for \"" + name + "\".";
    double v = 0;
    if (!ValidFloat(text, v) || !std::isfinite(v)) {
        error = refused + "\r\rDimensions can contain only digits and a decimal point.";
        return std::nullopt;
    }
    error.clear();
    if (shape == skLine && which == 1) {
        if (v < 0)
            v += 360;
        if (!geometry::FitsCoord(v)) {
            error = refused;
            return std::nullopt;
        }
        const int64_t b = int64_t(N(v)) % 360;
        return double(b < 0 ? b + 360 : b);
    }
    if (shape == skCircle && which == 1) {
        const double n = N(v);
        if (n < kMinSegments || n > kMaxSegments) {
            error = refused + "\r\rA circle has " + std::to_string(kMinSegments) + " to " +
                    std::to_string(kMaxSegments) + " segments.";
            return std::nullopt;
        }
        return n;
    }
    if (shape == skCircle) {
        switch (circleMeasure) {
        case 1:
            v /= 2;
            break;
        case 2:
            v = v / std::numbers::pi / 2;
            break;
        case 3:
            v = v >= 0 ? std::sqrt(v / std::numbers::pi) : -1;
            break;
        default:
            break;
        }
    }
    // Lengths, sides and radii are at least one map unit.
    if (!(N(v * 100) >= 1) || !geometry::FitsCoord(v * 100)) {
        error = refused + "\r\rDimensions must be greater than 0.";
        return std::nullopt;
    }
    return v;
}

std::optional<TPoint> TShapeModel::LineEnd(int32_t x, int32_t y, double length, double bearing)
{
    const double theta = double((450 - int64_t(N(bearing))) % 360) * std::numbers::pi / 180;
    const double L = length * 100;
    const double ex = double(x) + N(std::cos(theta) * L);
    const double ey = double(y) + N(std::sin(theta) * L);
    if (!geometry::FitsCoord(ex) || !geometry::FitsCoord(ey))
        return std::nullopt;
    return TPoint(int32_t(ex), int32_t(ey));
}

std::optional<TPoint> TShapeModel::LineStartCentred(int32_t cx, int32_t cy, double length, double bearing)
{
    const double theta = double((450 - int64_t(N(bearing))) % 360) * std::numbers::pi / 180;
    const double h = length * 50;
    const double sx = double(cx) - N(std::cos(theta) * h);
    const double sy = double(cy) - N(std::sin(theta) * h);
    if (!geometry::FitsCoord(sx) || !geometry::FitsCoord(sy))
        return std::nullopt;
    return TPoint(int32_t(sx), int32_t(sy));
}

std::optional<TPoly> TShapeModel::Box(int32_t x, int32_t y, double width, double height)
{
    const double W = N(width * 100), H = N(height * 100);
    if (!geometry::FitsCoord(double(x) + W) || !geometry::FitsCoord(double(y) + H))
        return std::nullopt;
    return GeometryFactory().Rectangle(x, y, int32_t(x + int64_t(W)), int32_t(y + int64_t(H)));
}

std::optional<TPoly> TShapeModel::Circle(int32_t x, int32_t y, double radius, double segments)
{
    const double r = N(radius * 100);
    if (!geometry::FitsCoord(double(x) + r) || !geometry::FitsCoord(double(x) - r) ||
        !geometry::FitsCoord(double(y) + r) || !geometry::FitsCoord(double(y) - r))
        return std::nullopt;
    return GeometryFactory().Circle(x, y, int32_t(r), int(N(segments)));
}

TDimensionLabel TShapeModel::DimensionLabel(const TPoint &a, const TPoint &b, double pageScale)
{
    TDimensionLabel label;
    const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
    const double length = std::hypot(dx, dy) / 100;
    const double angle = std::fabs(dx) < 0.0001 ? 90.0 : N(std::atan(dy / dx) * 180 / std::numbers::pi);
    int32_t size = pageScale > 0 ? int32_t(N(4000 / pageScale)) : 0;
    size += size > 2 ? 4 : 1;
    label.Size = size;
    // At most four significant digits and one decimal: from a thousand
    // metres on the label shows whole metres, an exact half going to the
    // even one as the decimals' halves do.
    const double shown = length >= 1000 ? N(length) : length;
    if (shown >= 10000)
        label.Text = FormatScientific(shown, 3) + "m";
    else
        label.Text = FormatFixed(shown, 1) + "m";
    label.X = a.x / 2 + b.x / 2;
    label.Y = a.y / 2 + b.y / 2;
    label.Escapement = int32_t(angle * 10);
    return label;
}

std::optional<TPoly> TShapeModel::UpdateLine(const TPoly &line, double length)
{
    if (line.Count() < 2)
        return std::nullopt;
    const TPoint first = line.Get(0);
    const TPoint last = line.Get(line.Count() - 1);
    const int64_t d = first.DistanceTo(&last);
    if (d == 0)
        return std::nullopt;
    const double factor = length / double(d);
    const double x = double(first.x) + N((double(last.x) - first.x) * factor);
    const double y = double(first.y) + N((double(last.y) - first.y) * factor);
    if (!geometry::FitsCoord(x) || !geometry::FitsCoord(y))
        return std::nullopt;
    TPoly result = line;
    result.Get(result.Count() - 1) = TPoint(int32_t(x), int32_t(y));
    return result;
}

std::optional<TPoly> TShapeModel::Relocate(const TPoly &poly, const TPoint &picked, int64_t dx, int64_t dy,
                                           bool whole)
{
    TPoly result = poly;
    for (TPoint &p : result.Points.Items()) {
        if (!whole && !(p == picked))
            continue;
        const int64_t x = int64_t(p.x) + dx, y = int64_t(p.y) + dy;
        if (!geometry::FitsCoord(double(x)) || !geometry::FitsCoord(double(y)))
            return std::nullopt;
        p = TPoint(int32_t(x), int32_t(y));
    }
    return result;
}

// --- The tool ---

TShapesTool::TShapesTool(TToolMgr &mgr, uint8_t id) : TClickWaitTool(mgr, id)
{
    parms_.Parse(Global().SettingsKey().GetString("Shape Parms", TShapeParms::kDefault));
}

bool TShapesTool::WriteParms()
{
    const std::string value = parms_.Join();
    const bool stored = Global().SettingsKey().WriteString("Shape Parms", value);
    Global().TraceNote("TShapesTool.WriteParms(" + value + ")");
    return stored;
}

void TShapesTool::BuildUI()
{
    TToolTab *tab = tab_.data();
    if (!tab)
        return;
    filling_ = true;
    TUIBuilder ui(tab);
    const int width = std::max(tab->width(), 220);

    shapeBox_ = ui.AddBox(" Shape ", 0, width, 48);
    const char *const shapeNames[] = {"Line", "Box", "Circle"};
    for (int i = 0; i < 3; ++i) {
        auto *r = ui.New<QRadioButton>(shapeBox_, 8 + i * (width - 16) / 3, 20, (width - 16) / 3 - 4, 20,
                                       shapeNames[i]);
        QObject::connect(r, &QRadioButton::toggled, r, [this, i](bool on) {
            if (on && !filling_)
                SetShape(i);
        });
        shapeRadios_[size_t(i)] = r;
    }

    options_ = ui.AddBox(QString(), ui.Below(shapeBox_), width, 96);
    for (int i = 0; i < 4; ++i) {
        auto *r = new QRadioButton;
        optionRadios_.emplace_back(r);
        QObject::connect(r, &QRadioButton::toggled, r, [this, i](bool on) {
            if (on && !filling_)
                SetOption(i);
        });
    }

    auto *dims = ui.AddBox(" Dimensions ", ui.Below(options_), width, 90);
    first_ = ui.Add<QLineEdit>("edtFirst", dims, -70, 20, 36, 22);
    second_ = ui.Add<QLineEdit>("edtSecond", dims, -70, 52, 36, 22);
    firstCaption_ = ui.AddCaption("Line length (m)", first_, false);
    secondCaption_ = ui.AddCaption("Bearing", second_, false);
    upDown_ = ui.New<QSpinBox>(dims, TUIBuilder::RightOf(second_), 52, 20, 22);
    QObject::connect(first_, &QLineEdit::textEdited, first_, [this](const QString &t) {
        if (!filling_)
            parms_.SetField(2 * shape_ + 1, t.toStdString());
    });
    QObject::connect(second_, &QLineEdit::textEdited, second_, [this](const QString &t) {
        if (!filling_)
            parms_.SetField(2 * shape_ + 2, t.toStdString());
    });
    QObject::connect(upDown_, &QSpinBox::valueChanged, upDown_, [this](int v) {
        if (filling_ || !second_)
            return;
        second_->setText(QString::number(v));
        parms_.SetField(2 * shape_ + 2, std::to_string(v));
    });

    auto *actions = ui.New<QWidget>(nullptr, 0, ui.Below(dims), width, 42);
    const int half = (width - 24) / 2;
    AddButton(ui, kCentreShapeId, actions, 8, 8, half);
    AddButton(ui, kDrawShapeId, actions, 16 + half, 8, half);

    // The information line wraps onto a second line: a polygon's node count
    // and the prompt after it are wider than the tool page.
    auto *edit = ui.AddBox(" Edit Object ", ui.Below(actions), width, 216);
    info_ = ui.New<QLabel>(edit, 0, 20, 0, 36, " Select an object ...");
    info_->setWordWrap(true);
    info_->setAutoFillBackground(true);
    info_->setStyleSheet("background: #ffffe1");
    easting_ = ui.Add<QLineEdit>("edtEasting", edit, -88, 64, 80, 22);
    ui.AddCaption("Easting", easting_, false);
    northing_ = ui.Add<QLineEdit>("edtNorthing", edit, -88, 92, 80, 22);
    ui.AddCaption("Northing", northing_, false);
    AddButton(ui, kRelocateNodeId, edit, 8, 120, half);
    AddButton(ui, kRelocateObjectId, edit, 16 + half, 120, half);
    length_ = ui.Add<QLineEdit>("edtLineLength", edit, -88, 152, 80, 22);
    ui.AddCaption("Line Length (m)", length_, false);
    AddButton(ui, kUpdateLineId, edit, 8, 180, width - 32);
    for (QLineEdit *e : {easting_.data(), northing_.data(), length_.data()})
        QObject::connect(e, &QLineEdit::textChanged, e, [this] { UpdateButtons(); });

    filling_ = false;
    TORVUITool::BuildUI();
    shapeRadios_[0]->setChecked(true);
    SetShape(skLine);
}

void TShapesTool::Refresh()
{
    if (RefreshTab() && uiBuilt_)
        SelectionChanged(*map_);
}

void TShapesTool::SetShape(int shape)
{
    shape_ = std::clamp(shape, 0, 2);
    ShapeClick();
}

void TShapesTool::ShapeClick()
{
    if (!uiBuilt_ || !options_)
        return;
    filling_ = true;
    const int option = parms_.Option(shape_);
    const char *const captions[] = {" Dimension Label ", " Dimension Labels ", " Measurement "};
    options_->setTitle(captions[shape_]);
    // The items fill the first column, then the second, as a radio group
    // arranges them. Where two columns would cut a caption (the circle's
    // "Circumference (m)" at the tool page's width) the items stand in one
    // column, closer together, in the box's height.
    int count = 0;
    int widest = 0;
    for (size_t i = 0; i < optionRadios_.size(); ++i)
        if (const char *text = kOptionItems[shape_][i]) {
            optionRadios_[i]->setText(text);
            widest = std::max(widest, optionRadios_[i]->sizeHint().width());
            ++count;
        }
    int columns = shape_ == skLine ? 1 : 2;
    const int room = options_->width() - 16;
    if (columns == 2 && widest > room / 2 - 4)
        columns = 1;
    const int rows = (count + columns - 1) / columns;
    const int w = room / columns;
    const int pitch = rows > 2 ? 18 : 24;
    const int top = rows > 2 ? 18 : 20;
    for (size_t i = 0; i < optionRadios_.size(); ++i) {
        QRadioButton *r = optionRadios_[i];
        const char *text = kOptionItems[shape_][i];
        r->setParent(options_);
        r->setVisible(text != nullptr);
        if (!text)
            continue;
        r->setGeometry(8 + int(i) / rows * w, top + int(i) % rows * pitch, w - 4, std::min(pitch, 20));
        r->setChecked(int(i) == option);
    }
    if (shapeRadios_[size_t(shape_)])
        shapeRadios_[size_t(shape_)]->setChecked(true);
    const std::string firstCaption[] = {
        "Line length (m) :", "Width (m) :", std::string(kOptionItems[2][option]) + " :"};
    const char *const secondCaption[] = {"Bearing :", "Height (m) :", "Number of segments :"};
    Recaption(firstCaption_, QString::fromStdString(firstCaption[shape_]), first_);
    Recaption(secondCaption_, secondCaption[shape_], second_);
    upDown_->setVisible(shape_ != skBox);
    if (shape_ == skLine) {
        upDown_->setRange(-360, 720);
        upDown_->setSingleStep(30);
    } else if (shape_ == skCircle) {
        upDown_->setRange(6, 60);
        upDown_->setSingleStep(6);
    }
    first_->setText(QString::fromStdString(parms_.Field(2 * shape_ + 1)));
    second_->setText(QString::fromStdString(parms_.Field(2 * shape_ + 2)));
    int32_t v = 0;
    if (shape_ != skBox && ValidInteger(parms_.Field(2 * shape_ + 2), v))
        upDown_->setValue(v);
    filling_ = false;
    UpdateButtons();
}

void TShapesTool::SetOption(int index)
{
    parms_.SetOption(shape_, index);
    if (shape_ == skCircle)
        Recaption(firstCaption_, QString::fromStdString(std::string(kOptionItems[2][index & 3]) + " :"),
                  first_);
    TellIfSettingsNotStored(WriteParms());
}

bool TShapesTool::GetState(uint8_t id, bool &owned)
{
    if (std::ranges::count(kShapeButtonIds, id) == 0)
        return TORVUITool::GetState(id, owned);
    owned = true;
    if (!shown_ || !map_)
        return false;
    switch (id) {
    case kCentreShapeId:
        return map_->SelectedCount() > 0;
    case kDrawShapeId:
        return true;
    case kRelocateNodeId:
    case kRelocateObjectId:
        return picked_ && easting_ && northing_ && IsNumeric(easting_->text().toStdString()) &&
               IsNumeric(northing_->text().toStdString());
    case kUpdateLineId: {
        double v = 0;
        const std::string t = length_ ? length_->text().toStdString() : std::string();
        return t.size() >= 2 && ValidFloat(t, v) && v > 0.99;
    }
    default:
        return false;
    }
}

void TShapesTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (std::ranges::count(kShapeButtonIds, id) == 0) {
        TORVUITool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (id == kCentreShapeId)
        CentreShape();
    else if (id == kDrawShapeId)
        ArmDraw();
    else if (id == kRelocateNodeId || id == kRelocateObjectId)
        Relocate(id == kRelocateObjectId);
    else if (id == kUpdateLineId)
        UpdateLine();
}

bool TShapesTool::ReadDimensions(double &a, double &b)
{
    if (!first_ || !second_)
        return false;
    std::string error;
    const int measure = parms_.Option(skCircle);
    const std::optional<double> x = TShapeModel::ReadDimension(
        shape_, 0, measure, ToWindows1252(first_->text()), ToWindows1252(firstCaption_->text()), error);
    // A refused dimension takes the focus after its message.
    if (!x) {
        ErrorMessage(error);
        first_->setFocus();
        return false;
    }
    const std::optional<double> y = TShapeModel::ReadDimension(
        shape_, 1, measure, ToWindows1252(second_->text()), ToWindows1252(secondCaption_->text()), error);
    if (!y) {
        ErrorMessage(error);
        second_->setFocus();
        return false;
    }
    a = *x;
    b = *y;
    return true;
}

void TShapesTool::AddLabel(const TPoint &a, const TPoint &b)
{
    const TDimensionLabel label = TShapeModel::DimensionLabel(a, b, map_->GetPageScale());
    const TFontSpec font{"Arial", label.Size, 0};
    const IKrtObject text = map_->NewText(label.Text, label.X, label.Y, &font, IKrtObject());
    map_->SetTextStyle(text, 0, 1, 4, label.Escapement / 10.0);
}

bool TShapesTool::DrawAt(int32_t x, int32_t y)
{
    double a = 0, b = 0;
    if (!map_ || !ReadDimensions(a, b))
        return false;
    // The shape's trace name and undo code, by its kind (0 to 2).
    static const char *const kTraces[] = {"TShapesTool.DrawLine()", "TShapesTool.DrawBox()",
                                          "TShapesTool.DrawCircle)"};
    static const int32_t kCodes[] = {kDrawnLine, kDrawnBox, kDrawnCircle};
    Global().TraceEntry(kTraces[shape_]);
    std::optional<TPoint> end;
    std::optional<TPoly> drawn;
    if (shape_ == skLine)
        end = TShapeModel::LineEnd(x, y, a, b);
    else
        drawn = shape_ == skBox ? TShapeModel::Box(x, y, a, b) : TShapeModel::Circle(x, y, a, b);
    Global().TraceExit(kTraces[shape_]);
    if (end)
        drawn = GeometryFactory().Line(x, y, end->x, end->y);
    if (!drawn) {
        ErrorMessage("The shape would lie outside the map's coordinate range.");
        return false;
    }
    const TPoly &poly = *drawn;
    const int32_t code = kCodes[shape_];
    InUndoStep(*map_, code, [&] {
        map_->AddPolyGeometry(poly, IKrtObject());
        const int option = parms_.Option(shape_);
        if (shape_ == skLine && option == 1) {
            AddLabel(poly.Get(0), poly.Get(1));
        } else if (shape_ == skBox) {
            const int32_t W = int32_t(N(a * 100)), H = int32_t(N(b * 100));
            if (option & 1)
                AddLabel(TPoint(x, y + H), TPoint(x + W, y + H));
            if (option > 1)
                AddLabel(TPoint(x + W, y), TPoint(x + W, y + H));
        }
    });
    return true;
}

bool TShapesTool::CentreShape()
{
    double a = 0, b = 0;
    if (!map_ || map_->SelectedCount() == 0 || !ReadDimensions(a, b))
        return false;
    const TPoint c = map_->GetSelectionBounds().Centre();
    if (shape_ == skLine) {
        const std::optional<TPoint> start = TShapeModel::LineStartCentred(c.x, c.y, a, b);
        return start && DrawAt(start->x, start->y);
    }
    if (shape_ == skBox) {
        const double x = double(c.x) - N(a * 50), y = double(c.y) - N(b * 50);
        if (x < std::numeric_limits<int32_t>::min() || y < std::numeric_limits<int32_t>::min())
            return false;
        return DrawAt(int32_t(x), int32_t(y));
    }
    return DrawAt(c.x, c.y);
}

void TShapesTool::ArmDraw()
{
    double a = 0, b = 0;
    if (!map_ || !ReadDimensions(a, b)) {
        // Refused while a shape already waited: the line command was taken
        // only for the cursor, so the map's next click starts no line.
        if (active_ && map_)
            map_->SetCommand(ToolIdToCommand(kDeselectId));
        SetActive(false);
        return;
    }
    // The shape is drawn all the same; only the next start loses its values.
    TellIfSettingsNotStored(WriteParms());
    // The drawing cursor's command first: the tool waits from then on, so
    // that only a later change of command ends the wait.
    map_->SetCommand(ToolIdToCommand(kPolylineId));
    SetActive(true);
}

void TShapesTool::MapMouse(TPMap &map)
{
    TORVUITool::MapMouse(map);
    if (&map != map_ || !shown_)
        return;
    const TMouseEventArgs args = map.MouseArgs;
    if (args.EventId == kMouseRightDown) {
        SetActive(false);
        return;
    }
    if (active_ && args.EventId == kMouseLeftDown) {
        SetActive(false);
        map.SetCommand(ToolIdToCommand(kDeselectId));
        DrawAt(args.X, args.Y);
        return;
    }
    // Vertex picking on the one selected line or polygon.
    if (!uiBuilt_ || edited_.Count() == 0 || map.SelectedCount() != 1 || !easting_)
        return;
    const TPoint pointer(args.X, args.Y);
    const TPoint *nearest = edited_.Points.Nearest(pointer);
    const int64_t reach = int64_t(N(kPickRadius * std::fabs(map.MapUnitsPerPixel())));
    if (nearest && nearest->DistanceTo(&pointer) < reach) {
        if (args.EventId == kMouseLeftDown) {
            picked_ = *nearest;
            easting_->setText(QString::fromStdString(CentiToText(nearest->x)));
            northing_->setText(QString::fromStdString(CentiToText(nearest->y)));
        } else if (!picked_) {
            easting_->setText(QString::fromStdString(CentiToText(nearest->x)));
            northing_->setText(QString::fromStdString(CentiToText(nearest->y)));
        }
        const QString colour = picked_ ? "color: palette(window-text)" : "color: rgb(192, 192, 192)";
        easting_->setStyleSheet(colour);
        northing_->setStyleSheet(colour);
    } else if (!picked_) {
        easting_->setStyleSheet("color: palette(window)");
        northing_->setStyleSheet("color: palette(window)");
    }
    UpdateButtons();
}

IKrtObject TShapesTool::SelectedPoly() const
{
    if (!map_ || map_->SelectedCount() != 1)
        return {};
    TMapEnumerator selected(map_->GetSelected());
    const IKrtObject o = selected.Next();
    if (o && (o.ObjectType() == otPolyline || o.ObjectType() == otPolygon))
        return o;
    return {};
}

void TShapesTool::SelectionChanged(TPMap &map)
{
    if (&map != map_ || !shown_ || !uiBuilt_)
        return;
    SetActive(false);
    edited_ = TPoly();
    const IKrtObject o = SelectedPoly();
    if (o) {
        edited_ = TPoly(o.ObjectType() == otPolygon);
        FromKrtPoly(edited_, o.Poly());
    }
    if (edited_.Count() > 0) {
        std::string text = edited_.Closed ? " Polygon : " : " Line : ";
        if (edited_.Count() > 1)
            text += std::to_string(edited_.Count()) + " nodes. Select a node ...";
        info_->setText(QString::fromStdString(text));
    } else
        info_->setText(" Select an object ...");
    // A vertex picked on another object is no vertex of this one: Relocate
    // would move this object by that vertex's offset. It stays only while
    // the object chosen has it (the same object again, or a neighbour that
    // shares it).
    const std::vector<TPoint> &points = edited_.Points.Items();
    if (edited_.Count() == 0 || (picked_ && std::ranges::find(points, *picked_) == points.end())) {
        easting_->clear();
        northing_->clear();
        picked_.reset();
    }
    if (edited_.Count() == 2)
        length_->setText(QString::fromStdString(CentiOf(double(edited_.Get(0).DistanceTo(&edited_.Get(1))))));
    else
        length_->clear();
    UpdateButtons();
}

IKrtObject TShapesTool::ReplaceObject(const IKrtObject &old, const TPoly &poly, int32_t dx, int32_t dy)
{
    const IKrtObject layer = map_->GetObject(old.hLayer());
    const int32_t group = old.hGroup();
    const TCarriedIdentifier identifiers[2] = {TCarriedIdentifier::Of(*map_, old, true),
                                               TCarriedIdentifier::Of(*map_, old, false)};
    map_->SetCommand(ToolIdToCommand(kDiscardId));
    for (const TCarriedIdentifier &c : identifiers)
        c.DropOldLabel(*map_);
    const IKrtObject added = map_->AddPolyGeometry(poly, layer);
    if (added) {
        // A member of a group chosen alone stays a member (of the group
        // still there: one emptied by the discard may be gone).
        if (group)
            if (const IKrtObject g = map_->GetObject(group); g && g.ObjectType() == otGroup)
                map_->AddToGroup(added, g);
        const auto move = [dx, dy](TLabelLook &look) {
            if (geometry::FitsCoord(double(look.X) + dx) && geometry::FitsCoord(double(look.Y) + dy)) {
                look.X += dx;
                look.Y += dy;
            }
        };
        identifiers[0].GiveTo(*map_, added, true, move);
        identifiers[1].GiveTo(*map_, added, false, move);
    }
    return added;
}

bool TShapesTool::Relocate(bool whole)
{
    const IKrtObject o = SelectedPoly();
    if (!o || !picked_ || !easting_ || !northing_)
        return false;
    const std::optional<int32_t> e = TextToCenti(easting_->text().toStdString());
    const std::optional<int32_t> n = TextToCenti(northing_->text().toStdString());
    if (!e || !n) {
        QLineEdit *refused = e ? northing_ : easting_;
        ErrorMessage("\"" + ToWindows1252(refused->text()) + "\" is not a numeric value.");
        refused->setFocus();
        return false;
    }
    TPoly poly(o.ObjectType() == otPolygon);
    FromKrtPoly(poly, o.Poly());
    // In 64 bits: a vertex moved from one end of the coordinates to the
    // other is shifted by more than 32 bits hold.
    const std::optional<TPoly> moved =
        TShapeModel::Relocate(poly, *picked_, int64_t(*e) - picked_->x, int64_t(*n) - picked_->y, whole);
    if (!moved) {
        ErrorMessage("The object would lie outside the map's coordinate range.");
        return false;
    }
    // Coordinates typed as the object already stands (the picked vertex's
    // own, or a vertex the object does not have) move nothing: the object
    // stays as it is, with no step and no change to save.
    if (moved->Points.Items() == poly.Points.Items()) {
        picked_.reset();
        return false;
    }
    // The labels go with the whole object; a moved node leaves them.
    const int32_t dx = whole ? int32_t(int64_t(*e) - picked_->x) : 0;
    const int32_t dy = whole ? int32_t(int64_t(*n) - picked_->y) : 0;
    InUndoStep(*map_, whole ? kObjectEdit : kNodeEdit, [&] { ReplaceObject(o, *moved, dx, dy); });
    picked_.reset();
    return true;
}

bool TShapesTool::UpdateLine()
{
    const IKrtObject o = SelectedPoly();
    if (!o || o.ObjectType() != otPolyline || !length_)
        return false;
    double metres = 0;
    if (!ValidFloat(length_->text().toStdString(), metres) || !(metres > 0)) {
        ErrorMessage("\"" + ToWindows1252(length_->text()) + "\" is not a numeric value.");
        length_->setFocus();
        return false;
    }
    TPoly line(false);
    FromKrtPoly(line, o.Poly());
    if (line.Count() >= 2 && line.Get(0) == line.Get(line.Count() - 1)) {
        ErrorMessage("The line's first and last points are the same: its length cannot be set.");
        return false;
    }
    const std::optional<TPoly> changed = TShapeModel::UpdateLine(line, metres * 100);
    if (!changed) {
        ErrorMessage("The line would leave the map's coordinate range.");
        return false;
    }
    // A line that already has the length stays as it is.
    if (changed->Points.Items() == line.Points.Items())
        return false;
    InUndoStep(*map_, kLengthChange, [&] {
        if (const IKrtObject added = ReplaceObject(o, *changed))
            added.PutIsSelected(true);
        map_->UpdateSelectionTypes();
    });
    return true;
}
