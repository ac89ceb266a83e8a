// A layer list model over a map on one control kind, with helpers that
// make layers and read them back.
#pragma once

#include "editor/shell/layers/layer_model.h"
#include "editor/shell/support/global.h"
#include "tests/editor/shell/map/map_fixture.h"
#include "tests/editor/shell/support/message_hook.h"

#include <string>
#include <vector>

class LayersTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (IsSkipped())
            return;
        Global().SettingsKey().DeleteValue("Options");
        Global().SetOfficeMode(false);
        Global().AppKey().DeleteValue("Debug");
        Global().CheckDebugMode(false);
    }
    void TearDown() override
    {
        model.reset();
        Global().SetOfficeMode(false);
        Global().CheckDebugMode(false);
        MapTest::TearDown();
    }

    // A layer with a name, a number and (optionally) an order.
    IKrtObject Layer(const std::string &name, int32_t number = 0)
    {
        const IKrtObject o = map->NewLayer(name, number);
        EXPECT_TRUE(o) << name;
        return o;
    }
    void Bind(uint8_t mode = ldmLayers)
    {
        model = std::make_unique<TLayerListModel>();
        view.Mode = mode;
        model->Bind(map.get(), &view);
        model->Rebuild();
    }
    // The texts of the rows, headings in brackets.
    std::vector<std::string> RowTexts()
    {
        std::vector<std::string> out;
        for (int i = 0; i < model->RowCount(); ++i) {
            const TLayerRowLook look = model->LookOf(i);
            out.push_back(look.Bold ? "[" + look.Text + "]" : look.Text);
        }
        return out;
    }
    int RowOf(const std::string &text)
    {
        const auto rows = RowTexts();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == text)
                return int(i);
        ADD_FAILURE() << "no row " << text;
        return -1;
    }
    // The pixel y of a row's middle (rows from the top).
    static int YOf(int row) { return row * kLayerRowHeight + 7; }
    IKrtLayer L(const IKrtObject &o) { return o.Layer(); }
    // A theme list over a layer "A" and a new theme named "Water", its row
    // the only one chosen and the document unmarked; false when the control
    // has no Root group to hang a theme below.
    bool WaterThemeChosen()
    {
        Layer("A");
        Bind(ldmThemes);
        if (!map->GetRootGroup())
            return false;
        EXPECT_TRUE(model->AddTheme());
        model->EndRename("Water");
        map->SetModified(false);
        model->SelectOnly(RowOf("[Water]"));
        return true;
    }
    IKrtObject ByName(const std::string &name) { return map->GetLayerByName(name); }

    TLayerView view;
    std::unique_ptr<TLayerListModel> model;
};
