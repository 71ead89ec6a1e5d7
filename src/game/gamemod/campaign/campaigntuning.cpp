/*
 * Fills a CampaignTuning from its Lua data file once, during construction, and then answers
 * lookups from the stored values. Load opens the "tuning" table and reads its parts in turn; the
 * helper readers expect that table to be the current one and keep it so by popping each table they
 * push. Malformed entries are skipped or keep their defaults, and some are logged as content
 * errors. The lookups give a fallback rather than fail for null, unknown or out-of-range input.
 */
#include "game/gamemod/campaign/campaigntuning.h"

#include <cmath>
#include <cstdio>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignutil.h"

namespace
{
// Each key stands at the index of its enum value, because ReadColourTable stores the colour of key
// i in slot i: "contested" fills slot CS_Contested, which is 1.
constexpr const char* kControlStateKeys[CampaignTuning::CS_Count] = {"secure", "contested",
                                                                     "hostile"};
constexpr const char* kMissionColourKeys[CampaignTuning::MC_Count] = {
    "scripted", "assassinate", "optional_assassinate", "defend", "optional_defend"};

// The value of an iterated entry as an exact int.
bool ReadEntryInt(const Velloc& state, const Velloc::Iterator& entry, int32_t& out)
{
    if (entry.GetType() != LUA_TNUMBER)
    {
        return false;
    }
    lua_State* lua = state.GetState();
    // The value is pushed only for the read and popped at once, which leaves the Lua stack as the
    // running iteration had it.
    entry.PushValue();
    const double number = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
    // The negated range test also refuses NaN, for which both comparisons are false. It must come
    // before the cast, which is undefined outside the range. 2.5 is refused, 3.0 gives 3.
    if (!(number >= -2147483648.0 && number <= 2147483647.0) || std::floor(number) != number)
    {
        return false;
    }
    out = static_cast<int32_t>(number);
    return true;
}

// A colour key: an integer (signed or unsigned 32 bits), made opaque; the missing-key colour
// when the key holds no such value.
uint32_t ReadColour(const Velloc& state, const char* key)
{
    uint32_t colour = CampaignTuning::kMissingColour;
    double number = 0.0;
    if (state.GetNumber(key, number) && number >= -2147483648.0 && number <= 4294967295.0 &&
        std::floor(number) == number)
    {
        // The step through int64_t lets a negative number wrap: -1 becomes 0xFFFFFFFF, whereas
        // casting a negative double straight to an unsigned type is undefined. 65280 (0x0000FF00)
        // is returned as 0xFF00FF00.
        colour = static_cast<uint32_t>(static_cast<int64_t>(number));
    }
    return colour | 0xFF000000u;
}

template <size_t N>
void ReadColourTable(const Velloc& state, const char* const (&keys)[N],
                     std::array<uint32_t, N>& out)
{
    for (size_t i = 0; i < N; ++i)
    {
        out[i] = ReadColour(state, keys[i]);
    }
}
}  // namespace

CampaignTuning::CampaignTuning() : CampaignTuning(kPath) {}

CampaignTuning::CampaignTuning(const char* path)
{
    // The colour arrays have no initialisers of their own, and Load returns early when the file or
    // its table cannot be opened, so they must be filled before it runs.
    m_controlStateColours.fill(kMissingColour);
    m_missionTypeColours.fill(kMissingColour);
    Load(path);
}

CampaignTuning::~CampaignTuning() = default;

int32_t CampaignTuning::GetDefaultOwner(const PropertyBagGroup* squadBlueprint) const
{
    if (squadBlueprint != nullptr)
    {
        for (const SquadOwnership& entry : m_ownership)
        {
            if (CampaignNameEquals(CampaignTextView(entry.blueprint),
                                   squadBlueprint->GetFilename()))
            {
                return entry.default_owner;
            }
        }
    }
    return 1;
}

const StratagemInfo* CampaignTuning::FindStratagemInfo(const PropertyBagGroup* stratagem) const
{
    if (stratagem == nullptr)
    {
        return nullptr;
    }
    // The result points into m_stratagems, which is filled only during construction, so it must
    // not outlive this object.
    const auto found = m_stratagems.find(stratagem->GetID());
    return found != m_stratagems.end() ? &found->second : nullptr;
}

uint32_t CampaignTuning::GetControlStateColour(int32_t state) const
{
    return state >= 0 && state < CS_Count ? m_controlStateColours[state] : kMissingColour;
}

uint32_t CampaignTuning::GetMissionTypeColour(int32_t missionType) const
{
    return missionType >= 0 && missionType < MC_Count ? m_missionTypeColours[missionType]
                                                      : kMissingColour;
}

void CampaignTuning::Load(const char* path)
{
    Velloc state("", false);
    if (!LoadCampaignDataFile(state, path) || !state.PushTable("tuning"))
    {
        return;
    }
    ReadVyrmidRatingBounds(state, path);

    if (state.PushTable("deployment_award_bounds"))
    {
        for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
        {
            int32_t bound = 0;
            // Entries other than whole 32-bit numbers are left out, so the list can be shorter
            // than the table.
            if (ReadEntryInt(state, entry, bound))
            {
                m_deploymentAwardBounds.push_back(bound);
            }
        }
        state.PopTable();
    }

    if (state.PushTable("default_squad_ownership"))
    {
        const int count = state.CountEntry();
        for (int i = 1; i <= count; ++i)
        {
            // Added before its table is opened, so an element that is not a table still takes a
            // place, with an empty blueprint name and owner 1.
            SquadOwnership& entry = m_ownership.emplace_back();
            if (state.PushTable(i))
            {
                VellocGetString(state, "blueprint", entry.blueprint.data(), entry.blueprint.size());
                VellocGetInt(state, "default_owner", entry.default_owner);
                state.PopTable();
            }
        }
        state.PopTable();
    }

    VellocGetInt(state, "mission_loss_level_multiplier", m_missionLossLevelMultiplier);
    VellocGetInt(state, "mission_urgency_threshold", m_missionUrgencyThreshold);

    if (state.PushTable("control_state_colours"))
    {
        ReadColourTable(state, kControlStateKeys, m_controlStateColours);
        state.PopTable();
    }
    if (state.PushTable("mission_type_colours"))
    {
        ReadColourTable(state, kMissionColourKeys, m_missionTypeColours);
        state.PopTable();
    }

    ReadCompletionMessages(state, path);
    ReadStratagems(state);

    if (state.PushTable("corruption_titles"))
    {
        for (auto entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
        {
            int32_t id = 0;
            // An entry that is not a whole number adds no title, so the titles after it move up
            // one place.
            if (ReadEntryInt(state, entry, id))
            {
                m_corruptionTitles.push_back(Localizer::GetString(static_cast<uint32_t>(id)));
            }
        }
        state.PopTable();
    }
    state.PopTable();
}

void CampaignTuning::ReadVyrmidRatingBounds(Velloc& state, const char* source)
{
    // Three bounds exist whatever the file holds, so indexes 0 to 2 stay valid even when the table
    // is missing.
    m_vyrmidRatingBounds.assign(3, 0);
    if (!state.PushTable("vyrmid_rating_bounds"))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                              "Missing vyrmid_rating_bounds table");
        return;
    }
    for (int level = 1; level <= 3; ++level)
    {
        char key[32];
        std::snprintf(key, sizeof(key), "lvl_%02d_bound", level);
        // lvl_01_bound goes to index 0 and lvl_03_bound to index 2. An absent key is logged by
        // name and the loop goes on, so one gap does not cost the other bounds.
        if (!VellocGetInt(state, key, m_vyrmidRatingBounds[static_cast<size_t>(level - 1)]))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                                  "Missing tuning variable %s!", key);
        }
    }
    state.PopTable();
}

// Keeps only messages whose thresholds rise strictly in table order. Thresholds 0, 30, 30, 50 keep
// 0, 30 and 50, with one error logged for the second 30.
void CampaignTuning::ReadCompletionMessages(Velloc& state, const char* source)
{
    if (!state.PushTable("completion_messages"))
    {
        return;
    }
    const int count = state.CountEntry();
    // Starting at -1 lets a first threshold of 0 pass the strict comparison below, while a
    // negative one is dropped.
    int32_t previous = -1;
    for (int i = 1; i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            continue;
        }
        CompletionMessage message;
        VellocGetInt(state, "threshold", message.threshold);
        GetLocStringByKey("title", state, message.title);
        GetLocStringByKey("description_short", state, message.description_short);
        GetLocStringByKey("description_long", state, message.description_long);
        // Popped before the checks, so that the continue below cannot leave this table open.
        state.PopTable();
        // A first entry with threshold 10 is kept as 0, and the next is then compared with 0, so
        // one of 5 is accepted.
        if (i == 1 && message.threshold > 0)
        {
            dbContent::LogMessage(
                dbContent::MT_Error, dbContent::CT_Campaign, source,
                "campaign_completed_messages must start with 0 threshold as the first entry");
            message.threshold = 0;
        }
        if (message.threshold <= previous)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                                  "campaign_completed_messages table must be sorted by threshold");
            continue;
        }
        previous = message.threshold;
        m_completion.push_back(std::move(message));
    }
    state.PopTable();
}

void CampaignTuning::ReadStratagems(Velloc& state)
{
    if (!state.PushTable("stratagems"))
    {
        return;
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            continue;
        }
        CampaignText ebp{};
        StratagemInfo info;
        VellocGetString(state, "ebp", ebp.data(), ebp.size());
        // Pairs each key with the field it fills. The pointers refer to the info of this pass, so
        // the table has to be built anew for each entry.
        const std::pair<const char*, CampaignText*> texts[] = {
            {"icon_neutral", &info.icon_neutral},
            {"icon_secure", &info.icon_secure},
            {"icon_enemy", &info.icon_enemy},
            {"notification_secured", &info.notification_secured},
            {"notification_lost", &info.notification_lost},
            {"notification_under_attack", &info.notification_under_attack},
            {"name", &info.name},
        };
        for (const auto& [key, text] : texts)
        {
            VellocGetString(state, key, text->data(), text->size());
        }
        VellocGetInt(state, "minimap_blip_type", info.minimap_blip_type);
        state.PopTable();
        // An entry whose "ebp" resolves to no blueprint is dropped, since there is no id to store
        // it under. A later entry for the same blueprint replaces the earlier one.
        if (const PropertyBagGroup* blueprint = FindCampaignBlueprint(CampaignTextView(ebp)))
        {
            m_stratagems[blueprint->GetID()] = info;
        }
    }
    state.PopTable();
}
