#include "editor/exchange/csv_import.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/parser.h"
#include "editor/shell/support/paths.h"

#include "platform/wait_cursor.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

constexpr size_t kCheckedBytes = 256;
constexpr int kAskFromCategories = 9;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return char(std::tolower(uint8_t(c))); });
    return text;
}

std::vector<std::string> Split(const std::string &line, char separator)
{
    TParser parser;
    parser.SetSeparator(separator);
    parser.SetText(line);
    std::vector<std::string> cells;
    while (parser.Next())
        cells.push_back(parser.Token());
    return cells;
}

std::string NumberText(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

} // namespace

bool ReadTextLines(const std::string &fileName, std::vector<std::string> &lines)
{
    lines.clear();
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const std::string all(bytes.constData(), size_t(bytes.size()));
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find_first_of("\r\n", start);
        lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return true;
}

std::string TCSVImportModel::BaseName(const std::string &fileName)
{
    const std::string name = ExtractFileName(fileName);
    const size_t dot = name.find('.');
    return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

bool TCSVImportModel::Activate(const std::string &fileName, bool show)
{
    fileName_ = fileName;
    refusal_.clear();
    sample_.clear();
    columns_ = 0;
    header_ = false;
    Records.clear();

    // The first line of the first bytes: before its CR or LF, or all of them.
    std::string first;
    QFile file(QString::fromStdString(fileName));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(qint64(kCheckedBytes));
        first.assign(bytes.constData(), size_t(bytes.size()));
        first = first.substr(0, first.find_first_of("\r\n"));
    }
    bool valid = !first.empty();
    for (char c : first)
        valid = valid && ((uint8_t(c) >= 0x20 && uint8_t(c) <= 0x7A) || c == '\t');
    if (valid) {
        separator_ = first.find('\t') != std::string::npos  ? '\t'
                     : first.find(';') != std::string::npos ? ';'
                     : first.find(',') != std::string::npos ? ','
                                                            : '\0';
        valid = separator_ != '\0';
    }
    if (!valid) {
        refusal_ = "The file \"" + fileName +
                   "\" is not a valid CSV format file.\r\rThe file must be an ASCII file with "
                   "recognised column separators (commas, tabs or semicolons).";
        Global().TraceError(refusal_);
        if (show)
            ErrorMessage(refusal_);
        return false;
    }
    const size_t letters = size_t(std::count_if(
        first.begin(), first.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }));
    header_ = letters * 2 > first.size();

    std::vector<std::string> lines;
    ReadTextLines(fileName, lines);
    for (size_t i = 0; i < lines.size() && i < 3; ++i) {
        sample_.push_back(Split(lines[i], separator_));
        columns_ = std::max(columns_, int(sample_.back().size()));
    }
    for (auto &row : sample_)
        row.resize(size_t(columns_));
    return true;
}

std::string TCSVImportModel::ColumnText(int column) const
{
    if (column < 1)
        return {};
    if (header_ && !sample_.empty() && size_t(column) <= sample_[0].size())
        return sample_[0][size_t(column - 1)];
    return "Column " + std::to_string(column);
}

std::string TCSVImportModel::FormatText(int columnCount, const TCSVColumns &columns)
{
    char buffer[3];
    std::string text;
    std::snprintf(buffer, sizeof buffer, "%02X", std::clamp(columnCount, 0, 255));
    text += buffer;
    for (int c : columns) {
        std::snprintf(buffer, sizeof buffer, "%02X", std::clamp(c, 0, 255));
        text += buffer;
    }
    return text;
}

bool TCSVImportModel::ParseFormat(const std::string &text, TCSVColumns &columns) const
{
    auto hex = [&](size_t at, int &value) {
        if (at + 2 > text.size())
            return false;
        unsigned v = 0;
        for (size_t i = at; i < at + 2; ++i) {
            const char c = text[i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        value = int(v);
        return true;
    };
    int count = 0;
    if (!hex(0, count) || count != columns_ || text.size() < 12)
        return false;
    TCSVColumns parsed{};
    for (size_t i = 0; i < 5; ++i)
        if (!hex(2 + 2 * i, parsed[i]) || parsed[i] > columns_)
            return false;
    columns = parsed;
    return true;
}

bool TCSVImportModel::ReadRows(TPMap &map, const TCSVColumns &columns)
{
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName_, lines)) {
        ErrorMessage("The file \"" + fileName_ + "\" cannot be read.");
        return false;
    }
    TCoordinator coordinator(map.GridSystem());
    bool first = true;
    for (size_t i = header_ ? 1 : 0; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(" \t") == std::string::npos)
            continue;
        const std::vector<std::string> cells = Split(lines[i], separator_);
        auto cell = [&](TCSVColumn which) -> std::string {
            const int c = columns[which];
            return c >= 1 && size_t(c) <= cells.size() ? cells[size_t(c - 1)] : std::string();
        };
        TParser number;
        double x = 0, y = 0;
        number.SetText(cell(ccEasting));
        if (number.Next() && number.IsNumber())
            x = number.Value();
        number.SetText(cell(ccNorthing));
        if (number.Next() && number.IsNumber())
            y = number.Value();
        if (first) {
            first = false;
            if (!coordinator.CheckSample(x, y)) {
                Records.clear();
                return false;
            }
        }
        coordinator.Convert(x, y);
        if (coordinator.X == 0 && coordinator.Y == 0) {
            ErrorMessage("Invalid coordinates \"" + NumberText(x) + " : " + NumberText(y) +
                         "\" have been ignored.");
            continue;
        }
        TCSVRec rec;
        rec.X = coordinator.X;
        rec.Y = coordinator.Y;
        rec.HasIdentifier = columns[ccIdent] > 0;
        rec.Identifier = cell(ccIdent);
        rec.Description = cell(ccDescr);
        rec.HasCategory = columns[ccCategory] > 0;
        rec.Category = cell(ccCategory);
        Records.push_back(std::move(rec));
    }
    return true;
}

void TCSVImportModel::Draw(TPMap &map, const TCSVColumns &columns, char marker, int32_t markerSize)
{
    // The layers by lower-case name, existing ones first.
    std::map<std::string, IKrtObject> layers;
    {
        TMapEnumerator all(map.Control().MapLayers());
        while (const IKrtObject l = all.Next())
            layers.emplace(Lower(l.Layer().Name()), l);
    }
    const std::string base = BaseName(fileName_);
    map.BeginUndoStep();
    try {
        IKrtObject single;
        if (columns[ccCategory] > 0) {
            for (const TCSVRec &r : Records) {
                const std::string name = r.Category.empty() ? "No Category" : r.Category;
                if (!layers.count(Lower(name)))
                    layers[Lower(name)] = map.NewLayer(name, map.NextLayerNumber());
            }
        } else {
            single = map.NewLayer(base, map.NextLayerNumber());
        }
        IKrtObject identLayer;
        if (columns[ccIdent] > 0)
            identLayer = map.NewLayer(base + " Idents", map.NextLayerNumber());
        map.Idents.Build();
        map.StoreIdentifierFont();
        const IKrtObject active = identLayer ? identLayer : map.GetLayerByNumber(kPenParkingLayer);
        if (active)
            map.SetActiveLayer(active);
        for (const TCSVRec &r : Records) {
            const IKrtObject &layer = columns[ccCategory] > 0
                                          ? layers[Lower(r.Category.empty() ? "No Category" : r.Category)]
                                          : single;
            const IKrtObject symbol = map.NewSymbol(marker, r.X, r.Y, markerSize, layer);
            if (!symbol)
                continue;
            map.SetTextStyle(symbol, 0, 1, 1, 0);
            if (r.HasIdentifier) {
                map.Idents.AssignID(symbol, r.Identifier, true);
                if (!r.Description.empty())
                    map.Idents.SetDescription(symbol, r.Description, true);
            }
        }
    } catch (...) {
        map.EndUndoStep(kUndoCode);
        throw;
    }
    map.EndUndoStep(kUndoCode);
}

bool TCSVImportModel::Import(TPMap &map, const TCSVColumns &columns, char marker, int32_t markerSize)
{
    Global().TraceEntry("ImportCSV.ImportClick()");
    Records.clear();
    auto done = [&](bool result) {
        Global().TraceExit("ImportCSV.ImportClick()");
        return result;
    };
    if (columns[ccEasting] <= 0) {
        ErrorMessage("No Easting column has been selected.");
        return done(false);
    }
    if (columns[ccNorthing] <= 0) {
        ErrorMessage("No Northing column has been selected.");
        return done(false);
    }
    {
        const WaitCursor wait;
        if (!ReadRows(map, columns))
            return done(false);
    }
    map.Idents.Logger.Start(fileName_);
    bool drawn = false;
    if (Records.empty()) {
        ErrorMessage("The file \"" + fileName_ +
                     "\" holds no row with a valid position; nothing has been imported.");
    } else {
        std::set<std::string> categories;
        for (const TCSVRec &r : Records)
            categories.insert(Lower(r.Category));
        const int n = int(categories.size());
        if (n < kAskFromCategories || AskYesNo("This data requires " + std::to_string(n) +
                                               " category layers.\r\rDo you want to continue?")) {
            Draw(map, columns, marker, markerSize);
            drawn = true;
        }
    }
    map.Idents.Logger.Stop();
    if (drawn) {
        QCoreApplication::processEvents();
        if (map.Idents.Logger.AskForReport())
            map.Idents.Logger.WriteReport(TIDLogger::ReportFileName());
    }
    return done(drawn);
}
