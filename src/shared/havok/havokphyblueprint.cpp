/*
 * Turns the bytes of a blueprint file into rigid bodies, constraints, rigs and a ragdoll. A
 * request for an asset goes from FindAssetPhysicsBluePrint through the warehouse to LoadResource,
 * LoadFromFile and Parse. Parse pairs each system of the file with the name at the same position
 * and adds one rig per name. The system's nodes must be in the blueprint before its rig is added,
 * because AddRig looks them up at that moment. Damage that the reader finds arrives as an
 * exception, while missing or mismatched content is logged and ends the parse without one.
 */
#include "shared/havok/havokphyblueprint.h"

#include <exception>
#include <memory>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/util/resource/warehouse.h"
#include "shared/havok/havokblueprintnodes.h"

namespace Phy
{
namespace
{
constexpr std::string_view kKeyframedPrefix = "KFRB_";
constexpr size_t kMaxPathLength = 259;

bool HasKeyframedPrefix(const std::string& name)
{
    return name.size() >= kKeyframedPrefix.size() &&
           base::EqualsNoCase(std::string_view(name).substr(0, kKeyframedPrefix.size()),
                              kKeyframedPrefix);
}
}  // namespace

// Fills both the blueprint, which takes ownership of the nodes, and the rig, which refers to them
// by key. The rig is not added here; the caller does that afterwards.
void BluePrintIO::Load(const SystemDescription& system, PhyBluePrint& blueprint, Rig& rig)
{
    Dictionary& dictionary = Dictionary::Instance();
    for (const BodyDescription& body : system.bodies)
    {
        auto data = std::make_shared<Havok::HkRigidBodyData>();
        data->body = body;
        auto* node = new Havok::HavokRigidBodyNode(&Havok::NodeSerializer::Instance(), data);
        // Zero mass means a fixed body and any other mass a dynamic one, unless the name prefix
        // below overrides it.
        int32_t mode = body.mass == 0.0f ? kMotionFixed : kMotionDynamic;
        if (HasKeyframedPrefix(body.name))
        {
            // "KFRB_door" gives a node named "door" that is keyframed whatever its mass. The
            // blueprint and the rig still key it by the full "KFRB_door", so constraints must name
            // it that way.
            node->SetName(body.name.c_str() + kKeyframedPrefix.size());
            mode = kMotionKeyframed;
        }
        else
        {
            node->SetName(body.name.c_str());
        }
        // A name used twice keeps the first node; the selection below then points at it.
        blueprint.AddRigidBody(body.name.c_str(), node);
        Dictionary::Key key;
        // A body name repeated within the system is selected once, with the motion mode of its
        // first appearance.
        if (dictionary.FindKey(body.name, key) && rig.FindSelection(key) == nullptr)
        {
            rig.rigidBodies.push_back({key, mode, Dictionary::Key::INVALID});
        }
    }
    for (const ConstraintDescription& constraint : system.constraints)
    {
        auto data = std::make_shared<Havok::HkConstraintData>();
        data->constraint = constraint;
        blueprint.AddConstraint(
            constraint.name.c_str(),
            new Havok::HavokConstraintNode(&Havok::NodeSerializer::Instance(), data));
        // Keys are enough here, whether or not the bodies exist; PhyBluePrint::ResolveRigNode
        // turns them into nodes.
        rig.constraints.push_back({dictionary.GetKey(constraint.bodyA),
                                   dictionary.GetKey(constraint.bodyB),
                                   dictionary.GetKey(constraint.name)});
    }
}

// Empty when the path cannot be split, which FindAssetPhysicsBluePrint treats as no file.
std::string MakePhysicsFileName(std::string_view assetPath)
{
    std::string name;
    if (!fs::SplitPath(assetPath, nullptr, nullptr, &name, nullptr))
    {
        return {};
    }
    std::string out(assetPath);
    fs::SetFileName(out, name + "_physics.phyb");
    if (out.size() > kMaxPathLength)
    {
        out.resize(kMaxPathLength);
    }
    return out;
}
}  // namespace Phy

namespace Havok
{
namespace
{
constexpr int kMessageType = dbContent::MT_Error;
}  // namespace

// True means the file was read without an exception. Parse may still have logged a problem and
// added nothing.
bool HavokPhyBluePrint::LoadFromFile(const std::string& path)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen() || stream.Length() == 0)
    {
        return false;
    }
    try
    {
        const uint64_t length = stream.Length();
        // Checked before the buffer is allocated, so an oversized file costs no memory. The throw
        // ends in the handler below and is logged like any other load error.
        if (length > Phy::kMaxBluePrintFileBytes)
        {
            throw std::length_error("the file is larger than " +
                                    std::to_string(Phy::kMaxBluePrintFileBytes) + " bytes");
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        stream.ReadExact(bytes.data(), bytes.size());
        Parse(bytes.data(), bytes.size(), path.c_str());
    }
    catch (const std::exception& e)
    {
        const char* reason = e.what();
        dbContent::LogMessage(kMessageType, kContentType, path.c_str(),
                              "LOAD ERROR -- Unable to load physics file-- reason: %s",
                              reason != nullptr && reason[0] != '\0' ? reason : "<unknown>");
        return false;
    }
    return true;
}

// The name also serves as the source in Parse's content messages. Nothing is caught here, so the
// caller must handle the reader's exceptions.
void HavokPhyBluePrint::LoadFromMemory(const char* name, const uint8_t* bytes, size_t length)
{
    SetName(name);
    Parse(bytes, length, name);
}

void HavokPhyBluePrint::Parse(const uint8_t* bytes, size_t length, const char* fileName)
{
    Phy::BluePrintFile file;
    Phy::ReadBluePrintFile(bytes, length, file);

    std::vector<std::string> names;
    // Not fatal by itself: the names stay empty and the count check below decides. A file without
    // systems then passes and adds no rigs, while one with systems is refused.
    if (!file.hasEnvironment)
    {
        dbContent::LogMessage(kMessageType, kContentType, fileName,
                              "Missing scene-environment variable '%s'!",
                              Phy::kSystemNamesVariable);
    }
    else if (std::string value;
             Phy::FindEnvironmentVariable(file, Phy::kSystemNamesVariable, value))
    {
        names = Phy::SplitSystemNames(value);
    }
    if (!file.hasPhysicsData)
    {
        dbContent::LogMessage(kMessageType, kContentType, fileName, "Missing Physics Data in HKX");
        return;
    }
    // Names and systems are matched by position alone, so with three systems and two names there
    // is no telling which is which, and nothing is added.
    if (file.systems.size() != names.size())
    {
        dbContent::LogMessage(kMessageType, kContentType, fileName,
                              "Corrupt Physics Data: System names do not match up with the "
                              "systems in the file.");
        return;
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        Phy::Rig rig;
        // The ragdoll comes from the file's own ragdoll part, not from systems[i], so its rig is
        // added empty. That entry still takes up a position in both lists.
        if (base::EqualsNoCase(names[i], "ragdoll"))
        {
            LoadRagdoll(file, fileName);
        }
        else
        {
            Phy::BluePrintIO::Load(file.systems[i], *this, rig);
        }
        AddRig(names[i].c_str(), rig);
        // Has to follow AddRig, since SetDefaultRig refuses a key that has no rig. Without a
        // system named "healthy" no default is set here.
        if (base::EqualsNoCase(names[i], "healthy"))
        {
            SetDefaultRig(Dictionary::Instance().GetKey(names[i]));
        }
    }
}

// Both failures are logged and leave the blueprint's ragdoll as it was; Parse goes on and adds the
// rig all the same.
void HavokPhyBluePrint::LoadRagdoll(const Phy::BluePrintFile& file, const char* fileName)
{
    if (!file.hasRagdoll)
    {
        dbContent::LogMessage(kMessageType, kContentType, fileName,
                              "Failed to find ragdoll instance in root container");
        return;
    }
    if (file.ragdoll.mappings.size() < 2)
    {
        dbContent::LogMessage(kMessageType, kContentType, fileName,
                              "Missing one or more of the necessary skeleton mappers for the "
                              "ragdoll physics");
        return;
    }
    auto data = std::make_shared<HkRagdollData>();
    data->ragdoll = file.ragdoll;
    SetRagdoll(new HavokRagdollNode(&NodeSerializer::Instance(), data));
}

HavokPhyBluePrintTypeInfo& HavokPhyBluePrintTypeInfo::Instance()
{
    static HavokPhyBluePrintTypeInfo info;
    return info;
}

std::string HavokPhyBluePrintTypeInfo::TranslateName(const char* name) const
{
    std::string out(name != nullptr ? name : "");
    if (out.size() > 259)
    {
        out.resize(259);
    }
    fs::BracketConvert(out);
    return out;
}

Inv::Resource* FindAssetPhysicsBluePrint(const std::string& assetPath, Inv::Warehouse& warehouse)
{
    const std::string name = Phy::MakePhysicsFileName(assetPath);
    if (name.empty() || fs::FilePath::GetFileType(name) != fs::FileTypeFile)
    {
        return nullptr;
    }
    return warehouse.GetResource(name.c_str(), HavokPhyBluePrintTypeInfo::Instance(),
                                 Inv::Warehouse::kGetImmediate);
}

Inv::NamedResource* HavokPhyBluePrintTypeInfo::LoadResource(const char* name)
{
    // Held by a unique_ptr so that a failed load deletes the half-made blueprint; on success
    // release() hands it to the caller.
    auto blueprint = std::make_unique<HavokPhyBluePrint>();
    if (!blueprint->LoadFromFile(name != nullptr ? name : ""))
    {
        return nullptr;
    }
    return blueprint.release();
}
}  // namespace Havok
