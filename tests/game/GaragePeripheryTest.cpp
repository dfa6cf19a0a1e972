// The garage's free functions on the car shown: number plates and the
// front-plate switch, the suspension reset, the light-bar choice, and the
// wrap picture chosen from a folder through the picture chooser.

#include "MenuRoadTest.h"

#include "Demo/VEKO_CarSelectionExample.h"
#include "NumberPlates.h"
#include "UI/VEKO_UI_FileChooser.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/physics/WheelCollider.h"
#include "platform/render/Image.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace game_test {

// A folder of pictures for the chooser, removed after the test.
class PictureFolder {
public:
    // The process id in the name keeps test processes running side by side out of each other's
    // folder. Leftovers under the same name are removed first, so the chooser lists just what the
    // test puts in.
    PictureFolder() : path(fs::temp_directory_path() / ("garage_pictures_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~PictureFolder() { fs::remove_all(path); }
    // A PNG of w x h pixels in two colours, left and right half.
    std::string Png(const std::string& name, int w, int h, Color left = Color(0.1f, 0.8f, 0.2f, 1),
                    Color right = Color(0.1f, 0.2f, 0.9f, 1)) const {
        Image image;
        image.width = w;
        image.height = h;
        // Four bytes per pixel, in rows without padding. Widening before the multiplication keeps
        // the size from being computed in int.
        image.rgba.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The integer division gives the middle column of an odd width to the right half;
                // a picture one pixel wide is entirely the right colour.
                const Color c = x < w / 2 ? left : right;
                uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(c.r * 255);
                p[1] = static_cast<uint8_t>(c.g * 255);
                p[2] = static_cast<uint8_t>(c.b * 255);
                // The picture is opaque whatever alpha the colours carry. The other channels are
                // cut down, not rounded, so 0.1 becomes 25.
                p[3] = 255;
            }
        const std::string file = (path / name).string();
        EXPECT_TRUE(image.writePng(file));
        return file;
    }
    std::string Text(const std::string& name, const std::string& content) const {
        const std::string file = (path / name).string();
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before the path is returned. The name may end in .png while the content is plain
        // text.
        std::ofstream(file) << content;
        return file;
    }
    fs::path path;
};

// Opens the garage on the shown car and gives the tests its plates, its live loadout and the
// loadout in the store. The picture chooser is pointed at a folder private to the test.
class GaragePeripheryTest : public MenuRoadTest {
protected:
    void SetUp() override {
        MenuRoadTest::SetUp();
        VEKO_UI_FileChooser::SetPicturesFolder(pictures.path.string());
    }
    void TearDown() override {
        // The folder is a static setting that would outlive this fixture and leave the next test
        // pointing at a deleted folder.
        VEKO_UI_FileChooser::SetPicturesFolder("");
        MenuRoadTest::TearDown();
    }
    // A failed ASSERT here leaves this helper, not the calling test, and car may then still be
    // null. The car is the one shown at opening time and is not updated if another is chosen
    // later.
    void openGarage() {
        ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
        runtime->tick(kFrame);
        garage = runtime->findFirstOfType<VEKO_CarSelectionExample>(true);
        ASSERT_NE(garage, nullptr);
        Tap("GarageButton");
        car = garage->ShowcaseCar(garage->ShownIndex());
        ASSERT_NE(car, nullptr);
    }
    // Read from the garage at each call, so these follow a test that swaps or clears the garage's
    // own label pointers.
    TextMesh* front() { return garage->frontNumber.get(); }
    TextMesh* back() { return garage->backNumber.get(); }
    // This is the parent of the front plates; the switch acts on its children, so the tests look
    // at those.
    Object* frontPlates() { return car->object().find("Customizer/NumberPlates/FrontNumber"); }
    KeyValueStore& store() { return KeyValueStore::current(); }
    // A log line containing part.
    bool Logged(const std::string& part) {
        for (const LogEntry& e : log.entries())
            if (e.message.find(part) != std::string::npos) return true;
        return false;
    }
    // The loadout the car is using now, by reference. Compare it with storedLoadout, which parses
    // the store afresh each time and so shows what was really saved.
    VEKO_CustomizationLoadout& loadout() { return car->Customizer()->GetLoadout(); }
    std::optional<VEKO_CustomizationLoadout> storedLoadout() {
        // The key is the cleaned object name, the same one under which the garage saves the car.
        return VEKO_CustomizationLoadout::FromJson(store().getString(VEKO_Customizer::CleanName(car->object().name())));
    }
    // Body instances of the shown car and whether they show a picture.
    std::vector<Material*> bodies() { return garage->CollectBodyInstances(); }

    // Built together with the fixture, so the folder exists before SetUp passes its path on, and
    // is removed after TearDown has run.
    PictureFolder pictures;
    VEKO_CarSelectionExample* garage = nullptr;
    VEKO_CarController* car = nullptr;
};

// ---- number plate ------------------------------------------------------------------------------

TEST_F(GaragePeripheryTest, WithNoStoredPlateEveryCarShowsTheDefaultFrontAndBack) {
    openGarage();
    ASSERT_NE(front(), nullptr);
    ASSERT_NE(back(), nullptr);
    EXPECT_EQ(front()->text(), "Morvenlane");
    EXPECT_EQ(back()->text(), "Morvenlane");
    EXPECT_TRUE(frontPlates()->child(0)->activeSelf());
    EXPECT_TRUE(garage->toggleOn->activeSelf());
    // Another car's plates (from its own NumberPlates at creation) say the same.
    for (int i = 0; i < static_cast<int>(garage->allCars.size()); ++i)
        for (TextMesh* label : garage->ShowcaseCar(i)->object().getComponentsInChildren<TextMesh>(true)) {
            // A front label is recognised by its own name, a rear one by the name of its parent.
            // Text on the car that is neither is passed over.
            const bool plate = label->object().name() == "NumarFata" || label->object().parent()->name() == "NumarSpate";
            if (plate) {
                EXPECT_EQ(label->text(), "Morvenlane") << garage->allCars[static_cast<size_t>(i)].name;
            }
        }
}

TEST_F(GaragePeripheryTest, TypingPreviewsOnBothPlatesAndOnlySavingKeepsIt) {
    openGarage();
    Tap("CustomizeButton");
    Tap("VisualTab");
    Tap("NumberPlateButton");
    auto* field = garage->inputField.get();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Morvenlane");
    // Setting the field's text runs its listeners as typing would, so the preview reaches both
    // plates without a save.
    field->setText("B 42 XYZ");
    EXPECT_EQ(front()->text(), "B 42 XYZ");
    EXPECT_EQ(back()->text(), "B 42 XYZ");
    EXPECT_TRUE(Shown("SavePlatePanel"));
    Tap("PageBack"); // leave without saving
    EXPECT_FALSE(store().hasKey("NumberPlates"));
    // Leaving the page drops the preview: with no stored plate to go back to, both labels return
    // to the default.
    EXPECT_EQ(front()->text(), "Morvenlane");

    Tap("NumberPlateButton");
    field->setText("CJ 07 ABC");
    Tap("SavePlate");
    EXPECT_EQ(store().getString("NumberPlates"), "CJ 07 ABC");
    EXPECT_FALSE(Shown("SavePlatePanel"));
}

TEST_F(GaragePeripheryTest, PlateTextIsCutToTwelveCharactersWithoutControlCharacters) {
    struct Case {
        std::string typed, stored;
    };
    // Seventeen letters are cut to twelve. In the second row the newline, tab and escape go, but
    // the printable "[2J" after the escape stays. The third row's first letter takes two bytes and
    // counts as one, so the result is 13 bytes long. In the last row both the delete character and
    // the stray byte 0xFF are dropped.
    const Case cases[] = {{"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKL"},
                          {"AB\n12\tC\x1b[2J", "AB12C[2J"},
                          {"\xC8\x98" "ARA 123456789", "\xC8\x98" "ARA 1234567"}, // 12 code points, not bytes
                          {"\x7f\xff" "X", "X"}};
    openGarage();
    for (const Case& c : cases) {
        // The text goes through the preview first and is then saved from the labels, so the stored
        // value shows the cleaning of the whole path.
        garage->UpdateNumberPlate(c.typed);
        garage->SaveNumber();
        EXPECT_EQ(store().getString("NumberPlates"), c.stored) << c.typed;
    }
    // A forged stored text is shown cleaned too.
    store().setString("NumberPlates", "X\r\nY" + std::string(40, 'Z'));
    // Cleaning happens on reading as well as on saving: the carriage return and newline go, and X,
    // Y and ten of the forty Z make twelve.
    garage->NumberUISet();
    EXPECT_EQ(front()->text(), "XY" + std::string(10, 'Z'));
}

TEST_F(GaragePeripheryTest, SaveNumberFallsBackFromTheFrontLabelToTheBackLabelToTheDefault) {
    openGarage();
    struct Case {
        std::string frontText, backText, stored;
        bool withFront, withBack;
    };
    // The rows cover a filled front label, an empty one, a missing one, two empty ones and two
    // missing ones. An empty label and a null label must fall through in the same way.
    const Case cases[] = {{"FRONT 1", "BACK 1", "FRONT 1", true, true},
                          {"", "BACK 2", "BACK 2", true, true},
                          {"", "BACK 3", "BACK 3", false, true},
                          {"", "", "Morvenlane", true, true},
                          {"", "", "Morvenlane", false, false}};
    // Kept here because the loop sets the garage's own pointers to null, after which they could
    // not be found through front() and back().
    TextMesh* frontLabel = front();
    TextMesh* backLabel = back();
    for (const Case& c : cases) {
        frontLabel->setText(c.frontText);
        backLabel->setText(c.backText);
        garage->frontNumber = c.withFront ? frontLabel : nullptr;
        garage->backNumber = c.withBack ? backLabel : nullptr;
        garage->SaveNumber();
        EXPECT_EQ(store().getString("NumberPlates"), c.stored) << c.frontText << "/" << c.backText;
    }
}

TEST_F(GaragePeripheryTest, TheFrontPlateSwitchStoresZeroAndHidesTheFrontPlateThenOneAndShowsIt) {
    openGarage();
    Tap("CustomizeButton");
    Tap("VisualTab");
    Tap("NumberPlateButton");
    // The button shown names the present state, so tapping FrontOn turns the plate off, stores 0
    // and brings FrontOff up in its place.
    Tap("FrontOn");
    EXPECT_EQ(store().getInt("FrontNumberEnabled", -1), 0);
    for (size_t i = 0; i < frontPlates()->childCount(); ++i) EXPECT_FALSE(frontPlates()->child(i)->activeSelf());
    EXPECT_FALSE(Shown("FrontOn"));
    EXPECT_TRUE(Shown("FrontOff"));
    Tap("FrontOff");
    EXPECT_EQ(store().getInt("FrontNumberEnabled", -1), 1);
    EXPECT_TRUE(frontPlates()->child(0)->activeSelf());
    EXPECT_TRUE(Shown("FrontOn"));
}

TEST_F(GaragePeripheryTest, ACarStartedWithTheFrontPlateOffShowsOnlyTheBackPlate) {
    // Both keys must be stored before the car is made, since its plates read them when they start,
    // in the tick below.
    store().setInt("FrontNumberEnabled", 0);
    store().setString("NumberPlates", "MY CAR");
    Object* made = instantiate(*Resources::loadTemplate("CityHatch"));
    runtime->tick(kFrame);
    auto* plates = made->getComponentInChildren<NumberPlates>(true);
    ASSERT_NE(plates, nullptr);
    EXPECT_FALSE(plates->matriculaFata->activeSelf());
    EXPECT_EQ(plates->backNumber->text(), "MY CAR");
    // The hidden front plate still gets its text, so it is right at once if the switch is turned
    // on later.
    EXPECT_EQ(plates->frontNumber->text(), "MY CAR");
}

// ---- suspension and light bar --------------------------------------------------------------------

TEST_F(GaragePeripheryTest, ResetSuspensionPutsBothAxlesBackAndSavesIt) {
    openGarage();
    auto* tuning = car->Customizer();
    ASSERT_NE(tuning, nullptr);
    Tap("CustomizeButton");
    Tap("VisualTab");
    Tap("SuspensionButton");
    // Moving the sliders tunes the car (saved), then RESET puts the fixed values back.
    garage->frontSuspensionSpringForce->setValue(90000);
    // Moving a slider runs its listeners, which change the loadout as well as the car; the two
    // checks below read the loadout to prove it.
    garage->rearCamber->setValue(-3);
    garage->frontSuspensions->setValue(0.35f);
    EXPECT_FLOAT_EQ(loadout().customizationData.suspensionSpringForceFront, 90000);
    EXPECT_FLOAT_EQ(loadout().customizationData.cambersRear, -3);
    // Every one of the ten values away from its reset value, on the wheels too.
    auto* manager = dynamic_cast<VEKO_VehicleUpgrade_CustomizationManager*>(
        tuning->Manager(VEKO_UpgradeComponent::Slot::Customization));
    ASSERT_NE(manager, nullptr);
    using M = VEKO_VehicleUpgrade_CustomizationManager;
    // Distance, spring force, damper, target position and camber, for front and rear. No value
    // equals its reset value, so a reset that forgets one of the ten is caught.
    const std::pair<void (M::*)(float), float> away[] = {
        {&M::SetFrontSuspensionsDistances, 0.3f},    {&M::SetRearSuspensionsDistances, 0.25f},
        {&M::SetFrontSuspensionsSpringForce, 70000}, {&M::SetRearSuspensionsSpringForce, 65000},
        {&M::SetFrontSuspensionsSpringDamper, 5000}, {&M::SetRearSuspensionsSpringDamper, 7000},
        {&M::SetFrontSuspensionsTargetPos, 0.8f},    {&M::SetRearSuspensionsTargetPos, 0.7f},
        {&M::SetFrontCambers, 2},                    {&M::SetRearCambers, -3}};
    // Calls go to the manager directly, so values not reached through a slider above are moved as
    // well.
    for (const auto& [set, value] : away) (manager->*set)(value);
    Tap("ResetSuspension");
    const VEKO_CustomizationData& d = loadout().customizationData;
    for (float v : {d.suspensionDistanceFront, d.suspensionDistanceRear}) EXPECT_FLOAT_EQ(v, 0.2f);
    for (float v : {d.suspensionSpringForceFront, d.suspensionSpringForceRear}) EXPECT_FLOAT_EQ(v, 55000);
    for (float v : {d.suspensionDamperFront, d.suspensionDamperRear}) EXPECT_FLOAT_EQ(v, 3500);
    for (float v : {d.suspensionTargetFront, d.suspensionTargetRear}) EXPECT_FLOAT_EQ(v, 0.5f);
    for (float v : {d.cambersFront, d.cambersRear}) EXPECT_FLOAT_EQ(v, 0);
    const auto stored = storedLoadout();
    ASSERT_TRUE(stored.has_value());
    // Compares the whole stored structure with the live one, so a reset that changed the car
    // without saving it would fail here.
    EXPECT_EQ(stored->customizationData, d);
    const auto wheels = car->object().getComponentsInChildren<VEKO_WheelCollider>(true);
    ASSERT_GE(wheels.size(), 4u);
    // The loadout alone is not enough: the same values must have arrived at the physics of every
    // wheel, front and rear. Camber is kept on the vehicle framework's wheel, not on the physics
    // one.
    for (VEKO_WheelCollider* wheel : wheels) {
        const WheelCollider* physics = wheel->WheelCollider();
        ASSERT_NE(physics, nullptr);
        EXPECT_FLOAT_EQ(physics->suspensionDistance, 0.2f);
        EXPECT_FLOAT_EQ(physics->suspensionSpring.spring, 55000);
        EXPECT_FLOAT_EQ(physics->suspensionSpring.damper, 3500);
        EXPECT_FLOAT_EQ(physics->suspensionSpring.targetPosition, 0.5f);
        EXPECT_FLOAT_EQ(wheel->camber, 0);
    }
    // The sliders have to move back too, or the page would go on showing the tuned values for a
    // car that no longer has them.
    EXPECT_FLOAT_EQ(garage->frontSuspensionSpringForce->value(), 55000);
    EXPECT_FLOAT_EQ(garage->rearCamber->value(), 0);
}

TEST_F(GaragePeripheryTest, TheLightBarChosenIsFittedStoredAndMarked) {
    openGarage();
    Tap("CustomizeButton");
    Tap("VisualTab");
    Tap("LightBarButton");
    // The button's number is one more than the stored index, so Bar3 stores 2 and Bar0 stores -1,
    // which stands for no bar.
    Tap("Bar3"); // the taxi sign, index 2
    EXPECT_EQ(loadout().siren, 2);
    ASSERT_TRUE(storedLoadout().has_value());
    EXPECT_EQ(storedLoadout()->siren, 2);
    EXPECT_TRUE(car->object().find("Customizer/SirenManager/TaxiSign")->activeSelf());
    EXPECT_TRUE(garage->siren[2]->activeSelf());
    EXPECT_FALSE(garage->siren[0]->activeSelf());
    Tap("Bar0"); // none
    EXPECT_EQ(storedLoadout()->siren, -1);
    EXPECT_FALSE(car->object().find("Customizer/SirenManager/TaxiSign")->activeSelf());
    // With no bar fitted no marker may stay lit, so the whole row is checked and not just the one
    // lit before.
    for (const auto& marker : garage->siren) EXPECT_FALSE(marker->activeSelf());
}

// ---- wrap picture --------------------------------------------------------------------------------

TEST_F(GaragePeripheryTest, AChosenPictureWrapsOnlyThisCarAndPaintsItNearWhite) {
    // The width of 64 serves later to recognise this picture on the body; the other one is 4
    // pixels wide.
    pictures.Png("stripes.png", 64, 32);
    pictures.Text("notes.txt", "not a picture");
    pictures.Png("Another.JPG.png", 4, 4);
    openGarage();
    // Taken before the wrap goes on, to check afterwards that the picture landed on the car's own
    // instances and not on the material asset.
    Material* shared = garage->allCars[static_cast<size_t>(garage->ShownIndex())].paintMaterial;
    ASSERT_NE(shared, nullptr);
    Tap("CustomizeButton");
    Tap("WrapTab");
    Tap("ChoosePictureButton");
    auto* chooser = garage->fileChooser.get();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->IsOpen());
    // The text file is left out, and the names come sorted. An extension in the middle of a name
    // does no harm, as the last one decides.
    EXPECT_EQ(chooser->Files(), (std::vector<std::string>{"Another.JPG.png", "stripes.png"}));
    // Rows are counted from 0, so File1 is the second name in the list, stripes.png.
    Object* row = Find("File1");
    ASSERT_NE(row, nullptr);
    const Rect r = row->getComponent<ui::RectTransform>()->worldRect();
    EXPECT_GT(r.width, 100.0f);
    EXPECT_GT(r.y, 400.0f); // the first row at the top of the list
    garage->wrapStatus->object().setActive(true); // a refusal shown before: a good pick clears it
    Tap(row);
    EXPECT_FALSE(chooser->IsOpen());
    EXPECT_FALSE(garage->wrapStatus->object().activeSelf());

    // The list must not be empty, or the loop below would pass without having checked a single
    // material.
    const std::vector<Material*> instances = bodies();
    ASSERT_FALSE(instances.empty());
    for (Material* m : instances) {
        ASSERT_NE(m->mainTexture(), nullptr);
        EXPECT_EQ(m->mainTexture()->width(), 64);
        EXPECT_NEAR(m->getColor("_DiffuseColor").r, 254.0f / 255.0f, 1e-6f); // the body shows the picture, not its paint
        EXPECT_NEAR(m->getColor("_DiffuseColor").g, 254.0f / 255.0f, 1e-6f);
    }
    EXPECT_EQ(shared->mainTexture(), nullptr); // the shared asset is left alone
    // The near-white paint is saved with the loadout as well, along with the metallic and
    // smoothness values that go with a wrap.
    const auto stored = storedLoadout();
    ASSERT_TRUE(stored.has_value());
    EXPECT_NEAR(stored->paint.r, 254.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(stored->paint.g, 254.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(stored->paint.b, 254.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(stored->paint.a, 0.5f);
    EXPECT_FLOAT_EQ(stored->metallic, 0.5f);
    EXPECT_FLOAT_EQ(stored->smoothness, 0.925f);
    // Another car of the same body material shows no picture.
    for (int i = 0; i < static_cast<int>(garage->allCars.size()); ++i) {
        // The shown car is the one that should carry the picture. The others are searched through
        // all their renderers, hidden ones included.
        if (i == garage->ShownIndex()) continue;
        for (Renderer* r : garage->ShowcaseCar(i)->object().getComponentsInChildren<Renderer>(true))
            for (Material* m : r->sharedMaterials()) EXPECT_TRUE(!m || m->mainTexture() == nullptr);
    }

    Tap("RemovePictureButton");
    for (Material* m : bodies()) EXPECT_EQ(m->mainTexture(), nullptr);
}

TEST_F(GaragePeripheryTest, PaintStillReachesABodyWhosePictureWasRemovedFirst) {
    openGarage();
    garage->DeleteTextureFromGallery(); // takes the body instances before any paint did
    auto* paint = dynamic_cast<VEKO_VehicleUpgrade_PaintManager*>(car->Customizer()->Manager(VEKO_UpgradeComponent::Slot::Paint));
    ASSERT_NE(paint, nullptr);
    // The paint manager has to reach the body instances that already exist. If it coloured a
    // different set, the body on show would keep its old colour.
    paint->Paint(Color(0, 0, 1, 1), 0.2f, 0.3f);
    const std::vector<Material*> instances = bodies();
    ASSERT_FALSE(instances.empty());
    for (Material* m : instances) EXPECT_EQ(m->getColor("_DiffuseColor"), Color(0, 0, 1, 1));
}

TEST_F(GaragePeripheryTest, NoPickAFileThatIsNoPictureOrTooLargeChangesNothing) {
    struct Case {
        std::string file;     // empty: cancelled
        std::string logged;
    };
    // One pixel over the limit on one side is enough to be refused. The height of 2 keeps the file
    // small, so the file size limit is not what stops it.
    const std::string big = pictures.Png("huge.png", VEKO_CarSelectionExample::kMaxWrapSide + 1, 2);
    // A small picture padded past the file limit (sparse: costs no disk).
    const std::string heavy = pictures.Png("heavy.png", 8, 8);
    // The file still begins as a valid 8 x 8 PNG, so its length is the one thing wrong with it.
    fs::resize_file(heavy, VEKO_CarSelectionExample::kMaxWrapFileBytes + 1);
    // Each row fails for its own reason: no pick, content that does not match the extension, too
    // many pixels, too many bytes, no such file, and a folder in place of a file.
    const Case cases[] = {{"", "Nu s-a selectat niciun fișier."},
                          {pictures.Text("fake.png", "plain text"), "not a PNG or JPEG picture"},
                          {big, "larger than 4096 px"},
                          {heavy, "file too large"},
                          {(pictures.path / "missing.png").string(), "not a readable file"},
                          {pictures.path.string(), "not a readable file"}};
    openGarage();
    // The car's stored text as it is before any attempt; a refused picture must leave it the same
    // to the last character.
    const std::string before = store().getString(VEKO_Customizer::CleanName(car->object().name()));
    for (const Case& c : cases) {
        // Cleared for each row, so a message from the row before cannot satisfy the check.
        log.clear();
        // The table's empty name becomes an absent value, which is how a cancelled chooser reports
        // itself.
        garage->ApplyWrapPicture(c.file.empty() ? std::nullopt : std::optional<std::string>(c.file));
        EXPECT_TRUE(Logged(c.logged)) << c.file;
        for (Material* m : bodies()) EXPECT_EQ(m->mainTexture(), nullptr) << c.file;
        EXPECT_EQ(store().getString(VEKO_Customizer::CleanName(car->object().name())), before) << c.file;
        EXPECT_FALSE(Logged("Textura a fost aplicată")) << c.file;
        // The player sees why a file did not go on; a cancel needs no word.
        ASSERT_NE(garage->wrapStatus.get(), nullptr);
        EXPECT_EQ(garage->wrapStatus->object().activeSelf(), !c.file.empty()) << c.file;
        if (!c.file.empty()) {
            // The player is shown the same reason that went to the log.
            EXPECT_NE(garage->wrapStatus->text.find(c.logged), std::string::npos) << garage->wrapStatus->text;
        }
    }
    // Cancelling the chooser is the empty pick.
    garage->LoadTextureFromGallery();
    // The loop's first row logged this very message, so the log is emptied to be sure that it
    // comes from the button.
    log.clear();
    Tap("CancelPicture");
    EXPECT_TRUE(log.contains("Nu s-a selectat niciun fișier."));
    EXPECT_FALSE(garage->fileChooser->IsOpen());
}

TEST_F(GaragePeripheryTest, AnUnreadableFolderIsReportedAsDeniedAccess) {
    // A regular file stands where the folder should be, so it exists but cannot be listed. That is
    // the case treated as denied access.
    VEKO_UI_FileChooser::SetPicturesFolder(pictures.Text("not-a-folder", "x"));
    openGarage();
    log.clear();
    garage->LoadTextureFromGallery();
    EXPECT_TRUE(log.contains("Permisiunea pentru acces la galerie a fost refuzată."));
    EXPECT_FALSE(garage->fileChooser->IsOpen());
    // The refusal came while the wrap page was closed, so the message must have been kept and be
    // visible once the player gets there.
    Tap("CustomizeButton");
    Tap("WrapTab");
    ASSERT_NE(garage->wrapStatus.get(), nullptr);
    EXPECT_TRUE(garage->wrapStatus->object().activeInHierarchy()) << "the player sees why nothing opened";
    EXPECT_NE(garage->wrapStatus->text.find("permission denied"), std::string::npos);

    // This path does not exist at all, which is handled differently from the unreadable one: the
    // chooser opens with nothing to list.
    VEKO_UI_FileChooser::SetPicturesFolder((pictures.path / "nothing-here").string());
    log.clear();
    garage->LoadTextureFromGallery();
    EXPECT_FALSE(log.contains("refuzată"));
    EXPECT_TRUE(garage->fileChooser->IsOpen());
    // Opening the chooser successfully also takes away the message left by the earlier refusal.
    EXPECT_FALSE(garage->wrapStatus->object().activeSelf());
    EXPECT_TRUE(Shown("Empty")); // a missing folder is an empty one, with a way out
    Tap("CancelPicture");
}

} // namespace game_test
