#pragma once
// A fresh, empty folder for the running test inside the run's private home. The home's path is ASCII,
// so the folder's path reads the same in GBK and in UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string FreshTestFolder()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder =
        std::string(std::getenv("HOME")) + "/" + test->test_suite_name() + "-" + test->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
