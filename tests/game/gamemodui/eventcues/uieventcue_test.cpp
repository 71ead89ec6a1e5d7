// The entity and squad cues follow their subject through the UI mirror (records applied
// without a world, visuals with a transform) and keep the last place when it is gone.
#include "game/gamemodui/eventcues/uieventcue.h"

#include <gtest/gtest.h>

#include <vector>

#include "../testvisual.h"
#include "game/gamemodui/eventcues/cuecontext.h"
#include "game/gamemodui/uiworld.h"
#include "game/gamemodui/uiworldsync.h"

namespace
{
// The tests drive cues against a mirror filled by hand. The fixture writes create, squad and
// member records, hands them over, and gives the cues a context that points at its own mirror,
// tuning and camera hook. A cue's place changes when UpdatePosition looks its subject up, so the
// tests change the mirror or a visual first, update, then compare coordinates.
Math::Matrix43f At(float x, float z)
{
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation({x, 0.0f, z});
    return transform;
}

class FollowingCues : public ::testing::Test
{
protected:
    // The two visuals stand at different x, 7 for entity 10 and 2 for entity 11, so a cue's x
    // tells which one it followed. Squad 5 holds only entity 11.
    void SetUp() override
    {
        m_context.world = &m_mirror;
        m_context.tuning = &m_tuning;
        m_context.hooks.moveCamera = [this](const Math::Vector3f& to) { m_camera.push_back(to); };
        m_visuals[0].SetTransform(At(7.0f, 9.0f));
        m_visuals[1].SetTransform(At(2.0f, 4.0f));
        m_mirror.RegisterEntityVisual(&m_visuals[0], 10);
        m_mirror.RegisterEntityVisual(&m_visuals[1], 11);
        Record<Sync_EntityCreate>(10u, 0u, nullptr, false, UIEntityState{}, 0u, 0);
        Record<Sync_EntityCreate>(11u, 0u, nullptr, false, UIEntityState{}, 0u, 0);
        Record<Sync_SquadAdd>(5u, 0u, nullptr, UISquadState{});
        Record<Sync_SquadEntityAdd>(5u, 11u, true);
        Record<Sync_SquadAdd>(6u, 0u, nullptr, UISquadState{});  // no members
        HandOver();
    }
    template <class T, class... Args>
    void Record(Args&&... args)
    {
        // A fatal assertion leaves only this helper, so the test runs on after a failed write,
        // though it is still marked as failed.
        ASSERT_TRUE(m_mirror.GetSync().Write<T>(std::forward<Args>(args)...));
    }
    // Written records take effect only here: the swap must come first, so that the sync reads the
    // buffer just filled.
    void HandOver()
    {
        m_mirror.SwapSyncBuffers();
        m_mirror.SyncFromSimulation();
    }

    UIWorld m_mirror;
    ModTuning::UIInfo m_tuning;
    CueContext m_context;
    uitest::TestVisual m_visuals[2] = {uitest::TestVisual(1), uitest::TestVisual(2)};
    std::vector<Math::Vector3f> m_camera;
};

TEST_F(FollowingCues, EntityCueFollowsItsEntityAndKeepsTheLastPlace)
{
    UICueEntity cue(27, 10, {5.0f, 0.0f, 5.0f}, m_context, nullptr);
    EXPECT_EQ(cue.GetPosition().x, 5.0f);
    cue.UpdatePosition();
    EXPECT_EQ(cue.GetPosition().x, 7.0f);
    EXPECT_EQ(cue.GetPosition().z, 9.0f);
    cue.Focus();
    ASSERT_EQ(m_camera.size(), 1u);
    EXPECT_EQ(m_camera[0].z, 9.0f);

    Record<Sync_EntityRemove>(10u);
    HandOver();
    // Moving the visual after the removal gives the check its force: a cue still reading it would
    // report 30, not 7.
    m_visuals[0].SetTransform(At(30.0f, 30.0f));
    cue.UpdatePosition();
    EXPECT_EQ(cue.GetPosition().x, 7.0f) << "the entity is gone: the last place stays";
}

TEST_F(FollowingCues, SquadCueFollowsTheFirstMemberElseItsEntity)
{
    struct Case
    {
        uint32_t squad;
        uint32_t entity;
        float x;
    };
    const Case cases[] = {
        {5, 10, 2.0f},  // the member, not the entity
        {6, 10, 7.0f},  // no members: the entity
        {9, 10, 7.0f},  // no such squad: the entity
        {9, 0, 1.0f},   // neither: the place it was made at
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "squad " << c.squad << " entity " << c.entity);
        // The starting x of 1 matches neither visual, so a result of 1 can only mean that no
        // subject was found.
        UICueSquad cue(3, c.squad, c.entity, {1.0f, 0.0f, 1.0f}, m_context, nullptr);
        cue.UpdatePosition();
        EXPECT_EQ(cue.GetPosition().x, c.x);
    }
}

TEST_F(FollowingCues, RecordsSoundNamesAndSerials)
{
    ModTuning::UIInfo::EventCueInfo record;
    // Matches the type of the captured cue below; the plain cue asks for type 10, which has no
    // record and so gets the 5 second default.
    record.id = 27;
    record.icon = "flag";
    record.sound = "taken";
    record.lifetime = 40.0f;
    m_tuning.eventCues.push_back(record);
    m_tuning.defaultEventCue.lifetime = 5.0f;
    const UICueStrategicPointCaptured captured(10, {}, m_context, nullptr, false);
    EXPECT_EQ(captured.GetIcon(), "flag");
    EXPECT_EQ(captured.GetSoundName(), "UI\\EventCues\\taken");
    EXPECT_EQ(captured.GetLifetime(), 40.0f);
    const UIEventCue unknown(10, {}, m_context, nullptr);  // no record: the default one
    EXPECT_EQ(unknown.GetLifetime(), 5.0f);
    // An empty sound name stays empty, without the folder prefix.
    EXPECT_EQ(unknown.GetSoundName(), "");
    // Serials rise by one per cue made, so no other cue may be constructed between these two.
    EXPECT_EQ(unknown.GetSerial(), captured.GetSerial() + 1);
}
}  // namespace
