#pragma once

// The mission-editor command records: what an editor or a cinematic event places on an entity
// or on a point of the map (set an animator state or variable, set the health, deform the
// ground, push visual objects), the descriptions of what may be placed, the receivers the
// commands act on and the "CMDS" chunk that stores a list of commands. The layout of the
// chunks is in docs/formats/mecommand.md. Simulation code: values are held in std::any and read
// through the typed accessors, which refuse another type with fs::Chunky::Exception.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/colour.h"
#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace MECommand
{
// The parameter type codes, as they are saved.
enum ParameterType : int32_t
{
    PT_Float = 0,
    PT_Int = 1,
    PT_Colour = 2,
    PT_String = 3,
    PT_StringList = 4,
    PT_Sphere = 5,
    PT_Filename = 6,
};

// The ranges a description offers with its parameters.
struct FloatRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;
};
struct IntRange
{
    int32_t minimum = 0;
    int32_t maximum = 0;
};
struct StringListRange
{
    std::vector<std::string> values;
};
struct FilenameRange
{
    std::string folder;
    int32_t flags = 0;
};

// A value of one of the parameter types. `Get` reads it as T and throws
// fs::Chunky::Exception (naming `what`) when it holds another type or nothing.
template <typename T>
const T& GetValue(const std::any& value, std::string_view what)
{
    const T* held = std::any_cast<T>(&value);
    if (held == nullptr)
    {
        throw fs::Chunky::Exception("MECommand -- value '" + std::string(what) +
                                    "' is not of the type read");
    }
    return *held;
}

struct CommandParameter
{
    std::string name;
    int32_t type = PT_Float;
    std::any value;  // of the type's value type (float, int32_t, Math::Colour, std::string,
                     // Math::Spheref); empty for an unknown type

    template <typename T>
    const T& Get() const
    {
        return GetValue<T>(value, name);
    }
};

struct Command
{
    uint32_t id = 0;  // four-character code of the function that runs it
    std::string label;
    std::string target;
    std::vector<CommandParameter> parameters;

    // The first parameter of that name (compared without case); null when there is none.
    const CommandParameter* FindParameter(std::string_view name) const;
};

struct ParameterDescription
{
    std::string name;
    int32_t type = PT_Float;
    std::any value;  // the default or current value
    std::any range;  // FloatRange, IntRange, StringListRange, FilenameRange or empty
};

struct CommandDescription
{
    uint32_t id = 0;
    std::string label;
    std::string target;
    std::vector<ParameterDescription> parameters;
};

// What a command is applied to; functions recognise the kind by its dynamic type.
class CommandReceiver
{
public:
    virtual ~CommandReceiver() = default;
};

class EntityCommandReceiver : public CommandReceiver
{
public:
    explicit EntityCommandReceiver(uint32_t id) : entityID(id) {}
    uint32_t entityID = 0;
};

class PointCommandReceiver : public CommandReceiver
{
public:
    explicit PointCommandReceiver(const Math::Matrix43f& at) : transform(at) {}
    Math::Vector3f GetPoint() const { return transform.Row(3); }
    Math::Matrix43f transform;
};

// One kind of command: what it offers for a receiver and how it runs.
class CommandFunction
{
public:
    virtual ~CommandFunction() = default;
    virtual uint32_t GetId() const = 0;
    // Appends what the function offers for the receiver; false when it offers nothing.
    virtual bool Describe(const CommandReceiver& receiver,
                          std::vector<CommandDescription>& out) const = 0;
    // Nothing unless the command's id is GetId and the receiver is of the function's kind.
    virtual void Execute(const CommandReceiver& receiver, const Command& command, bool editor) = 0;
};

// The command interface an editor (and the world) uses.
class MECommandInterface
{
public:
    virtual ~MECommandInterface() = default;
    virtual void SetEditorMode(bool editor) = 0;
    virtual void DescribeEntityCommands(uint32_t entityID,
                                        std::vector<CommandDescription>& out) const = 0;
    // The stored commands of the entity; null when it has none stored.
    virtual const std::vector<Command>* GetEntityCommands(uint32_t entityID) const = 0;
    virtual void SetEntityCommands(uint32_t entityID, const std::vector<Command>& commands) = 0;
    virtual void ExecuteEntityCommands(uint32_t entityID, const std::vector<Command>& commands) = 0;
    virtual void DescribePointCommands(std::vector<CommandDescription>& out) const = 0;
    virtual void ExecutePointCommands(const Math::Matrix43f& transform,
                                      const std::vector<Command>& commands) = 0;
};

// The four-character codes of the five functions.
constexpr uint32_t kDCAVariable = 0x44434156;    // 'DCAV'
constexpr uint32_t kDCAState = 0x44434153;       // 'DCAS'
constexpr uint32_t kSetHealth = 0x486C7468;      // 'Hlth'
constexpr uint32_t kDeformation = 0x4466726D;    // 'Dfrm'
constexpr uint32_t kSphereImpulse = 0x50685349;  // 'PhSI'

// The version of every chunk written here; others are refused.
constexpr uint32_t kChunkVersion = 1000;

// The "CMDS" folder with one "ACMD" per command. Writing a value whose held type does not
// match its type code throws fs::Chunky::Exception. Reading appends to `out`; malformed input
// throws fs::Chunky::Exception.
void WriteCommands(const std::vector<Command>& commands, fs::Chunky& chunky);
void ReadCommands(std::vector<Command>& out, fs::Chunky& chunky);
}  // namespace MECommand
