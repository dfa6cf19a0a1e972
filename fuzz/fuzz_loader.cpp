// The data loader on sets of data files. An input is one JSON object whose
// members are files: {"Name": <file content>, ...}. Every template is loaded
// and copied, every asset loaded, nothing may crash.
//
// The mutator edits the parsed tree rather than the bytes: extreme numbers,
// values of the wrong kind, "@Name" references and "template" keys naming the
// input's files, copied subtrees, removed members. Inputs that do not parse
// fall back to byte mutations.

#include "platform/data/Resources.h"

#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

namespace {

using Json = nlohmann::ordered_json;

// Every value of the tree, parents before children.
void collect(Json& node, std::vector<Json*>& out) {
    out.push_back(&node);
    if (node.is_structured())
        for (Json& child : node) collect(child, out);
}

Json extremeNumber(std::mt19937& random) {
    const Json numbers[] = {3e9,
                            -3e9,
                            1e308,
                            -1e308,
                            1e39,
                            -2147483649,
                            2147483648,
                            std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::uint64_t>::max(),
                            -1,
                            0,
                            256,
                            5e-324,
                            0.5};
    return numbers[random() % std::size(numbers)];
}

Json wrongKind(std::mt19937& random) {
    switch (random() % 6) {
    case 0: return nullptr;
    case 1: return true;
    case 2: return "text";
    case 3: return Json::array({1, "a", nullptr});
    case 4: return Json::object({{"x", 1}});
    default: return Json::array();
    }
}

std::string someName(const Json& files, std::mt19937& random) {
    if (!files.is_object() || files.empty()) return "A";
    auto it = files.begin();
    std::advance(it, static_cast<long>(random() % files.size()));
    return it.key();
}

void mutateTree(Json& files, std::mt19937& random) {
    std::vector<Json*> nodes;
    collect(files, nodes);
    Json& target = *nodes[random() % nodes.size()];
    switch (random() % 8) {
    case 0: target = extremeNumber(random); break;
    case 1: target = wrongKind(random); break;
    case 2: target = "@" + someName(files, random); break;
    case 3:
        if (target.is_object()) target["template"] = someName(files, random);
        break;
    case 4: { // a copy of another subtree, possibly of an ancestor
        const Json copy = *nodes[random() % nodes.size()];
        target = copy;
        break;
    }
    case 5:
        if (target.is_structured() && !target.empty()) {
            auto member = target.begin();
            std::advance(member, static_cast<long>(random() % target.size()));
            target.erase(member);
        }
        break;
    case 6:
        if (target.is_array() && !target.empty()) {
            const Json element = target[random() % target.size()];
            target.push_back(element);
        }
        break;
    default:
        if (target.is_object()) target["children"] = Json::array({Json::object({{"template", someName(files, random)}})});
        break;
    }
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    Json files = Json::parse(data, data + size, nullptr, false);
    if (files.is_discarded() || !files.is_object()) return LLVMFuzzerMutate(data, size, maxSize);
    std::mt19937 random(seed);
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < edits; ++i) mutateTree(files, random);
    const std::string text = files.dump();
    if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Runtime& runtime = fuzz_support::runtime();
    const Json files = Json::parse(data, data + size, nullptr, false);
    if (files.is_discarded() || !files.is_object()) return 0;
    const std::filesystem::path dir = fuzz_support::freshScratch("loader");
    for (auto it = files.begin(); it != files.end(); ++it) {
        const std::string& name = it.key();
        // A resource name is a plain file name.
        if (name.empty() || name.size() > 64 || name.find_first_of("/\\.") != std::string::npos) continue;
        std::ofstream(dir / (name + ".json")) << it.value().dump();
    }
    platform::Resources::setDataRoot(dir.string());
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!it.value().is_object()) continue;
        if (it.value().contains("object")) {
            if (const platform::Object* proto = platform::Resources::loadTemplate(it.key())) {
                std::unique_ptr<platform::Object> copy = platform::cloneTree(*proto);
                (void)copy;
            }
        } else if (it.value().contains("type")) {
            (void)platform::Resources::loadAsset(it.key(), typeid(platform::Asset));
        }
    }
    platform::Resources::reset();
    runtime.tick(0.0f);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
