/*
 * Dents a car, stores its damage under "Car_DamageData" in the key-value store, and checks what a
 * load makes of that text. The usual path is built(), dent(), Save(), then destroying the car and
 * building another of the same name, so that Load() finds the record but no leftover state. Other
 * tests spoil the record, leave it out or add lamps to it. Meshes change some frames after a hit
 * or a load, so frames() has to run before bodyVerts() is compared.
 */
#include "DamageTestSupport.h"

#include "Others/VEKO_DamageData.h"

#include "platform/base/Log.h"

namespace {

using damage_test::DamageTest;
using platform::KeyValueStore;
using platform::Vec3;

// Impulse that scales to 1, so kUnit * 5 is a hit of 5, half of the cap of 10.
constexpr float kUnit = 7500.0f;

class DamageDataTest : public DamageTest {
protected:
    // Two hits of different size, at the front face and near a rear corner, so both ends of the
    // mesh change. The second frame is for background mode, where a pass lands one frame late.
    void dent() {
        hit(kUnit * 5, Vec3(0, 0.5f, 2.0f));
        hit(kUnit * 4, Vec3(0.9f, 0.3f, -1.6f));
        frames(2);
    }
    std::vector<Vec3> wheelPositions() const {
        std::vector<Vec3> out;
        for (const auto& w : car->AllWheelColliders()) out.push_back(w->object().localPosition());
        return out;
    }
};

TEST_F(DamageDataTest, TheRecordKeepsItsMemberOrderAndAnEmptyLampList) {
    built();
    dent();
    damage->Save();
    ASSERT_TRUE(KeyValueStore::current().hasKey("Car_DamageData"));
    const std::string text = KeyValueStore::current().getString("Car_DamageData");
    const char* members[] = {"{\"originalMeshData\":[{\"meshVerts\":[{\"x\":", "\"damagedMeshData\":[{\"meshVerts\":",
                             "\"originalWheelData\":[{\"wheelPosition\":{\"x\":", "\"wheelRotation\":{\"x\":",
                             "\"damagedWheelData\":[", "\"lightData\":[]}"};
    // Each search starts at the previous match, which makes this a check of order and not just of
    // presence.
    size_t at = 0;
    for (const char* m : members) {
        const size_t found = text.find(m, at);
        ASSERT_NE(found, std::string::npos) << m;
        at = found;
    }
    // The last match must start 15 characters, the literal's length, before the end: nothing may
    // follow the empty list.
    EXPECT_EQ(text.rfind("\"lightData\":[]}"), text.size() - std::string("\"lightData\":[]}").size());
    EXPECT_NE(text.find("\"w\":"), std::string::npos);
    EXPECT_TRUE(log.contains(platform::LogLevel::Info, "Damage Saved For Car"));
}

class DamageRoundTripTest : public DamageDataTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DamageRoundTripTest, ALoadOnANewCarGivesTheSameMeshesAndWheels) {
    VEKO_SceneManager::multithreadingSupported = GetParam();
    built();
    dent();
    const std::vector<Vec3> verts = bodyVerts();
    const std::vector<Vec3> wheels = wheelPositions();
    damage->Save();
    frames(1); // a background save stores in its continuation
    ASSERT_TRUE(KeyValueStore::current().hasKey("Car_DamageData"));
    runtime->destroyImmediate(&car->object());

    built();
    // A new car must differ from the dented one first; otherwise the comparison after Load() would
    // pass even if it did nothing.
    ASSERT_NE(bodyVerts(), verts);
    damage->Load();
    frames(2);
    EXPECT_EQ(bodyVerts(), verts);
    EXPECT_EQ(wheelPositions(), wheels);
    EXPECT_TRUE(log.contains(platform::LogLevel::Info, "Damage data loaded on vehicle named: Car"));

    // The record holds the undamaged shape too: a repair goes back to it.
    damage->repairNow = true;
    frames(2);
    EXPECT_EQ(bodyVerts(), platform::Mesh::subdividedBox(Vec3(2, 1, 4), 10)->vertices());
}

// The body draws as its plain box until the first dent, then the dented
// mesh; a repair goes back to the plain box, and a car given a damaged record
// draws its dents.
TEST_P(DamageRoundTripTest, TheBodyDrawsPlainUntilDentedAndDentedOnceLoaded) {
    VEKO_SceneManager::multithreadingSupported = GetParam();
    built();
    // Tells by address whether the mesh draws itself or another, plain one. It captures by
    // reference and reads bodyFilter anew, so it also serves the second car.
    const auto dentsShown = [&] { return &bodyFilter->sharedMesh()->drawnMesh() == bodyFilter->sharedMesh(); };
    const std::vector<Vec3> undented = bodyVerts();
    EXPECT_FALSE(dentsShown());
    // 6 faces of 2 triangles with 3 indices each: 36.
    EXPECT_EQ(bodyFilter->sharedMesh()->drawnMesh().triangles().size(), 36u);
    dent();
    EXPECT_NE(bodyVerts(), undented);
    EXPECT_TRUE(dentsShown());
    // Saved before the repair, so the record holds dents although this car ends up plain.
    damage->Save();
    frames(1);

    damage->repairNow = true;
    frames(2);
    EXPECT_EQ(bodyVerts(), undented);
    EXPECT_FALSE(dentsShown()) << "repaired";

    runtime->destroyImmediate(&car->object());
    built();
    EXPECT_FALSE(dentsShown());
    damage->Load();
    frames(2);
    EXPECT_NE(bodyVerts(), undented);
    EXPECT_TRUE(dentsShown());
}

INSTANTIATE_TEST_SUITE_P(InlineAndBackground, DamageRoundTripTest, ::testing::Bool());

TEST_F(DamageDataTest, MissingModuleOrRecordIsLoggedAndChangesNothing) {
    built();
    const std::vector<Vec3> verts = bodyVerts();
    damage->Load();
    EXPECT_TRUE(log.contains(platform::LogLevel::Error, "Damage data couldn't found on the vehicle named: Car!"));
    EXPECT_EQ(bodyVerts(), verts);
    EXPECT_FALSE(damage->deformingNow);

    VEKO_CarController* bare = carRoot("Bare");
    bare->object().setActive(true);
    VEKO_DamageData::SaveDamageRaw(bare, "Bare");
    VEKO_DamageData::LoadDamageRaw(bare, "Bare");
    // One message from the save and one from the load.
    EXPECT_EQ(log.count("Damage component couldn't found on the vehicle named: Bare!"), 2u);
    EXPECT_FALSE(KeyValueStore::current().hasKey("Bare_DamageData"));
}

// Each row spoils one thing and keeps the rest fitting; 10 divisions is the body the record was
// made from.
struct MisfitCase {
    const char* name;
    int divisions;  // of the loading car's body
    int wheelDrop;  // wheels removed from the stored record
    bool garbled;
};
[[maybe_unused]] void PrintTo(const MisfitCase& c, std::ostream* os) { *os << c.name; }

class DamageMisfitTest : public DamageDataTest, public ::testing::WithParamInterface<MisfitCase> {};

TEST_P(DamageMisfitTest, ARecordThatDoesNotFitTheCarIsRefused) {
    const MisfitCase c = GetParam();
    built();
    dent();
    damage->Save();
    std::string text = KeyValueStore::current().getString("Car_DamageData");
    if (c.wheelDrop > 0) {
        // Shortened through parse and rewrite, so the text stays valid and only the count is
        // wrong: 3 wheels for a car with 4.
        auto record = VEKO_DamageData::FromJson(text);
        ASSERT_TRUE(record);
        record->damagedWheelData.resize(record->damagedWheelData.size() - static_cast<size_t>(c.wheelDrop));
        text = VEKO_DamageData::ToJson(*record);
    }
    if (c.garbled) text = text.substr(0, text.size() / 2);
    KeyValueStore::current().setString("Car_DamageData", text);
    runtime->destroyImmediate(&car->object());

    // The body mesh is swapped between build() and start(), before the module gathers its
    // vertices.
    build();
    bodyFilter->setMesh(platform::Mesh::subdividedBox(Vec3(2, 1, 4), c.divisions));
    start();
    const std::vector<Vec3> verts = bodyVerts();
    log.clear();
    damage->Load();
    frames(2);
    EXPECT_EQ(bodyVerts(), verts);
    EXPECT_FALSE(damage->deformingNow);
    EXPECT_GE(log.count(platform::LogLevel::Error), 1u);
    // A refused record must not leave its own arrays behind: with 6 divisions their length would
    // differ from the car's.
    EXPECT_EQ(damage->originalMeshData[0].meshVerts.size(), verts.size());
}

INSTANTIATE_TEST_SUITE_P(Table, DamageMisfitTest,
                         ::testing::Values(MisfitCase{"OtherVertexCount", 6, 0, false},
                                           MisfitCase{"FewerWheels", 10, 1, false},
                                           MisfitCase{"Garbled", 10, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageDataTest, DeleteRemovesTheKey) {
    built();
    damage->Save();
    ASSERT_TRUE(KeyValueStore::current().hasKey("Car_DamageData"));
    damage->Delete();
    EXPECT_FALSE(KeyValueStore::current().hasKey("Car_DamageData"));
}

} // namespace

#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"

namespace {

class DamageLampTest : public DamageDataTest {
protected:
    VEKO_Light* lamp(const std::string& name, const Vec3& local) {
        platform::Object* object = child(car->object(), name, local);
        object->addComponent<platform::Light>();
        return object->addComponent<VEKO_Light>();
    }
};

TEST_F(DamageLampTest, HitsBreakTheLampsNearThemARepairMendsThemAndTheRecordKeepsThem) {
    build();
    child(car->object(), "Lights")->addComponent<VEKO_Lights>();
    VEKO_Light* front = lamp("HeadlightL", Vec3(-0.5f, 0.6f, 2.0f));
    VEKO_Light* rear = lamp("TaillightL", Vec3(-0.5f, 0.6f, -2.0f));
    start();
    ASSERT_EQ(damage->lights.size(), 2u);
    const Vec3 at = front->object().position();
    hit(kUnit * 2, at); // 2 at the lamp: 40 strength
    EXPECT_FLOAT_EQ(front->strength, 60.0f);
    // From 60 an equal hit leaves 20, and that already counts as broken. The rear lamp, 4 m away,
    // is out of reach.
    hit(kUnit * 2, at);
    EXPECT_TRUE(front->broken);
    EXPECT_FALSE(rear->broken);
    EXPECT_FLOAT_EQ(rear->strength, 100.0f);

    damage->Save();
    const std::string text = KeyValueStore::current().getString("Car_DamageData");
    EXPECT_NE(text.find("\"lightData\":[true,false]}"), std::string::npos);

    // Mended first, so the broken lamp after Load() can only come from the record. No frame runs
    // after the load: lamps are set within Load() itself.
    damage->repairNow = true;
    frames(1);
    EXPECT_FALSE(front->broken);
    damage->Load();
    EXPECT_TRUE(front->broken);
    EXPECT_FALSE(rear->broken);
}

} // namespace
