/*
 * Builds a table of custom-data samples in which each entry ties a kind number to a hand-written
 * packed size and two type-erased operations. AllKindCases fills typed records and passes them to
 * MakeCase, which hides the record type behind std::function, so a caller can loop over unlike
 * records in one vector. Data flows from a sample into a command through packSample, then from
 * that command through a fresh record into a second command through unpackRepack. Comparing the
 * two commands shows what survived the trip without needing equality operators on the records.
 */
#pragma once

// Every custom-data kind with a sample record, for the custom-data tests and the fuzz target:
// the sample's packed size and two operations on a command, packing the sample, and
// unpacking the command's data into a fresh record that is then packed again (so a refused
// read shows the fresh record untouched, and an accepted one what it read).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"

namespace customdatatest
{
struct KindCase
{
    uint8_t kind = 0;
    // A literal supplied by the table, not measured from the packer, so it stays an independent
    // expectation when a record's layout changes.
    size_t sampleSize = 0;
    std::function<bool(WorldCommand&)> packSample;
    // False when refused; `again` holds the record read (or the fresh one) packed again.
    std::function<bool(const WorldCommand&, WorldCommand& again)> unpackRepack;
};

// Record is deduced from the sample, which fixes the type unpackRepack reads into. The kind is
// passed separately because one record type can serve several kinds, as SlotData does for 23 and
// 45.
template <typename Record>
KindCase MakeCase(uint8_t kind, size_t sampleSize, const Record& sample)
{
    // The lambdas capture by value, so a case keeps its own copy of the record after AllKindCases
    // and its locals are gone.
    return {kind, sampleSize,
            [sample, kind](WorldCommand& command)
            { return PackCustomData(command, sample, static_cast<CustomDataKind>(kind)); },
            [kind](const WorldCommand& command, WorldCommand& again)
            {
                // Value-initialised, so after a refused read that leaves the record alone the
                // repacked bytes are those of a default record, not indeterminate memory.
                Record read{};
                const bool accepted = UnpackCustomData(command, read);
                // Runs whether or not the read was accepted, and its own result is dropped; the
                // return value speaks only for the unpacking.
                PackCustomData(again, read, static_cast<CustomDataKind>(kind));
                return accepted;
            }};
}

inline Target PositionTarget(float x, float y, float z)
{
    Target target;
    target.SetPosition({x, y, z});
    return target;
}

inline Target DirectionTarget(float x, float y, float z)
{
    Target target;
    target.SetDirection({x, y, z});
    return target;
}

// Sample records whose every field differs from a fresh record's, naming `entity` and `squad`.
inline std::vector<KindCase> AllKindCases(const Entity& entity, const Squad& squad)
{
    const Target position = PositionTarget(1.5f, -2.0f, 3.0f);   // 14 bytes packed
    const Target direction = DirectionTarget(0.0f, 0.0f, 1.0f);  // 14
    // The mark adds no bytes: this target and the unmarked squad one both pack to 6.
    Target onEntity;                                             // 6
    onEntity.SetEntity(entity);
    onEntity.SetMark(1);
    Target onSquad;  // 6
    onSquad.SetSquad(squad);
    const ConstEntityPointer entityRef(&entity);
    const ConstSquadPointer squadRef(&squad);

    // Kind numbers have gaps and 45 follows 23, so look entries up by their kind field, not by
    // index: kind 12 sits at index 8.
    std::vector<KindCase> cases;
    cases.push_back(MakeCase(1, 14, SingleTargetData(position)));
    cases.push_back(MakeCase(2, 7, SingleTargetBoolData{onEntity, true}));
    cases.push_back(MakeCase(3, 20, DualTargetData{position, onSquad}));
    cases.push_back(MakeCase(4, 21, DualTargetBoolData{position, onEntity, true}));
    // Sets the highest and lowest of 32 bits, so a narrower field would lose one of them.
    cases.push_back(MakeCase(5, 4, FlagData(0x80000001u)));
    cases.push_back(MakeCase(6, 18, FlagTargetData{7, position}));
    cases.push_back(MakeCase(7, 11, FlagTargetBoolData{9, onEntity, true}));
    cases.push_back(MakeCase(8, 32, FlagDualTargetData{3, position, direction}));
    cases.push_back(MakeCase(12, 16, SquadCustomData{squadRef, {4.0f, 5.0f, 6.0f}}));
    // The 37 bytes are 4 for the number, 12 for each of the two vectors, 1 for the bool and 4 for
    // each reference.
    const StructurePlacementData placement{77,   {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f},
                                           true, entityRef,          squadRef};
    for (const uint8_t kind : {15, 16, 17})
    {
        cases.push_back(MakeCase(kind, 37, placement));
    }
    cases.push_back(MakeCase(18, 18, MoveTargetDistanceData{position, 12.5f}));
    cases.push_back(MakeCase(19, 32, MoveTargetFacingData{position, direction, 2.5f}));
    cases.push_back(MakeCase(20, 19, LoadData{onEntity, {0.0f, 0.0f, -1.0f}, true}));
    cases.push_back(MakeCase(
        21, 45,
        UnloadData{{1.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 2.0f}, {3.0f, 0.0f, 3.0f}, 4, 0.5f, true}));
    cases.push_back(MakeCase(22, 55,
                             GarrisonLoadData{onEntity,
                                              2,
                                              {1.0f, 0.0f, 1.0f},
                                              {2.0f, 0.0f, 2.0f},
                                              {3.0f, 0.0f, 3.0f},
                                              15,
                                              0.75f,
                                              true}));
    for (const uint8_t kind : {23, 45})
    {
        cases.push_back(MakeCase(kind, 19, SlotData{position, 3, true}));
    }
    // 14 for the target, 12 for three floats, 16 for four integers, 8 for the pair and 3 for the
    // bools give 53.
    cases.push_back(MakeCase(
        24, 53,
        MoveTarget{position, 1.25f, 2, 1, 4, 0.5f, 3, 7.5f, {0.0f, 1.0f}, true, true, true}));
    cases.push_back(MakeCase(25, 5, AbilityIdData{41, true}));
    // One record, two layouts: kind 26 takes 12 bytes, and kind 27 takes 14 more, the size of the
    // direction.
    const AbilityCommandData ability{41, true, true, onEntity, direction};
    cases.push_back(MakeCase(26, 12, ability));
    cases.push_back(MakeCase(27, 26, ability));
    AbilityTargetListData list{41, true, true, {}, {}};
    // Mixes target forms and includes an empty one, so entries differ in length. The four set
    // targets take 14 + 6 + 6 + 14 = 40 of kind 28's 48 bytes.
    list.targets = {position, onEntity, onSquad, Target(), direction};
    list.directions = {direction, direction, direction, direction, direction};
    cases.push_back(MakeCase(28, 48, list));
    // The five directions add 5 x 14 = 70 bytes to kind 28's 48, giving 118.
    cases.push_back(MakeCase(29, 118, list));
    cases.push_back(MakeCase(30, 11, PatrolPathData{12, true, true, true, 2.5f}));
    SimPathData path;
    path.currentPoint = 1;
    // Each point takes 28 bytes (two pairs of floats and three 4-byte values), so two points fill
    // 56 of the 64; adding a point here means raising the size below.
    path.points = {{{1.0f, 2.0f}, {0.0f, 1.0f}, 5, 0.5f, 9},
                   {{3.0f, 4.0f}, {1.0f, 0.0f}, 2, 0.0f, 1}};
    cases.push_back(MakeCase(31, 64, path));
    cases.push_back(MakeCase(32, 13, PositionFlagData{{1.0f, 2.0f, 3.0f}, true}));
    cases.push_back(MakeCase(
        35, 53, ProjectileData{entityRef, 4, 5, {1.0f, 2.0f, 3.0f}, position, position, false}));
    cases.push_back(
        MakeCase(36, 62,
                 KnockbackData{position, 3, 0.5f, 12, 2.0f, PositionTarget(4.0f, 0.0f, 4.0f), 6, 8,
                               0.25f, true, true, 2}));
    JumpData jump;
    jump.target = position;
    jump.jumpInfo.jumpDistanceMax = 30.0f;
    jump.jumpInfo.jumpHeight = 12.0f;
    jump.jumpInfo.jumpMinHeight = 1.0f;
    jump.jumpInfo.maxForwardSpeed = 2.0f;
    jump.jumpInfo.minForwardSpeed = 0.5f;
    jump.jumpInfo.aggression = 0.25f;
    jump.jumpInfo.anticipationTime = 3;
    jump.jumpInfo.breakdownTime = 5;
    jump.jumpInfo.numberOfJumpers = 2;
    jump.jumpInfo.teleport = true;
    jump.jumpInfo.useSpecialOnCompletionActions = true;
    jump.jumpInfo.skipFacing = true;
    jump.jumpOrder = 4;
    jump.useMeleeLeapActions = true;
    jump.skipFacing = true;
    cases.push_back(MakeCase(37, 67, jump));
    cases.push_back(MakeCase(38, 18, PlanData{position, 6}));
    cases.push_back(MakeCase(39, 16, PingData{{1.0f, 2.0f, 3.0f}, 8}));
    cases.push_back(MakeCase(40, 4, WaitObjectData{11}));
    cases.push_back(MakeCase(41, 4, PlayerValueData{12}));
    cases.push_back(MakeCase(42, 28, DirectControlAimData{position, position}));
    cases.push_back(MakeCase(43, 1, BoolData{true}));
    cases.push_back(MakeCase(46, 4, RetreatTargetData{entityRef}));
    return cases;
}
}  // namespace customdatatest
