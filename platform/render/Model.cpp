#include "platform/render/Model.h"

#include "platform/core/Log.h"

namespace platform {

std::unique_ptr<Model> Model::fromFile(const std::string& path) {
    Log::error("Model: glTF reading is not available yet (" + path + ")");
    return nullptr;
}

std::unique_ptr<Model> Model::fromGlb(std::span<const uint8_t>, const std::string& name) {
    Log::error("Model: glTF reading is not available yet (" + name + ")");
    return nullptr;
}

const Model* Model::load(const std::string& name) {
    Log::error("Model '" + name + "' not found");
    return nullptr;
}

void Model::resetLoaded() {}

Object* Model::instantiate(Object*) const { return nullptr; }

} // namespace platform
