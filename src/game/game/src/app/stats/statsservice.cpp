#include "game/game/src/app/stats/statsservice.h"

namespace
{
uint32_t Mix(uint32_t hash, const std::string& text)
{
    for (const char c : text)
    {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return hash;
}
}  // namespace

const StatsService::Value* StatsService::Report::Find(const std::string& structure,
                                                      const std::string& field) const
{
    const auto in = values.find(structure);
    if (in == values.end())
    {
        return nullptr;
    }
    const auto value = in->second.find(field);
    return value != in->second.end() ? &value->second : nullptr;
}

bool StatsService::OpenSchema(uint64_t id)
{
    if (m_open)
    {
        return false;
    }
    m_open = true;
    m_finished = false;
    m_next = 0;
    m_building = Report();
    m_building.id = id;
    return true;
}

void StatsService::SetTitle(const std::string& title, uint32_t version)
{
    m_building.title = title;
    m_building.version = version;
}

int32_t StatsService::AddStructure(const std::string& name, int32_t parent)
{
    if (!m_open || m_finished ||
        (parent != kRoot &&
         (parent < 0 || parent >= static_cast<int32_t>(m_building.structures.size()))))
    {
        return -1;
    }
    m_building.structures.push_back({name, parent});
    return static_cast<int32_t>(m_building.structures.size()) - 1;
}

int32_t StatsService::AddField(int32_t structure, const std::string& name, FieldType type)
{
    if (!m_open || m_finished || structure < 0 ||
        structure >= static_cast<int32_t>(m_building.structures.size()))
    {
        return -1;
    }
    m_building.fields.push_back({name, type, structure});
    return static_cast<int32_t>(m_building.fields.size()) - 1;
}

bool StatsService::FinishSchema(uint32_t& checksum)
{
    if (!m_open || m_building.structures.empty())
    {
        return false;
    }
    uint32_t hash = Mix(2166136261u, m_building.title);
    for (const Field& field : m_building.fields)
    {
        hash = Mix(hash, m_building.structures[static_cast<size_t>(field.structure)].name);
        hash = Mix(hash, field.name) ^ static_cast<uint32_t>(field.type);
    }
    m_finished = true;
    checksum = hash;
    return true;
}

bool StatsService::BeginInstance(int32_t structure)
{
    if (!m_finished || structure != m_next ||
        structure >= static_cast<int32_t>(m_building.structures.size()))
    {
        return false;
    }
    ++m_next;
    return true;
}

StatsService::FieldType StatsService::TypeOf(const Value& value)
{
    switch (value.index())
    {
        case 0:
            return kInt;
        case 1:
            return kUnsignedInt;
        case 2:
            return kString;
        default:
            return kUnsignedInt64;
    }
}

bool StatsService::SetValue(int32_t field, const Value& value)
{
    if (!m_finished || field < 0 || field >= static_cast<int32_t>(m_building.fields.size()))
    {
        return false;
    }
    const Field& declared = m_building.fields[static_cast<size_t>(field)];
    // A value belongs to a structure whose instance has begun.
    if (declared.type != TypeOf(value) || declared.structure >= m_next)
    {
        return false;
    }
    const std::string& structure =
        m_building.structures[static_cast<size_t>(declared.structure)].name;
    m_building.values[structure][declared.name] = value;
    return true;
}

bool StatsService::IsInstanceComplete() const
{
    return m_finished && m_next == static_cast<int32_t>(m_building.structures.size());
}

bool StatsService::Submit()
{
    if (!IsInstanceComplete())
    {
        return false;
    }
    if (m_failSubmissions)
    {
        ++m_failed;
        return false;
    }
    m_submitted.push_back(m_building);
    m_open = false;
    m_finished = false;
    m_next = 0;
    m_building = Report();
    return true;
}
