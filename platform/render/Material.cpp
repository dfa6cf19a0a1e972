/*
 * Keeps a material's shader name and its values in maps by property name. Colour, float and vector
 * reads fall from the value set here to the shader's default, then to a fixed fallback. Loading
 * fills the registered fields directly, with the traits below reading the maps and the keyword
 * set; onLoaded then resolves texture names and records which properties the data declared. Edits
 * end in touch(), which raises the version and reports the change.
 */
#include "platform/render/Material.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

namespace platform {

// Name-to-value maps in material data: {"_Color": [1, 0, 0, 1], ...}.
template <class V>
struct FieldTraits<std::map<std::string, V, std::less<>>> {
    using Map = std::map<std::string, V, std::less<>>;
    // Merges into the map: keys in the data overwrite, others stay, and input that is not an
    // object changes nothing. The path grows by the key for each entry, so that an error can name
    // it ("colors" and "_Color" give "colors._Color"), and is put back at the end.
    static void load(Map& m, const Json& j, LoadContext& ctx) {
        if (!j.is_object()) {
            ctx.error("expected an object of named values");
            return;
        }
        const std::string base = ctx.path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            ctx.path = base + "." + it.key();
            V value{};
            FieldTraits<V>::load(value, it.value(), ctx);
            m[it.key()] = value;
        }
        ctx.path = base;
    }
    static void copy(const Map& s, Map& d, const CloneContext&) { d = s; }
};
template <>
struct FieldTraits<std::set<std::string, std::less<>>> {
    using Set = std::set<std::string, std::less<>>;
    // Elements that are not strings are skipped without an error, and a repeated keyword is kept
    // once.
    static void load(Set& s, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.error("expected an array of keywords");
            return;
        }
        for (const Json& k : j)
            if (k.is_string()) s.insert(k.get<std::string>());
    }
    static void copy(const Set& s, Set& d, const CloneContext&) { d = s; }
};

Material::Material() { setName("Material"); }
Material::~Material() { RenderChanges::contentChanged(instanceId()); }

Material::Material(std::string shaderName) : Material() { setShaderName(std::move(shaderName)); }

// Name, id and version stay the target's own. A property member added to the class must be added
// here too, or copies lose its value without notice.
void Material::copyFrom(const Material& source) {
    m_shader = source.m_shader;
    m_colors = source.m_colors;
    m_floats = source.m_floats;
    m_vectors = source.m_vectors;
    m_textures = source.m_textures;
    m_textureNames = source.m_textureNames;
    m_textureST = source.m_textureST;
    m_keywords = source.m_keywords;
    m_declared = source.m_declared;
    m_renderQueue = source.m_renderQueue;
    touch();
}

std::unique_ptr<Material> Material::copyOf(const Material& source) {
    auto copy = std::make_unique<Material>();
    copy->setName(source.name());
    copy->copyFrom(source);
    return copy;
}

// The suffix is appended to whatever the source is called, so an instance of "Paint (Instance)" is
// named "Paint (Instance) (Instance)".
std::unique_ptr<Material> Material::instanceOf(const Material& source) {
    std::unique_ptr<Material> copy = copyOf(source);
    copy->setName(source.name() + kInstanceSuffix);
    return copy;
}

Material* Material::load(const std::string& name) { return Resources::load<Material>(name); }

// The lambda runs once, on the first call, and the language makes other threads wait for it.
// Callers share the one object, so an edit to it reaches them all.
Material* Material::defaultMaterial() {
    static Material* fallback = [] {
        static Material m("Standard");
        m.setName("Default-Material");
        return &m;
    }();
    return fallback;
}

// An unknown name is stored all the same; shader() then returns nullptr, and reads of unset values
// use the fixed fallbacks. The check and message come before the move, which may leave shaderName
// empty.
void Material::setShaderName(std::string shaderName) {
    if (!Shader::find(shaderName))
        Log::warning("Material '" + name() + "': unknown shader \"" + shaderName + "\"; drawn as Standard");
    m_shader = std::move(shaderName);
    touch();
}

const Shader* Material::shader() const { return Shader::find(m_shader); }

// The value maps are not searched: a property that was set from code but declared by neither data
// nor shader gives false.
bool Material::hasProperty(std::string_view propertyName) const {
    if (m_declared.count(propertyName)) return true;
    const Shader* s = shader();
    return s && s->property(propertyName);
}

namespace {
// Returns a copy, so passing a temporary as fallback is fine. The maps' std::less<> comparator
// lets find take the string_view without building a string.
template <class Map, class Value>
Value lookup(const Map& map, std::string_view key, Value fallback) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}
} // namespace

// The type has to match as well as the name: asking for a Float property as a Color gives nullptr,
// and the getter moves on to its fallback. The pointer refers into the shader's own property.
const Vec4* Material::shaderDefault(std::string_view propertyName, ShaderPropertyType type) const {
    const Shader* s = shader();
    const ShaderProperty* p = s ? s->property(propertyName) : nullptr;
    return p && p->type == type ? &p->defaultValue : nullptr;
}

Color Material::getColor(std::string_view propertyName) const {
    if (auto it = m_colors.find(propertyName); it != m_colors.end()) return it->second;
    const Vec4* d = shaderDefault(propertyName, ShaderPropertyType::Color);
    return d ? Color(d->x, d->y, d->z, d->w) : Color::clear();
}

void Material::setColor(std::string_view propertyName, const Color& value) {
    m_colors[std::string(propertyName)] = value;
    touch();
}

float Material::getFloat(std::string_view propertyName) const {
    if (auto it = m_floats.find(propertyName); it != m_floats.end()) return it->second;
    const Vec4* d = shaderDefault(propertyName, ShaderPropertyType::Float);
    return d ? d->x : 0.0f;
}

void Material::setFloat(std::string_view propertyName, float value) {
    m_floats[std::string(propertyName)] = value;
    touch();
}

Vec4 Material::getVector(std::string_view propertyName) const {
    if (auto it = m_vectors.find(propertyName); it != m_vectors.end()) return it->second;
    const Vec4* d = shaderDefault(propertyName, ShaderPropertyType::Vector);
    return d ? *d : Vec4();
}

void Material::setVector(std::string_view propertyName, const Vec4& value) {
    m_vectors[std::string(propertyName)] = value;
    touch();
}

// Textures have no shader default to fall back on, unlike the other getters.
Texture* Material::getTexture(std::string_view propertyName) const {
    auto it = m_textures.find(propertyName);
    return it == m_textures.end() ? nullptr : it->second.get();
}

void Material::setTexture(std::string_view propertyName, Texture* texture) {
    // Setting nullptr keeps the entry, so textures() still lists the property, with no texture.
    m_textures[std::string(propertyName)] = texture;
    touch();
}

Vec2 Material::getTextureScale(std::string_view propertyName) const {
    const Vec4 st = lookup(m_textureST, propertyName, Vec4(1, 1, 0, 0));
    return {st.x, st.y};
}

Vec2 Material::getTextureOffset(std::string_view propertyName) const {
    const Vec4 st = lookup(m_textureST, propertyName, Vec4(1, 1, 0, 0));
    return {st.z, st.w};
}

void Material::setTextureScale(std::string_view propertyName, const Vec2& scale) {
    // The neutral value goes in only when the property has none yet, so scale and offset can be
    // set in either order: offset (0.5, 0) followed by scale (2, 2) leaves (2, 2, 0.5, 0).
    Vec4& st = m_textureST.try_emplace(std::string(propertyName), Vec4(1, 1, 0, 0)).first->second;
    st.x = scale.x;
    st.y = scale.y;
    touch();
}

void Material::setTextureOffset(std::string_view propertyName, const Vec2& offset) {
    Vec4& st = m_textureST.try_emplace(std::string(propertyName), Vec4(1, 1, 0, 0)).first->second;
    st.z = offset.x;
    st.w = offset.y;
    touch();
}

void Material::enableKeyword(std::string_view keyword) {
    // Enabling a keyword twice returns here, so the version does not move without a change.
    if (keyword.empty() || m_keywords.count(keyword)) return;
    m_keywords.insert(std::string(keyword));
    touch();
}

void Material::disableKeyword(std::string_view keyword) {
    auto it = m_keywords.find(keyword);
    if (it == m_keywords.end()) return;
    m_keywords.erase(it);
    touch();
}

bool Material::isKeywordEnabled(std::string_view keyword) const { return m_keywords.count(keyword) > 0; }

int Material::renderQueue() const {
    // Zero counts as a set value; a negative one hands the choice to the shader, and an unknown
    // shader gives the opaque queue.
    if (m_renderQueue >= 0) return m_renderQueue;
    const Shader* s = shader();
    return s && s->transparent ? kTransparentQueue : kGeometryQueue;
}

// Loaded fields bypass the setters, so the shader check and the touch() are made up for here, once
// for the whole material. A property with an empty texture name counts as declared but gets no
// entry among the textures.
void Material::onLoaded() {
    if (!Shader::find(m_shader))
        Log::warning("Material '" + name() + "': unknown shader \"" + m_shader + "\"; drawn as Standard");
    for (const auto& [property, value] : m_colors) m_declared.insert(property);
    for (const auto& [property, value] : m_floats) m_declared.insert(property);
    for (const auto& [property, value] : m_vectors) m_declared.insert(property);
    for (const auto& [property, textureName] : m_textureNames) {
        m_declared.insert(property);
        if (textureName.empty()) continue;
        m_textures[property] = Texture2D::load(textureName);
    }
    touch();
}

// A member, so that it can name the private fields the registration at file scope could not reach.
// The key "textures" fills the names, not the texture references, which is why onLoaded has to
// follow.
void Material::describeFields(TypeBuilder<Material>& t) {
    t.field("shader", &Material::m_shader);
    t.field("colors", &Material::m_colors);
    t.field("floats", &Material::m_floats);
    t.field("vectors", &Material::m_vectors);
    t.field("textures", &Material::m_textureNames);
    t.field("textureScaleOffset", &Material::m_textureST);
    t.field("keywords", &Material::m_keywords);
    t.field("renderQueue", &Material::m_renderQueue);
}

} // namespace platform

using platform::Material;
PLATFORM_REGISTER_ASSET(Material, platform::Asset) { Material::describeFields(t); }
