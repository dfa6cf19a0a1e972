// Cars make sounds as soon as they run. The game tests mix them on the null
// output (heard by nobody, clips still end on time) unless a test opens the
// loopback device itself, so no test depends on the machine's sound card.

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class NullAudioEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("DRIVEGAME_AUDIO", "null", 0); }
};

const ::testing::Environment* const g_nullAudio = ::testing::AddGlobalTestEnvironment(new NullAudioEnvironment);

} // namespace
