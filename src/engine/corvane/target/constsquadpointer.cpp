/*
 * Looks a squad up by id in g_World on each Get, and packs or unpacks that id with unresolvable
 * ones replaced by Squad::InvalidID.
 */
#include "engine/corvane/target/constsquadpointer.h"

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"

ConstSquadPointer::ConstSquadPointer(const Squad* squad)
    : m_id(squad != nullptr ? squad->GetID() : Squad::InvalidID)
{
}

const Squad* ConstSquadPointer::Get() const
{
    return m_id != Squad::InvalidID && g_World != nullptr ? g_World->GetSquadFromID(m_id) : nullptr;
}

void PackSquad(base::ByteWriter& writer, const ConstSquadPointer& squad)
{
    writer.WriteU32(squad.Get() != nullptr ? squad.GetID() : Squad::InvalidID);
}

bool UnpackSquad(base::ByteReader& reader, ConstSquadPointer& squad)
{
    uint32_t id = 0;
    if (!reader.ReadU32(id))
    {
        return false;
    }
    // Without a world nothing is found: the reference becomes Squad::InvalidID, yet the call
    // returns true because the record itself was read.
    const Squad* found = g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr;
    squad = ConstSquadPointer(found);
    return true;
}
