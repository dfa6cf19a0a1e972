#pragma once
// The player's number plate on a car: one plate text for all of the
// player's cars ("NumberPlates") and a front-plate switch
// ("FrontNumberEnabled"), shown on the car's plate labels when it starts.
// Plate text from the store or a remote player goes through Sanitize first.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <string>

namespace platform {
class TextMesh;
}

class NumberPlates : public platform::Component {
    PLATFORM_COMPONENT(NumberPlates)
public:
    static constexpr const char* kPlateKey = "NumberPlates";
    static constexpr const char* kFrontEnabledKey = "FrontNumberEnabled";
    static constexpr const char* kDefaultPlate = "Morvenlane";
    static constexpr size_t kMaxPlateCharacters = 12; // what the plate label fits

    // At most kMaxPlateCharacters code points, without control characters
    // or malformed bytes.
    static std::string Sanitize(const std::string& text);
    // The stored plate text, sanitised; the default when none is stored.
    static std::string StoredPlate();
    // The front plate is shown only when the switch stores exactly 1.
    static bool FrontPlateEnabled();
    // Shows plate (sanitised) on both labels and the front plate when front
    // is set. Once called, the car keeps it at start instead of the stored
    // plate: a remote player's car shows that player's plate.
    void Show(const std::string& plate, bool front);

    platform::Ref<platform::Object> matriculaFata; // the front plate object
    platform::Ref<platform::TextMesh> frontNumber, backNumber;

protected:
    void onStart() override;

private:
    bool m_shown = false;
};
