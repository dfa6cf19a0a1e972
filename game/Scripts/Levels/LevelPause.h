#pragma once
// Pausing as the levels do it: time scale 0 with every audio source held,
// and back to time scale 1 with audio running.

class LevelPause {
public:
    static void Pause();
    static void Resume();
};
