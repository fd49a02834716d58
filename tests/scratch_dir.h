#pragma once
// A fresh folder for one test's files. Tests run as parallel processes, and other checkouts may
// run theirs at the same time, so the name carries the process id and the test's name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace hk {

/// An empty folder of this process and test, made on first call within the test.
inline std::filesystem::path ScratchDir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        "hexkeep-" + std::to_string(getpid()) + "-" +
        (info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("global"));
    const auto dir = std::filesystem::path(testing::TempDir()) / name;
    static std::string made;
    if (made != name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        made = name;
    }
    return dir;
}

}  // namespace hk
