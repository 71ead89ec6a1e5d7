/*
 * Adds the pathing parameters, top speed, rotation rate and path style to a CRC block as one keyed
 * section. The pointers, the current speed and the final direction stay out of it.
 */
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"

#include "engine/util/crc/synccheck.h"

void SPMData::GetSyncToken(CRCBlock& block) const
{
    // Static keys are looked up once, on the first call, and reused afterwards.
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("SPMData");
    static const Dictionary::Key s_size = keyedCRCEntry::s_dictionary.GetKey("attr:precise size");
    static const Dictionary::Key s_passType = keyedCRCEntry::s_dictionary.GetKey("attr:pass type");
    static const Dictionary::Key s_priority = keyedCRCEntry::s_dictionary.GetKey("attr:priority");
    static const Dictionary::Key s_maxSpeed = keyedCRCEntry::s_dictionary.GetKey("max speed");
    static const Dictionary::Key s_turnSpeed = keyedCRCEntry::s_dictionary.GetKey("turn speed");
    static const Dictionary::Key s_style = keyedCRCEntry::s_dictionary.GetKey("path style");

    PushCRCSection(block, s_section);
    // The priority key carries the movement class, and the turn speed key the rotation rate.
    AddCRCValues(block, CRCField{s_size, params.size},
                 CRCField{s_passType, static_cast<uint32_t>(params.passType)},
                 CRCField{s_priority, params.movementClass}, CRCField{s_maxSpeed, maxSpeed},
                 CRCField{s_turnSpeed, rotationRate}, CRCField{s_style, style});
    PopCRCSection(block);
}
