/*
 * Reads and writes the variables of a functional environment, a map from dictionary keys to shared
 * values. ResolveValue turns an operand into a value by looking up a key, evaluating an expression
 * or passing a plain value through. The typed getters build on the same rules and return false
 * when the result has the wrong kind. CopyContextMap and EvaluateNamedValues fill an environment,
 * and both refuse to store under the nil key.
 */
#include "game/gamemod/simulation/actions/functional/contextmap.h"

#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"

#include "game/gamemod/simulation/actions/functional/expression.h"

namespace FunctionalActions
{
namespace
{
// The value a key names in the environment (null when absent), without making one.
const Value* FindVariable(const Value& key, const ContextMap& environment)
{
    const auto found = environment.find(key.GetKey());
    return found != environment.end() ? found->second.get() : nullptr;
}
}  // namespace

const ReservedKeys& GetReservedKeys()
{
    // The keys are looked up in the dictionary once, on the first call, and the same object is
    // returned from then on.
    static const ReservedKeys kKeys = []
    {
        Dictionary& dictionary = Dictionary::Instance();
        ReservedKeys keys;
        keys.nil = dictionary.GetKey("nil");
        keys.it = dictionary.GetKey("it");
        keys.executer = dictionary.GetKey("_executer");
        keys.target = dictionary.GetKey("_target");
        keys.direction = dictionary.GetKey("_direction");
        keys.targets = dictionary.GetKey("_targets");
        return keys;
    }();
    return kKeys;
}

ValuePtr Lookup(Dictionary::Key key, const ContextMap& environment)
{
    const auto found = environment.find(key);
    // A variable stored as null is treated like an absent one, so callers get an invalid value to
    // test and no null pointer.
    if (found != environment.end() && found->second != nullptr)
    {
        return found->second;
    }
    return MakeInvalid();
}

ValuePtr ResolveValue(const ValuePtr& value, const ContextMap& environment)
{
    if (value == nullptr)
    {
        return MakeInvalid();
    }
    if (value->GetKind() == Value::VK_Key)
    {
        // Only one level is resolved. If x holds the key y and y holds 5, resolving x yields the
        // key y and not 5.
        return Lookup(value->GetKey(), environment);
    }
    if (value->GetKind() == Value::VK_Expression && value->GetExpression() != nullptr)
    {
        ValuePtr result = value->GetExpression()->Evaluate(environment);
        return result != nullptr ? result : MakeInvalid();
    }
    return value;
}

bool GetFloatValue(const ValuePtr& value, const ContextMap& environment, float& out)
{
    // Works on a plain pointer, so reading a number or a key needs no shared value to be copied or
    // made. The environment must keep the variable alive during the call.
    const Value* resolved = value.get();
    if (resolved != nullptr && resolved->GetKind() == Value::VK_Key)
    {
        resolved = FindVariable(*resolved, environment);
    }
    else if (resolved != nullptr && resolved->GetKind() == Value::VK_Expression)
    {
        if (const Expression* expression = resolved->GetExpression().get())
        {
            return expression->EvaluateNumber(environment, out);
        }
    }
    // An absent variable, a null operand and a value of another kind end here with out unchanged,
    // so callers can preset a default.
    if (resolved == nullptr || !resolved->IsNumber())
    {
        return false;
    }
    out = resolved->GetFloat();
    return true;
}

bool GetIntValue(const ValuePtr& value, const ContextMap& environment, int32_t& out)
{
    const ValuePtr resolved = ResolveValue(value, environment);
    if (!resolved->IsNumber())
    {
        return false;
    }
    out = resolved->GetInt();
    return true;
}

bool GetBoolValue(const ValuePtr& value, const ContextMap& environment, bool& out)
{
    const Value* resolved = value.get();
    if (resolved != nullptr && resolved->GetKind() == Value::VK_Key)
    {
        resolved = FindVariable(*resolved, environment);
    }
    else if (resolved != nullptr && resolved->GetKind() == Value::VK_Expression)
    {
        if (const Expression* expression = resolved->GetExpression().get())
        {
            return expression->EvaluateBool(environment, out);
        }
    }
    // Numbers are accepted as well as booleans, with GetBool doing the conversion.
    if (resolved == nullptr || (!resolved->IsNumber() && resolved->GetKind() != Value::VK_Bool))
    {
        return false;
    }
    out = resolved->GetBool();
    return true;
}

bool GetTargetValue(const ValuePtr& value, const ContextMap& environment, Target& out)
{
    const ValuePtr resolved = ResolveValue(value, environment);
    if (resolved->GetKind() != Value::VK_Target)
    {
        return false;
    }
    out = resolved->GetTarget();
    return true;
}

bool GetFloatValue(const ValuePtr& value, const ContextMap* environment, float& out)
{
    // A null environment fails even for a plain constant that would not need one.
    return environment != nullptr && GetFloatValue(value, *environment, out);
}

bool GetBoolValue(const ValuePtr& value, const ContextMap* environment, bool& out)
{
    return environment != nullptr && GetBoolValue(value, *environment, out);
}

bool GetTargetValue(const ValuePtr& value, const ContextMap* environment, Target& out)
{
    return environment != nullptr && GetTargetValue(value, *environment, out);
}

bool LookupEnvironmentTarget(Dictionary::Key key, const ContextMap& environment, Target& out)
{
    const ValuePtr value = Lookup(key, environment);
    if (value->GetKind() != Value::VK_Target)
    {
        return false;
    }
    out = value->GetTarget();
    return true;
}

void CopyContextMap(ContextMap& destination, const ContextMap& source)
{
    const Dictionary::Key nil = GetReservedKeys().nil;
    for (const auto& [key, value] : source)
    {
        if (key != nil)
        {
            // Each value is copied into a new object, so the two maps do not share it; a null
            // value stays null. Variables already in the destination are overwritten when the
            // source has the same key and kept otherwise.
            destination[key] = value != nullptr ? std::make_shared<const Value>(*value) : value;
        }
    }
}

void EvaluateNamedValues(const NamedValueList& list, ContextMap& environment)
{
    const Dictionary::Key nil = GetReservedKeys().nil;
    // Entries are evaluated in list order against the map being filled, so later ones see earlier
    // results. With a = 5 followed by b = key a, b becomes 5. In the reverse order, with a absent
    // beforehand, b keeps the key a.
    for (const NamedValue& entry : list)
    {
        ValuePtr value = entry.value;
        if (value != nullptr && value->GetKind() == Value::VK_Key &&
            environment.find(value->GetKey()) == environment.end())
        {
            // A key of an absent variable stays the key value itself.
        }
        else
        {
            value = ResolveValue(value, environment);
        }
        // A nil entry is still evaluated above, but its result is dropped.
        if (entry.key != nil)
        {
            environment[entry.key] = value;
        }
    }
}
Target GetContextDirectionTarget(const ActionExecuteContext& context)
{
    Target source;
    if (const ContextMapPtr& environment = context.GetEnvironment())
    {
        // A "_direction" variable that holds a target wins; otherwise the target of the context is
        // used.
        if (LookupEnvironmentTarget(GetReservedKeys().direction, *environment, source))
        {
            return source;
        }
    }
    ResolveContextTarget(context, source);
    return source;
}
}  // namespace FunctionalActions
