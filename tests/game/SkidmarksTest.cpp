// Skid-mark strips: what a section stores, the ring, the mesh a build
// makes (inline and in the background alike), one build at a time, and the
// manager's per-wheel ground tracking.

#include "FrameworkTestSupport.h"

#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_Skidmarks.h"
#include "Others/VEKO_SkidmarksManager.h"

#include "platform/render/Mesh.h"
#include "platform/time/TaskPool.h"

#include <chrono>
#include <thread>

namespace {

using platform::Vec3;

const Vec3 kUp(0, 1, 0);

class SkidmarksTest : public framework_test::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Inline);
        strip = runtime->createObject("Strip")->addComponent<VEKO_Skidmarks>();
    }
    void TearDown() override {
        VEKO_SceneManager::multithreadingSupported = false;
        platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Threads);
        FrameworkTest::TearDown();
    }
    // A straight strip along +z, one section every `step` m.
    int lay(VEKO_Skidmarks& s, int count, float step = 0.5f, int last = -1, float z0 = 1.0f) {
        for (int i = 0; i < count; ++i) last = s.AddSkidMark(Vec3(0, 0, z0 + step * i), kUp, 0.5f, 0.2f, last);
        return last;
    }
    size_t quads() {
        strip->RebuildIfUpdated();
        return strip->StripMesh()->triangles().size() / 6;
    }

    VEKO_Skidmarks* strip = nullptr;
};

TEST_F(SkidmarksTest, ASectionStoresItsClampedIntensityOrIsRefused) {
    struct Case {
        float intensity;
        Vec3 pos, normal;
        bool added;
        float stored;
    } const cases[] = {
        {0.5f, {0, 0, 1}, kUp, true, 0.5f}, {1.7f, {0, 0, 1}, kUp, true, 1.0f},
        {0.0f, {0, 0, 1}, kUp, true, 0.0f}, {-0.1f, {0, 0, 1}, kUp, false, 0},
        {0.5f, {0, 0, 0}, kUp, false, 0},   {0.5f, {0, 0, 1}, {0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        strip->Clean();
        const int index = strip->AddSkidMark(c.pos, c.normal, c.intensity, 0.2f, -1);
        EXPECT_EQ(index, c.added ? 0 : -1) << c.intensity;
        if (c.added) {
            EXPECT_FLOAT_EQ(strip->skidmarks[0].intensity, c.stored);
            EXPECT_FLOAT_EQ(strip->skidmarks[0].pos.y, 0.02f); // lifted off the ground
        }
    }
}

TEST_F(SkidmarksTest, ASectionTooCloseToItsPredecessorGivesTheOldIndexBack) {
    const int first = strip->AddSkidMark(Vec3(0, 0, 1), kUp, 0.5f, 0.2f, -1);
    EXPECT_EQ(strip->AddSkidMark(Vec3(0, 0, 1.1f), kUp, 0.5f, 0.2f, first), first);
    EXPECT_EQ(strip->numMarks, 1);
    EXPECT_EQ(strip->AddSkidMark(Vec3(0, 0, 1.3f), kUp, 0.5f, 0.2f, first), 1);
}

TEST_F(SkidmarksTest, AStripShowsItsFirstQuadAtTheThirdSectionWoundUpward) {
    int last = lay(*strip, 1);
    EXPECT_EQ(quads(), 0u);
    last = lay(*strip, 1, 0.5f, last, 1.5f);
    ASSERT_EQ(quads(), 1u); // zero length: both ends at the second section
    const auto& v = strip->StripMesh()->vertices();
    EXPECT_FLOAT_EQ(Vec3::distance(v[0], v[2]), 0.0f);
    lay(*strip, 1, 0.5f, last, 2.0f);
    ASSERT_EQ(quads(), 2u);
    const auto& t = strip->StripMesh()->triangles();
    const std::vector<int> expected{4, 6, 5, 6, 7, 5};
    EXPECT_EQ(std::vector<int>(t.begin() + 6, t.end()), expected);
    const auto& w = strip->StripMesh()->vertices();
    EXPECT_NEAR(Vec3::distance(w[4], w[6]), 0.5f, 1e-4f);
    EXPECT_NEAR(Vec3::distance(w[6], w[7]), 0.2f, 1e-4f); // the tyre's width
    // The quad faces up: the winding's normal points along the ground's.
    const Vec3 n = Vec3::cross(w[6] - w[4], w[5] - w[4]);
    EXPECT_GT(Vec3::dot(n, kUp), 0.0f);
}

TEST_F(SkidmarksTest, SectionsBeyondTheRingOverwriteTheOldestAndTheirSegmentsGo) {
    lay(*strip, 1024);
    EXPECT_EQ(quads(), 1023u);
    // The 1025th section goes into slot 0, whose neighbour's segment then has no predecessor.
    const int last = strip->AddSkidMark(Vec3(5, 0, 0), kUp, 0.5f, 0.2f, -1);
    EXPECT_EQ(last, 1024);
    EXPECT_FLOAT_EQ(strip->skidmarks[0].pos.x, 5.0f);
    EXPECT_EQ(quads(), 1022u);
}

TEST_F(SkidmarksTest, AFullRingKeepsItsOldestSegmentAndANewSectionNeverJoinsTheSlotItOverwrites) {
    // Sections 0 and 1 form a strip; 2..1023 each start their own.
    const int first = strip->AddSkidMark(Vec3(0, 0, 1), kUp, 0.5f, 0.2f, -1);
    strip->AddSkidMark(Vec3(0, 0, 1.5f), kUp, 0.5f, 0.2f, first);
    for (int i = 2; i < 1024; ++i) strip->AddSkidMark(Vec3(100, 0, 1.0f + i), kUp, 0.5f, 0.2f, -1);
    EXPECT_EQ(quads(), 1u); // section 0 is still in its slot
    // Section 1024 goes into slot 0, its would-be predecessor: it starts a new strip instead.
    const int index = strip->AddSkidMark(Vec3(0, 0, 2.0f), kUp, 0.5f, 0.2f, first);
    EXPECT_EQ(strip->skidmarks[static_cast<size_t>(index % 1024)].lastIndex, -1);
    EXPECT_EQ(quads(), 0u);
}

TEST_F(SkidmarksTest, StaleOrForeignIndicesStartANewStrip) {
    const int last = lay(*strip, 5);
    struct Case {
        const char* what;
        int lastIndex;
        bool clean;
    } const cases[] = {{"after a clean", last, true}, {"past the end", 5000, false}, {"negative", -7, false}};
    for (const Case& c : cases) {
        if (c.clean) strip->Clean();
        const int index = strip->AddSkidMark(Vec3(0, 0, 50), kUp, 0.5f, 0.2f, c.lastIndex);
        ASSERT_GE(index, 0) << c.what;
        EXPECT_EQ(strip->skidmarks[static_cast<size_t>(index % 1024)].lastIndex, -1) << c.what;
    }
}

TEST_F(SkidmarksTest, CleaningEmptiesTheMeshAndAJumpOf10mLeavesAGap) {
    int last = lay(*strip, 4);
    EXPECT_EQ(quads(), 3u);
    strip->Clean();
    EXPECT_EQ(quads(), 0u);
    last = lay(*strip, 3);
    last = strip->AddSkidMark(Vec3(0, 0, 20), kUp, 0.5f, 0.2f, last);
    ASSERT_EQ(quads(), 3u);
    const auto& v = strip->StripMesh()->vertices();
    for (size_t i = 8; i < 12; ++i) EXPECT_EQ(v[i], Vec3::zero()) << i; // the gap's quad stays empty
}

TEST_F(SkidmarksTest, TheBackgroundBuildMakesTheSameMeshAsTheInlineOne) {
    lay(*strip, 300, 0.37f);
    strip->RebuildIfUpdated();
    const std::vector<Vec3> inlineVertices = strip->StripMesh()->vertices();
    const std::vector<platform::Color> inlineColors = strip->StripMesh()->colors();
    VEKO_SceneManager::multithreadingSupported = true;
    strip->Clean();
    lay(*strip, 300, 0.37f);
    strip->RebuildIfUpdated();
    runtime->tick(0.02f); // the continuation
    EXPECT_FALSE(strip->asyncDrawing);
    EXPECT_EQ(strip->StripMesh()->vertices(), inlineVertices);
    EXPECT_EQ(strip->StripMesh()->colors(), inlineColors);
    EXPECT_FALSE(inlineVertices.empty());
}

TEST_F(SkidmarksTest, SwitchingTheStripMidBuildNeverStartsASecondBuild) {
    VEKO_SceneManager::multithreadingSupported = true;
    platform::TaskPool::shared().setMode(platform::TaskPool::Mode::Threads);
    lay(*strip, 10);
    strip->RebuildIfUpdated();
    ASSERT_TRUE(strip->asyncDrawing);
    strip->setEnabled(false);
    strip->setEnabled(true);
    lay(*strip, 1, 0.5f, -1, 40.0f);
    strip->RebuildIfUpdated();
    EXPECT_TRUE(strip->asyncDrawing);
    EXPECT_TRUE(strip->updated); // waits for the build in flight
    // The pool is shared and may be busy: wait in real time, up to 10 s.
    for (int i = 0; i < 10000 && (strip->asyncDrawing || strip->updated); ++i) {
        runtime->tick(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(strip->asyncDrawing);
    EXPECT_FALSE(strip->updated);
    EXPECT_EQ(strip->StripMesh()->triangles().size(), 9u * 6u); // the later section made it in
}

// ---- manager ---------------------------------------------------------------------

class SkidmarksManagerTest : public framework_test::FrameworkTest {};

TEST_F(SkidmarksManagerTest, EveryWheelKeepsItsOwnGroundAndARowWithoutTemplateLaysNothing) {
    VEKO_SkidmarksManager* manager = runtime->createObject("Skidmarks")->addComponent<VEKO_SkidmarksManager>();
    ASSERT_EQ(manager->skidmarks.size(), 4u); // one per friction row
    ASSERT_NE(manager->skidmarks[1].get(), nullptr); // asphalt
    ASSERT_EQ(manager->skidmarks[2].get(), nullptr); // grass has no template
    const int wheelA = 0, wheelB = 0;
    int a = -1, b = -1;
    int laidA = 0, laidB = 0;
    for (int i = 0; i < 10; ++i) {
        a = manager->AddSkidMark(Vec3(0, 0, 1.0f + i), kUp, 0.5f, 0.2f, a, 1, &wheelA);
        b = manager->AddSkidMark(Vec3(3, 0, 1.0f + i), kUp, 0.5f, 0.2f, b, 2, &wheelB);
        laidA += a >= 0;
        laidB += b >= 0;
    }
    EXPECT_EQ(laidA, 9); // the first report on a new ground only notes it
    EXPECT_EQ(laidB, 0);
    manager->CleanSkidmarks();
    EXPECT_EQ(manager->skidmarks[1]->numMarks, 0);
}

} // namespace
