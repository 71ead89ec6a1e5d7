// Fuzz target: functional values from a fuzzed blueprint text. Every top-level table of the
// parsed file is read as value tables ("v" with Value::Parse, "f", "i", "b", "k" and "t" with
// the typed readers, "args" as a named-value list) and as an action list ("actions"), then the
// values are evaluated against a small environment, printed, and the list run on a position.
// Nothing may crash, recurse without bound or leak; afterwards every description goes and
// the pool gives its room back. There is no blueprint database, so a call instance never
// names a function and never reaches the fatal check of the program's own data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/value.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using namespace FunctionalActions;

std::shared_ptr<ContextMap> MakeEnvironment()
{
    const ReservedKeys& keys = GetReservedKeys();
    auto environment = std::make_shared<ContextMap>();
    Target here;
    here.SetPosition({1.0f, 0.0f, 2.0f});
    (*environment)[keys.executer] = MakeValue(here);
    (*environment)[keys.target] = MakeValue(here);
    (*environment)[keys.it] = MakeValue(int32_t{3});
    (*environment)[keys.targets] =
        MakeValue(PositionsGroup{{1.0f, 0.0f, 2.0f}, {4.0f, 0.0f, 1.0f}});
    (*environment)[Dictionary::Instance().GetKey("amount")] = MakeValue(2.5f);
    return environment;
}

void Exercise(const ValuePtr& value, const ContextMap& environment)
{
    std::string text;
    value->AppendDebugString(text);
    const ValuePtr resolved = ResolveValue(value, environment);
    resolved->AppendDebugString(text);
    float number = 0.0f;
    int32_t integer = 0;
    bool flag = false;
    Target target;
    GetFloatValue(value, environment, number);
    GetIntValue(value, environment, integer);
    GetBoolValue(value, environment, flag);
    GetTargetValue(value, environment, target);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (GameActions::RegisterEffectActionCreators(), true);
    (void)registered;
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(std::string_view(reinterpret_cast<const char*>(data), size), tree, error))
    {
        return 0;
    }
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    const PropertyBagGroup group("fuzz\\functional", "fuzz\\functional", 0, 0);
    {
        ActionWorld world;
        world.MakeCurrent();
        const std::shared_ptr<ContextMap> environment = MakeEnvironment();
        const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
        for (uint32_t i = 0; i < root.childCount && i < 8; ++i)
        {
            AttributesInterface attributes(tree, group.GetFilename());
            attributes.EnterChild(i);
            std::vector<ValuePtr> values;
            values.push_back(Value::Parse(attributes, "v"));
            values.push_back(ReadFloatValue("f", attributes));
            values.push_back(ReadIntValue("i", attributes));
            values.push_back(ReadBoolValue("b", attributes));
            values.push_back(ReadKeyOrExpression("k", attributes, GetReservedKeys().it));
            values.push_back(ReadTargetValue("t", attributes, Target()));
            NamedValueList arguments;
            attributes.EnterTable("args");
            ReadNamedValueList(attributes, arguments);
            attributes.LeaveTable();
            for (const ValuePtr& value : values)
            {
                Exercise(value, *environment);
            }
            ContextMap assigned;
            CopyContextMap(assigned, *environment);
            EvaluateNamedValues(arguments, assigned);

            ActionList list;
            LoadActionListInTable(list, attributes, registry, "actions");
            ValidateActionList(registry, group, list);
            ActionExecuteContext context;
            context.SetEnvironment(environment);
            Target target;
            target.SetPosition({1.0f, 0.0f, 1.0f});
            ExecuteActionList(context, list, ConstOwnerPointer(), target, 3);
            for (int pass = 0; pass < 16; ++pass)
            {
                world.GetUpdater().Update();
            }
            attributes.LeaveTable();
        }
    }
    registry.DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
