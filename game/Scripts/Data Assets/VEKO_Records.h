#pragma once
// Recorded clips; the recorder appends to the loaded asset, which keeps
// the newest ones (up to the recorder's limit) for the rest of the process.

#include "Vehicle/VEKO_Recorder.h"

#include "platform/data/Asset.h"

#include <vector>

class VEKO_Records : public platform::Asset {
    PLATFORM_ASSET(VEKO_Records)
public:
    // The loaded asset "VEKO_Records"; none when missing.
    static VEKO_Records* Instance();

    static inline platform::Ref<VEKO_Records> instance;
    int instanceId = 0;
    std::vector<VEKO_Recorder::RecordedClip> records;
    int droppedClips = 0; // older clips let go, so clip numbers stay unique
};
