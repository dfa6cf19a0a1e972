#pragma once
// A test that leaves process-wide state changed breaks whichever test runs
// next in the same process (shuffled runs show it). After every test this
// listener compares that state (the data root) with what it was before the test: a change is
// reported as a failure naming the test, and the state is put back so the
// tests after it are not blamed.

#include "platform/data/Resources.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

class GlobalStateGuard : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        m_dataRoot = platform::Resources::dataRoot();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        if (platform::Resources::dataRoot() != m_dataRoot) {
            ADD_FAILURE() << name << " left the data root at '" << platform::Resources::dataRoot() << "' (was '"
                          << m_dataRoot << "')";
            platform::Resources::setDataRoot(m_dataRoot);
        }
    }

    // Installs one guard for the test program; call from a static initialiser.
    static bool install() {
        ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalStateGuard());
        return true;
    }

private:
    std::string m_dataRoot;
};

} // namespace testing_support
