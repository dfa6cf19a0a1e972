#pragma once
// Authored data assets (settings, tables, lists) loaded by resource name.
// Assets are loaded once and never released; runtime copies are made with
// cloneAsset and owned by whoever asked for them.

#include "platform/base/Ref.h"

#include <memory>
#include <string>

namespace platform {

class Asset : public Trackable {
public:
    static constexpr const char* kTypeName = "Asset";
    virtual const char* typeName() const { return kTypeName; }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // After the fields of a loaded asset were set from data.
    virtual void onLoaded() {}

private:
    std::string m_name;
};

// Deep copy through the field registry (every registered field, base first).
std::unique_ptr<Asset> cloneAssetBase(const Asset& source);

template <class T>
std::unique_ptr<T> cloneAsset(const T& source) {
    std::unique_ptr<Asset> copy = cloneAssetBase(source);
    if (!copy) return nullptr;
    T* typed = dynamic_cast<T*>(copy.get());
    if (!typed) return nullptr;
    copy.release();
    return std::unique_ptr<T>(typed);
}

} // namespace platform

#define PLATFORM_ASSET(Class)                                                       \
public:                                                                             \
    static constexpr const char* kTypeName = #Class;                                \
    const char* typeName() const override { return kTypeName; }                     \
                                                                                    \
private:
