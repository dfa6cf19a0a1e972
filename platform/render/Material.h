#pragma once
// A material: a shader name plus named colour, float, vector and texture
// properties ("_Color", "_EmissionColor", "_MainTex", ...) and keywords.
//
// Shared versus instance. Materials loaded by name ("@BodyPaint" in data)
// are shared settings, kept for the process, so they outlive scenes. A
// renderer holds shared materials per slot; reading its material()/
// materials() gives the slot its own copy, named after the source with
// kInstanceSuffix appended, owned by the renderer, and from then on the slot
// uses the copy. Editing a shared material changes every renderer that still
// uses it.
//
// Data file: {"type": "Material", "shader": "Standard",
//   "colors": {"_Color": [1, 0, 0, 1]}, "floats": {"_Metallic": 0.5},
//   "vectors": {...}, "textures": {"_MainTex": "Checker"}, "keywords": ["_EMISSION"],
//   "renderQueue": 2000}
// Texture names are loaded through Texture2D::load.

#include "platform/data/Asset.h"
#include "platform/math/Color.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec4.h"
#include "platform/render/RenderChanges.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

template <class T>
class TypeBuilder;

class Material : public Asset {
    PLATFORM_ASSET(Material)
public:
    static constexpr const char* kInstanceSuffix = " (Instance)";
    static constexpr int kGeometryQueue = 2000;    // opaque
    static constexpr int kTransparentQueue = 3000; // blended, drawn back to front

    Material();
    ~Material() override;
    explicit Material(std::string shaderName);
    // A copy of every property, keyword and the shader, with its own identity.
    static std::unique_ptr<Material> copyOf(const Material& source);
    // The instance rule's copy: named source name + kInstanceSuffix.
    static std::unique_ptr<Material> instanceOf(const Material& source);
    // A material loaded by resource name (kept for the process); nullptr when
    // there is no such material.
    static Material* load(const std::string& name);
    // White "Standard", kept for the process: what an empty slot draws with.
    static Material* defaultMaterial();

    const std::string& shaderName() const { return m_shader; }
    void setShaderName(std::string shaderName);
    const Shader* shader() const; // nullptr for a shader the model does not know

    // Declared by the shader or by the material's data.
    bool hasProperty(std::string_view name) const;

    // Reads give the value set, else the shader's default, else zero/black/none.
    Color getColor(std::string_view name) const;
    void setColor(std::string_view name, const Color& value);
    float getFloat(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    Vec4 getVector(std::string_view name) const;
    void setVector(std::string_view name, const Vec4& value);
    Texture* getTexture(std::string_view name) const;
    void setTexture(std::string_view name, Texture* texture);
    Vec2 getTextureScale(std::string_view name) const;   // (1, 1) unless set
    Vec2 getTextureOffset(std::string_view name) const;  // (0, 0) unless set
    void setTextureScale(std::string_view name, const Vec2& scale);
    void setTextureOffset(std::string_view name, const Vec2& offset);

    // "_Color" and "_MainTex".
    Color color() const { return getColor("_Color"); }
    void setColor(const Color& value) { setColor("_Color", value); }
    Texture* mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(Texture* texture) { setTexture("_MainTex", texture); }

    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;
    const std::set<std::string, std::less<>>& keywords() const { return m_keywords; }

    int renderQueue() const; // set value, else by the shader (transparent: 3000, else 2000)
    void setRenderQueue(int queue) { m_renderQueue = queue; touch(); }

    // Values set on this material (the GPU side uploads these over the defaults).
    const std::map<std::string, Color, std::less<>>& colors() const { return m_colors; }
    const std::map<std::string, float, std::less<>>& floats() const { return m_floats; }
    const std::map<std::string, Vec4, std::less<>>& vectors() const { return m_vectors; }
    const std::map<std::string, Ref<Texture>, std::less<>>& textures() const { return m_textures; }

    // Bumped on every change.
    uint64_t version() const { return m_version; }

    void onLoaded() override;
    // Field registration (engine internals).
    static void describeFields(TypeBuilder<Material>& t);

private:
    void touch() {
        ++m_version;
        RenderChanges::contentChanged(instanceId());
    }
    void copyFrom(const Material& source);
    // The shader's default for a property of that type, or nullptr.
    const Vec4* shaderDefault(std::string_view propertyName, ShaderPropertyType type) const;

    std::string m_shader = "Standard";
    std::map<std::string, Color, std::less<>> m_colors;
    std::map<std::string, float, std::less<>> m_floats;
    std::map<std::string, Vec4, std::less<>> m_vectors;
    std::map<std::string, Ref<Texture>, std::less<>> m_textures;
    std::map<std::string, std::string, std::less<>> m_textureNames; // from data, resolved at load
    std::map<std::string, Vec4, std::less<>> m_textureST;           // scale xy, offset zw
    std::set<std::string, std::less<>> m_keywords;
    std::set<std::string, std::less<>> m_declared; // properties named in the data
    int m_renderQueue = -1;                          // -1: by the shader
    uint64_t m_version = 1;
};

} // namespace platform
