// The input box: its hook sees the caption, prompt and default and gives
// the answer or a cancel; without a hook and without a screen it is
// cancelled, so that nothing waits for a person.
#include "platform/input_box.h"
#include "platform/modal_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(InputBoxTest, TheHookAnswersAndWithoutAScreenItIsCancelled)
{
    std::vector<InputBoxRequest> seen;
    const struct {
        std::optional<std::string> answer;
    } cases[] = {{std::string("Site plan")}, {std::string()}, {std::nullopt}};
    for (const auto &c : cases) {
        const InputBoxHook old = SetInputBoxHook([&](const InputBoxRequest &r) {
            seen.push_back(r);
            return c.answer;
        });
        EXPECT_FALSE(old) << "no hook was left installed";
        EXPECT_EQ(InputQuery({"Save Title Box Template ...", "Template Name :", "Untitled"}), c.answer);
        EXPECT_TRUE(SetInputBoxHook({})) << "the hook was in place";
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].caption, "Save Title Box Template ...");
    EXPECT_EQ(seen[0].prompt, "Template Name :");
    EXPECT_EQ(seen[0].text, "Untitled");

    ASSERT_FALSE(CanShowDialogs()) << "the tests run offscreen";
    EXPECT_EQ(InputQuery({"Caption", "Prompt", "Default"}), std::nullopt);
}

} // namespace
