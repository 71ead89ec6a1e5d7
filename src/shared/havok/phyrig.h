#pragma once

// A rig: a named selection of a blueprint's rigid bodies (with the motion mode each is to have)
// and constraints (between two bodies) that makes up one physics system of an asset, such as its
// "healthy" state. The blueprint keeps each rig in a rig node together with the selection
// resolved into pointers to its nodes.

#include <cstdint>
#include <vector>

#include "engine/util/dictionary.h"
#include "shared/havok/phymotionmode.h"

namespace Phy
{
class ConstraintNode;
class RigidBodyNode;

class Rig
{
public:
    struct SelRBodyNode
    {
        Dictionary::Key name;  // of the rigid body in the blueprint
        int32_t motionMode = kMotionDynamic;
        // Entities of one blueprint whose groups are valid and equal do not collide.
        Dictionary::Key collisionGroup;
    };
    struct ConstrInfo
    {
        Dictionary::Key firstBody;
        Dictionary::Key secondBody;
        Dictionary::Key constraint;
    };

    Rig() = default;
    Rig(const Rig&) = default;
    Rig& operator=(const Rig&) = default;
    virtual ~Rig() = default;

    // The selection of that body name; null when the rig has none.
    const SelRBodyNode* FindSelection(Dictionary::Key name) const;

    std::vector<SelRBodyNode> rigidBodies;
    std::vector<ConstrInfo> constraints;
};

class RigNode
{
public:
    struct ResolvedBody
    {
        RigidBodyNode* node = nullptr;  // null when the blueprint lacks the name
        Dictionary::Key collisionGroup;
        int32_t motionMode = kMotionDynamic;
    };
    struct ResolvedConstraint
    {
        ConstraintNode* constraint = nullptr;  // null when the blueprint lacks the name
        RigidBodyNode* firstBody = nullptr;    // never null
        RigidBodyNode* secondBody = nullptr;   // null when absent
    };

    explicit RigNode(const Rig& rig) : rig(rig) {}
    virtual ~RigNode() = default;
    RigNode(const RigNode&) = delete;
    RigNode& operator=(const RigNode&) = delete;

    Rig rig;
    std::vector<ResolvedBody> resolvedBodies;
    std::vector<ResolvedConstraint> resolvedConstraints;
};
}  // namespace Phy
