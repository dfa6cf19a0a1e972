#pragma once
// Fixture for tests that run helper processes on files of their own: a
// fresh scratch folder per test (removed afterwards) and a quiet console.

#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace testing_support {

class ScratchDirTest : public ::testing::Test {
protected:
    explicit ScratchDirTest(std::string prefix) : m_prefix(std::move(prefix)) {}
    void SetUp() override {
        platform::Log::setConsoleEnabled(false);
        dir = std::filesystem::temp_directory_path() / (m_prefix + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        platform::Log::setConsoleEnabled(true);
    }
    std::filesystem::path dir;

private:
    std::string m_prefix;
};

} // namespace testing_support
