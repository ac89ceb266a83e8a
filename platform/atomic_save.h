// Writing a whole file in one step. The new content goes to a file beside
// the target (unnamed where the file system allows it), which takes the
// target's place only once it is complete: a failure at any point leaves
// the target as it was and nothing beside it.
#pragma once

#include <string>
#include <string_view>

struct AtomicSave {
    enum Stage { Done, Open, Write, Replace };
    Stage stage = Done;
    std::string reason; // why it failed, from the system

    explicit operator bool() const { return stage == Done; }
};

// Writes bytes as the file at path. An existing file keeps its permissions,
// a new one gets those the user's umask gives. With keepAs, the file that
// is replaced stays under that name (an older file there goes first; one
// that cannot go fails the save).
AtomicSave SaveFileAtomically(const std::string &path, std::string_view bytes,
                              const std::string &keepAs = {});
