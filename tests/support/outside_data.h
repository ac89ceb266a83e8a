// Outside data: files nobody here wrote, read by tests as outside
// references. They lie in "shared/data" beside the project's root, or in the
// folder that the environment variable MAP_OUTSIDE_DATA names (a tree kept
// elsewhere, or a checkout in a folder without them beside it); they are
// never copied into the project.
//
// A test asks for each file or folder through OutsideData and skips (or
// leaves that case out) when the answer is empty. Every ask prints one line
//   [ OUTSIDE DATA ] <suite>.<test> read|absent <path below the folder>
// and records the test property "outside_data", so that the test command
// can count the tests that read outside data and those that found none.
#pragma once

#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The folder of the outside data, with a trailing slash, whether or not it
// is there.
inline std::string OutsideDataFolder()
{
    const char *chosen = std::getenv("MAP_OUTSIDE_DATA");
    std::string folder = chosen && *chosen ? chosen : std::string(MAP_SOURCE_DIR) + "/../shared/data";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// The path of a file or folder of the outside data (relative to its
// folder); empty when it is absent.
inline std::string OutsideData(const std::string &relative)
{
    const std::string path = OutsideDataFolder() + relative;
    std::error_code error;
    const bool there = std::filesystem::exists(path, error);
    const char *state = there ? "read" : "absent";
    if (const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        std::printf("[ OUTSIDE DATA ] %s.%s %s %s\n", test->test_suite_name(), test->name(), state,
                    relative.c_str());
        std::fflush(stdout);
        ::testing::Test::RecordProperty("outside_data", state);
    }
    return there ? path : std::string();
}
