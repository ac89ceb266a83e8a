#include "editor/tools/streets_tool.h"

#include "editor/exchange/exchange_widgets.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/collation.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int32_t kStreetLayer = 10;
constexpr int32_t kOtherStreetLayer = 1000;
constexpr int kZoomOutSteps = 3;
constexpr size_t kLongestPart = 99;

const char *const kGenericWords[] = {
    "(track)", "avenue", "close",  "court",  "crescent", "drive",   "elevated", "ffordd", "gardens",
    "green",   "grove",  "lay-by", "little", "parade",   "passage", "place",    "posts",  "roundabout",
    "square",  "street", "stryd",  "subway", "terrace",  "track",   "underpass"};

} // namespace

bool TStreetsTool::GetState(uint8_t id, bool &owned)
{
    owned = id == id_;
    return owned;
}

std::string TStreetsTool::SwapLanguages(const std::string &name)
{
    const size_t slash = name.find('/');
    if (slash == std::string::npos)
        return name;
    if (name.back() == '/')
        return name.substr(0, name.size() - 1);
    return name.substr(slash + 1, kLongestPart) + "/" + name.substr(0, slash);
}

bool TStreetsTool::IsStreetName(const std::string &name)
{
    const std::string lower = AsciiFolded(name);
    if (lower.size() < 5 || lower.find("(um)") != std::string::npos ||
        lower.find("cycle") != std::string::npos)
        return false;
    return std::find(std::begin(kGenericWords), std::end(kGenericWords), lower) == std::end(kGenericWords);
}

std::vector<std::pair<std::string, int32_t>> TStreetsTool::StreetNames() const
{
    std::vector<std::pair<std::string, int32_t>> names;
    if (!map_)
        return names;
    IKrtObject layer = map_->GetLayerByNumber(kStreetLayer);
    if (!layer)
        layer = map_->GetLayerByNumber(kOtherStreetLayer);
    if (!layer)
        return names;
    const bool bilingual = Global().GetOption(kOptionReverseBilingualNames);
    ForEachObject(map_->GetLayerObjects(layer), [&](const IKrtObject &o) {
        if (o.ObjectType() != 3)
            return true;
        std::string name = StripBlanks(o.Text().Text());
        if (bilingual)
            name = StripBlanks(SwapLanguages(name));
        if (IsStreetName(name))
            names.emplace_back(name, o.hObject());
        return true;
    });
    // As a sorted list box orders its items: by the language's word rules,
    // without case, so that "\xC9ire Road" stands among the names of E.
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
        return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0;
    });
    return names;
}

void TStreetsTool::BuildUI()
{
    TUIBuilder ui(tab_);
    auto *searchBox = ui.New<QGroupBox>(nullptr, 0, 4, 0, 60, " Search ");
    search_ = ui.Add<QLineEdit>("edtStreet", searchBox, 40, 24, std::max(60, searchBox->width() - 48), 22);
    // The caption keeps its whole text ("Street :" is wider than the 40
    // pixels left of the edit).
    ui.AddCaption("Street", search_, false);
    auto *panel =
        ui.New<QWidget>(nullptr, 0, TUIBuilder::Below(searchBox) + 4, 0,
                        std::max(100, (tab_ ? tab_->height() : 400) - TUIBuilder::Below(searchBox) - 8));
    if (tab_)
        tab_->Stretch(panel, 8);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = AddToLayout<QListWidget>(layout);
    list_->setObjectName("lstStreets");
    QObject::connect(search_.data(), &QLineEdit::textEdited,
                     [this](const QString &text) { Search(ToWindows1252(text)); });
    // The list's click zooms: a name clicked, or one chosen with the keys
    // (a press that changes the name zooms at its click, the search's
    // choice by itself).
    QObject::connect(list_.data(), &QListWidget::itemClicked, [this] { Locate(); });
    QObject::connect(list_.data(), &QListWidget::itemSelectionChanged, [this] {
        if (!searching_ && QApplication::mouseButtons() == Qt::NoButton && list_->currentItem() &&
            list_->currentItem()->isSelected())
            Locate();
    });
    TORVUITool::BuildUI();
}

void TStreetsTool::Refresh()
{
    TORVUITool::Refresh();
    if (!map_ || !list_)
        return;
    Global().TraceNote("TStreetsTool.Refresh()");
    if (search_)
        search_->clear();
    FillList();
}

void TStreetsTool::FillList()
{
    if (!list_)
        return;
    list_->clear();
    for (const auto &[name, handle] : StreetNames()) {
        auto *item = new QListWidgetItem(FromWindows1252(name), list_);
        item->setData(Qt::UserRole, handle);
    }
}

bool TStreetsTool::Search(const std::string &text)
{
    if (!list_ || text.empty())
        return false;
    // Either case of every letter, those beyond ASCII too (the names are
    // Windows-1252 texts): "SR\xC1" finds "Sr\xE1id".
    const QString wanted = FromWindows1252(text);
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->text().startsWith(wanted, Qt::CaseInsensitive)) {
            searching_ = true;
            list_->setCurrentRow(i);
            searching_ = false;
            QApplication::processEvents();
            Locate();
            return true;
        }
    }
    return false;
}

void TStreetsTool::Locate()
{
    if (!map_ || !list_ || !list_->currentItem())
        return;
    const IKrtObject label = map_->GetObject(list_->currentItem()->data(Qt::UserRole).toInt());
    if (label && label.ObjectType() == otText) {
        map_->ZoomToObject(label, kZoomOutSteps);
        return;
    }
    // The label went after the list was filled (deleted, cut): its handle
    // names no text, whose bounds would send the view off the map. The view
    // stays, and the names are read again once the list's own signal that
    // asked for this is over.
    QMetaObject::invokeMethod(
        list_.data(), [this] { FillList(); }, Qt::QueuedConnection);
}
