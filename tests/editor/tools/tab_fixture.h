// A tool with a tab of its own over a map: the tab built offscreen and
// shown, the tool itself, and text typed into an edit as the user does.
#pragma once

#include "editing_fixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

template <class Tool, uint8_t ToolId>
class TabTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        if (IsSkipped())
            return;
        tab = std::make_unique<TToolTab>();
        tab->resize(260, 700);
        ASSERT_NE(mgr->AttachTab(ToolId, tab.get()), nullptr);
        mgr->ActivateUITools(ToolId);
        ASSERT_TRUE(TheTool().UIBuilt());
    }
    void TearDown() override
    {
        EditingTest::TearDown();
        tab.reset();
    }
    Tool &TheTool() { return dynamic_cast<Tool &>(*mgr->FindTool(ToolId)); }
    // Replaces the edit's text as typing does, with its edit signal.
    static void Type(QLineEdit *edit, const std::string &text)
    {
        edit->selectAll();
        edit->insert(QString::fromStdString(text));
        Q_EMIT edit->textEdited(edit->text());
    }
    // The objects of a type in collection order, of the fixture's map or
    // of another.
    std::vector<IKrtObject> OfType(int32_t type) const { return ::OfType(*map, type); }
    // The colour the control shows at (x, y) when drawn as it stands.
    static QColor ShownAt(QWidget *control, int x, int y)
    {
        QImage image(control->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        control->render(&image);
        return image.pixelColor(x, y);
    }
    static QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }
    static std::vector<IKrtObject> OfType(const TPMap &other, int32_t type) { return ::OfType(other, type); }

    std::unique_ptr<TToolTab> tab;
};

// Checks a reader of typed numbers against a table of texts and the values
// they give; a negative value stands for a text that is refused with the
// message `"<text>"` followed by refusal.
template <class T, std::size_t N, class Read>
void ExpectReadOrRefused(const std::pair<const char *, T> (&cases)[N], Read read, const std::string &refusal)
{
    for (auto [text, value] : cases) {
        std::string error;
        const std::optional<T> v = read(text, error);
        if (value < 0) {
            EXPECT_FALSE(v) << text;
            EXPECT_EQ(error, std::string("\"") + text + "\"" + refusal);
        } else {
            EXPECT_EQ(v, value) << text;
        }
    }
}
