// The "modified" mark of a settings page: setting it also tells the sheet,
// which enables its Apply button.
#pragma once

#include <functional>
#include <utility>

class PageModified {
public:
    PageModified &operator=(bool on)
    {
        on_ = on;
        if (on && notify_)
            notify_();
        return *this;
    }
    operator bool() const { return on_; }
    // Called each time the mark is set.
    void OnSet(std::function<void()> notify) { notify_ = std::move(notify); }

private:
    bool on_ = false;
    std::function<void()> notify_;
};
