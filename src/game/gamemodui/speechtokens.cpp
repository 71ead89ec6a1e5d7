/*
 * Translates the state of the simulation into the three-letter codes that describe a speech event:
 * who is meant, how far away, from which side, how strong and of which race. The functions read
 * squads, entities, blueprints and the campaign and keep no state of their own. Objects are looked
 * up by id through g_World at the moment of the call. Missing input is answered with a neutral
 * code where the token has one, otherwise with an empty list, whose first code reads as -1.
 * Blueprints are checked for a complete load before their bags are queried here.
 */
#include "game/gamemodui/speechtokens.h"

#include "game/gamemodui/speechcodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// The order matters to callers: `first` becomes the list's first code, the one GetFirst answers,
// and `second` comes after it.
SpeechCodeList Codes(const char* first, const char* second = nullptr)
{
    SpeechCodeList list;
    list.SetFirst(ParseSpeechCode(first));
    if (second != nullptr)
    {
        list.Append(ParseSpeechCode(second));
    }
    return list;
}
}  // namespace

// Measures on the ground plane, so a difference in height does not count, and compares squares to
// avoid a root. With close 10 and far 40, an offset of 6 and 8 gives 100 <= 100 and is still
// "asc"; exactly 40 away is still plain "ass". The near and far lists carry "ass" as their second
// code.
SpeechCodeList GetSpeechDistanceToken(const Target& target, const Squad* squad, float close,
                                      float far)
{
    const Target::Kind kind = target.GetKind();
    if (squad == nullptr || kind == Target::TK_None || kind == Target::TK_Invalid ||
        kind == Target::TK_Direction)
    {
        return Codes("ass");
    }
    // Wrapping the squad in a Target takes both positions through the same GetPosition.
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    const Math::Vector3f from = squadTarget.GetPosition();
    const Math::Vector3f to = target.GetPosition();
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 <= close * close)
    {
        return Codes("asc", "ass");
    }
    if (d2 > far * far)
    {
        return Codes("asf", "ass");
    }
    return Codes("ass");
}

// Finds the angle from the heading to the attacker, seen from the squad, as a turn from 0 to 2 pi.
// Front covers 30 degrees to either side, back runs from 135 to 225, and what remains is right
// below 180 and left above. The heading is expected to have unit length on the ground plane, since
// only the offset is normalised here.
SpeechCodeList GetSpeechDirectionToken(const Math::Vector3f& attacker,
                                       const Math::Vector3f& heading,
                                       const Math::Vector3f& squadPosition)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    float ux = attacker.x - squadPosition.x;
    float uy = attacker.z - squadPosition.z;
    const float d2 = ux * ux + uy * uy;
    if (d2 < 0.000001f)
    {
        // An attacker on the squad's own spot has no direction, and dividing by its length would
        // give no usable number; the +z axis stands in for it.
        ux = 0.0f;
        uy = 1.0f;
    }
    else
    {
        const float length = std::sqrt(d2);
        ux /= length;
        uy /= length;
    }
    // Rounding can carry the product of two unit vectors just past 1, where acos gives NaN.
    const float c = std::clamp(heading.x * ux + heading.z * uy, -1.0f, 1.0f);
    const float a = std::acos(c);
    // acos alone can't tell the sides apart; the sign of the cross product does. With the heading
    // along +z and the attacker at +x, c is 0, the cross product is 1 and h is pi/2, hence "rig".
    // At -x the cross product is -1 and h becomes 3 pi/2, hence "lef".
    const float h = heading.z * ux - heading.x * uy >= 0.0f ? a : 2.0f * kPi - a;
    if (h <= kPi / 6.0f || h >= 11.0f * kPi / 6.0f)
    {
        return Codes("fnt");
    }
    if (h >= 3.0f * kPi / 4.0f && h <= 5.0f * kPi / 4.0f)
    {
        return Codes("bck");
    }
    return Codes(h < kPi ? "rig" : "lef");
}

// The side with the smaller number gets the winning codes. The division is between integers: 100
// against 190 gives 1 and "wsl", 100 against 200 gives 2 and "win". Equal numbers give the empty
// list.
SpeechCodeList GetSpeechWinLossToken(int32_t mine, int32_t other)
{
    if (mine < other)
    {
        // Besides choosing its own code, this check keeps a `mine` of 0 away from the division
        // below; the branch for the other side does the same with `other`.
        if (mine < 25)
        {
            return Codes("atw");
        }
        // The whole quotient: only a lead of less than twice counts as slim.
        return Codes(static_cast<double>(other / mine) <= 1.3 ? "wsl" : "win");
    }
    if (mine > other)
    {
        if (other < 25)
        {
            return Codes("atl");
        }
        return Codes(static_cast<double>(mine / other) <= 1.3 ? "lsl" : "los");
    }
    return SpeechCodeList();
}

SpeechCodeList GetSpeechRelationToken(const ModAlliance& alliance, const Player* a, const Player* b)
{
    if (a == nullptr || b == nullptr)
    {
        return Codes("neu");
    }
    // The same player is recognised by pointer before the alliance is asked, so "own" wins over
    // any relationship stored for that pair.
    if (a == b)
    {
        return Codes("own");
    }
    switch (alliance.GetRelationshipByID(a->GetID(), b->GetID()))
    {
        case ModAlliance::R_ENEMY:
            return Codes("nno");
        case ModAlliance::R_ALLY:
            return Codes("yes");
        default:
            return Codes("neu");
    }
}

namespace
{
// Gives the caller a list of its own to append to, as the lists in the property bags are const.
SpeechCodeList FirstOf(const SpeechCodeList& list)
{
    SpeechCodeList copy;
    copy.CopyFrom(list);
    return copy;
}

// A copy of `first` followed by the codes of `rest`.
SpeechCodeList AppendCodes(const SpeechCodeList& first, const SpeechCodeList& rest)
{
    SpeechCodeList list = FirstOf(first);
    for (size_t i = 0; i < rest.GetCount(); ++i)
    {
        // Empty codes in `rest` are left out, so they don't end up as gaps in the joined list.
        if (rest.GetCode(i) != -1)
        {
            list.Append(rest.GetCode(i));
        }
    }
    return list;
}
}  // namespace

SpeechCodeList SpeechLiteral(const char* text)
{
    return Codes(text);
}

// Unpacks up to three characters, the lowest byte first, and skips zero bytes, so shorter codes
// give shorter text. 0x6E6977 yields 0x77, 0x69 and 0x6E, which is "win". The empty code -1 gives
// empty text, because the loop condition fails at once.
std::string SpeechCodeText(int32_t code)
{
    std::string text;
    for (int shift = 0; code != -1 && shift < 24; shift += 8)
    {
        const char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFFu);
        if (c != '\0')
        {
            text.push_back(c);
        }
    }
    return text;
}

// Asks whether the entity's blueprint has the mine extension; it has nothing to do with who owns
// the entity.
bool IsEntityMine(const Entity* entity)
{
    return entity != nullptr && entity->GetBlueprint() != nullptr &&
           entity->GetBlueprint()->IsLoadComplete() &&
           QueryMineExtInfo(*entity->GetBlueprint()) != nullptr;
}

// A null entity answers false, which GetSquadCoverToken relies on when a squad is in no hold.
bool IsSpeechStructure(const Entity* entity)
{
    return entity != nullptr && entity->GetBlueprint() != nullptr &&
           entity->GetBlueprint()->IsLoadComplete() &&
           QueryStructureExtInfo(*entity->GetBlueprint()) != nullptr;
}

SpeechCodeList GetSquadSpeechCodes(const Squad* squad)
{
    if (squad == nullptr || squad->GetBlueprint() == nullptr ||
        !squad->GetBlueprint()->IsLoadComplete())
    {
        return SpeechCodeList();
    }
    // The weapon's code first, then the squad's own.
    const SpeechCodeList weapon = GetSquadWeaponSpeechCode(squad);
    const SquadUIExtInfo* ui = Query<SquadUIExtInfo>(*squad->GetBlueprint());
    if (ui == nullptr)
    {
        return weapon;
    }
    // Without a weapon code the squad's own list is used directly. Appending to the weapon's list
    // would leave the empty code in first place, where callers look for the main one.
    return weapon.GetFirst() == -1 ? FirstOf(ui->speech.speechCode3)
                                   : AppendCodes(weapon, ui->speech.speechCode3);
}

// Same order as for a squad, weapon before own code. The blueprint may be null or still loading,
// as GetBlueprintSpeechCode answers both with an empty list.
SpeechCodeList GetEntitySpeechCodes(const Entity* entity)
{
    if (entity == nullptr)
    {
        return SpeechCodeList();
    }
    const SpeechCodeList weapon = GetEntityWeaponSpeechCode(entity);
    const SpeechCodeList own = GetBlueprintSpeechCode(entity->GetBlueprint());
    return weapon.GetFirst() == -1 ? own : AppendCodes(weapon, own);
}

// An entity outside any squad gives the empty list here, whereas GetSpeakerSpeechCodes falls back
// to the entity's own codes.
SpeechCodeList GetEntitySquadSpeechCodes(const Entity* entity)
{
    if (entity == nullptr || g_World == nullptr)
    {
        return SpeechCodeList();
    }
    return GetSquadSpeechCodes(g_World->GetSquadFromID(entity->GetSquadID()));
}

// A squad speaks as a whole: if the entity belongs to one, the squad's codes replace those of the
// entity.
SpeechCodeList GetSpeakerSpeechCodes(const Entity* entity)
{
    if (entity == nullptr)
    {
        return SpeechCodeList();
    }
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(entity->GetSquadID()) : nullptr;
    return squad != nullptr ? GetSquadSpeechCodes(squad) : GetEntitySpeechCodes(entity);
}

SpeechCodeList GetTargetSpeechCodes(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return GetEntitySpeechCodes(target.GetEntity());
        case Target::TK_Squad:
            return GetSquadSpeechCodes(target.GetSquad());
        default:
            return SpeechCodeList();
    }
}

namespace
{
// A result other than null also proves that the squad is not null, which the two callers below
// count on when they dereference it.
const SquadUIExtInfo* SquadUI(const Squad* squad)
{
    return squad != nullptr && squad->GetBlueprint() != nullptr &&
                   squad->GetBlueprint()->IsLoadComplete()
               ? Query<SquadUIExtInfo>(*squad->GetBlueprint())
               : nullptr;
}

// The name the squad's speaker overrides are matched with: its player's race in the match
// setup; empty (the default lists) without a player or setup.
std::u16string SpeakerOverrideKey(const Squad& squad)
{
    const auto* player =
        g_World != nullptr
            ? dynamic_cast<const ModPlayer*>(g_World->GetPlayerFromID(squad.GetOwnerID()))
            : nullptr;
    const ModSetup* setup = ModSetup::Instance();
    const RaceBlueprint* race = player != nullptr && setup != nullptr
                                    ? setup->GetRaceBlueprint(player->GetRaceID())
                                    : nullptr;
    // Widens the name one char at a time, which carries ASCII names over unchanged.
    return race != nullptr ? std::u16string(race->name.begin(), race->name.end())
                           : std::u16string();
}
}  // namespace

// Takes the first code of the speaker list that matches the owner's race; -1 when the squad has no
// UI info.
int32_t GetSquadPrimarySpeechCode(const Squad* squad)
{
    const SquadUIExtInfo* ui = SquadUI(squad);
    return ui != nullptr ? ui->GetSpeakerSpecific(SpeakerOverrideKey(*squad)).GetFirst() : -1;
}

// Works like the primary code, but on the generic speaker list.
int32_t GetSquadSecondarySpeechCode(const Squad* squad)
{
    const SquadUIExtInfo* ui = SquadUI(squad);
    return ui != nullptr ? ui->GetSpeakerGeneric(SpeakerOverrideKey(*squad)).GetFirst() : -1;
}

SpeechCodeList GetBlueprintSpeechCode(const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr || !blueprint->IsLoadComplete())
    {
        return SpeechCodeList();
    }
    const UIExtInfo* ui = QueryUIExtInfo(*blueprint);
    return ui != nullptr ? FirstOf(ui->speechCode3) : SpeechCodeList();
}

SpeechCodeList GetUpgradeSpeechCode(const PropertyBagGroup* upgrade)
{
    const UpgradeBag* bag = GetUpgradeBagOrNull(upgrade);
    return bag != nullptr ? FirstOf(bag->speech.speechCode3) : SpeechCodeList();
}

SpeechCodeList GetAbilitySpeechCode(const PropertyBagGroup* ability)
{
    if (ability == nullptr || !ability->IsLoadComplete())
    {
        return SpeechCodeList();
    }
    const AbilityBag* bag = Query<AbilityBag>(*ability);
    return bag != nullptr ? FirstOf(bag->speech.speechCode3) : SpeechCodeList();
}

// A squad in a hold gets three codes, the two for the hold ahead of the plain one. A lone member
// with a count of 1 gives "ign", "ggn", "inn" inside a hold and just "inn" outside. Either more
// than one member or a count above 1 switches to the plural codes.
SpeechCodeList GetSpeechGroupToken(const Squad* squad, int32_t count)
{
    if (squad == nullptr)
    {
        return Codes("snn");
    }
    const bool several = squad->GetMemberCount() > 1 || count > 1;
    if (IsSquadInHold(squad))
    {
        SpeechCodeList list = Codes(several ? "sgn" : "ign", "ggn");
        list.Append(ParseSpeechCode(several ? "snn" : "inn"));
        return list;
    }
    return Codes(several ? "snn" : "inn");
}

// The kind of squad is tested before the state of the entity, so such a squad yields "veh" whether
// the entity is unconscious or dead. An entity without a squad has no fate token.
SpeechCodeList GetSpeechFateToken(const Entity* entity)
{
    if (entity == nullptr || g_World == nullptr)
    {
        return SpeechCodeList();
    }
    const Squad* squad = g_World->GetSquadFromID(entity->GetSquadID());
    if (squad == nullptr)
    {
        return SpeechCodeList();
    }
    if (SquadHasMemberWithoutPostureOrStructure(squad))
    {
        return Codes("veh");
    }
    return Codes(IsEntityUnconscious(entity) ? "out" : "die");
}

// The upper bounds belong to the lower step: 0.25 is "025", 0.26 is "050", and everything above
// 0.75, a finished 1.0 included, is "099".
SpeechCodeList GetSpeechProgressToken(float progress)
{
    if (progress <= 0.25f)
    {
        return Codes("025");
    }
    if (progress <= 0.5f)
    {
        return Codes("050");
    }
    return Codes(progress <= 0.75f ? "075" : "099");
}

// Scales the value so that 20 makes a full share, then rounds down to a quarter, unlike
// GetSpeechProgressToken, which rounds up. 12 gives 0.6 and "050", 3 gives 0.15 and "000". A
// negative value gives the empty list.
SpeechCodeList GetCampaignProgressSpeechToken(float value)
{
    const float share = value * 0.05f;
    if (share >= 0.75f)
    {
        return Codes("075");
    }
    if (share >= 0.5f)
    {
        return Codes("050");
    }
    if (share >= 0.25f)
    {
        return Codes("025");
    }
    return share >= 0.0f ? Codes("000") : SpeechCodeList{};
}

namespace
{
const CampaignState* LoadedCampaign()
{
    const CampaignManager* manager = CampaignManager::Instance();
    return manager != nullptr ? manager->GetCurrentState() : nullptr;
}
}  // namespace

// Having no campaign or no current planet gives the empty list, which stays distinct from the
// "000" of a planet rated 0.
SpeechCodeList GetCampaignSpeechToken()
{
    const CampaignState* campaign = LoadedCampaign();
    const CampaignPlanet* planet = campaign != nullptr ? campaign->GetCurrentPlanet() : nullptr;
    return planet != nullptr
               ? GetCampaignProgressSpeechToken(static_cast<float>(planet->vyrmidRating))
               : SpeechCodeList{};
}

bool IsLoadedCampaignComplete()
{
    const CampaignState* campaign = LoadedCampaign();
    return campaign != nullptr && campaign->IsComplete();
}

SpeechCodeList GetSpeechTransportToken(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    // `holdable` is dereferenced only after IsSquadInHold has answered true; keep that order,
    // since the extension is not checked for null itself.
    const Entity* hold = IsSquadInHold(squad) ? holdable->GetHoldEntity() : nullptr;
    // Sitting in a building does not count as transport, so a garrisoned squad gets "nno" just
    // like one in the open.
    return Codes(hold != nullptr && !IsSpeechStructure(hold) ? "yes" : "nno");
}

// Puts "gud" in front of the usual codes when the entity is a structure or its squad sits in a
// hold; otherwise the codes are returned unchanged.
SpeechCodeList GetGuardedSpeechCodes(const Entity* entity)
{
    if (entity == nullptr)
    {
        return SpeechCodeList();
    }
    const Squad* squad =
        g_World != nullptr ? g_World->GetSquadFromID(entity->GetSquadID()) : nullptr;
    const SpeechCodeList codes =
        squad != nullptr ? GetSquadSpeechCodes(squad) : GetEntitySpeechCodes(entity);
    if (!IsSquadInHold(squad) && !IsSpeechStructure(entity))
    {
        return codes;
    }
    SpeechCodeList guarded = Codes("gud");
    for (size_t i = 0; i < codes.GetCount(); ++i)
    {
        guarded.Append(codes.GetCode(i));
    }
    return guarded;
}

// Returns the first match in the order the collision query reports its hits, which need not be the
// nearest one. Entities without a squad are passed over, so the caller can look up a squad from
// the result.
const Entity* FindPlayerSquadMemberNear(uint32_t playerID, const Math::Vector3f& position,
                                        float radius)
{
    if (g_World == nullptr || radius <= 0.0f)
    {
        return nullptr;
    }
    std::vector<CollisionSystem::Hit> hits;
    g_World->GetCollisionSystem().QueryEntities(Math::Spheref{position, radius},
                                                CollisionSystem::kAllAttributes, hits, nullptr);
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (hit.entity != nullptr && hit.entity->GetOwnerID() == playerID &&
            hit.entity->GetSquadID() != Squad::InvalidID)
        {
            return hit.entity;
        }
    }
    return nullptr;
}

const Squad* FindPlayerSquadNear(const Target& target, float radius, uint32_t playerID)
{
    const Target::Kind kind = target.GetKind();
    // The search needs a centre, so only the three kinds accepted here go on to GetPosition.
    if (g_World == nullptr ||
        (kind != Target::TK_Position && kind != Target::TK_Entity && kind != Target::TK_Squad))
    {
        return nullptr;
    }
    const Entity* member = FindPlayerSquadMemberNear(playerID, target.GetPosition(), radius);
    return member != nullptr ? g_World->GetSquadFromID(member->GetSquadID()) : nullptr;
}

// Looks for a living squad member in another element, provided that the entity is alone in its
// own. With own element 3, living members in 5 and 7 give the first of them, while members in 5
// and 3 give null. Members that are dead or have no element record are ignored.
const Entity* FindFlankMate(const Squad* squad, const Entity* entity)
{
    const ElementRecord* own = entity != nullptr ? ElementRecord::Of(*entity) : nullptr;
    if (squad == nullptr || own == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    const Entity* mate = nullptr;
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        if (member == nullptr || member == entity || !member->HasEntityFlag(Entity::EF_Alive))
        {
            continue;
        }
        const ElementRecord* record = ElementRecord::Of(*member);
        if (record == nullptr)
        {
            continue;
        }
        if (record->GetElementID() == own->GetElementID())
        {
            // A living companion in the same element rules out any mate, even one already found,
            // so the loop must run through all members and can't stop at the first candidate.
            return nullptr;
        }
        mate = mate != nullptr ? mate : member;
    }
    return mate;
}

// Expresses the lead as a share of the table's steps. With 11 entries the divisor is 10: level 8
// against 2 gives 0.6 and "mhi", 5 against 4 gives 0.1 and "lhi", 4 against 6 gives -0.2 and
// "llo", 3 against 6 gives -0.3 and "mlo".
SpeechCodeList GetSpeechLevelToken(uint32_t ownLevel, uint32_t targetLevel, size_t tableEntries)
{
    // An empty table wraps to the largest count, as the divisor is unsigned; a table of one
    // level has no steps, so its levels are even.
    const uint32_t divisor = static_cast<uint32_t>(tableEntries) - 1u;
    if (divisor == 0 || ownLevel == targetLevel)
    {
        return Codes("ema");
    }
    // The levels become floats before the subtraction; as unsigned numbers a lower own level would
    // wrap to a huge lead.
    const float d = (static_cast<float>(ownLevel) - static_cast<float>(targetLevel)) /
                    static_cast<float>(divisor);
    if (d > 0.5f)
    {
        return Codes("mhi");
    }
    // Any smaller lead is a little higher (never "llo" for a higher squad).
    if (d > 0.0f)
    {
        return Codes("lhi");
    }
    // Exactly -0.25 already counts as "mlo". With an empty table the huge divisor brings any
    // difference close to 0, so a lower squad always ends at "llo".
    return Codes(d > -0.25f ? "llo" : "mlo");
}

SpeechCodeList GetSpeechLevelToken(const Squad* squad, const Target& target)
{
    const Target::Kind kind = target.GetKind();
    if (squad == nullptr || g_World == nullptr || !IsAnySquadMemberAlive(squad) ||
        kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return Codes("ema");
    }
    // The first listed member stands for the whole squad; a null squad or an empty one passes null
    // on to GetLevel.
    auto levelOf = [](const Squad* of)
    {
        const Entity* first = of != nullptr && !of->GetMemberIDs().empty()
                                  ? g_World->GetEntityFromID(of->GetMemberIDs().front())
                                  : nullptr;
        return GetLevel(first);
    };
    // Targets other than an entity or a squad, such as a position, keep level 0, so a squad above
    // level 0 counts as higher than them.
    uint32_t targetLevel = 0;
    if (kind == Target::TK_Entity)
    {
        targetLevel = GetLevel(target.GetEntity());
    }
    else if (kind == Target::TK_Squad)
    {
        targetLevel = levelOf(target.GetSquad());
    }
    // The speaking squad's table sets the scale for both levels, even if the target is levelled by
    // another one. Without tables a size of 0 is passed, the empty-table case of the overload
    // above.
    const LevelXPTableSet* tables = GetLevelingTablesForSquad(squad);
    return GetSpeechLevelToken(levelOf(squad), targetLevel,
                               tables != nullptr ? tables->rows.Rows().size() : 0);
}

bool IsWargearPickUpAnnounced(const PropertyBagGroup* wargear)
{
    if (wargear == nullptr || !wargear->IsLoadComplete())
    {
        return false;
    }
    const Wargear* bag = Query<Wargear>(*wargear);
    // Everything but a consumable is announced, including loaded wargear that has no bag. Null or
    // unloaded wargear was already turned down above.
    return bag == nullptr || bag->kind != kWargearConsumable;
}

// Reads the code the object has as cover, a separate field from the speechCode3 that names the
// object itself.
SpeechCodeList GetCoverSpeechCode(const Entity* giver)
{
    if (giver == nullptr || giver->GetBlueprint() == nullptr ||
        !giver->GetBlueprint()->IsLoadComplete())
    {
        return SpeechCodeList();
    }
    const UIExtInfo* ui = QueryUIExtInfo(*giver->GetBlueprint());
    return ui != nullptr ? FirstOf(ui->speechCodeCover) : SpeechCodeList();
}

SpeechCodeList GetSquadCoverToken(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    const Entity* hold = IsSquadInHold(squad) ? holdable->GetHoldEntity() : nullptr;
    // Cover counts only inside a structure; a squad riding in another kind of hold gets the empty
    // list.
    return IsSpeechStructure(hold) ? GetCoverSpeechCode(hold) : SpeechCodeList();
}

SpeechCodeList GetEntityCoverToken(const Entity* entity)
{
    return entity != nullptr && g_World != nullptr
               ? GetSquadCoverToken(g_World->GetSquadFromID(entity->GetSquadID()))
               : SpeechCodeList();
}

// The two kinds ask different questions: an entity is tested for being cover itself, a squad for
// the building it sits in.
SpeechCodeList GetTargetCoverToken(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        {
            const Entity* entity = target.GetEntity();
            return entity != nullptr && IsObjectCover(*entity) ? GetCoverSpeechCode(entity)
                                                               : SpeechCodeList();
        }
        case Target::TK_Squad:
            return GetSquadCoverToken(target.GetSquad());
        default:
            return SpeechCodeList();
    }
}

const PropertyBagGroup* GetPlayerRaceGroup(const Player* player)
{
    // The cast gives null both for a null player and for one that is not a ModPlayer, so callers
    // may pass the result of a failed lookup.
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer != nullptr ? modPlayer->GetRaceGroup() : nullptr;
}

// The race set in the blueprint takes precedence over the owner's, so a unit keeps its own race
// under a player of another one. The owner's race serves when the blueprint is not loaded or names
// none.
const PropertyBagGroup* GetEntityRaceGroup(const Entity* entity)
{
    if (entity == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    if (blueprint != nullptr && blueprint->IsLoadComplete())
    {
        const TypeExtInfo* type = QueryTypeExtInfo(*blueprint);
        if (type != nullptr && type->race != nullptr)
        {
            return type->race;
        }
    }
    return g_World != nullptr ? GetPlayerRaceGroup(g_World->GetPlayerFromID(entity->GetOwnerID()))
                              : nullptr;
}

// Judges the squad by its first listed member, then falls back to the owner's race, which also
// covers a squad with no members left.
const PropertyBagGroup* GetSquadRaceGroup(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    if (!squad->GetMemberIDs().empty())
    {
        const Entity* first = g_World->GetEntityFromID(squad->GetMemberIDs().front());
        if (first != nullptr && first->GetBlueprint() != nullptr &&
            first->GetBlueprint()->IsLoadComplete())
        {
            const TypeExtInfo* type = QueryTypeExtInfo(*first->GetBlueprint());
            if (type != nullptr && type->race != nullptr)
            {
                return type->race;
            }
        }
    }
    return GetPlayerRaceGroup(g_World->GetPlayerFromID(squad->GetOwnerID()));
}

// Null and unloaded groups both give null, so callers can pass on the result of a race lookup
// without a check of their own.
const RaceBag* GetRaceBag(const PropertyBagGroup* race)
{
    if (race == nullptr || !race->IsLoadComplete())
    {
        return nullptr;
    }
    return Query<RaceBag>(*race);
}

SpeechCodeList GetRaceSpeechCode(const PropertyBagGroup* race)
{
    const RaceBag* bag = GetRaceBag(race);
    return bag != nullptr ? FirstOf(bag->speechCode) : SpeechCodeList();
}

SpeechCodeList GetEntityRaceSpeechCode(const Entity* entity)
{
    return GetRaceSpeechCode(GetEntityRaceGroup(entity));
}

// Unlike GetTargetSpeechCodes, this also answers for a player target, through the race that player
// has chosen.
SpeechCodeList GetTargetRaceSpeechCode(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return GetEntityRaceSpeechCode(target.GetEntity());
        case Target::TK_Squad:
            return GetSquadRaceSpeechCode(target.GetSquad());
        case Target::TK_Player:
            return GetRaceSpeechCode(GetPlayerRaceGroup(target.GetPlayer()));
        default:
            return SpeechCodeList();
    }
}
