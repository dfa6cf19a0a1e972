/*
 * Carries a bar's mode between players and gives the derived bars their lamp, glow and siren
 * helpers. A derived bar passes its new mode to Share, which sends it under the name from Method;
 * the handler set up by Listen checks the sender and the value, then hands the mode to
 * OnRemoteMode. Siren finds the car's audio and leaves the choice of sound to SwitchSiren.
 */
#include "Upgrades/VEKO_LightBar.h"

#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"

#include <algorithm>

platform::NetworkedView* VEKO_LightBar::View() const {
    const auto* networked = getComponentInParent<platform::NetworkedObject>();
    return networked ? networked->view() : nullptr;
}

VEKO_Audio* VEKO_LightBar::OwnAudio() const {
    VEKO_CarController* car = getComponentInParent<VEKO_CarController>();
    return car ? car->Audio() : nullptr;
}

void VEKO_LightBar::Siren(bool on) {
    if (VEKO_Audio* audio = OwnAudio()) SwitchSiren(*audio, on);
}

void VEKO_LightBar::onEnable() {
    if (SirenWanted()) Siren(true);
}

// The mode itself is left alone, so onEnable can start the siren again from it.
void VEKO_LightBar::onDisable() {
    if (SirenWanted()) Siren(false);
}

void VEKO_LightBar::SetLights(const std::vector<platform::Ref<platform::Light>>& lights, float intensity) {
    for (const auto& l : lights)
        if (platform::Light* light = l.get()) light->intensity = intensity;
}

void VEKO_LightBar::MoveLights(const std::vector<platform::Ref<platform::Light>>& lights, float target,
                               float fraction) {
    // A long frame can ask for more than the whole way: rate 50 and 0.03 s give 1.5. Clamped to 1,
    // the lamp lands on target instead of overshooting.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    for (const auto& l : lights)
        if (platform::Light* light = l.get()) light->intensity += (target - light->intensity) * fraction;
}

void VEKO_LightBar::SetEmission(const std::vector<platform::Ref<platform::Renderer>>& renderers,
                                const platform::Color& color, bool keywordOn) {
    for (const auto& r : renderers) {
        platform::Renderer* renderer = r.get();
        // The shared material is tested first, so a renderer without the property is passed over
        // before material() is asked for its own copy.
        if (!renderer || !renderer->sharedMaterial() || !renderer->sharedMaterial()->hasProperty(kEmissionColor))
            continue;
        platform::Material* material = renderer->material(); // the renderer's own copy
        if (!material) continue;
        material->setColor(kEmissionColor, color);
        if (keywordOn)
            material->enableKeyword(kEmissionKeyword);
        else
            material->disableKeyword(kEmissionKeyword);
    }
}

void VEKO_LightBar::Share(int mode) {
    platform::NetworkedView* view = View();
    if (!view || !view->inRoom() || !view->isMine() || view->viewId() <= 0) return;
    Listen();
    // The order matters: removing by name after the send would drop the new call as well.
    view->removeBufferedRpcs(Method());
    view->rpc(Method(), platform::NetTarget::AllBuffered, {platform::NetValue(static_cast<int32_t>(mode))});
}

void VEKO_LightBar::Listen() {
    platform::NetworkedView* view = View();
    // Start and each share come through here; the remembered view keeps a second handler from
    // being added, and a changed view gets its own.
    if (!view || view == m_listeningOn) return;
    m_listeningOn = view;
    // The view may outlive this component: the handler holds a checked handle.
    const platform::Ref<VEKO_LightBar> self(this);
    const std::string method = Method();
    view->addRpcHandler(method, {platform::NetType::Int}, [self, method](const platform::NetCall& call) {
        VEKO_LightBar* bar = self.get();
        if (!bar) return;
        const platform::NetworkedView* v = bar->View();
        if (v && v->ownerActor() > 0 && call.sender != v->ownerActor()) {
            platform::Log::warning(method + " from actor " + std::to_string(call.sender) +
                                   ", who does not own the car, ignored");
            return;
        }
        const int mode = call.args[0].asInt(-1);
        // OnRemoteMode casts the number straight to an enum, so anything but 0 and 1 has to stop
        // here.
        if (mode != 0 && mode != 1) {
            platform::Log::warning(method + " with unknown mode " + std::to_string(mode) + " ignored");
            return;
        }
        bar->OnRemoteMode(mode);
    });
}

PLATFORM_REGISTER_COMPONENT(VEKO_LightBar, platform::Component) {}
