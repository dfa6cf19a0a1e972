#include "Inputs/VEKO_RebindSaveLoad.h"

#include "platform/store/KeyValueStore.h"

std::string VEKO_RebindSaveLoad::StoredRebinds() {
    return platform::KeyValueStore::current().getString(REBINDS_KEY, "");
}
