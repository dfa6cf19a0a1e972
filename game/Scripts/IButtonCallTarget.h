#pragma once
// A component whose public operations menu buttons call by name (the
// bindings are scene data, see ButtonCall).

#include <cstddef>
#include <string>
#include <utility>

class IButtonCallTarget {
public:
    virtual ~IButtonCallTarget() = default;
    // Runs the named operation with the button's argument; false when this
    // component has no operation of that name.
    virtual bool CallBound(const std::string& call, int argument) = 0;

protected:
    // For components whose bound operations take no argument: runs the one
    // named call in a table of (name, operation); false when none is.
    template <class T, size_t N>
    static bool CallFromTable(T& self, const std::pair<const char*, void (T::*)()> (&table)[N], const std::string& call) {
        for (const auto& [name, op] : table)
            if (call == name) {
                (self.*op)();
                return true;
            }
        return false;
    }
};
