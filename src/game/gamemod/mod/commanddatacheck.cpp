#include "game/gamemod/mod/commanddatacheck.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
constexpr uint8_t kFlag[] = {5};
constexpr uint8_t kPlacement[] = {15};
constexpr uint8_t kFence[] = {16};
constexpr uint8_t kField[] = {17};
constexpr uint8_t kAbility[] = {25, 26, 27, 28, 29};
constexpr uint8_t kPing[] = {39};
constexpr uint8_t kWaitObject[] = {40};
constexpr uint8_t kSquad[] = {12};
constexpr uint8_t kPlayerValue[] = {41};
constexpr uint8_t kEntityID[] = {46};

template <typename Record>
bool Reads(const WorldCommand& command)
{
    Record record{};
    return UnpackCustomData(command, record);
}

// The sim-path payload's fixed head: the current point and the count.
constexpr size_t kSimPathHead = 8;
}  // namespace

CommandDataCheck::Expected CommandDataCheck::GetExpected(uint32_t commandID)
{
    const auto kinds = [](std::span<const uint8_t> list) { return Expected{EX_Kinds, list}; };
    switch (commandID)
    {
        case PCMD_ConstructStructure:
            return kinds(kPlacement);
        case PCMD_ConstructFence:
            return kinds(kFence);
        case PCMD_ConstructField:
            return kinds(kField);
        case PCMD_RequisitionDonation:
        case PCMD_MunitionDonation:
        case PCMD_CheatResources:
        case PCMD_CheatAllWeaponsAttackGround:
        case PCMD_Upgrade:
        case PCMD_InstantUpgrade:
        case PCMD_UpgradeRemove:
        case PCMD_SlotItemRemove:
        case PCMD_CancelProduction:
            return kinds(kFlag);
        case PCMD_CheatRevealAll:
        case PCMD_CheatBuildTime:
            return {EX_None, {}};
        case PCMD_Ability:
            return kinds(kAbility);
        case PCMD_Ping:
            return kinds(kPing);
        case PCMD_WaitObjectDone:
            return kinds(kWaitObject);
        case PCMD_ResurrectHero:
            return kinds(kSquad);
        case PCMD_ConcessionSuccessful:
            return kinds(kPlayerValue);
        case PCMD_SetPreferredRetreatTarget:
            return kinds(kEntityID);
        default:
            return {EX_Any, {}};
    }
}

uint64_t CommandDataCheck::MaxSimPathPoints(size_t length)
{
    return length < kSimPathHead ? 0 : (length - kSimPathHead) / SimPathPoint::kWireSize;
}

CommandDataCheck::Result CommandDataCheck::CheckLayout(const WorldCommand& command)
{
    if (!command.HasCustomData())
    {
        return CR_Ok;
    }
    bool read = false;
    switch (command.GetCustomDataType())
    {
        case 1:
        {
            SingleTargetData data;
            read = SingleTargetData::Read(command, data);
            break;
        }
        case 2:
            read = Reads<SingleTargetBoolData>(command);
            break;
        case 3:
            read = Reads<DualTargetData>(command);
            break;
        case 4:
            read = Reads<DualTargetBoolData>(command);
            break;
        case 5:
        {
            FlagData data;
            read = FlagData::Read(command, data);
            break;
        }
        case 6:
            read = Reads<FlagTargetData>(command);
            break;
        case 7:
            read = Reads<FlagTargetBoolData>(command);
            break;
        case 8:
            read = Reads<FlagDualTargetData>(command);
            break;
        case 12:
            read = Reads<SquadCustomData>(command);
            break;
        case 15:
        case 16:
        case 17:
            read = Reads<StructurePlacementData>(command);
            break;
        case 18:
            read = Reads<MoveTargetDistanceData>(command);
            break;
        case 19:
            read = Reads<MoveTargetFacingData>(command);
            break;
        case 20:
            read = Reads<LoadData>(command);
            break;
        case 21:
            read = Reads<UnloadData>(command);
            break;
        case 22:
            read = Reads<GarrisonLoadData>(command);
            break;
        case 23:
        case 45:
            read = Reads<SlotData>(command);
            break;
        case 24:
            read = Reads<MoveTarget>(command);
            break;
        case 25:
            read = Reads<AbilityIdData>(command);
            break;
        case 26:
        case 27:
            read = Reads<AbilityCommandData>(command);
            break;
        case 28:
        case 29:
            read = Reads<AbilityTargetListData>(command);
            break;
        case 30:
            read = Reads<PatrolPathData>(command);
            break;
        case 31:
        {
            // The count is checked against the bytes before the record is read, so a huge
            // count is refused here without anything being allocated.
            const WorldCommand::CustomDataBytes& bytes = command.GetCustomData();
            if (bytes.size() >= kSimPathHead)
            {
                const uint32_t count = static_cast<uint32_t>(bytes[4]) |
                                       (static_cast<uint32_t>(bytes[5]) << 8) |
                                       (static_cast<uint32_t>(bytes[6]) << 16) |
                                       (static_cast<uint32_t>(bytes[7]) << 24);
                if (count > MaxSimPathPoints(bytes.size()))
                {
                    return CR_CountTooLarge;
                }
            }
            read = Reads<SimPathData>(command);
            break;
        }
        case 32:
            read = Reads<PositionFlagData>(command);
            break;
        case 35:
            read = Reads<ProjectileData>(command);
            break;
        case 36:
            read = Reads<KnockbackData>(command);
            break;
        case 37:
            read = Reads<JumpData>(command);
            break;
        case 38:
            read = Reads<PlanData>(command);
            break;
        case 39:
            read = Reads<PingData>(command);
            break;
        case 40:
            read = Reads<WaitObjectData>(command);
            break;
        case 41:
            read = Reads<PlayerValueData>(command);
            break;
        case 42:
            read = Reads<DirectControlAimData>(command);
            break;
        case 43:
            read = Reads<BoolData>(command);
            break;
        case 46:
            read = Reads<RetreatTargetData>(command);
            break;
        default:
            return CR_NoRecord;
    }
    return read ? CR_Ok : CR_BadLayout;
}

CommandDataCheck::Result CommandDataCheck::Check(const WorldCommand& command)
{
    const Expected expected = GetExpected(command.GetCommandID());
    const uint8_t kind = command.GetCustomDataType();
    if (expected.expect == EX_None && command.HasCustomData())
    {
        return CR_WrongKind;
    }
    if (expected.expect == EX_Kinds &&
        std::ranges::find(expected.kinds, kind) == expected.kinds.end())
    {
        return CR_WrongKind;
    }
    return CheckLayout(command);
}

const char* CommandDataCheck::Describe(Result result)
{
    switch (result)
    {
        case CR_Ok:
            return "accepted";
        case CR_WrongKind:
            return "not the custom-data kind of its code";
        case CR_NoRecord:
            return "a custom-data kind without a record";
        case CR_CountTooLarge:
            return "a point count beyond its custom data";
        case CR_BadLayout:
            return "custom data that does not read as its kind";
    }
    return "refused";
}
