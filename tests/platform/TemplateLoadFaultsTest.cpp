// Loading hostile or mistaken data: template cycles, very deep trees, a
// component type listed twice on a templated node, numbers outside a field's
// range and single bad fields inside curves and colours.

#include "TestRuntime.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

enum class ProbeGear { Low, High };

// Has one field for each kind of conversion the tests feed with bad data. The defaults are mostly
// non-zero and differ from the values in the data, so a field that kept its default can be told
// from one that was zeroed or loaded.
class LoaderProbe : public Component {
    PLATFORM_COMPONENT(LoaderProbe)
public:
    int count = 1;
    int8_t small = 5;
    uint8_t level = 7;
    float gain = 2.0f;
    ProbeGear gear = ProbeGear::Low;
    std::vector<Ref<Object>> links;
    Ref<Object> prototype;
    Curve curve;
    Color tint = Color(0.1f, 0.2f, 0.3f, 0.4f);
};

// The names stand in the order of the enumerators, so "High" loads as 1, and numbers such as 2 or
// -1 have no name to match.
PLATFORM_REGISTER_ENUM(ProbeGear, "Low", "High");
PLATFORM_REGISTER_COMPONENT(LoaderProbe, Component) {
    t.field("count", &LoaderProbe::count)
        .field("small", &LoaderProbe::small)
        .field("level", &LoaderProbe::level)
        .field("gain", &LoaderProbe::gain)
        .field("gear", &LoaderProbe::gear)
        .field("links", &LoaderProbe::links)
        .field("prototype", &LoaderProbe::prototype)
        .field("curve", &LoaderProbe::curve)
        .field("tint", &LoaderProbe::tint);
}

// The same kinds of field on an asset, which is loaded through Resources::load instead of as part
// of an object tree.
class LoaderProbeAsset : public Asset {
    PLATFORM_ASSET(LoaderProbeAsset)
public:
    int count = 1;
    Curve curve;
    Color tint = Color(0.1f, 0.2f, 0.3f, 0.4f);
};

PLATFORM_REGISTER_ASSET(LoaderProbeAsset, Asset) {
    t.field("count", &LoaderProbeAsset::count)
        .field("curve", &LoaderProbeAsset::curve)
        .field("tint", &LoaderProbeAsset::tint);
}

// Each test writes its data files into a folder of its own.
class TemplateLoadFaultsTest : public testing_support::RuntimeTest {
protected:
    // The process id and the test name keep test processes that run side by side out of each
    // other's folders. Whatever an earlier process with the same id left behind is removed first.
    // The old data root must be read before it is replaced, since TearDown puts it back.
    void SetUp() override {
        RuntimeTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / ("loader-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_previousRoot = Resources::dataRoot();
        Resources::setDataRoot(m_dir.string());
    }
    void TearDown() override {
        Resources::reset();
        Resources::setDataRoot(m_previousRoot); // the folder goes next
        RuntimeTest::TearDown();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not fail the test.
        fs::remove_all(m_dir, ec);
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete when the next line indexes the folder.
        std::ofstream(m_dir / (name + ".json")) << text;
        Resources::setDataRoot(m_dir.string()); // re-index
    }
    // Looks at error entries alone and at whatever the log holds since it was last cleared, so
    // tests that load several times call log.clear() before the load they ask about.
    bool errorContains(std::string_view text) const {
        for (const LogEntry& e : log.entries())
            if (e.level == LogLevel::Error && e.message.find(text) != std::string::npos) return true;
        return false;
    }
    // A template holding one probe with the given fields.
    void writeProbe(const std::string& name, const std::string& fields) {
        // The fields are JSON members without a leading comma, which is added here when there are
        // any: "count":3 gives {"type":"LoaderProbe","count":3}, and an empty string gives
        // {"type":"LoaderProbe"}.
        write(name, R"({"object":{"name":"P","components":[{"type":"LoaderProbe")" +
                        std::string(fields.empty() ? "" : ",") + fields + "}]}}");
    }

    std::string m_previousRoot;
    fs::path m_dir;
};

TEST_F(TemplateLoadFaultsTest, TemplateCyclesAreRefusedWithTheirChain) {
    struct Case {
        const char* name;
        // Held as a function so that a case's files are written just before its load, after those
        // of the case before it are gone.
        std::function<void()> write;
        const char* chain;
    };
    const Case cases[] = {
        {"itself through \"template\"", [&] { write("A", R"({"object":{"template":"A"}})"); }, "(A -> A)"},
        {"A to B to A through children",
         [&] {
             write("A", R"({"object":{"name":"A","children":[{"template":"B"}]}})");
             write("B", R"({"object":{"name":"B","children":[{"template":"A"}]}})");
         },
         "(A -> B -> A)"},
        {"through a \"@Template\" field",
         [&] {
             write("A", R"({"object":{"components":[{"type":"LoaderProbe","prototype":"@B"}]}})");
             write("B", R"({"object":{"template":"A"}})");
         },
         "(A -> B -> A)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(m_dir)) fs::remove(entry.path());
        c.write();
        // The second and third cases expect the same chain, so without this the third could pass
        // on the message of the second.
        log.clear();
        EXPECT_EQ(Resources::loadTemplate("A"), nullptr);
        EXPECT_TRUE(errorContains(c.chain)) << "the log names the chain " << c.chain;
        // In the first case there is no file for B at all, so this says something about cycles in
        // the other two, where B leads back to itself through A.
        EXPECT_EQ(Resources::loadTemplate("B"), nullptr) << "no part of a cycle loads";
    }
}

TEST_F(TemplateLoadFaultsTest, DeepTreeStopsAtTheDepthLimit) {
    // Far more levels than the limit, so that a loader recursing once per level without a stop
    // would risk running out of stack.
    constexpr int kLevels = 20000;
    std::string text = R"({"object":)";
    for (int i = 0; i < kLevels; ++i) text += R"({"name":"n","children":[)";
    text += "{}";
    for (int i = 0; i < kLevels; ++i) text += "]}";
    text += "}";
    write("Deep", text);
    Object* root = Resources::loadTemplate("Deep");
    ASSERT_NE(root, nullptr);
    // The root counts as level 1, so 64 means the root and 63 objects below it. The levels beyond
    // are left out and reported, while the tree above them still loads.
    int depth = 1;
    for (const Object* o = root; o->childCount() > 0; o = o->child(0)) ++depth;
    EXPECT_EQ(depth, 64);
    EXPECT_TRUE(errorContains("deeper than 64 levels"));
}

TEST_F(TemplateLoadFaultsTest, EachComponentEntryOfATemplatedNodeOwnsOneComponent) {
    write("Base", R"({"object":{"name":"Base","components":[{"type":"LoaderProbe","count":10}],
                      "children":[{"name":"A"},{"name":"B"}]}})");
    // A and B are children that come from Base, and Derived lists none of its own, so the links
    // can be found only once the template's children are in place.
    write("Derived", R"({"object":{"template":"Base","components":[
                          {"type":"LoaderProbe","count":2,"links":["A","B"]},
                          {"type":"LoaderProbe","count":3,"links":["B"]}]}})");
    Object* derived = Resources::loadTemplate("Derived");
    ASSERT_NE(derived, nullptr);
    const std::vector<LoaderProbe*> probes = derived->getComponents<LoaderProbe>();
    ASSERT_EQ(probes.size(), 2u) << "the first entry overrides the template's probe, the second adds one";
    EXPECT_EQ(probes[0]->count, 2);
    ASSERT_EQ(probes[0]->links.size(), 2u);
    // Compared by address: a link that still pointed at the children of Base would have the right
    // name but be the wrong object.
    EXPECT_EQ(probes[0]->links[0].get(), derived->find("A"));
    EXPECT_EQ(probes[0]->links[1].get(), derived->find("B"));
    EXPECT_EQ(probes[1]->count, 3);
    ASSERT_EQ(probes[1]->links.size(), 1u);
    EXPECT_EQ(probes[1]->links[0].get(), derived->find("B"));
    // Overriding the count in Derived must not write through to the template it was built from.
    EXPECT_EQ(Resources::loadTemplate("Base")->getComponent<LoaderProbe>()->count, 10);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(TemplateLoadFaultsTest, NumbersOutsideTheFieldsRangeAreLoggedAndKeepTheDefault) {
    // Several values sit just past an edge: -2147483649 is one below the smallest int,
    // 9223372036854775808 is 2^63, one above the largest 64-bit signed integer, and 256 is one
    // above the largest uint8_t. 4294967296 is 2^32, which cut to 32 bits would be 0 and pass for
    // Low, the default, so there the logged message is what tells a refusal from a silent wrap.
    const std::pair<const char*, const char*> refused[] = {
        {R"("count":3e9)", "3000000000.0 is out of range"},
        {R"("count":-3e9)", "is out of range"},
        {R"("count":1e300)", "is out of range"},
        {R"("count":9223372036854775808)", "is out of range"},
        {R"("count":-2147483649)", "is out of range"},
        {R"("small":-129)", "is out of range"},
        {R"("level":256)", "is out of range"},
        {R"("level":-1)", "is out of range"},
        {R"("gain":1e39)", "is out of range"},
        {R"("gain":-1e39)", "is out of range"},
        {R"("gear":2)", "is not a value of the enumeration"},
        {R"("gear":-1)", "is not a value of the enumeration"},
        {R"("gear":4294967296)", "is not a value of the enumeration"},
    };
    int index = 0;
    for (const auto& [field, message] : refused) {
        SCOPED_TRACE(field);
        // Each row gets a template name of its own, T0 onwards, so no load can be answered with
        // what an earlier row left.
        const std::string name = "T" + std::to_string(index++);
        writeProbe(name, field);
        log.clear();
        Object* proto = Resources::loadTemplate(name);
        ASSERT_NE(proto, nullptr);
        const LoaderProbe* probe = proto->getComponent<LoaderProbe>();
        // All five plain fields are checked for every row, so a refused number that spilled into a
        // neighbouring field would show too.
        EXPECT_EQ(probe->count, 1);
        EXPECT_EQ(probe->small, 5);
        EXPECT_EQ(probe->level, 7);
        EXPECT_EQ(probe->gain, 2.0f);
        EXPECT_EQ(probe->gear, ProbeGear::Low);
        EXPECT_TRUE(errorContains(message)) << message;
    }
    // The edges of each range still load.
    writeProbe("Edges", R"("count":-2147483648,"small":-128,"level":255,"gain":3.4e38,"gear":"High")");
    // Drops the errors of the refused rows, so the count of zero at the end speaks for the edge
    // values alone.
    log.clear();
    const LoaderProbe* probe = Resources::loadTemplate("Edges")->getComponent<LoaderProbe>();
    EXPECT_EQ(probe->count, INT32_MIN);
    EXPECT_EQ(probe->small, -128);
    EXPECT_EQ(probe->level, 255);
    EXPECT_EQ(probe->gain, 3.4e38f);
    EXPECT_EQ(probe->gear, ProbeGear::High);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(TemplateLoadFaultsTest, BadCurveKeyOrColourChannelIsSkippedAndTheRestLoads) {
    // Of the four keys, the second has text for its value and the third has text and no value,
    // which leaves (0,0) and (1,2). In the tint, r is text and b is beyond the range of a float,
    // so both keep their defaults, as does a, which is not given; g alone is taken.
    write("Probe", R"({"type":"LoaderProbeAsset",
                       "curve":[[0,0],[0.5,"steep"],["x"],[1,2]],
                       "tint":{"r":"red","g":0.5,"b":1e40},
                       "count":7})");
    const LoaderProbeAsset* asset = Resources::load<LoaderProbeAsset>("Probe");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->count, 7) << "fields after the bad ones still load";
    EXPECT_EQ(asset->curve.length(), 2) << "the two good keys make the curve";
    EXPECT_FLOAT_EQ(asset->curve.evaluate(1.0f), 2.0f);
    EXPECT_EQ(asset->tint.g, 0.5f);
    EXPECT_EQ(asset->tint.r, 0.1f);
    EXPECT_EQ(asset->tint.b, 0.3f);
    EXPECT_EQ(asset->tint.a, 0.4f);
    // The index in the message is the key's place in the data, counted from 0, not its place among
    // the keys that were kept.
    EXPECT_TRUE(errorContains("curve[1]"));
    EXPECT_TRUE(errorContains("curve[2]"));
    EXPECT_TRUE(errorContains("tint.r: expected a number"));
    EXPECT_TRUE(errorContains("tint.b: the number"));
}

} // namespace
