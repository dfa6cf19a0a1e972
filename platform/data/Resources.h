#pragma once
// Authored data under the data root (default: the repository's data/),
// found by resource name: "VEKO_Settings" is the first file named
// VEKO_Settings.json anywhere below the root.
//
// File kinds, told apart by their top-level keys:
//   asset:    {"type": "VEKO_Settings", <fields>...}
//   template: {"object": {<object tree>}}
//   scene:    {"scene": "Name", "objects": [<object trees>...]}
// Object trees: {"name", "tag", "layer", "active", "position", "rotation"
// (Euler degrees), "scale", "components": [{"type": ..., <fields>}],
// "children": [...], "template": "Name" (start from that template)}.
//
// Everything loaded is kept for the life of the process (reset() exists for
// test fixtures only).

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/Asset.h"

#include <memory>
#include <optional>
#include <string>
#include <typeindex>

namespace platform {

class Resources {
public:
    static void setDataRoot(const std::string& directory);
    static const std::string& dataRoot();

    // Parsed file, or nullptr (no file, or malformed: logged).
    static const Json* loadJson(const std::string& name);
    static std::optional<std::string> pathOf(const std::string& name);

    // The asset of that name when it exists and is a T; else nullptr.
    template <class T>
    static T* load(const std::string& name) {
        return dynamic_cast<T*>(loadAsset(name, typeid(T)));
    }
    static Asset* loadAsset(const std::string& name, std::type_index expected);

    // A template's prototype tree: never active, never in a scene.
    static Object* loadTemplate(const std::string& name);

    // Builds a detached tree from an object-tree description.
    static std::unique_ptr<Object> buildTree(const Json& description, const std::string& file);

    // Drops every loaded resource. Test fixtures only: pointers handed out
    // before become dangling.
    static void reset();
};

// Copies a live object or a prototype: a fresh tree whose inner references
// point into the copy. Placed under parent (nullptr: root of the active
// scene) at the given world pose, and activated when its root is active.
Object* instantiate(const Object& source, Object* parent = nullptr);
Object* instantiate(const Object& source, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
// The copy without placing it anywhere (no life-cycle steps run).
std::unique_ptr<Object> cloneTree(const Object& source);

} // namespace platform
