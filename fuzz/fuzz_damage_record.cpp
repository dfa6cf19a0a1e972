// A stored damage record from arbitrary text, loaded onto a small car: a
// record that is not one, or that does not fit the car (mesh count, vertex
// counts, wheel count), is refused and changes nothing; one that fits puts
// its damaged vertices on the mesh. Nothing reads past an array.

#include "Others/VEKO_DamageData.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"

#include "platform/core/Object.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/KeyValueStore.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct FuzzCar {
    VEKO_CarController* car = nullptr;
    VEKO_Damage* damage = nullptr;
    platform::MeshFilter* body = nullptr;
};

FuzzCar& fuzzCar() {
    static FuzzCar c = [] {
        platform::Runtime& rt = fuzz_support::runtime();
        platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory());
        FuzzCar made;
        platform::Object* root = rt.createObject("FuzzCar");
        root->setActive(false);
        root->addComponent<platform::Rigidbody>()->setUseGravity(false);
        made.car = root->addComponent<VEKO_CarController>();
        made.car->ineffectiveBehavior = true;
        platform::Object* body = rt.createObject("Body");
        body->setParent(root, false);
        made.body = body->addComponent<platform::MeshFilter>();
        made.body->setMesh(platform::Mesh::box(platform::Vec3(2, 1, 4)));
        body->addComponent<platform::MeshRenderer>();
        platform::Object* damage = rt.createObject("Damage");
        damage->setParent(root, false);
        made.damage = damage->addComponent<VEKO_Damage>();
        root->setActive(true);
        rt.tick(0.02f);
        return made;
    }();
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCar& c = fuzzCar();
    // Every input starts from the undamaged box.
    static const std::vector<platform::Vec3> box = platform::Mesh::box(platform::Vec3(2, 1, 4))->vertices();
    c.body->mesh()->setVertices(box);
    c.damage->originalMeshData.assign(1, VEKO_Damage::OriginalMeshVerts{box});
    c.damage->damagedMeshData = c.damage->originalMeshData;
    c.damage->deformingNow = false;
    c.damage->deformed = false;

    platform::KeyValueStore::current().setString("FuzzCar_DamageData",
                                                 std::string(reinterpret_cast<const char*>(data), size));
    VEKO_DamageData::LoadDamageRaw(c.car, "FuzzCar");
    const std::vector<platform::Vec3>& after = c.body->sharedMesh()->vertices();
    if (after.size() != box.size() || c.damage->damagedMeshData.size() != 1) std::abort();
    // Refused: untouched; taken: the record's damaged vertices.
    if (after != box && after != c.damage->damagedMeshData[0].meshVerts) std::abort();
    return 0;
}
