#pragma once
// Shaders as the render model knows them: a name (which program the GPU side
// runs) and the named properties it reads, each with a type and default.
// Material::hasProperty answers from this list plus what a material's own
// data declares.

#include "platform/math/Color.h"
#include "platform/math/Vec4.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ShaderPropertyType { Color, Float, Vector, Texture };

struct ShaderProperty {
    std::string name;        // "_Color"
    ShaderPropertyType type;
    Vec4 defaultValue;       // colour (r, g, b, a), float in x, vector; textures: unused
    std::string defaultTexture; // "white", "black" or "" for textures
};

struct Shader {
    std::string name;
    std::vector<ShaderProperty> properties;
    bool transparent = false; // drawn after the opaque queue, blended
    // Which properties play the common roles, so one lit program can draw
    // every shader ("" where the shader has none).
    std::string colorProperty;      // albedo colour, multiplies the main texture
    std::string mainTextureProperty;
    std::string metallicProperty;   // 0..1
    std::string smoothnessProperty; // 0..1
    std::string emissionProperty;   // HDR colour added to the lit result
    bool lit = true;                // false: colour × texture only
    std::string opacityProperty;    // float 0..1 that scales the colour's alpha ("" for none)

    const ShaderProperty* property(std::string_view propertyName) const;
    // A built-in shader by name: "Standard", "Lit", "CarPaint", "Unlit",
    // "Unlit/Transparent", "Particles", "Sprite", "Text", "Skidmark",
    // "WheelBlur"; nullptr otherwise.
    static const Shader* find(std::string_view shaderName);
    static const Shader& standard();
};

} // namespace platform
