/*
 * Builds a board of text lines as a child of the car, fills it from a stored listing and turns it
 * toward the main camera after each frame update. Show builds on first use, stores the listing,
 * writes the texts and activates the board; a language change rewrites them from that stored copy.
 * Being up and being drawn are separate states: the first is the board object's active flag, the
 * second the enabled flags of its renderer and texts.
 */
#include "CarSaleBillboard.h"

#include "CarSale/CarSaleManager.h"
#include "TextLocalizer.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/localization/Localization.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

#include <cmath>

using namespace platform;

namespace {
// Creates one centred text line as a child of the board, at height y from the board's middle. The
// returned reference is what later text updates write through.
Ref<TextMesh> line(Object& board, const char* name, float y, float size, Color color) {
    Object* o = Runtime::current().createObject(name);
    o->setParent(&board, false);
    o->setLocalPosition(Vec3(0, y, -0.04f)); // just in front of the backing, on the side the text reads from
    TextMesh* text = o->addComponent<TextMesh>();
    text->setAnchor(TextAnchor::MiddleCenter);
    text->setAlignment(TextAlignment::Center);
    text->setFontSize(32);
    text->setCharacterSize(size);
    text->setColor(color);
    return text;
}
} // namespace

void CarSaleBillboard::Build() {
    // Repeated Show calls reuse the existing board, so a relisted car does not collect several.
    if (m_board) return;
    Object* board = Runtime::current().createObject("CarSaleBillboard");
    board->setParent(&object(), false);
    board->setLocalPosition(Vec3(0, kHeight, 0));
    MeshShape backing;
    backing.shape = MeshShapeKind::Box;
    // The box is 0.04 m thick and reaches 0.02 m from its middle, so text placed at -0.04 stays
    // clear of its surface. Its 1.75 m height spans 0.875 m each way, which holds the line
    // positions from 0.55 down to -0.72.
    backing.size = Vec3(3.0f, 1.75f, 0.04f);
    board->addComponent<MeshFilter>()->setShape(backing);
    board->addComponent<MeshRenderer>()->setSharedMaterial(Material::load("CarSaleBoard"));
    m_board = board;
    m_title = line(*board, "Title", 0.55f, 0.09f, Color(1, 0.85f, 0.3f, 1));
    m_price = line(*board, "Price", 0.15f, 0.11f, Color(0.45f, 1, 0.55f, 1));
    m_power = line(*board, "HorsePower", -0.22f, 0.07f, Color::white());
    m_odometer = line(*board, "Odometer", -0.48f, 0.07f, Color::white());
    m_action = line(*board, "Action", -0.72f, 0.055f, Color(0.7f, 0.8f, 1, 1));
}

void CarSaleBillboard::Show(const FullInfoSellCar& listing, bool isOwner) {
    Build();
    // Copies are kept because a later language change has only these members to write from.
    m_listing = listing;
    m_owner = isOwner;
    WriteTexts();
    m_board->setActive(true);
    // The seller's own board stays up (the car is listed) but is not drawn on the seller's screen:
    // seen from its own chase camera it fills the top of the screen behind the room's CHAT and
    // player count, cut off by the screen's edge. The seller has CANCEL SALE on screen instead.
    SetDrawn(!isOwner);
    // Turns the board at once, so it does not wait for the next late update to face the camera.
    onLateFrame();
}

void CarSaleBillboard::WriteTexts() {
    const FullInfoSellCar& listing = m_listing;
    const bool isOwner = m_owner;
    // Each line is checked separately, so a destroyed text object is skipped and the others are
    // still written.
    if (TextMesh* t = m_title.get()) t->setText(listing.title);
    if (TextMesh* t = m_price.get())
        t->setText(TextLocalizer::Translate("sale.board_price", "{0} coins", {CarSaleManager::PriceLabel(listing.price)}));
    if (TextMesh* t = m_power.get())
        t->setText(TextLocalizer::Translate("sale.board_power", "{0} hp", {CarSaleManager::WholeLabel(listing.horsePower)}));
    if (TextMesh* t = m_odometer.get()) t->setText(CarSaleManager::OdometerLabel(listing.odometer) + " km");
    if (TextMesh* t = m_action.get())
        t->setText(isOwner ? TextLocalizer::Translate("sale.board_yours", "Your car is for sale")
                           : TextLocalizer::Translate("sale.board_others", "For sale: see the details"));
}

void CarSaleBillboard::onEnable() {
    // A board already up reads in the new language at once, not only when shown again.
    Localization::onSelectedLocaleChanged.subscribe(this, [this](const std::string&) {
        // A hidden board needs no update here, because Show writes the texts again.
        if (IsShown()) WriteTexts();
    });
}

void CarSaleBillboard::onDisable() { Localization::onSelectedLocaleChanged.unsubscribe(this); }

// Switches the visuals only and leaves the board active, so IsShown still reports the listing. It
// has no effect before Build.
void CarSaleBillboard::SetDrawn(bool drawn) {
    if (Object* board = m_board.get()) {
        if (MeshRenderer* backing = board->getComponent<MeshRenderer>()) backing->setEnabled(drawn);
        // The true argument includes inactive children, so no line keeps an outdated enabled
        // state.
        for (TextMesh* text : board->getComponentsInChildren<TextMesh>(true)) text->setEnabled(drawn);
    }
}

bool CarSaleBillboard::IsDrawn() const {
    const Object* board = m_board.get();
    const MeshRenderer* backing = board ? board->getComponent<MeshRenderer>() : nullptr;
    // Checks the whole hierarchy, unlike IsShown: a board under an inactive car counts as shown
    // but not as drawn. The backing stands for the text lines too, as SetDrawn switches them
    // together.
    return board && board->activeInHierarchy() && backing && backing->enabled();
}

void CarSaleBillboard::Hide() {
    // Only deactivates the board; its objects and texts stay for the next Show.
    if (Object* board = m_board.get()) board->setActive(false);
}

bool CarSaleBillboard::IsShown() const {
    const Object* board = m_board.get();
    return board && board->activeSelf();
}

std::string CarSaleBillboard::TextOf(const Ref<TextMesh>& text) {
    const TextMesh* t = text.get();
    // A line that was not built yet reads as an empty string.
    return t ? t->text() : std::string();
}
std::string CarSaleBillboard::TitleText() const { return TextOf(m_title); }
std::string CarSaleBillboard::PriceText() const { return TextOf(m_price); }
std::string CarSaleBillboard::PowerText() const { return TextOf(m_power); }
std::string CarSaleBillboard::OdometerText() const { return TextOf(m_odometer); }

void CarSaleBillboard::onLateFrame() {
    Object* board = m_board.get();
    Camera* camera = Camera::main();
    if (!board || !camera || !board->activeSelf()) return;
    // Points from the camera to the board, so the board's forward faces away from the viewer and
    // its negative z side, where the text sits, faces the camera.
    Vec3 forward = board->position() - camera->object().position();
    // Dropping the height keeps the board upright: an offset of (0, -1.8, 10) becomes (0, 0, 10).
    forward.y = 0;
    // A camera directly above or below leaves no horizontal direction, so the last rotation is
    // kept.
    if (forward.sqrMagnitude() < 1e-6f) return;
    board->setRotation(Quat::lookRotation(forward.normalized()));
}

void CarSaleBillboard::onDestroy() {
    // The board is a separate object, so removing only this component would otherwise leave it on
    // the car.
    if (Object* board = m_board.get()) Runtime::current().destroy(board);
}

PLATFORM_REGISTER_COMPONENT(CarSaleBillboard, Component) {}
