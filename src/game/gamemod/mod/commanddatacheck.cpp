/*
 * Decides whether a command's custom data is fit to be handed on, in two stages. Check first
 * compares the payload's kind with what GetExpected lists for the command code, then CheckLayout
 * unpacks the payload into a throwaway record of that kind and keeps just the success flag. Codes
 * without an entry in the table skip the first stage but not the second. Nothing is stored between
 * calls, so the outcome depends on the command alone, and the first failing test decides the
 * result.
 */
#include "game/gamemod/mod/commanddatacheck.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/mecommandplayercommand.h"
#include "game/gamemod/mod/scriptcallbackcommand.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
// These lists need static storage: Expected holds a span that points into them, not a copy, and it
// outlives the call that made it.
constexpr CustomDataKind kPlacement[] = {CustomDataKind::StructurePlacementData};
constexpr CustomDataKind kFence[] = {CustomDataKind::FencePlacementData};
constexpr CustomDataKind kField[] = {CustomDataKind::FieldPlacementData};
constexpr CustomDataKind kMECommands[] = {CustomDataKind::MECommandData};
constexpr CustomDataKind kScriptCallback[] = {CustomDataKind::ScriptCallbackData};
// An ability command may arrive in five shapes, and each is accepted here whatever the ability;
// this table does not look at which ability is meant.
constexpr CustomDataKind kAbility[] = {
    CustomDataKind::AbilityIdData, CustomDataKind::AbilityCommandData,
    CustomDataKind::AbilityCommandDirectionData, CustomDataKind::AbilityTargetListData,
    CustomDataKind::AbilityTargetListDirectionsData};

// Tries the unpacking for its verdict and discards the record. The record is value-initialized, so
// members without an initializer start from zero.
template <typename Record>
bool Reads(const WorldCommand& command)
{
    Record record{};
    return UnpackCustomData(command, record);
}

// The sim-path payload's fixed head: the current point and the count.
constexpr size_t kSimPathHead = 8;
}  // namespace

// Maps a command code to the kinds it may carry. A new player command that needs a particular kind
// must get a case here, otherwise it falls to EX_Any and just its layout is tested.
CommandDataCheck::Expected CommandDataCheck::GetExpected(uint32_t commandID)
{
    const auto kinds = [](std::span<const CustomDataKind> list) {
        return Expected{EX_Kinds, list};
    };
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
        case PCMD_ObjectiveVisible:
            return kinds(FlagData::kDataTypes);
        case PCMD_CheatRevealAll:
        case PCMD_CheatBuildTime:
            // Stricter than the default: with EX_None a payload is refused even if it would read
            // correctly as its kind.
            return {EX_None, {}};
        case PCMD_Ability:
            return kinds(kAbility);
        case PCMD_Ping:
            return kinds(PingData::kDataTypes);
        case PCMD_WaitObjectDone:
            return kinds(WaitObjectData::kDataTypes);
        case PCMD_ResurrectHero:
            return kinds(SquadCustomData::kDataTypes);
        case PCMD_ConcessionSuccessful:
            return kinds(PlayerValueData::kDataTypes);
        case PCMD_SetPreferredRetreatTarget:
            return kinds(RetreatTargetData::kDataTypes);
        case PCMD_MECommands:
            return kinds(kMECommands);
        case PCMD_ScriptCallback:
            return kinds(kScriptCallback);
        default:
            return {EX_Any, {}};
    }
}

// The subtraction is unsigned, so a length under 8 must be caught first or it would wrap to a huge
// count. The division rounds down: a length of 8 + 2 * kWireSize + 1 gives 2, as the odd byte
// holds no point.
uint64_t CommandDataCheck::MaxSimPathPoints(size_t length)
{
    return length < kSimPathHead ? 0 : (length - kSimPathHead) / SimPathPoint::kWireSize;
}

// Picks the reader by the kind stored in the command, not by the command code, so it can be used
// for commands of any code. A kind added to the game needs a case here before commands carrying it
// can pass.
CommandDataCheck::Result CommandDataCheck::CheckLayout(const WorldCommand& command)
{
    if (!command.HasCustomData())
    {
        // No payload means there is no layout to fail; whether the command may come without one is
        // for Check to decide.
        return CR_Ok;
    }
    // Each case that breaks out of the switch sets this; the verdict is formed once, after the
    // switch.
    bool read = false;
    switch (command.GetCustomDataKind())
    {
        case CustomDataKind::SingleTargetData:
        {
            // This kind, like FlagData, the player command list and the script callback, goes
            // through a reader of its own and not through the Reads template.
            SingleTargetData data;
            read = SingleTargetData::Read(command, data);
            break;
        }
        case CustomDataKind::SingleTargetBoolData:
            read = Reads<SingleTargetBoolData>(command);
            break;
        case CustomDataKind::DualTargetData:
            read = Reads<DualTargetData>(command);
            break;
        case CustomDataKind::DualTargetBoolData:
            read = Reads<DualTargetBoolData>(command);
            break;
        case CustomDataKind::FlagData:
        {
            FlagData data;
            read = FlagData::Read(command, data);
            break;
        }
        case CustomDataKind::FlagTargetData:
            read = Reads<FlagTargetData>(command);
            break;
        case CustomDataKind::FlagTargetBoolData:
            read = Reads<FlagTargetBoolData>(command);
            break;
        case CustomDataKind::FlagDualTargetData:
            read = Reads<FlagDualTargetData>(command);
            break;
        case CustomDataKind::SquadCustomData:
            read = Reads<SquadCustomData>(command);
            break;
        // Three kinds share one record layout. GetExpected still tells them apart, so a fence
        // payload sent with PCMD_ConstructStructure is refused in Check although its bytes would
        // read here.
        case CustomDataKind::StructurePlacementData:
        case CustomDataKind::FencePlacementData:
        case CustomDataKind::FieldPlacementData:
            read = Reads<StructurePlacementData>(command);
            break;
        case CustomDataKind::MoveTargetDistanceData:
            read = Reads<MoveTargetDistanceData>(command);
            break;
        case CustomDataKind::MoveTargetFacingData:
            read = Reads<MoveTargetFacingData>(command);
            break;
        case CustomDataKind::LoadData:
            read = Reads<LoadData>(command);
            break;
        case CustomDataKind::UnloadData:
            read = Reads<UnloadData>(command);
            break;
        case CustomDataKind::GarrisonLoadData:
            read = Reads<GarrisonLoadData>(command);
            break;
        // Both slot kinds are read with the one SlotData record.
        case CustomDataKind::SlotData:
        case CustomDataKind::WorshipSlotData:
            read = Reads<SlotData>(command);
            break;
        case CustomDataKind::MoveTarget:
            read = Reads<MoveTarget>(command);
            break;
        case CustomDataKind::AbilityIdData:
            read = Reads<AbilityIdData>(command);
            break;
        // The plain and the direction variant use the same record type, as do the two target list
        // kinds below; the unpacking gets the whole command and can see which kind it is.
        case CustomDataKind::AbilityCommandData:
        case CustomDataKind::AbilityCommandDirectionData:
            read = Reads<AbilityCommandData>(command);
            break;
        case CustomDataKind::AbilityTargetListData:
        case CustomDataKind::AbilityTargetListDirectionsData:
            read = Reads<AbilityTargetListData>(command);
            break;
        case CustomDataKind::PatrolPathData:
            read = Reads<PatrolPathData>(command);
            break;
        case CustomDataKind::SimPathData:
        {
            // The count is checked against the bytes before the record is read, so a huge
            // count is refused here without anything being allocated.
            const WorldCommand::CustomDataBytes& bytes = command.GetCustomData();
            // Guards the reads of bytes 4 to 7. A shorter payload skips the count test and is left
            // to the record's own reading below.
            if (bytes.size() >= kSimPathHead)
            {
                // Assembles the count lowest byte first, independent of the machine's byte order:
                // bytes 2, 1, 0, 0 give 2 + 256 = 258. The casts come before the shifts so that
                // the top byte is not shifted into the sign bit of an int.
                const uint32_t count = static_cast<uint32_t>(bytes[4]) |
                                       (static_cast<uint32_t>(bytes[5]) << 8) |
                                       (static_cast<uint32_t>(bytes[6]) << 16) |
                                       (static_cast<uint32_t>(bytes[7]) << 24);
                // Compared in 64 bits, so no count overflows. This is an upper bound only: a count
                // smaller than the bytes allow passes here, and the full read has to judge the
                // rest.
                if (count > MaxSimPathPoints(bytes.size()))
                {
                    return CR_CountTooLarge;
                }
            }
            read = Reads<SimPathData>(command);
            break;
        }
        case CustomDataKind::PositionFlagData:
            read = Reads<PositionFlagData>(command);
            break;
        case CustomDataKind::ProjectileData:
            read = Reads<ProjectileData>(command);
            break;
        case CustomDataKind::KnockbackData:
            read = Reads<KnockbackData>(command);
            break;
        case CustomDataKind::JumpData:
            read = Reads<JumpData>(command);
            break;
        case CustomDataKind::PlanData:
            read = Reads<PlanData>(command);
            break;
        case CustomDataKind::PingData:
            read = Reads<PingData>(command);
            break;
        case CustomDataKind::WaitObjectData:
            read = Reads<WaitObjectData>(command);
            break;
        case CustomDataKind::PlayerValueData:
            read = Reads<PlayerValueData>(command);
            break;
        case CustomDataKind::DirectControlAimData:
            read = Reads<DirectControlAimData>(command);
            break;
        case CustomDataKind::BoolData:
            read = Reads<BoolData>(command);
            break;
        case CustomDataKind::RetreatTargetData:
            read = Reads<RetreatTargetData>(command);
            break;
        case CustomDataKind::MECommandData:
        {
            MECommand::PlayerCommandList list;
            read = MECommand::UnpackPlayerCommandList(command, list);
            break;
        }
        case CustomDataKind::ScriptCallbackData:
        {
            ScriptCallbackCall call;
            read = UnpackScriptCallback(command, call);
            break;
        }
        default:
            // Returned directly, so that a kind with no reader is told apart from a payload that
            // its reader turned down.
            return CR_NoRecord;
    }
    return read ? CR_Ok : CR_BadLayout;
}

// The kind is tested before the layout, so a payload that is both of the wrong kind and unreadable
// reports CR_WrongKind.
CommandDataCheck::Result CommandDataCheck::Check(const WorldCommand& command)
{
    const Expected expected = GetExpected(command.GetCommandID());
    const CustomDataKind kind = command.GetCustomDataKind();
    if (expected.expect == EX_None && command.HasCustomData())
    {
        return CR_WrongKind;
    }
    // HasCustomData is not asked here: the kind is looked up in the list even for a command
    // without a payload, which therefore gets no exemption from this test.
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
    // Reached for a value outside the enumerators; the switch has no default, which lets a
    // compiler warn when a new result lacks its text.
    return "refused";
}
