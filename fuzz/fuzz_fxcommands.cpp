// Fuzz target: the effect commands "fx_attach", "fx_orphan" and "fx_inherit" over arbitrary
// argument lists. The first byte picks the command and the context's state (bit 2 sustained,
// bit 3 hidden, bit 4 inactive, bit 5 looping only), the second the lateness in eighths of a
// second; the rest are the eleven argument texts, one a line. The command runs in an action of
// a context with markers "a" and "b", a target "t" with marker "m" and a ray that hits, over a
// running effect manager with two types of the target's own: "loop" (looping) and the fallback
// "badfx_empty" (one second), which every other name gets; the action is stepped with moving
// markers and killed. Nothing may crash, and once the object
// manager has let its objects go no effect object is left alive.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/options.h"
#include "fuzzcheck.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxcommandfunction.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxtype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

constexpr const char* kNames[] = {"fx_attach", "fx_orphan", "fx_inherit"};
constexpr size_t kMaxArgumentLength = 300;

// An object that plays for its type's duration (for ever when it loops) or until stopped.
class TimedObject : public FXObject
{
public:
    TimedObject(FXObject* parent, FXBase* type, float duration)
        : FXObject(parent, type), m_left(duration)
    {
    }
    void Reset() override {}
    void Update(float dt, bool) override
    {
        m_left -= dt;
        m_finished = m_stopped || m_left <= 0.0f;
    }
    void Render(FXRenderContext&) override {}

private:
    float m_left;
};

class TimedType : public FXType
{
public:
    TimedType() : FXType(Dictionary::Key(), 0) { SetLod(kFXLodAll); }
    int32_t GetTypeId() const override { return kFXCategoryType; }
    const Reflect::FieldListTable* GetFieldListTable() const override { return &Table(); }
    float GetDuration() const override { return 1.0f; }
    bool IsLooping() const override { return m_looping; }
    FXObject* CreateObject(FXObject* parent, int32_t) override
    {
        FXMemory* pool = FXMemory::GetPublished();
        return pool != nullptr
                   ? FXObject::Create<TimedObject>(*pool, parent, this, m_looping ? 1e9f : 1.0f)
                   : nullptr;
    }
    static const Reflect::FieldListTable& Table();

    bool m_looping = false;
};

class TimedFactory : public Reflect::DataAccessInstance<FXBase>
{
public:
    FXBase* Create() const override
    {
        FXTypeMemory* pool = FXTypeMemory::GetPublished();
        return pool != nullptr ? FXType::Create<TimedType>(*pool) : nullptr;
    }
};
const TimedFactory g_timedFactory;

const Reflect::FieldListTable& TimedType::Table()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const TimedType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>("FuzzTimedType",
                                                                         &g_timedFactory));
        list.AddBasic("Looping", prototype, &TimedType::m_looping);
        return made;
    }();
    return table;
}

class FuzzTarget : public dca::Context::Target
{
public:
    int32_t FindMarker(const char* name) const override
    {
        return std::string(name) == "m" ? 0 : -1;
    }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        out.SetRow(3, {3.0f, 1.0f, -2.0f});
        return marker <= 0;
    }
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override
    {
        hit = ray.origin + ray.direction;
        return true;
    }
};

class FuzzContext : public dca::Context
{
public:
    const char* GetName() const override { return "fuzz"; }
    bool IsVisible() const override { return visible; }
    bool IsActive() const override { return active; }
    float GetScale() const override { return 1.5f; }
    int32_t FindMarker(const char* name) const override
    {
        const std::string text(name);
        return text == "a" ? 0 : text == "b" ? 1 : -1;
    }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        out.SetRow(3, {offset * static_cast<float>(marker + 1), 0.0f, 1.0f});
        return marker <= 1;
    }
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override
    {
        hit = ray.origin;
        return offset > 0.5f;
    }

    bool visible = true;
    bool active = true;
    float offset = 0.0f;
};

// The effects root and the command blueprints in a scratch folder, the manager running.
struct World
{
    World()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("afl2_fuzz_fxcommands_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "config");
        std::string parameters;
        for (int32_t i = 0; i < kFXParamCount; ++i)
            parameters += std::string("{ name = \"") + GetFXCommandParameterName(i) + "\" }, ";
        std::ofstream blueprints(folder / "config" / "CommandBPDatabase.lua");
        blueprints << "CommandBPDatabase = {\n";
        for (const char* name : kNames)
            blueprints << "{ name = \"" << name << "\", parameters = { " << parameters << "} },\n";
        blueprints << "}\n";
        blueprints.close();
        const char* argv[] = {"afl2"};
        Plat::Options::SetCommandLine(1, argv);
        fs::FilePath::AddAlias("fuzzfx", "fuzz", folder.string(), 0);
        Check(CommandBPDatabase::Create("fuzzfx:"));
        TimedType::Table();
        WriteType("badfx_empty", false);
        WriteType("loop", true);
        Check(FXManager::Startup("fuzzfx:", false, false, nullptr));
        Check(CommandBPDatabase::Instance()->FindFunction("fx_attach") != nullptr);
    }
    void WriteType(const char* name, bool looping) const
    {
        FXTypeMemory pool;
        FXPtr<TimedType> type = FXType::Create<TimedType>(pool);
        type->m_looping = looping;
        fs::RamStream stream;
        Check(stream.Open(256) && fx::WriteBinaryEffect(stream, type.Get()));
        std::ofstream(folder / (std::string(name) + ".bfx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()),
                   static_cast<std::streamsize>(stream.GetBufferLength()));
    }
    ~World()
    {
        FXManager::Shutdown();
        CommandBPDatabase::Release();
        fs::FilePath::RemoveAlias("fuzzfx");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
};

std::vector<std::string> SplitArguments(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size && arguments.size() <= static_cast<size_t>(kFXParamCount); ++i)
    {
        const char c = static_cast<char>(data[i]);
        if (c == '\n')
            arguments.emplace_back();
        else if (c != '\0' && arguments.back().size() < kMaxArgumentLength)
            arguments.back() += c;
    }
    arguments.resize(kFXParamCount);
    return arguments;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const float lateness = static_cast<float>(data[1]) / 8.0f;
    const char* name = kNames[(mode & 3u) % 3u];
    const std::vector<std::string> arguments = SplitArguments(data + 2, size - 2);

    dca::Action action;
    action.name = dca::GetKey("fuzz");
    dca::ActionCommand& command = action.commands.emplace_back();
    command.bp = CommandBPDatabase::Instance()->FindCommandBP(name);
    Check(command.bp != nullptr);
    for (const std::string& text : arguments)
    {
        dca::ActionCommand::Argument& argument = command.arguments.emplace_back();
        argument.value = dca::GetKey(text);
    }

    FuzzTarget target;
    FuzzContext context;
    context.SetTarget(dca::GetKey("t"), &target);
    context.SetSustained((mode & 4u) != 0);
    context.visible = (mode & 8u) == 0;
    context.active = (mode & 16u) == 0;
    dca::CommandFunction* function = CommandBPDatabase::Instance()->FindFunction(name);
    function->SetByteOption((mode & 32u) != 0 ? 1 : 0);

    // Late, outside any action: nothing can hold a binding.
    dca::CommandCall call;
    call.command = &command;
    call.context = &context;
    function->Execute(call, lateness, context, nullptr);
    // In an action, stepped with moving markers, then ended.
    context.StartActionInstance(action, nullptr, 0.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        context.offset = static_cast<float>(frame);
        context.visible = !context.visible;
        context.Update(frame == 1 ? 0.0f : 0.05f);
    }
    context.KillAllActions();
    function->SetByteOption(0);

    FXManager* manager = FXManager::Instance();
    manager->GetObjectManager()->Update(0.1f);
    manager->GetObjectManager()->RemoveAll();
    Check(FXObject::GetLiveCount() == 0);
    return 0;
}
