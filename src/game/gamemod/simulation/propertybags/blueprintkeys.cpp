/*
 * Builds the shared key table on first use and turns sync-kill id texts into indexes by comparing
 * keys against it. An index is the id's slot in syncKillIds, so the order in which the table is
 * filled fixes the numbers GetSyncKillIndex returns.
 */
#include "game/gamemod/simulation/propertybags/blueprintkeys.h"

#include <string>

#include "engine/debug/content.h"
#include "engine/debug/format.h"

const BlueprintKeys& GetBlueprintKeys()
{
    // The lambda runs once, even when several threads make the first call together.
    static const BlueprintKeys keys = []
    {
        BlueprintKeys made;
        made.effectTypes = Dictionary::Instance().GetKey("fxtypes");
        made.visualOff = Dictionary::Instance().GetKey("off");
        made.visualCube = Dictionary::Instance().GetKey("cube");
        made.off = dca::GetKey("off");
        made.effectFx = Dictionary::Instance().GetKey("fx");
        made.effectProperties = Dictionary::Instance().GetKey("properties");
        made.detonate = dca::GetKey("Detonate");
        made.projectileProgress = dca::GetKey("projectile_progress");
        made.projectile = dca::GetKey("projectile");
        made.idle = dca::GetKey("idle");
        made.flying = dca::GetKey("flying");
        made.meleeAttackValue = dca::FloatToKey(0.4f);
        made.flinchDirection = dca::GetKey("Flinch_Direction");
        made.hit = dca::GetKey("Hit");
        made.target = dca::GetKey("target");
        made.syncKillIds[0] = dca::Key::INVALID;
        for (size_t i = 1; i < BlueprintKeys::kSyncKillIdCount; ++i)
        {
            // The slot number is the id's number, padded to two digits: i = 7 interns "sk_id_07".
            made.syncKillIds[i] = dca::GetKey(db::Format("sk_id_%02d", static_cast<int32_t>(i)));
        }
        made.syncKillIds[BlueprintKeys::kSyncKillIdCount] = dca::Key::INVALID;
        return made;
    }();
    return keys;
}

int32_t GetSyncKillIndex(std::string_view text, const char* source)
{
    if (text.empty())
    {
        return 0;
    }
    // Fetched before FindKey, so the ids are already interned when the text is looked up, even on
    // the first call.
    const BlueprintKeys& keys = GetBlueprintKeys();
    dca::Key key;
    if (dca::FindKey(std::string(text).c_str(), key))
    {
        for (size_t i = 1; i < BlueprintKeys::kSyncKillIdCount; ++i)
        {
            if (keys.syncKillIds[i] == key)
            {
                return static_cast<int32_t>(i);
            }
        }
    }
    if (source != nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, source,
                              "Invalid sync kill ID: %s", std::string(text).c_str());
    }
    // An unknown text gives the same 0 as an empty one; only the message tells them apart.
    return 0;
}
