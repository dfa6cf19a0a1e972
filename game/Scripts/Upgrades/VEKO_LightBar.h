#pragma once
// What the four light sets of a light bar share: the car's networked view,
// the car's own audio module for the sirens, the buffered remote call that
// tells every player (later joiners too) the bar's mode, and the helpers
// that drive lamps and glowing materials.
//
// A mode travels as one 32-bit integer, 0 Off and 1 On. The room keeps one
// buffered call per car and kind: sending drops the previous one first, so
// a player who joins late replays the state, not every toggle. Calls are
// taken only from the car's owner and only with a known mode.

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/net/NetworkedView.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"

#include <string>
#include <vector>

class VEKO_Audio;

class VEKO_LightBar : public platform::Component {
    PLATFORM_COMPONENT(VEKO_LightBar)
public:
    static constexpr const char* kEmissionColor = "_EmissionColor";
    static constexpr const char* kEmissionKeyword = "_EMISSION";

    // The car's networked view; none offline.
    platform::NetworkedView* View() const;
    // The audio module of the car this bar sits on; none without one.
    VEKO_Audio* OwnAudio() const;

    // Sets each lamp's intensity at once.
    static void SetLights(const std::vector<platform::Ref<platform::Light>>& lights, float intensity);
    // Moves each lamp's intensity towards target by fraction (0..1).
    static void MoveLights(const std::vector<platform::Ref<platform::Light>>& lights, float target, float fraction);
    // Writes the emission colour of each renderer's own material copy that
    // has the property, with the keyword on or off.
    static void SetEmission(const std::vector<platform::Ref<platform::Renderer>>& renderers,
                            const platform::Color& color, bool keywordOn);

protected:
    // The remote call this kind sends and handles.
    virtual const char* Method() const = 0;
    // A valid mode arrived from the car's owner.
    virtual void OnRemoteMode(int mode) = 0;

    // Tells every player the mode when this is the owner's copy of an
    // online car; does nothing offline or on another player's copy.
    void Share(int mode);
    // Handles the call on the car's view (once per view).
    void Listen();

    // Bars with a siren: whether it is wanted now, and how to switch it on this car's audio.
    virtual bool SirenWanted() const { return false; }
    virtual void SwitchSiren(VEKO_Audio& /*audio*/, bool /*on*/) {}
    void Siren(bool on);

    void onStart() override { Listen(); }
    // A bar taken off the car stops its siren; fitted again, it picks up its mode.
    void onEnable() override;
    void onDisable() override;

private:
    platform::NetworkedView* m_listeningOn = nullptr;
};
