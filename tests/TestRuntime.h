#pragma once
// Shared fixture helpers: a fresh runtime per test, the test data root, and
// a log capture with the console kept quiet.

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

inline std::string testDataDir() { return std::string(TEST_DATA_DIR); }

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::setConsoleEnabled(false);
        runtime = std::make_unique<platform::Runtime>();
    }
    void TearDown() override {
        runtime.reset();
        platform::Log::setConsoleEnabled(true);
    }
    // Ticks whole frames of the given length.
    void frames(int count, float frameSeconds = 0.02f) {
        for (int i = 0; i < count; ++i) runtime->tick(frameSeconds);
    }

    std::unique_ptr<platform::Runtime> runtime;
    platform::LogCapture log;
};

} // namespace testing_support
