/*
 * Cleans plate text and puts it on the car's labels. Show may run before onStart, and m_shown then
 * stops the stored plate from replacing what it set.
 */
#include "NumberPlates.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/TextMesh.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Utf8.h"

using namespace platform;

std::string NumberPlates::Sanitize(const std::string& text) {
    std::string out;
    size_t kept = 0;
    for (uint32_t c : ui::utf8::decode(text)) {
        // The limit counts kept code points, not bytes, so dropped characters use up no room.
        if (kept == kMaxPlateCharacters) break;
        // Besides the two control ranges this drops the Unicode line and paragraph separators,
        // which could break the plate into several lines.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        // A replacement character typed into the text itself is dropped as well.
        if (control || c == ui::utf8::kReplacement) continue;
        ui::utf8::append(out, c);
        ++kept;
    }
    return out;
}

std::string NumberPlates::StoredPlate() {
    return Sanitize(KeyValueStore::current().getString(kPlateKey, kDefaultPlate));
}

bool NumberPlates::FrontPlateEnabled() { return KeyValueStore::current().getInt(kFrontEnabledKey, 1) == 1; }

void NumberPlates::Show(const std::string& plate, bool front) {
    // Set before the labels are looked up, so the call counts even if the car has none.
    m_shown = true;
    const std::string text = Sanitize(plate);
    if (TextMesh* label = frontNumber.get()) label->setText(text);
    if (TextMesh* label = backNumber.get()) label->setText(text);
    if (Object* o = matriculaFata.get()) o->setActive(front);
}

void NumberPlates::onStart() {
    if (!m_shown) Show(StoredPlate(), FrontPlateEnabled());
}

PLATFORM_REGISTER_COMPONENT(NumberPlates, Component) {
    t.field("matriculaFata", &NumberPlates::matriculaFata);
    t.field("frontNumber", &NumberPlates::frontNumber);
    t.field("backNumber", &NumberPlates::backNumber);
}
