#pragma once

// Squad parallel sub-state that switches an animator state on for the members it is given once
// they stand still (their move has ended and no posture change is under way), and off again
// when they leave it, when it is entered and when it is left. Only the presentation hears of it:
// the switches go through the animator hand-off and nothing is read back.
//
// Sync token: section "AnimatingState": the base's, "m_animToggledKey" (the key's stable
// number: a hash of its text, 0 for none), "m_animEntities" (the animated count).

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/util/dcakey.h"

class Entity;

class AnimatingState final : public SquadParallelState
{
public:
    AnimatingState();
    ~AnimatingState() override;

    // A new key switches the old one off for every animated member first.
    void SetUp(dca::Key key);
    dca::Key GetKey() const { return m_key; }
    const std::vector<uint32_t>& GetAnimatedMembers() const { return m_animated; }
    // The stable number of a key written to the sync token.
    static int32_t KeyNumber(dca::Key key);

    void Enter() override;
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;
    void GetSyncToken(CRCBlock& block) const override;
    // The base's record and the animated members; the key is set by the owner (SetUp) before
    // a load.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    void SwitchAllOff();
    void Switch(uint32_t entityID, bool on) const;

    dca::Key m_key = dca::Key::INVALID;
    std::vector<uint32_t> m_animated;
};
