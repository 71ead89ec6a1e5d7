/*
 * Turns a model's marker file into the lists of a MarkerExtInfo bag. LoadMarkerFile empties the
 * bag and builds the path, MarkerBinLoad reads the bytes into an attribute tree, and ReadMarkers
 * walks that tree one marker at a time. A marker with a complete transform passes through
 * Normalise, then FileMarker turns the transform into a quaternion and a position and picks a list
 * by type. An incomplete marker costs only itself, not the rest of the file.
 */
#include "game/gamemod/simulation/propertybags/markerfile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/matrix.h"
#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"

namespace
{
constexpr size_t kMaxMarkerNameLength = 127;
constexpr size_t kMaxMarkerTextLength = 255;
// Transform values smaller than this in size are stored as exactly 0: 3e-11 and -3e-11 become 0,
// while 1e-9 stays.
constexpr float kZeroBelow = 1e-10f;
// How far a determinant may lie from 1 before the axes are rebuilt: 1.000001 passes, 1.00001 does
// not.
constexpr float kDeterminantTolerance = 2e-6f;

// The order must match kTypes in TypeOf, which casts an index of that table to this enum. MT_Other
// comes last and has no text of its own.
enum MarkerType
{
    MT_CombatSlot,
    MT_SynchPoint,
    MT_NISSynchPoint,
    MT_RemnantObject,
    MT_SpawnPoint,
    MT_Entrance,
    MT_SyncKill,
    MT_Other,
};

// Compares exactly, case included: "entrance" is found at index 5 and gives MT_Entrance, while
// "Entrance" matches nothing and gives MT_Other.
MarkerType TypeOf(std::string_view type)
{
    static constexpr std::string_view kTypes[] = {
        "combat slot", "synch point", "NIS synch point", "remnant object",
        "spawn point", "entrance",    "synckill",
    };
    for (size_t i = 0; i < std::size(kTypes); ++i)
    {
        if (type == kTypes[i])
        {
            return static_cast<MarkerType>(i);
        }
    }
    return MT_Other;
}

// One marker as read, before it is filed.
struct ReadMarker
{
    std::string name;
    std::string type;
    std::string subtype;
    Math::Matrix43f transform;
    int32_t destructionLevel = -1;
    int32_t fieldOfFire = 0;
};

// The twelve transform values, row by row; false when any is missing or unreadable.
bool ReadTransform(const AttributesInterface& attributes, Math::Matrix43f& transform)
{
    bool complete = true;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            char label[] = "transform_m00";
            // Positions 11 and 12 hold the two digits, so row 2, column 1 asks for
            // "transform_m21". A change to the label's text must move these indices too.
            label[11] = static_cast<char>('0' + row);
            label[12] = static_cast<char>('0' + column);
            float value = 0.0f;
            // One failure keeps the result false, yet the loop goes on, so all twelve elements are
            // written. A missing value skips the read and leaves 0.
            complete &= attributes.HasValue(label) &&
                        prop::GetFloatWithDefault(attributes, label, 0.0f, value);
            transform.m[row][column] = Math::FabsF(value) < kZeroBelow ? 0.0f : value;
        }
    }
    return complete;
}

float Determinant(const Math::Matrix43f& m)
{
    // The triple product of the three rotation rows; the position in row 3 plays no part. It is 1
    // for a pure rotation and -1 for a mirrored one.
    return Math::Dot(m.Row(0), Math::Cross(m.Row(1), m.Row(2)));
}

void Normalise(Math::Matrix43f& transform)
{
    // Unit length alone is not enough: two unit axes 60 degrees apart, with the third at right
    // angles to both, give a determinant of about 0.866 in size and are rebuilt. A matrix that
    // passes both tests keeps its exact values.
    if (!transform.HasUnitAxes() ||
        Math::FabsF(Determinant(transform) - 1.0f) > kDeterminantTolerance)
    {
        transform.Orthonormalize();
    }
}

MarkerRecord MakeRecord(const ReadMarker& marker, const Math::Quaternionf& orientation)
{
    Dictionary& dictionary = Dictionary::Instance();
    MarkerRecord record;
    record.name = dictionary.GetKey(marker.name);
    record.orientation = orientation;
    record.position = marker.transform.Row(3);
    record.type = dictionary.GetKey(marker.type);
    record.subtype = dictionary.GetKey(marker.subtype);
    record.fieldOfFire = marker.fieldOfFire;
    record.destructionLevel = marker.destructionLevel;
    return record;
}

void AppendSlotMarker(MarkerExtInfo& bag, const ReadMarker& marker,
                      const Math::Quaternionf& orientation, bool entrance)
{
    SlotMarker slot;
    // Taken before the push, so the index is the slot's own place in slotMarkers. Combat slots and
    // entrances share the numbering: slot, entrance, slot get 0, 1, 2.
    slot.index = static_cast<uint32_t>(bag.slotMarkers.size());
    slot.name = Dictionary::Instance().GetKey(marker.name);
    slot.subtype = Dictionary::Instance().GetKey(marker.subtype);
    slot.orientation = orientation;
    slot.position = marker.transform.Row(3);
    slot.entrance = entrance;
    slot.destructionLevel = marker.destructionLevel;
    slot.fieldOfFire = marker.fieldOfFire;
    bag.slotMarkers.push_back(slot);
}

void FileMarker(MarkerExtInfo& bag, const ReadMarker& marker)
{
    // A quaternion can hold only a rotation, which is why ReadMarkers calls Normalise first.
    const Math::Quaternionf orientation = Math::QuaternionFromMatrix(marker.transform.Get33());
    switch (TypeOf(marker.type))
    {
        case MT_CombatSlot:
            AppendSlotMarker(bag, marker, orientation, false);
            break;
        case MT_Entrance:
            AppendSlotMarker(bag, marker, orientation, true);
            break;
        case MT_SynchPoint:
            // Synch points of another subtype are dropped without a message.
            if (marker.subtype == "construction")
            {
                bag.constructionSynchPoints.push_back(MakeRecord(marker, orientation));
            }
            break;
        // Known by name and dropped; without its entry in kTypes such a marker would land in
        // otherMarkers.
        case MT_NISSynchPoint:
            break;
        case MT_RemnantObject:
            bag.remnantObjects.push_back(MakeRecord(marker, orientation));
            break;
        case MT_SpawnPoint:
            if (marker.subtype == "human")
            {
                bag.humanSpawnPoints.push_back(MakeRecord(marker, orientation));
            }
            else if (marker.subtype == "vehicle")
            {
                bag.vehicleSpawnPoints.push_back(MakeRecord(marker, orientation));
            }
            break;
        case MT_SyncKill:
            bag.syncKillMarkers.push_back(MakeRecord(marker, orientation));
            break;
        case MT_Other:
            bag.otherMarkers.push_back(MakeRecord(marker, orientation));
            break;
    }
}
}  // namespace

bool MakeMarkerPath(std::string_view modelName, std::string& path, std::string& reason)
{
    return MakeArtFilePath(modelName, ".marker", kMaxMarkerPathLength, path, reason);
}

bool LoadMarkerFile(MarkerExtInfo& bag, AttributesInterface& attributes, std::string_view modelName)
{
    // Done before the path check, so a refused name cannot leave the markers of an earlier load
    // behind.
    bag.Clear();
    std::string path;
    std::string reason;
    if (!MakeMarkerPath(modelName, path, reason))
    {
        // A string view need not end in a null, which "%s" relies on, and may be very long, so the
        // message gets a copy of at most 259 bytes.
        const std::string name(modelName.substr(0, kMaxMarkerPathLength));
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Markers, attributes.GetRelativeName().c_str(),
            "Refusing the marker file of model '%s': %s", name.c_str(), reason.c_str());
        return false;
    }
    return MarkerBinLoad(path, attributes, bag);
}

bool MarkerBinLoad(const std::string& path, AttributesInterface& attributes, MarkerExtInfo& bag)
{
    // A path that is no file returns false without a message; only a file that is there but does
    // not read is logged.
    if (fs::FilePath::GetFileType(path) != fs::FileTypeFile)
    {
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string readError;
    AttributeTree tree;
    AttrReadError error;
    if (!PropertyBagGroupManager::ReadSourceFile(path, bytes, readError))
    {
        // Puts the read failure where a parse failure would be, so the one message below serves
        // both.
        error.message = readError;
    }
    else if (AttrBinary::ReadForm(AttrBinary::LooksBinary(bytes), bytes, tree, error))
    {
        ReadMarkers(tree, attributes.GetRelativeName(), bag);
        attributes.AddCRCVal(tree.ComputeContentChecksum());
        return true;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Markers,
                          attributes.GetRelativeName().c_str(),
                          "MarkerBinLoad: Found binary file (%s), but failed to load: %s",
                          path.c_str(), error.Describe(path).c_str());
    return false;
}

bool ReadMarkers(const AttributeTree& markers, const std::string& relativeName, MarkerExtInfo& bag)
{
    AttributesInterface attributes(markers, relativeName);
    attributes.EnterTable("Markers");
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        const AttrNode* child = attributes.GetChild(i);
        if (child == nullptr || child->kind != AttrKind::Table)
        {
            continue;
        }
        attributes.EnterChild(i);
        ReadMarker marker;
        prop::GetStringWithDefault(attributes, "name", "", kMaxMarkerNameLength, marker.name);
        prop::GetStringWithDefault(attributes, "type", "", kMaxMarkerTextLength, marker.type);
        prop::GetStringWithDefault(attributes, "subtype", "", kMaxMarkerTextLength, marker.subtype);
        const bool complete = ReadTransform(attributes, marker.transform);
        prop::GetIntWithDefault(attributes, "destructionLevel", -1, marker.destructionLevel);
        prop::GetIntWithDefault(attributes, "fieldOfFire", 0, marker.fieldOfFire);
        // Must come before the check below: its continue would otherwise leave the reader inside
        // this marker, and the next child would be looked up there.
        attributes.LeaveTable();
        if (!complete)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Markers, relativeName.c_str(),
                                  "Unable to read marker '%s' properly!", marker.name.c_str());
            continue;
        }
        Normalise(marker.transform);
        FileMarker(bag, marker);
    }
    attributes.LeaveTable();
    return true;
}
