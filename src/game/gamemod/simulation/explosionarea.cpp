#include "game/gamemod/simulation/explosionarea.h"

#include <algorithm>

#include "engine/util/crc/synccheck.h"

uint32_t ExplosionArea::StartAnimatedExplosion(int32_t sweepDuration)
{
    auto effect = std::make_shared<AnimatedExplosion>();
    effect->id = ++m_areaEffectCount;
    effect->sweepDuration = std::max(sweepDuration, 0);
    m_running.push_back(effect);
    return effect->id;
}

bool ExplosionArea::MarkHandled(uint32_t effectId, uint32_t entityId)
{
    const auto running = std::find_if(m_running.begin(), m_running.end(),
                                      [effectId](const auto& e) { return e->id == effectId; });
    if (running == m_running.end())
    {
        return false;
    }
    std::vector<uint32_t>& handled = (*running)->handledEntities;
    if (std::find(handled.begin(), handled.end(), entityId) != handled.end())
    {
        return false;
    }
    handled.push_back(entityId);
    return true;
}

void ExplosionArea::Update()
{
    for (const auto& effect : m_running)
    {
        ++effect->elapsedTicks;
    }
    std::erase_if(m_running,
                  [](const auto& effect) { return effect->elapsedTicks >= effect->sweepDuration; });
}

void ExplosionArea::GetSyncToken(CRCBlock& block, bool detailed) const
{
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("NrAreaEffects");
    static const Dictionary::Key s_effect = keyedCRCEntry::s_dictionary.GetKey("AnimatedExplosion");
    static const Dictionary::Key s_handled =
        keyedCRCEntry::s_dictionary.GetKey("NrHandledEntities");
    AddCRCValue(block, s_count, m_areaEffectCount);
    if (!detailed)
    {
        return;
    }
    for (const auto& effect : m_running)
    {
        PushCRCSection(block, s_effect);
        AddCRCValue(block, s_handled, static_cast<uint32_t>(effect->handledEntities.size()));
        PopCRCSection(block);
    }
}
