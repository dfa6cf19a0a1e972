/*
 * Turns the damage state of a car into JSON text in the key-value store and back again. Saving
 * fills a DamageData record from the module through Initialize and writes its text; loading parses
 * the text, lets Install check it and move it into the module, and then has the module apply it.
 * The Raw forms do all of this inside the call, while the others hand the JSON work to the task
 * pool and finish in a completion callback. Both pairs use the same key, so a record saved by one
 * can be loaded by the other.
 */
#include "Others/VEKO_DamageData.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Light.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <memory>

namespace {

// Shared guard of the four save and load methods: a null car and a car without a damage module end
// in the same error line, the null car with an empty name. A non-null result also proves that car
// is non-null, which is why the loaders use car->object() without a test.
VEKO_Damage* DamageOf(VEKO_CarController* car) {
    VEKO_Damage* damage = car ? car->Damage() : nullptr;
    if (!damage) {
        platform::Log::error("Damage component couldn't found on the vehicle named: " +
                             (car ? car->object().name() : std::string()) + "!");
    }
    return damage;
}

std::string TopName(const VEKO_Damage& damage) {
    const platform::Object* top = &damage.object();
    while (top->parent()) top = top->parent();
    return top->name();
}

void MarkLoaded(VEKO_Damage& damage) {
    damage.repairNow = false;
    damage.repaired = false;
    damage.deformingNow = true;
    damage.deformed = false;
}

// The lamps' broken flags from the record, over the entries both lists have.
void CopyLampFlags(VEKO_Damage& damage, const std::vector<bool>& flags) {
    // With 6 lamps and 4 stored flags the first four lamps are set and the last two keep their
    // state; empty lamp slots are skipped.
    for (size_t i = 0; i < damage.lights.size() && i < flags.size(); ++i)
        if (VEKO_Light* light = damage.lights[i].get()) light->broken = flags[i];
}

} // namespace

std::string VEKO_DamageData::ToJson(const VEKO_Damage::DamageData& data) { return platform::json::toJson(data); }

std::optional<VEKO_Damage::DamageData> VEKO_DamageData::FromJson(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return platform::json::fromJson<VEKO_Damage::DamageData>(text);
}

bool VEKO_DamageData::Install(VEKO_Damage& damage, VEKO_Damage::DamageData& data) {
    // The check comes before the first move, so a refused record leaves the module as it was. The
    // lamp flags are not passed to it; CopyLampFlags copes with differing lengths.
    if (!damage.DataFits(data.originalMeshData, data.damagedMeshData, data.originalWheelData, data.damagedWheelData,
                         "the stored damage record"))
        return false;
    if (!damage.damageData) damage.damageData = std::make_unique<VEKO_Damage::DamageData>();
    damage.originalMeshData = std::move(data.originalMeshData);
    damage.damagedMeshData = std::move(data.damagedMeshData);
    damage.originalWheelData = std::move(data.originalWheelData);
    damage.damagedWheelData = std::move(data.damagedWheelData);
    CopyLampFlags(damage, data.lightData);
    MarkLoaded(damage);
    return true;
}

void VEKO_DamageData::SaveDamageRaw(VEKO_CarController* car, const std::string& saveName) {
    VEKO_Damage* damage = DamageOf(car);
    if (!damage) return;
    if (!damage->damageData) damage->damageData = std::make_unique<VEKO_Damage::DamageData>();
    damage->damageData->Initialize(*damage);
    platform::KeyValueStore::current().setString(saveName + "_DamageData", ToJson(*damage->damageData));
    platform::Log::info("Damage Saved For " + TopName(*damage));
}

void VEKO_DamageData::SaveDamage(VEKO_CarController* car, const std::string& saveName) {
    VEKO_Damage* damage = DamageOf(car);
    if (!damage) return;
    // The pool thread writes the text of a copy taken now.
    auto snapshot = std::make_shared<VEKO_Damage::DamageData>();
    // This is a separate record, not damage->damageData as in SaveDamageRaw, because the pool
    // thread reads it while the main thread may go on changing the module.
    snapshot->Initialize(*damage);
    auto text = std::make_shared<std::string>();
    const std::string key = saveName + "_DamageData";
    const std::string top = TopName(*damage);
    platform::TaskPool::shared().run([snapshot, text](const platform::CancelToken&) { *text = ToJson(*snapshot); },
                                     [text, key, top](bool cancelled) {
                                         // Nothing is written after a cancel, so an earlier record
                                         // under this key stays.
                                         if (cancelled || text->empty()) return;
                                         platform::KeyValueStore::current().setString(key, *text);
                                         platform::Log::info("Damage Saved For " + top);
                                     });
}

void VEKO_DamageData::LoadDamageRaw(VEKO_CarController* car, const std::string& saveName) {
    VEKO_Damage* damage = DamageOf(car);
    if (!damage) return;
    std::optional<VEKO_Damage::DamageData> data =
        FromJson(platform::KeyValueStore::current().getString(saveName + "_DamageData"));
    if (!data) {
        platform::Log::error("Damage data couldn't found on the vehicle named: " + car->object().name() + "!");
        return;
    }
    if (!Install(*damage, *data)) return;
    damage->ApplyInline();
    platform::Log::info("Damage data loaded on vehicle named: " + car->object().name());
}

void VEKO_DamageData::LoadDamage(VEKO_CarController* car, const std::string& saveName) {
    VEKO_Damage* damage = DamageOf(car);
    if (!damage) return;
    const std::string key = saveName + "_DamageData";
    if (!platform::KeyValueStore::current().hasKey(key)) {
        platform::Log::error("Damage data couldn't found on the vehicle named: " + car->object().name() + "!");
        return;
    }
    auto text = std::make_shared<std::string>(platform::KeyValueStore::current().getString(key));
    auto parsed = std::make_shared<std::optional<VEKO_Damage::DamageData>>();
    // The car may be destroyed while the text is being parsed, so the callback holds a Ref and a
    // copy of the name instead of raw pointers.
    platform::Ref<VEKO_Damage> self(damage);
    const std::string carName = car->object().name();
    platform::TaskPool::shared().run(
        [text, parsed](const platform::CancelToken&) { *parsed = FromJson(*text); },
        [self, parsed, carName](bool cancelled) {
            VEKO_Damage* target = self.get();
            if (!target || cancelled) return;
            if (!*parsed) {
                platform::Log::error("Damage data couldn't found on the vehicle named: " + carName + "!");
                return;
            }
            if (!Install(*target, **parsed)) return;
            target->ApplyBackground();
            platform::Log::info("Damage data loaded on vehicle named: " + carName);
        });
}
