#pragma once
// A component whose public operations menu buttons call by name (the
// bindings are scene data, see ButtonCall).

#include <string>

class IButtonCallTarget {
public:
    virtual ~IButtonCallTarget() = default;
    // Runs the named operation with the button's argument; false when this
    // component has no operation of that name.
    virtual bool CallBound(const std::string& call, int argument) = 0;
};
