// Removes layers as the user does in the layer list: the row of the name
// selected, Remove confirmed with Yes.
#pragma once

#include "editor/shell/layers/layer_model.h"
#include "tests/editor/shell/support/message_hook.h"

#include <string>

#include <gtest/gtest.h>

// Whether the list showed a row of the name and removed its layer; the
// confirmation asked is answered Yes.
inline ::testing::AssertionResult RemovedInLayerList(TPMap &map, const std::string &name)
{
    TLayerView view;
    view.Mode = ldmLayers;
    TLayerListModel model;
    model.Bind(&map, &view);
    model.Rebuild();
    int row = -1;
    for (int i = 0; i < model.RowCount() && row < 0; ++i)
        if (model.LookOf(i).Text == name)
            row = i;
    if (row < 0)
        return ::testing::AssertionFailure() << "the layer list shows no row " << name;
    model.SelectOnly(row);
    const MessageRecorder yes(IDYES);
    if (!model.RemoveLayers())
        return ::testing::AssertionFailure() << "the layer list did not remove " << name;
    return ::testing::AssertionSuccess();
}
