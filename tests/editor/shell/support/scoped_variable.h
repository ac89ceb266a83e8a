// Sets or clears an environment variable for one scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedVariable {
public:
    ScopedVariable(const char *name, const char *value) : name_(name)
    {
        // Copied into a string before setenv, which may overwrite the storage that getenv points
        // to. A variable that was not set leaves old_ empty, so the destructor unsets it again.
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object.
    const char *name_;
    std::optional<std::string> old_;
};
