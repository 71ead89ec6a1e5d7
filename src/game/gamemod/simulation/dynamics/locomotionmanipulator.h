#pragma once

// Walkers' locomotion marks (style 0x10): where a walker starts, changes posture and stops on a
// new path, from the transition records of its posture bag. With room for the start, a stretch
// of cruising and the stop, the first point starts the move (plan A); else, with room after a
// posture change in place, the first point changes posture, a copy of it starts the move and
// the stop is marked (plan B); on a short path whose three records qualify the change and the
// start are marked without a stop (plan C); otherwise the path stays unmarked. Nothing without
// a posture extension, a posture bag or a requested posture.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

class Entity;
class PostureBag;

class LocomotionManipulator final : public SimPathManipulator
{
public:
    static constexpr uint32_t kStyle = 0x10;
    static constexpr uint32_t kStartFlags = 0x10008;
    static constexpr uint32_t kStopFlags = 0x20000;
    static constexpr float kCruiseFactor = 1.0f / 28.0f;

    enum Plan : int32_t
    {
        kUnmarked,
        kPlanA,
        kPlanB,
        kPlanC,
    };

    // What the marks are planned from: the bag, the current locomotion state and the requested
    // posture and speed class (PostureExt's postures and paces).
    struct Locomotion
    {
        const PostureBag* bag = nullptr;
        uint32_t posture = 0;
        uint32_t pace = 0;
        uint32_t requestedPosture = 0;
        uint32_t requestedPace = 0;
        // The walker whose gait speeds count (the reference speed's without one).
        const Entity* entity = nullptr;
    };

    explicit LocomotionManipulator(const Entity& entity)
        : SimPathManipulator(kStyle), m_entity(entity)
    {
    }
    void Manipulate(SimPath& path, const SPMData& context) override;

    // The entity's locomotion; false without a posture extension, a posture bag or a requested
    // posture. A squad in combat-behaviour mode 1 asks for crouching.
    static bool Gather(const Entity& entity, Locomotion& locomotion);
    // Prone for a very slow request; else the requested posture when its fastest class allows
    // the requested one, else the current posture when it does, else crouching.
    static uint32_t MovePosture(const Locomotion& locomotion);
    // Marks the path (see the header comment) and tells which plan it took.
    static Plan Mark(SimPath& path, const Locomotion& locomotion);

private:
    const Entity& m_entity;
};
