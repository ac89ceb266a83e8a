// The "Streets" tab: the street names of the document's street-name layer
// listed in order, found by typing the start of a name, and the map zoomed
// to the chosen one.
#pragma once

#include "editor/shell/tools/tool_base.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QListWidget;

inline constexpr uint8_t kStreetsToolId = 125;

class TStreetsTool : public TORVUITool {
public:
    explicit TStreetsTool(TToolMgr &mgr, uint8_t id = kStreetsToolId) : TORVUITool(mgr, id) {}
    bool GetState(uint8_t id, bool &owned) override;
    void BuildUI() override;
    std::string TabCaption() const override { return "Streets"; }
    void Refresh() override;

    // "High Street/Stryd Fawr" as "Stryd Fawr/High Street"; a name without
    // "/" stays, one ending in "/" loses it.
    static std::string SwapLanguages(const std::string &name);
    // At least 5 characters, neither "(um)" nor "cycle" inside, and not
    // only a generic word such as "street" (in any case).
    static bool IsStreetName(const std::string &name);

    // The names of the street-name layer (number 10, else 1000), sorted,
    // each with its label's handle.
    std::vector<std::pair<std::string, int32_t>> StreetNames() const;
    // Selects the first listed name that begins with the text (in any case)
    // and zooms to it; false when none does.
    bool Search(const std::string &text);
    // Zooms the map to the selected name's label; a name whose label is no
    // longer on the map moves nothing and is dropped from the list.
    void Locate();

    QLineEdit *SearchEdit() const { return search_; }
    QListWidget *List() const { return list_; }

private:
    // The list anew from the street-name layer; the search text stays.
    void FillList();

    QPointer<QLineEdit> search_;
    QPointer<QListWidget> list_;
    // While the search chooses a name (it zooms to it itself).
    bool searching_ = false;
};
