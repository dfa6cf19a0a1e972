#pragma once
// One terrain texture layer that counts as a surface.

struct SplatmapIndexes {
    int index = 0; // terrain texture layer
};
