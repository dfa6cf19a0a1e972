#include "platform/render/Shader.h"

namespace platform {

namespace {

ShaderProperty color(const char* name, Color c) { return {name, ShaderPropertyType::Color, Vec4(c.r, c.g, c.b, c.a), ""}; }
ShaderProperty number(const char* name, float v) { return {name, ShaderPropertyType::Float, Vec4(v, 0, 0, 0), ""}; }
ShaderProperty texture(const char* name, const char* fallback = "white") {
    return {name, ShaderPropertyType::Texture, Vec4(), fallback};
}

const std::vector<Shader>& builtIns() {
    static const std::vector<Shader> shaders = [] {
        std::vector<Shader> s;
        s.push_back({"Standard",
                     {color("_Color", Color::white()), texture("_MainTex"), number("_Metallic", 0.0f),
                      number("_Glossiness", 0.5f), color("_EmissionColor", Color::black()), texture("_EmissionMap"),
                      texture("_BumpMap", ""), number("_BumpScale", 1.0f), number("_Cutoff", 0.5f),
                      texture("_DetailAlbedoMap", "")},
                     false});
        s.push_back({"Lit",
                     {color("_BaseColor", Color::white()), texture("_BaseMap"), number("_Metallic", 0.0f),
                      number("_Smoothness", 0.5f), color("_EmissionColor", Color::black()), texture("_EmissionMap"),
                      number("_EmissiveExposureWeight", 1.0f), texture("_BumpMap", "")},
                     false});
        s.push_back({"Unlit", {color("_Color", Color::white()), texture("_MainTex")}, false});
        s.push_back({"Unlit/Transparent", {color("_Color", Color::white()), texture("_MainTex")}, true});
        s.push_back({"Particles", {color("_Color", Color::white()), texture("_MainTex")}, true});
        s.push_back({"Sprite", {color("_Color", Color::white()), texture("_MainTex")}, true});
        s.push_back({"Text", {color("_Color", Color::white()), texture("_MainTex")}, true});
        s.push_back({"Skidmark", {color("_Color", Color(0.1f, 0.1f, 0.1f, 0.8f)), texture("_MainTex")}, true});
        s.push_back({"WheelBlur",
                     {color("_Color", Color::white()), texture("_MainTex"), number("_BlurIntensity", 0.0f)},
                     true});
        return s;
    }();
    return shaders;
}

} // namespace

const ShaderProperty* Shader::property(std::string_view propertyName) const {
    for (const ShaderProperty& p : properties)
        if (p.name == propertyName) return &p;
    return nullptr;
}

const Shader* Shader::find(std::string_view shaderName) {
    for (const Shader& s : builtIns())
        if (s.name == shaderName) return &s;
    return nullptr;
}

const Shader& Shader::standard() { return builtIns().front(); }

} // namespace platform
