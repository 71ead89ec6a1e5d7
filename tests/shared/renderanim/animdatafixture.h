/*
 * Builds a Havok::HavokAnimator in memory, so tests need no animation file. The constructor turns
 * names into keys, fills the groups and sorts the tables once; AddDiscontinuous then appends
 * definitions to the same animator, and Get lends it out for reading. Definitions added that way
 * are not sorted, so they stay in the order of the calls.
 */
#pragma once

// Animation data for the animation tests: groups of animations with lengths (no key frames)
// and discontinuous definitions, sorted as the reader leaves them.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/havok/animation/havokanimator.h"

namespace testsupport
{
class AnimData
{
public:
    struct Member
    {
        const char* name;
        float length;
    };
    struct Group
    {
        const char* name;
        std::vector<Member> members;
    };
    struct Placed
    {
        const char* animation;
        float start;
    };

    explicit AnimData(const std::vector<Group>& groups)
        : m_animator(std::make_unique<Havok::HavokAnimator>("model"))
    {
        for (const Group& group : groups)
        {
            Havok::AnimationGroup entry;
            entry.group = dca::GetKey(group.name);
            for (const Member& member : group.members)
            {
                Havok::Animation animation;
                animation.name = dca::GetKey(member.name);
                animation.length = member.length;
                entry.animations.push_back(std::move(animation));
            }
            m_animator->EditGroups().push_back(std::move(entry));
        }
        // Runs after the last group is in, since a later append could break the order.
        m_animator->SortTables();
    }

    // Appends a definition to the group's list (a new group goes last).
    void AddDiscontinuous(const char* group, const char* name, const std::vector<Placed>& entries)
    {
        auto& groups = m_animator->EditDiscontinuousGroups();
        const dca::Key key = dca::GetKey(group);
        Havok::DiscontinuousGroup* target = nullptr;
        for (auto& existing : groups)
        {
            if (existing.group == key)
            {
                target = &existing;
            }
        }
        if (target == nullptr)
        {
            groups.push_back({key, {}});
            // Taken after push_back, because growing the vector can move its elements and leave an
            // earlier pointer dangling.
            target = &groups.back();
        }
        Havok::DiscontinuousDefinition definition;
        definition.name = dca::GetKey(name);
        for (const Placed& placed : entries)
        {
            definition.entries.push_back({dca::GetKey(placed.animation), placed.start});
        }
        target->definitions.push_back(std::move(definition));
    }

    // This object keeps ownership, so the pointer is valid only while it lives.
    const Havok::HavokAnimator* Get() const { return m_animator.get(); }

private:
    std::unique_ptr<Havok::HavokAnimator> m_animator;
};
}  // namespace testsupport
