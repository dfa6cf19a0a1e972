#pragma once
// Authoring-time asset paths; a running game has none.

#include <string>

class VEKO_GetAssetPath {
public:
    template <class T>
    static std::string GetAssetPath(const T& /*object*/) {
        return std::string();
    }
};
