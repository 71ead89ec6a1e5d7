#include "engine/corvane/state/squadparallelstate.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"

#include <algorithm>
#include <iterator>

#include "engine/util/crc/synccheck.h"

bool SquadParallelState::HasWorkFor(const Entity& /*member*/) const
{
    return false;
}

void SquadParallelState::Enter()
{
    m_current.clear();
    m_previous.clear();
}

void SquadParallelState::Update(const std::vector<Entity*>& /*members*/)
{
    m_previous = m_current;
}

void SquadParallelState::RequestExit() {}

void SquadParallelState::Exit() {}

std::vector<uint32_t> SquadParallelState::GetNewcomers() const
{
    std::vector<uint32_t> newcomers;
    std::set_difference(m_current.begin(), m_current.end(), m_previous.begin(), m_previous.end(),
                        std::back_inserter(newcomers));
    return newcomers;
}

void SquadParallelState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("SubStateID");
    static const Dictionary::Key s_enabled = keyedCRCEntry::s_dictionary.GetKey("Enabled");
    AddCRCValue(block, s_id, m_id);
    AddCRCValue(block, s_enabled, m_enabled);
}

namespace
{
struct SavedId
{
    static constexpr size_t kWireSize = 4;
    uint32_t value = 0;
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.value);
    }
};

std::vector<SavedId> WrapIds(const std::vector<uint32_t>& ids)
{
    std::vector<SavedId> out;
    for (const uint32_t id : ids)
    {
        out.push_back({id});
    }
    return out;
}

std::vector<uint32_t> UnwrapIds(const std::vector<SavedId>& ids)
{
    std::vector<uint32_t> out;
    for (const SavedId& id : ids)
    {
        out.push_back(id.value);
    }
    return out;
}
}  // namespace

void SquadParallelState::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_enabled, WrapIds(m_current), WrapIds(m_previous));
}

void SquadParallelState::LoadFrom(WorldCommandReadStream& stream)
{
    std::vector<SavedId> current;
    std::vector<SavedId> previous;
    stream.Transfer(m_enabled, current, previous);
    m_current = UnwrapIds(current);
    m_previous = UnwrapIds(previous);
}
