// A one-line input box: caption, prompt and a default text in, the typed
// text out, or nothing when cancelled. Behind a hook that tests set to
// answer it without a person; without a hook it is a QInputDialog when a
// screen is there, and otherwise it is cancelled. Texts are UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct InputBoxRequest {
    std::string caption;
    std::string prompt;
    std::string text; // the default
};

using InputBoxHook = std::function<std::optional<std::string>(const InputBoxRequest &)>;
// Installs a hook (an empty one removes it); returns the previous hook.
InputBoxHook SetInputBoxHook(InputBoxHook hook);

std::optional<std::string> InputQuery(const InputBoxRequest &request);
