#pragma once

// The game's custom-data records of world commands, kinds 15 to 46 (the core's target and
// flag records are kinds 1 to 12). Each lists its fields once, in wire order, in Transfer;
// PackCustomData and UnpackCustomData (engine/corvane/command/customdatarecord.h) pack and
// read it: the kind is checked first, every field through the bounded read stream, and a
// record that is short, holds a count beyond its bytes or leaves bytes over is refused with
// the caller's record untouched. Entities and squads travel as ids and are resolved against
// the world; an id it does not know gives an invalid target (kind 1) or a null reference.
// The kinds are named in engine/corvane/command/customdatakind.h.

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/corvane/command/customdatakind.h"
#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/constsquadpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"

// Kinds 15, 16, 17: structure, fence and field placement.
struct StructurePlacementData
{
    static constexpr const char* kName = "structure placement data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::StructurePlacementData,
                                                    CustomDataKind::FencePlacementData,
                                                    CustomDataKind::FieldPlacementData};
    uint32_t blueprintID = 0;
    Math::Vector3f position;
    Math::Vector3f heading;
    bool flag = false;
    ConstEntityPointer entity;
    ConstSquadPointer squad;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.blueprintID, self.position, self.heading, self.flag, self.entity,
                        self.squad);
    }
};

// Kind 18: a squad move to a target with an approach distance, as the move state reissues it.
// Attack-moves are never issued with it: the attack-move state refuses kind 18.
struct MoveTargetDistanceData
{
    static constexpr const char* kName = "move target distance data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::MoveTargetDistanceData};
    Target target;
    float approachDistance = 0.0f;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.approachDistance);
    }
};

// Kind 19: moves handed out by the squad's parallel sub-states.
struct MoveTargetFacingData
{
    static constexpr const char* kName = "move target facing data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::MoveTargetFacingData};
    Target target;
    Target facing;
    float approachDistance = 0.0f;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.facing, self.approachDistance);
    }
};

// Kind 20: load orders. The facing travels as a whole vector; the ground facing is its x and z.
struct LoadData
{
    static constexpr const char* kName = "load data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::LoadData};
    Target target;
    Math::Vector3f facing{1.0f, 0.0f, 0.0f};
    bool overload = false;

    Math::Vector2f GetFacing2D() const { return {facing.x, facing.z}; }
    void SetFacing2D(const Math::Vector2f& ground) { facing = {ground.x, 0.0f, ground.y}; }

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.facing, self.overload);
    }
};

// Kind 21: squad unloads.
struct UnloadData
{
    static constexpr const char* kName = "unload data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::UnloadData};
    Math::Vector3f pointA;
    Math::Vector3f pointB;
    Math::Vector3f destination;
    int32_t staggerTicks = 0;
    float speedMultiplier = 1.0f;
    bool instant = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.pointA, self.pointB, self.destination, self.staggerTicks,
                        self.speedMultiplier, self.instant);
    }
};

// Kind 22: an entity's load into or unload from a hold.
struct GarrisonLoadData
{
    static constexpr const char* kName = "garrison load data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::GarrisonLoadData};
    Target hold;
    int32_t slotID = -1;
    Math::Vector3f pointA;
    Math::Vector3f pointB;
    Math::Vector3f destination;
    int32_t ticks = 0;
    float speedMultiplier = 1.0f;
    bool useTeleport = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.hold, self.slotID, self.pointA, self.pointB, self.destination,
                        self.ticks, self.speedMultiplier, self.useTeleport);
    }
};

// Kinds 23 (moves into and out of a hold's slot) and 45 (worship).
struct SlotData
{
    static constexpr const char* kName = "slot data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::SlotData,
                                                    CustomDataKind::WorshipSlotData};
    Target target;
    int32_t slotID = 0;
    bool flag = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.slotID, self.flag);
    }
};

// Kind 24: entity moves and facing orders.
struct MoveTarget
{
    static constexpr const char* kName = "move target";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::MoveTarget};
    Target target;
    float approachDistance = 0.0f;
    int32_t moveType = 0;
    int32_t posture = 3;
    int32_t pace = 6;
    float speedMultiplier = 1.0f;
    int32_t highwaySize = 0;
    float suggestionDuration = 5.0f;
    Math::Vector2f finalDirection;
    bool keepMoving = false;
    bool avoid = false;
    bool limitedTurn = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.approachDistance, self.moveType, self.posture, self.pace,
                        self.speedMultiplier, self.highwaySize, self.suggestionDuration,
                        self.finalDirection, self.keepMoving, self.avoid, self.limitedTurn);
    }
};

// Kind 25: an ability without a target.
struct AbilityIdData
{
    static constexpr const char* kName = "ability id data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::AbilityIdData};
    uint32_t abilityID = 0;
    bool flag = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.abilityID, self.flag);
    }
};

// Kinds 26 (an ability with a target) and 27 (with a target and a direction): a kind-26
// record is one packed target shorter.
struct AbilityCommandData
{
    static constexpr const char* kName = "ability command data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::AbilityCommandData,
                                                    CustomDataKind::AbilityCommandDirectionData};
    uint32_t abilityID = 0;
    bool flag = false;
    bool value = false;
    Target target;
    Target direction;  // kind 27 only

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.abilityID, self.flag, self.value, self.target);
        if (stream.GetDataKind() == CustomDataKind::AbilityCommandDirectionData)
        {
            stream.Transfer(self.direction);
        }
    }
};

// Kinds 28 (up to five targets) and 29 (and five directions).
struct AbilityTargetListData
{
    static constexpr const char* kName = "ability target list data";
    static constexpr size_t kMaxTargets = 5;
    static constexpr CustomDataKind kDataTypes[] = {
        CustomDataKind::AbilityTargetListData, CustomDataKind::AbilityTargetListDirectionsData};
    uint32_t abilityID = 0;
    bool flag = false;
    bool value = false;
    std::array<Target, kMaxTargets> targets;
    std::array<Target, kMaxTargets> directions;  // kind 29 only

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.abilityID, self.flag, self.value, self.targets);
        if (stream.GetDataKind() == CustomDataKind::AbilityTargetListDirectionsData)
        {
            stream.Transfer(self.directions);
        }
    }
};

// Kind 30: a patrol along a scenario waypoint path.
struct PatrolPathData
{
    static constexpr const char* kName = "patrol path data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::PatrolPathData};
    uint32_t pathID = 0;
    bool startAtNearest = false;
    bool loop = false;
    bool attack = false;
    float pauseTime = 0.0f;  // seconds

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.pathID, self.startAtNearest, self.loop, self.attack, self.pauseTime);
    }
};

// One point of an explicit movement path.
struct SimPathPoint
{
    static constexpr size_t kWireSize = 28;
    Math::Vector2f position;
    Math::Vector2f direction;
    uint32_t flags = 0;
    float delay = 0.0f;
    uint32_t extra = 0;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.position, self.direction, self.flags, self.delay, self.extra);
    }
};

// Kind 31: a patrol along an explicit path: the current point's index, then the points behind
// their count (at most as many as the bytes left can hold).
struct SimPathData
{
    static constexpr const char* kName = "sim path data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::SimPathData};
    uint32_t currentPoint = 0;
    std::vector<SimPathPoint> points;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.currentPoint, self.points);
    }
};

// Kind 32: an order of the weapon code.
struct PositionFlagData
{
    static constexpr const char* kName = "position flag data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::PositionFlagData};
    Math::Vector3f position;
    bool flag = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.position, self.flag);
    }
};

// Kind 35: a projectile's launch (CMD_Projectile): the shooter, its weapon (the weapon
// blueprint's group id and the hardpoint index, -1 when unset), where it was launched, what it
// was aimed at, the impact point (a position target, or none) and whether the attack hits.
struct ProjectileData
{
    static constexpr const char* kName = "projectile data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::ProjectileData};
    ConstEntityPointer shooter;
    int32_t weaponChoiceID = -1;
    int32_t hardpointIndex = -1;
    Math::Vector3f launchPosition;
    Target aimTarget;
    Target impactTarget;
    bool hits = true;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.shooter, self.weaponChoiceID, self.hardpointIndex, self.launchPosition,
                        self.aimTarget, self.impactTarget, self.hits);
    }
};

// Kind 36: a knock-back. The wire order differs from the field order: the four leading
// numbers come before the fly target, the slide numbers before the slide target, and the two
// flags are swapped.
struct KnockbackData
{
    static constexpr const char* kName = "knockback data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::KnockbackData};
    Target flyTarget;
    int32_t levitateTicks = 0;
    float levitateAngle = 0.0f;  // radians
    int32_t flyTicks = 0;
    float loft = 0.0f;
    Target slideTarget;
    int32_t slideTicks = 0;
    int32_t extraRagdollTicks = 0;
    float dominoStrength = 0.0f;
    bool keepTargets = false;
    bool findPassableLanding = false;
    int32_t overridingPassType = -1;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.levitateTicks, self.levitateAngle, self.flyTicks, self.loft,
                        self.flyTarget, self.slideTicks, self.extraRagdollTicks, self.slideTarget,
                        self.dominoStrength, self.findPassableLanding, self.keepTargets,
                        self.overridingPassType);
    }
};

// Kind 37: a jump. The target, the jump information in its 47-byte form (PackJumpInfo, which
// refuses a pass-type id that names no pass-type blueprint or a crush level not its own), then
// the two flags and the jump order.
struct JumpData
{
    static constexpr const char* kName = "jump data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::JumpData};
    Target target;
    JumpInfo jumpInfo;
    int32_t jumpOrder = 0;
    bool useMeleeLeapActions = false;
    bool skipFacing = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target);
        if constexpr (std::is_const_v<Self>)
        {
            PackJumpInfo(stream.GetWriter(), self.jumpInfo);
        }
        else if (!stream.HasFailed() && !UnpackJumpInfo(stream.GetReader(), self.jumpInfo))
        {
            stream.Fail();
        }
        stream.Transfer(self.useMeleeLeapActions, self.skipFacing, self.jumpOrder);
    }

    // The passability flags of a pass-type blueprint as bits (land 1, light crushing 2, medium
    // crushing 4, heavy crushing 8, jumper 16); 0 for none.
    static uint32_t PassTypeBits(const PropertyBagGroup* passType);
};

// Kind 38: a squad plan.
struct PlanData
{
    static constexpr const char* kName = "plan data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::PlanData};
    Target target;
    int32_t planIndex = 0;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target, self.planIndex);
    }
};

// Kind 39: a ping on the map.
struct PingData
{
    static constexpr const char* kName = "ping data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::PingData};
    Math::Vector3f position;
    uint32_t value = 0;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.position, self.value);
    }
};

// Kind 40: a wait object is done.
struct WaitObjectData
{
    static constexpr const char* kName = "wait object data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::WaitObjectData};
    uint32_t value = 0;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.value);
    }
};

// Kind 41: a player value of the application layer.
struct PlayerValueData
{
    static constexpr const char* kName = "player value data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::PlayerValueData};
    uint32_t value = 0;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.value);
    }
};

// Kind 42: direct-control aiming: the point aimed at and the entity under it (none when the
// aim is at the ground).
struct DirectControlAimData
{
    static constexpr const char* kName = "direct control aim data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::DirectControlAimData};
    Target point;
    Target entity;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.point, self.entity);
    }
};

// Kind 43: direct-control shooting.
struct BoolData
{
    static constexpr const char* kName = "bool data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::BoolData};
    bool value = false;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.value);
    }
};

// Kind 46: the preferred retreat target, an entity.
struct RetreatTargetData
{
    static constexpr const char* kName = "retreat target data";
    static constexpr CustomDataKind kDataTypes[] = {CustomDataKind::RetreatTargetData};
    ConstEntityPointer target;

    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.target);
    }
};
