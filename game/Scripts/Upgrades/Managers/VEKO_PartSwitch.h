#pragma once
// Switching a car's optional parts: the list helpers the spoiler, light-bar,
// decal and neon managers share.

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/render/Material.h"

#include <vector>

struct VEKO_PartSwitch {
    // Shows or hides every existing item's object.
    template <class Item>
    static void SetAllShown(const std::vector<platform::Ref<Item>>& items, bool shown) {
        for (const auto& item : items)
            if (Item* i = item.get()) i->object().setActive(shown);
    }
    // Hides all, then shows the item at index; that item, or none for -1 or a bad index.
    template <class Item>
    static Item* ShowOnly(const std::vector<platform::Ref<Item>>& items, int index) {
        SetAllShown(items, false);
        if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
        Item* item = items[static_cast<size_t>(index)].get();
        if (item) item->object().setActive(true);
        return item;
    }
    // The last index holding material; -1 when none does.
    static int LastIndexOf(const std::vector<platform::Material*>& materials, const platform::Material* material) {
        for (int i = static_cast<int>(materials.size()) - 1; i >= 0; --i)
            if (materials[static_cast<size_t>(i)] == material) return i;
        return -1;
    }
};
