#pragma once
// One input of the media decoders: the first byte picks the decoder, the rest
// is the file. Shared by the fuzz target and the regression test that replays
// fuzz/regressions/fuzz_media/.

#include "platform/audio/AudioClip.h"
#include "platform/render/Model.h"
#include "platform/render/Texture.h"
#include "platform/ui/Font.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace fuzz_support {

enum class MediaKind : uint8_t { Font, Image, Ogg, Wav, Glb, Gltf, Count };

// Decodes the input; false when the decoder refused it (never a crash, never a hang).
inline bool decodeMediaInput(const uint8_t* data, size_t size, const std::filesystem::path& scratch) {
    if (size < 1) return false;
    const auto kind = static_cast<MediaKind>(data[0] % static_cast<uint8_t>(MediaKind::Count));
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    auto writeFile = [&](const char* name) {
        const std::filesystem::path path = scratch / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), static_cast<std::streamsize>(length));
        return path.string();
    };
    switch (kind) {
    case MediaKind::Font: {
        std::unique_ptr<platform::ui::Font> font = platform::ui::Font::load(writeFile("font.ttf"));
        if (!font) return false;
        platform::ui::TextSettings settings;
        settings.fontSize = 24;
        font->layout("Ag\xC8\x98 01 \xE2\x82\xAC", settings);
        return true;
    }
    case MediaKind::Image: {
        platform::Texture2D texture(1, 1);
        return texture.loadImage(std::span<const uint8_t>(file, length));
    }
    case MediaKind::Ogg: return platform::AudioClip::fromOgg("fuzz", file, length) != nullptr;
    case MediaKind::Wav: return platform::AudioClip::fromWav("fuzz", file, length) != nullptr;
    case MediaKind::Glb: return platform::Model::fromGlb(std::span<const uint8_t>(file, length), "fuzz") != nullptr;
    case MediaKind::Gltf: return platform::Model::fromFile(writeFile("model.gltf")) != nullptr;
    case MediaKind::Count: break;
    }
    return false;
}

} // namespace fuzz_support
