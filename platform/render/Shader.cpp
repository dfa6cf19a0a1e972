/*
 * Serves shader descriptions from one table that is built on first use and constant afterwards.
 * Each entry pairs the properties a shader declares with the names that fill the common roles, so
 * callers can ask for a role without knowing whether its colour is called "_Color" or
 * "_BaseColor". Lookups are linear scans by exact name, and the pointers and references to table
 * entries stay good until static destruction.
 */
#include "platform/render/Shader.h"

namespace platform {

namespace {

ShaderProperty color(const char* name, Color c) { return {name, ShaderPropertyType::Color, Vec4(c.r, c.g, c.b, c.a), ""}; }
// The number goes in x and the other components stay 0, so 0.5 is stored as (0.5, 0, 0, 0).
ShaderProperty number(const char* name, float v) { return {name, ShaderPropertyType::Float, Vec4(v, 0, 0, 0), ""}; }
ShaderProperty texture(const char* name, const char* fallback = "white") {
    return {name, ShaderPropertyType::Texture, Vec4(), fallback};
}

// Roles of a shader's properties: colour, main texture, metallic, smoothness, emission.
struct Roles {
    const char* color;
    const char* texture;
    const char* metallic;
    const char* smoothness;
    const char* emission;
};

// Fills Shader by position, so the order here must follow the member order in the struct: lit
// comes after the emission role, and the closing "" is opacityProperty. A member added in the
// middle of Shader has to be added at the same place here.
Shader make(const char* name, std::vector<ShaderProperty> properties, bool transparent, bool lit, Roles roles) {
    return {name,        std::move(properties), transparent,    roles.color, roles.texture, roles.metallic,
            roles.smoothness, roles.emission,  lit,        ""};
}

const std::vector<Shader>& builtIns() {
    static const std::vector<Shader> shaders = [] {
        const Roles standard{"_Color", "_MainTex", "_Metallic", "_Glossiness", "_EmissionColor"};
        const Roles unlit{"_Color", "_MainTex", "", "", ""};
        std::vector<Shader> s;
        // Must stay the first entry, because standard() returns the front of the table.
        s.push_back(make("Standard",
                         {color("_Color", Color::white()), texture("_MainTex"), number("_Metallic", 0.0f),
                          number("_Glossiness", 0.5f), color("_EmissionColor", Color::black()), texture("_EmissionMap"),
                          texture("_BumpMap", ""), number("_BumpScale", 1.0f), number("_Cutoff", 0.5f),
                          texture("_DetailAlbedoMap", "")},
                         false, true, standard));
        // Same roles as "Standard" under other names: the colour is "_BaseColor", the texture
        // "_BaseMap" and the smoothness "_Smoothness".
        s.push_back(make("Lit",
                         {color("_BaseColor", Color::white()), texture("_BaseMap"), number("_Metallic", 0.0f),
                          number("_Smoothness", 0.5f), color("_EmissionColor", Color::black()), texture("_EmissionMap"),
                          number("_EmissiveExposureWeight", 1.0f), texture("_BumpMap", "")},
                         false, true, {"_BaseColor", "_BaseMap", "_Metallic", "_Smoothness", "_EmissionColor"}));
        // Car bodies: the paint managers recolour "_DiffuseColor".
        s.push_back(make("CarPaint",
                         {color("_DiffuseColor", Color::white()), texture("_MainTex"), number("_Metallic", 0.5f),
                          number("_Smoothness", 0.7f), color("_EmissionColor", Color::black())},
                         false, true, {"_DiffuseColor", "_MainTex", "_Metallic", "_Smoothness", "_EmissionColor"}));
        s.push_back(make("Unlit", {color("_Color", Color::white()), texture("_MainTex")}, false, false, unlit));
        s.push_back(make("Unlit/Transparent", {color("_Color", Color::white()), texture("_MainTex")}, true, false, unlit));
        s.push_back(make("Particles", {color("_Color", Color::white()), texture("_MainTex")}, true, false, unlit));
        s.push_back(make("Sprite", {color("_Color", Color::white()), texture("_MainTex")}, true, false, unlit));
        s.push_back(make("Text", {color("_Color", Color::white()), texture("_MainTex")}, true, false, unlit));
        s.push_back(make("Skidmark", {color("_Color", Color(0.1f, 0.1f, 0.1f, 0.8f)), texture("_MainTex")}, true, false,
                         unlit));
        // A spinning wheel's disc shows as much as its blur.
        s.push_back(make("WheelBlur",
                         {color("_Color", Color::white()), texture("_MainTex"), number("_BlurIntensity", 0.0f)}, true,
                         false, unlit));
        // Sets the entry pushed just above, so nothing may be pushed in between. The property
        // defaults to 0, which scales the colour's alpha to 0 until a material raises it.
        s.back().opacityProperty = "_BlurIntensity";
        return s;
    }();
    return shaders;
}

} // namespace

// Returns a pointer into this shader's own list, so it lasts only while that list is unchanged;
// nullptr means the name isn't declared.
const ShaderProperty* Shader::property(std::string_view propertyName) const {
    for (const ShaderProperty& p : properties)
        if (p.name == propertyName) return &p;
    return nullptr;
}

// Matching is case-sensitive and has no fallback: "standard" gives nullptr, and the caller must
// handle it.
const Shader* Shader::find(std::string_view shaderName) {
    for (const Shader& s : builtIns())
        if (s.name == shaderName) return &s;
    return nullptr;
}

const Shader& Shader::standard() { return builtIns().front(); }

} // namespace platform
