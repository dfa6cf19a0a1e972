// Every game test runs against an in-memory per-user store, so no test
// touches the real store file of the user running the suite.

#include "platform/store/KeyValueStore.h"

#include <gtest/gtest.h>

namespace {

class MemoryStoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override { platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory()); }
};

const ::testing::Environment* const g_memoryStore =
    ::testing::AddGlobalTestEnvironment(new MemoryStoreEnvironment);

} // namespace
