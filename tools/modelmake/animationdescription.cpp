// The animation side of a model description: skeletons, skins, markers, the three kinds of
// animation, and the variables, actions, motion tree, events and mesh selectors that drive
// them (docs/formats/modelmake.md).
#include "descriptionreading.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/math/rotation.h"

namespace modelmake::reading
{
namespace
{
// The optional "rotation" (axis x, y, z and an angle in degrees; the axis not zero) and
// "position" of a frame; each left out keeps what `frame` holds.
bool ReadFrame(LuaFieldReader& fields, FrameDescription& frame, bool* hasRotation = nullptr,
               bool* hasPosition = nullptr)
{
    if (fields.Has("rotation"))
    {
        // Four numbers: the axis in the first three, the angle in degrees in the fourth. The same
        // range of plus or minus kMaxExtent bounds them all, so an angle may be negative or more
        // than a full turn.
        std::vector<double> r;
        if (!fields.Numbers("rotation", {4}, -kMaxExtent, kMaxExtent, r))
        {
            return false;
        }
        // The axis need not come as a unit vector. For { 0, 0, 2, 90 } the length is 2, the axis
        // becomes (0, 0, 1) and the angle about 1.5708 radians.
        const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // The axis is divided by its length below, so one that is zero or nearly so has to be
        // refused first; it gives no direction to turn about.
        if (length < 1e-6)
        {
            return fields.Fail(
                "'rotation' must be an axis that is not zero and an angle in degrees");
        }
        const Math::Vector3f axis{static_cast<float>(r[0] / length),
                                  static_cast<float>(r[1] / length),
                                  static_cast<float>(r[2] / length)};
        // The conversion to radians is done in double and narrowed to float once, at the end, as
        // with the axis.
        const float angle = static_cast<float>(r[3] * 3.14159265358979323846 / 180.0);
        frame.rotation = Math::QuaternionFromMatrix(Math::Matrix33FromAxisAngle(axis, angle));
        // The flag pointers are null for bones and markers, which need only the frame. ReadTrack
        // passes them to learn which parts a key gave itself, since the frame alone cannot tell a
        // given value from one that was kept.
        if (hasRotation != nullptr)
        {
            *hasRotation = true;
        }
    }
    if (fields.Has("position"))
    {
        // The position is read on its own, after the rotation. If it fails here, `frame` may
        // already hold the new rotation, so a caller must not use the frame after a false return.
        if (!Vector3(fields, "position", -kMaxExtent, frame.position))
        {
            return false;
        }
        if (hasPosition != nullptr)
        {
            *hasPosition = true;
        }
    }
    return true;
}

// An entry of "name", the field `boneField` naming a bone of the model (`boneError` when it
// names none) and the "position" and "rotation" of its frame: bones and markers.
bool ReadFramedEntry(Velloc& state, const std::string& context, const ModelDescription& model,
                     const char* boneField, const char* boneError, std::string& name,
                     std::string& bone, FrameDescription& frame, std::string& error)
{
    // Two readers look at the same table. This one knows the entry by its place in the list only;
    // once the name is read, `named` takes over with the name added to the context its messages
    // are built on. The other readers here follow the same pattern.
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", boneField, "position", "rotation"}) ||
        !ReadEntryName(fields, name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + name + ")", error);
    // The bone field is optional, and when it is left out `bone` stays as the caller passed it.
    // When it is given, it must name a bone that is in the model at this moment, which for bones
    // means one read earlier.
    if (named.Has(boneField) &&
        (!named.Text(boneField, ModelDescription::kMaxName, bone) || model.FindBoneIndex(bone) < 0))
    {
        return named.Fail(boneError);
    }
    return ReadFrame(named, frame);
}

// The parent is looked up in model.bones, and ReadBones adds a bone there only after this call
// returns. A bone therefore cannot name itself or a later bone as its parent, which keeps parents
// in front of their children and rules out cycles.
bool ReadBone(Velloc& state, const std::string& context, const ModelDescription& model,
              BoneDescription& bone, std::string& error)
{
    return ReadFramedEntry(state, context, model, "parent", "'parent' must name a bone before it",
                           bone.name, bone.parent, bone.rest, error);
}

// Bones are complete by the time markers are read, so unlike a bone's parent the named bone may
// stand anywhere in the "bones" list. A marker may also leave 'bone' out.
bool ReadMarker(Velloc& state, const std::string& context, const ModelDescription& model,
                MarkerDescription& marker, std::string& error)
{
    return ReadFramedEntry(state, context, model, "bone", "'bone' must name a bone of the model",
                           marker.name, marker.bone, marker.frame, error);
}

// Members are checked against model.markers, so the markers have to be read before the groups;
// ReadAnimationEntries calls them in that order. A group needs at least one member.
bool ReadMarkerGroup(Velloc& state, const std::string& context, const ModelDescription& model,
                     MarkerGroupDescription& group, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "members"}) || !ReadEntryName(fields, group.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + group.name + ")", error);
    if (!ReadNameList(state, named, "members", 1, ModelDescription::kMaxEntries, group.members))
    {
        return false;
    }
    for (const std::string& member : group.members)
    {
        // A linear search for each member is enough here, as both lists are bounded by
        // kMaxEntries.
        if (std::none_of(model.markers.begin(), model.markers.end(),
                         [&](const MarkerDescription& marker) { return marker.name == member; }))
        {
            return named.Fail("'members' names no marker '" + member + "'");
        }
    }
    return true;
}

// One track: "bone" and "keys", 1 to 256 key frames at times from 0 to the length, increasing.
bool ReadTrack(Velloc& state, const std::string& context, const ModelDescription& model,
               float length, TrackDescription& track, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"bone", "keys"}) ||
        !fields.Text("bone", ModelDescription::kMaxName, track.bone))
    {
        return false;
    }
    // The index serves only to fetch the rest frame below; the track itself keeps the bone by
    // name.
    const int32_t bone = model.FindBoneIndex(track.bone);
    if (bone < 0)
    {
        return fields.Fail("no bone named '" + track.bone + "'");
    }
    LuaFieldReader named(state, context + " (" + track.bone + ")", error);
    // The rest frame is copied once and seeds each key. A key that gives only a rotation thus
    // holds the bone's rest position, with hasRotation set and hasPosition left alone.
    const FrameDescription rest = model.bones[static_cast<size_t>(bone)].rest;
    return ForEachEntry(state, named, "keys", 1, ModelDescription::kMaxKeys,
                        [&](int index)
                        {
                            LuaFieldReader entry(
                                state, named.GetContext() + " key " + std::to_string(index), error);
                            KeyFrameDescription key;
                            key.frame = rest;
                            // The time is bounded by the animation's length, which the caller must
                            // have read already. OnlyKnownFields runs first, so a misspelt field
                            // is reported instead of being passed over.
                            if (!entry.OnlyKnownFields({"time", "rotation", "position"}) ||
                                !entry.Float("time", 0.0f, length, key.time) ||
                                !ReadFrame(entry, key.frame, &key.hasRotation, &key.hasPosition))
                            {
                                return false;
                            }
                            // Times must increase strictly: keys at 0, 0.5 and 0.5 fail at the
                            // third. Two keys at one time would leave a span of zero length
                            // between them. The first key has nothing before it and may lie
                            // anywhere from 0 to the length.
                            if (!track.keys.empty() && key.time <= track.keys.back().time)
                            {
                                return entry.Fail("'time' must come after the key before it");
                            }
                            track.keys.push_back(key);
                            return true;
                        });
}

// The length is read before the tracks because ReadTrack checks the key times against it. Bones
// must be in the model as well, since each track looks up its bone for the rest frame.
bool ReadAnimation(Velloc& state, const std::string& context, const ModelDescription& model,
                   AnimationDescription& animation, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "length", "tracks"}) ||
        !ReadEntryName(fields, animation.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + animation.name + ")", error);
    // The length has a lower bound of one thirtieth, so zero and negative lengths are refused
    // along with very short ones. The field is required.
    if (!named.Float("length", 1.0f / 30.0f, AnimationDescription::kMaxLength, animation.length))
    {
        return false;
    }
    return ForEachEntry(
        state, named, "tracks", 1, ModelDescription::kMaxBones,
        [&](int index)
        {
            TrackDescription track;
            if (!ReadTrack(state, named.GetContext() + " track " + std::to_string(index), model,
                           animation.length, track, error))
            {
                return false;
            }
            // A bone may have one track in an animation, otherwise two sets of keys would compete
            // for the same bone. The new track is compared with those already accepted, so the
            // error comes up at the second of the pair.
            for (const TrackDescription& other : animation.tracks)
            {
                if (other.bone == track.bone)
                {
                    return named.Fail("two tracks drive bone '" + track.bone + "'");
                }
            }
            animation.tracks.push_back(std::move(track));
            return true;
        });
}

// Layers refer to key-framed animations by name, and FindAnimation must be able to find them, so
// "animations" has to be read before this. Each layer places one such animation in a space with
// one axis per parameter.
bool ReadMatrixAnimation(Velloc& state, const std::string& context, const ModelDescription& model,
                         MatrixAnimationDescription& anim, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "parameters", "layers"}) ||
        !ReadEntryName(fields, anim.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + anim.name + ")", error);
    // One to three parameters. Their number fixes how many coordinates the layers below must give.
    if (!ReadNameList(state, named, "parameters", 1, 3, anim.parameters))
    {
        return false;
    }
    const size_t count = anim.parameters.size();
    return ForEachEntry(
        state, named, "layers", 1, 30,
        [&](int index)
        {
            LuaFieldReader entry(state, named.GetContext() + " layer " + std::to_string(index),
                                 error);
            MatrixAnimationDescription::Layer layer;
            std::vector<double> position;
            std::vector<double> extent;
            // 'position' and 'extent' must each have exactly as many numbers as there are
            // parameters: with two parameters, { 0, 1 } fits and { 0 } is refused. Positions may
            // be negative, extents start at zero.
            if (!entry.OnlyKnownFields({"animation", "position", "extent"}) ||
                !entry.Text("animation", ModelDescription::kMaxName, layer.animation) ||
                !entry.Numbers("position", {count}, -kMaxExtent, kMaxExtent, position) ||
                !entry.Numbers("extent", {count}, 0.0, kMaxExtent, extent))
            {
                return false;
            }
            if (model.FindAnimation(layer.animation) == nullptr)
            {
                return entry.Fail("no animation named '" + layer.animation + "'");
            }
            // An animation may be a layer once only, even if the second use has another position.
            for (const auto& other : anim.layers)
            {
                if (other.animation == layer.animation)
                {
                    return entry.Fail("animation '" + layer.animation + "' is a layer twice");
                }
            }
            // Both vectors hold `count` numbers here because the calls to Numbers above succeeded,
            // so indexing them is within bounds. The values were range-checked as double and are
            // stored as float.
            for (size_t i = 0; i < count; ++i)
            {
                layer.position.push_back(static_cast<float>(position[i]));
                layer.extent.push_back(static_cast<float>(extent[i]));
            }
            anim.layers.push_back(std::move(layer));
            return true;
        });
}

// The entries form one timeline and must be listed in order of time. The lengths come from the
// key-framed animations, which therefore have to be read first.
bool ReadDiscontinuous(Velloc& state, const std::string& context, const ModelDescription& model,
                       DiscontinuousDescription& anim, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "entries"}) || !ReadEntryName(fields, anim.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + anim.name + ")", error);
    // The end of the entry read last, kept across the callback's calls. It starts at 0, and as
    // 'start' cannot be negative, the first entry always passes the overlap test.
    float previousEnd = 0.0f;
    return ForEachEntry(
        state, named, "entries", 1, ModelDescription::kMaxEntries,
        [&](int index)
        {
            LuaFieldReader entry(state, named.GetContext() + " entry " + std::to_string(index),
                                 error);
            DiscontinuousDescription::Entry placed;
            if (!entry.OnlyKnownFields({"animation", "start"}) ||
                !entry.Text("animation", ModelDescription::kMaxName, placed.animation) ||
                !entry.Float("start", 0.0f, 3600.0f, placed.start))
            {
                return false;
            }
            const AnimationDescription* found = model.FindAnimation(placed.animation);
            if (found == nullptr)
            {
                return entry.Fail("no animation named '" + placed.animation + "'");
            }
            // Overlap is refused, with a tolerance of 0.001 for rounded numbers. After an entry at
            // 0 of length 2, a start of 1.9995 passes and 1.99 fails. A gap is allowed, so a start
            // of 5 passes too.
            if (placed.start < previousEnd - 0.001f)
            {
                return entry.Fail("'start' lies before the entry before it ends");
            }
            // The end follows from the start as written, not from the previous end, so small
            // overlaps within the tolerance do not add up along the list.
            previousEnd = placed.start + found->length;
            anim.entries.push_back(std::move(placed));
            return true;
        });
}

// { animation = <a key-framed animation>, ragdoll = <a name>, flag = <0 to 255, optional> }.
bool ReadRagdollRecord(Velloc& state, const std::string& context, const ModelDescription& model,
                       RagdollRecordDescription& record, std::string& error)
{
    // A record has no name of its own: the animation's name is stored in record.name. The
    // uniqueness check that ReadAnimationEntries makes over the list therefore allows one record
    // per animation.
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"animation", "ragdoll", "flag"}) ||
        !fields.Text("animation", ModelDescription::kMaxName, record.name) ||
        !fields.Text("ragdoll", ModelDescription::kMaxName, record.ragdoll) ||
        (fields.Has("flag") && !fields.Int("flag", 0, 255, record.flag)))
    {
        return false;
    }
    if (model.FindAnimation(record.name) == nullptr)
    {
        return fields.Fail("no animation named '" + record.name + "'");
    }
    // Only the form of the ragdoll name is checked. It is not looked up in the model, in contrast
    // to the animation name above.
    if (!IsSafeName(record.ragdoll, ModelDescription::kMaxName, false))
    {
        return fields.Fail("'" + record.ragdoll + "' is not a ragdoll name");
    }
    return true;
}

// "when": 1 to 64 tests, each { variable = <declared name>, op = "==" | "~=" | "<" | ">" |
// "<=" | ">=", value = <number> }, { state = <declared name>, value = <one of its values> } or
// { event = <declared name> }, with group = <0 to 64, optional>.
bool ReadCondition(Velloc& state, LuaFieldReader& fields, const ModelDescription& model,
                   ConditionDescription& out, std::string& error)
{
    // The operators as they are written in the description, paired with their enum values. The
    // spelling of "not equal" is Lua's.
    static const std::pair<const char*, ConditionTest::Op> kOps[] = {
        {"==", ConditionTest::Op::Equal},     {"~=", ConditionTest::Op::NotEqual},
        {"<", ConditionTest::Op::Less},       {">", ConditionTest::Op::Greater},
        {"<=", ConditionTest::Op::LessEqual}, {">=", ConditionTest::Op::GreaterEqual},
    };
    // A missing "when" is valid and leaves `out` untouched, so callers can call this without
    // testing for the field. The variables, states and events must already be in the model, as the
    // tests are checked against them.
    if (!fields.Has("when"))
    {
        return true;
    }
    return ForEachEntry(
        state, fields, "when", 1, ModelDescription::kMaxEntries,
        [&](int index)
        {
            LuaFieldReader entry(state, fields.GetContext() + " when " + std::to_string(index),
                                 error);
            // One struct serves the three kinds of test. test.variable holds the name of the
            // variable, the state or the event, and test.kind tells which; a test that sets no
            // kind here keeps the struct's initial one and compares a variable.
            ConditionTest test;
            if (!entry.OnlyKnownFields({"variable", "state", "event", "op", "value", "group"}) ||
                (entry.Has("group") && !entry.Int("group", 0, 64, test.group)))
            {
                return false;
            }
            // The field that is present decides the kind, tried in the order event, state,
            // variable. Each branch refuses the fields of the other kinds, so a test that mixes
            // them is an error and does not depend on this order.
            if (entry.Has("event"))
            {
                test.kind = ConditionTest::Kind::Event;
                if (entry.Has("variable") || entry.Has("state") || entry.Has("op") ||
                    entry.Has("value") ||
                    !entry.Text("event", ModelDescription::kMaxName, test.variable))
                {
                    return entry.Fail("an 'event' test has no other field than 'group'");
                }
                if (std::find(model.dcaEvents.begin(), model.dcaEvents.end(), test.variable) ==
                    model.dcaEvents.end())
                {
                    return entry.Fail("no event named '" + test.variable + "'");
                }
                out.push_back(test);
                return true;
            }
            if (entry.Has("state"))
            {
                test.kind = ConditionTest::Kind::State;
                // 'value' is read as text here, but as a number for a variable. A variable's 'op'
                // has no place in a state test, so its presence is refused.
                if (entry.Has("variable") || entry.Has("op") ||
                    !entry.Text("state", ModelDescription::kMaxName, test.variable) ||
                    !entry.Text("value", ModelDescription::kMaxName, test.stateValue))
                {
                    return entry.Fail("a 'state' test has a 'value' (and no 'op')");
                }
                const auto declared = std::find_if(model.states.begin(), model.states.end(),
                                                   [&](const DataStateDescription& known)
                                                   { return known.name == test.variable; });
                if (declared == model.states.end())
                {
                    return entry.Fail("no state named '" + test.variable + "'");
                }
                // The value must be one the state declares. With values { "idle", "run" }, a test
                // for "walk" is refused here, where it would otherwise be a condition that can
                // never hold.
                if (std::find(declared->values.begin(), declared->values.end(), test.stateValue) ==
                    declared->values.end())
                {
                    return entry.Fail("state '" + test.variable + "' has no value '" +
                                      test.stateValue + "'");
                }
                out.push_back(test);
                return true;
            }
            std::string op;
            double value = 0.0;
            // What remains is a variable test, for which all three fields are required; only
            // 'group' is optional.
            if (!entry.Text("variable", ModelDescription::kMaxName, test.variable) ||
                !entry.Text("op", 2, op) || !entry.Number("value", value))
            {
                return false;
            }
            if (std::none_of(model.variables.begin(), model.variables.end(),
                             [&](const DataVariableDescription& variable)
                             { return variable.name == test.variable; }))
            {
                return entry.Fail("no variable named '" + test.variable + "'");
            }
            // The text must match a row of the table exactly. The limit of 2 bytes in the read
            // above is the length of the longest operator.
            const auto found = std::find_if(std::begin(kOps), std::end(kOps),
                                            [&](const auto& known) { return op == known.first; });
            if (found == std::end(kOps))
            {
                return entry.Fail("'op' must be one of ==, ~=, <, >, <=, >=");
            }
            test.op = found->second;
            test.value = static_cast<float>(value);
            out.push_back(test);
            return true;
        });
}

// { name = <name>, values = { 1 to 64 names }, default = <one of them, optional: the first> }.
bool ReadDataState(Velloc& state, const std::string& context, const ModelDescription&,
                   DataStateDescription& out, std::string& error)
{
    // The model parameter has no name because a state refers to nothing else in the model. It is
    // there so that the signature fits the `list` helper in ReadDrivingEntries.
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "values", "default"}) || !ReadEntryName(fields, out.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + out.name + ")", error);
    if (!ReadNameList(state, named, "values", 1, ModelDescription::kMaxEntries, out.values,
                      "state values"))
    {
        return false;
    }
    // The list has at least one value, as ReadNameList was asked for a minimum of 1, so front() is
    // valid. This sets the default before the optional field can replace it: { "idle", "run" }
    // without 'default' gives "idle".
    out.defaultValue = out.values.front();
    if (named.Has("default") &&
        !named.Text("default", ModelDescription::kMaxName, out.defaultValue))
    {
        return false;
    }
    // The test matters only when 'default' was given; the first value taken above is in the list
    // by construction.
    if (std::find(out.values.begin(), out.values.end(), out.defaultValue) == out.values.end())
    {
        return named.Fail("'default' must be one of 'values'");
    }
    return true;
}

// The four settings are optional, and one that is left out keeps the initial value in
// DataVariableDescription.
bool ReadDataVariable(Velloc& state, const std::string& context, const ModelDescription&,
                      DataVariableDescription& variable, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "default", "minimum", "maximum", "wraps"}) ||
        !ReadEntryName(fields, variable.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + variable.name + ")", error);
    const float most = 1.0e9f;
    if ((named.Has("minimum") && !named.Float("minimum", -most, most, variable.minimum)) ||
        (named.Has("maximum") && !named.Float("maximum", -most, most, variable.maximum)) ||
        (named.Has("default") && !named.Float("default", -most, most, variable.defaultValue)) ||
        (named.Has("wraps") && !named.Boolean("wraps", variable.wraps)))
    {
        return false;
    }
    // The limits are checked together after all fields are read, so fields left out take part with
    // their initial values. Raising 'minimum' alone above the initial default is refused. Equal
    // limits are allowed if the default equals them: 1, 1 and 1 pass, while a default of 2 in 0 to
    // 1 fails.
    if (variable.minimum > variable.maximum || variable.defaultValue < variable.minimum ||
        variable.defaultValue > variable.maximum)
    {
        return named.Fail("'default' must lie from 'minimum' to 'maximum'");
    }
    return true;
}

// An action is a list of commands that are kept in the order written. The command names are
// checked for their form, not against a list of known commands, so a misspelt command passes this
// reader.
bool ReadAction(Velloc& state, const std::string& context, const ModelDescription&,
                ActionDescription& action, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "commands"}) || !ReadEntryName(fields, action.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + action.name + ")", error);
    return ForEachEntry(
        state, named, "commands", 1, ModelDescription::kMaxEntries,
        [&](int index)
        {
            LuaFieldReader entry(state, named.GetContext() + " command " + std::to_string(index),
                                 error);
            ActionDescription::Command command;
            if (!entry.OnlyKnownFields({"command", "arguments"}))
            {
                return false;
            }
            if (!entry.Text("command", ModelDescription::kMaxName, command.command) ||
                !IsSafeName(command.command, ModelDescription::kMaxName, false))
            {
                return entry.Fail("'command' must be 1 to 79 letters, digits, '_', '-' or '.'");
            }
            // Arguments are optional. The callback gets each argument's name and reads its value
            // as text of at most 255 bytes; name and value are stored as a pair, in the order in
            // which ForEachNamedValue delivers them.
            if (entry.Has("arguments") &&
                !ForEachNamedValue(state, entry, "arguments",
                                   [&](const std::string& name)
                                   {
                                       std::string value;
                                       if (!entry.Text(name.c_str(), 255, value))
                                       {
                                           return false;
                                       }
                                       command.arguments.emplace_back(name, value);
                                       return true;
                                   }))
            {
                return false;
            }
            action.commands.push_back(std::move(command));
            return true;
        });
}

// Whether the model declares an action of that name.
bool HasAction(const ModelDescription& model, const std::string& name)
{
    // This checks the model's own actions only, so it gives a useful answer only once "actions"
    // has been read. ReadDrivingEntries uses it for the start actions.
    return std::any_of(model.actions.begin(), model.actions.end(),
                       [&](const ActionDescription& action) { return action.name == name; });
}

// { name = <name>, when = <tests>, enter = <action, optional>, exit = <action, optional> }; an
// action name the model lacks is a global action (the action database's).
bool ReadBehaviour(Velloc& state, const std::string& context, const ModelDescription& model,
                   BehaviourDescription& behaviour, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "when", "enter", "exit"}) ||
        !ReadEntryName(fields, behaviour.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + behaviour.name + ")", error);
    // Both fields follow the same rules, so the loop pairs each field name with the string it
    // fills. The pointers refer to members of `behaviour`, which outlives the loop.
    for (const auto& [field, action] :
         {std::pair<const char*, std::string*>{"enter", &behaviour.enter},
          std::pair<const char*, std::string*>{"exit", &behaviour.exit}})
    {
        if (!named.Has(field))
        {
            continue;
        }
        if (!named.Text(field, ModelDescription::kMaxName, *action))
        {
            return false;
        }
        // A field that is present has to hold a name; to have no action, leave the field out. The
        // name is deliberately not looked up in model.actions, because it may be a global action.
        if (action->empty())
        {
            return named.Fail(std::string("'") + field + "' must name an action");
        }
    }
    return ReadCondition(state, named, model, behaviour.when, error);
}

// Whether the model has an animation of any kind of that name.
bool HasAnyAnimation(const ModelDescription& model, const std::string& name)
{
    // A generic lambda, since the three lists hold different types that share only the `name`
    // member. Motions, transitions and events accept any of the three kinds, unlike layers and
    // ragdoll records, which go through FindAnimation.
    const auto named = [&](const auto& entry) { return entry.name == name; };
    return std::any_of(model.animations.begin(), model.animations.end(), named) ||
           std::any_of(model.matrixAnimations.begin(), model.matrixAnimations.end(), named) ||
           std::any_of(model.discontinuousAnimations.begin(), model.discontinuousAnimations.end(),
                       named);
}

// Top nodes have depth 1, so a tree may have 16 levels: a node at depth 16 can play a motion but
// cannot have children. The limit also bounds the recursion of ReadMotionNode, whatever the input
// holds.
constexpr int kMaxTreeDepth = 16;

// A node and, recursively, its children; `paths` collects the path of every node read.
bool ReadMotionNode(Velloc& state, const std::string& context, const ModelDescription& model,
                    const std::string& parentPath, int depth, MotionNodeDescription& node,
                    std::set<std::string>& paths, std::string& error)
{
    static const std::pair<const char*, MotionNodeDescription::Mode> kModes[] = {
        {"once", MotionNodeDescription::Mode::Once},
        {"hold", MotionNodeDescription::Mode::Hold},
        {"loop", MotionNodeDescription::Mode::Loop},
    };
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "motion", "mode", "speed", "marked", "weight", "when",
                                 "children", "random"}) ||
        !ReadEntryName(fields, node.name))
    {
        return false;
    }
    // Paths join the names with '|': node "walk" under "move" gets the path "move|walk", and a top
    // node's path is its bare name. Transitions refer to nodes by these paths.
    const std::string path = parentPath.empty() ? node.name : parentPath + "|" + node.name;
    LuaFieldReader named(state, context + " (" + path + ")", error);
    // The set is shared by the whole tree, and insert() reports a path that is already there.
    // Siblings therefore cannot share a name, while nodes under different parents can. The length
    // is tested first, so a path that is too long is not inserted.
    if (path.size() > ModelDescription::kMaxPath || !paths.insert(path).second)
    {
        return named.Fail("the path '" + path + "' is used twice or too long");
    }
    // Read for both sorts of node, because the sort is not known yet. It picks between Random and
    // Group for a node with children; on a node that plays a motion, a true value is an error.
    bool random = false;
    if ((named.Has("marked") && !named.Boolean("marked", node.marked)) ||
        (named.Has("weight") && !named.Float("weight", 0.0f, 1.0e6f, node.weight)) ||
        (named.Has("random") && !named.Boolean("random", random)) ||
        !ReadCondition(state, named, model, node.when, error))
    {
        return false;
    }
    // A node either has children or plays a motion. This branch returns in all cases, so the code
    // after it deals with motion nodes only.
    if (named.Has("children"))
    {
        if (named.Has("motion") || named.Has("mode") || named.Has("speed"))
        {
            return named.Fail("a node with 'children' plays no 'motion'");
        }
        if (depth >= kMaxTreeDepth)
        {
            return named.Fail("the tree is nested deeper than " + std::to_string(kMaxTreeDepth));
        }
        node.kind =
            random ? MotionNodeDescription::Kind::Random : MotionNodeDescription::Kind::Group;
        return ForEachEntry(state, named, "children", 1, ModelDescription::kMaxEntries,
                            [&](int index)
                            {
                                MotionNodeDescription child;
                                // The child gets this node's path as its parent path and a depth
                                // one greater, and adds its own path to the same set.
                                const bool read = ReadMotionNode(
                                    state, named.GetContext() + " node " + std::to_string(index),
                                    model, path, depth + 1, child, paths, error);
                                // The child is added even when reading it failed, and the false
                                // result then ends the read. After a failure the description is
                                // only partly filled and must not be used.
                                node.children.push_back(std::move(child));
                                return read;
                            });
    }
    // Used when 'mode' is left out. It goes through the same table lookup as a mode that is given.
    std::string mode = "loop";
    // One message covers the ways in which this can fail: no 'motion', 'random' without children,
    // or a bad 'mode' or 'speed'. The speed may be negative or zero.
    if (random || !named.Text("motion", ModelDescription::kMaxName, node.motion) ||
        (named.Has("mode") && !named.Text("mode", 8, mode)) ||
        (named.Has("speed") && !named.Float("speed", -100.0f, 100.0f, node.speed)))
    {
        return named.Fail("a node plays a 'motion' (with 'mode' and 'speed') or has 'children'");
    }
    if (!HasAnyAnimation(model, node.motion))
    {
        return named.Fail("no animation named '" + node.motion + "'");
    }
    const auto found = std::find_if(std::begin(kModes), std::end(kModes),
                                    [&](const auto& known) { return mode == known.first; });
    if (found == std::end(kModes))
    {
        return named.Fail("'mode' must be once, hold or loop");
    }
    node.mode = found->second;
    return true;
}

// `paths` must hold the whole tree, so transitions are read after the last node. The ends may then
// be nodes at any level, groups included.
bool ReadTransition(Velloc& state, const std::string& context, const ModelDescription& model,
                    const std::set<std::string>& paths, TransitionDescription& transition,
                    std::string& error)
{
    static const std::pair<const char*, TransitionDescription::Kind> kKinds[] = {
        {"step", TransitionDescription::Kind::Step},
        {"linear", TransitionDescription::Kind::Linear},
        {"slow", TransitionDescription::Kind::Slow},
        {"fast", TransitionDescription::Kind::Fast},
        {"overlay", TransitionDescription::Kind::Overlay},
        {"anim", TransitionDescription::Kind::Anim},
        {"smooth_step", TransitionDescription::Kind::SmoothStep},
    };
    LuaFieldReader fields(state, context, error);
    // The kind when the field is left out. It is looked up in kKinds like one that is given.
    std::string kind = "step";
    if (!fields.OnlyKnownFields(
            {"from", "to", "kind", "time", "second_time", "sync", "motion", "when"}) ||
        !fields.Text("from", ModelDescription::kMaxPath, transition.from) ||
        !fields.Text("to", ModelDescription::kMaxPath, transition.to))
    {
        return false;
    }
    // A transition has no name, so its two ends identify it in messages.
    LuaFieldReader named(state, context + " (" + transition.from + " to " + transition.to + ")",
                         error);
    if (paths.count(transition.from) == 0 || paths.count(transition.to) == 0)
    {
        return named.Fail("'from' and 'to' must be paths of nodes of the tree");
    }
    if ((named.Has("kind") && !named.Text("kind", 16, kind)) ||
        (named.Has("time") && !named.Float("time", 0.0f, 60.0f, transition.time)) ||
        (named.Has("second_time") &&
         !named.Float("second_time", 0.0f, 60.0f, transition.secondTime)) ||
        (named.Has("sync") && !named.Boolean("sync", transition.sync)) ||
        !ReadCondition(state, named, model, transition.when, error))
    {
        return false;
    }
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const auto& known) { return kind == known.first; });
    if (found == std::end(kKinds))
    {
        return named.Fail("'kind' must be step, linear, slow, fast, overlay, anim or smooth_step");
    }
    transition.kind = found->second;
    const bool anim = transition.kind == TransitionDescription::Kind::Anim;
    // The comparison catches both mistakes at once: an 'anim' transition without a 'motion', and a
    // 'motion' on any other kind.
    if (anim != named.Has("motion"))
    {
        return named.Fail("an 'anim' transition, and only one, plays a 'motion'");
    }
    if (anim && (!named.Text("motion", ModelDescription::kMaxName, transition.motion) ||
                 !HasAnyAnimation(model, transition.motion)))
    {
        return named.Fail("'motion' must name an animation of the model");
    }
    return true;
}

// The tree is optional. Its nodes need the animations, and the conditions need the variables,
// states and events, so these have to be in the model before this is called.
bool ReadMotionTree(Velloc& state, LuaFieldReader& fields, const std::string& named,
                    ModelDescription& model, std::string& error)
{
    if (!fields.Has("motion_tree"))
    {
        return true;
    }
    // The type is tested before the push. Once PushTable has succeeded, the table must be popped
    // again before returning.
    if (state.GetType("motion_tree") != LUA_TTABLE || !state.PushTable("motion_tree"))
    {
        return fields.Fail("'motion_tree' must be a table");
    }
    // Readers look up fields in the table pushed last, so from here until PopTable `tree` is the
    // one to use and `fields` must not be.
    LuaFieldReader tree(state, named + " motion tree", error);
    std::set<std::string> paths;
    std::set<std::string> topNames;
    // The result is collected in one expression instead of returning early, so that PopTable below
    // runs on failure too. The && also fixes the order: `paths` is complete before the first
    // transition is read. Nodes are required, transitions are not.
    const bool good =
        tree.OnlyKnownFields({"nodes", "transitions"}) &&
        ForEachEntry(state, tree, "nodes", 1, ModelDescription::kMaxEntries,
                     [&](int i)
                     {
                         MotionNodeDescription node;
                         const bool read =
                             ReadMotionNode(state, tree.GetContext() + " node " + std::to_string(i),
                                            model, "", 1, node, paths, error);
                         model.motionNodes.push_back(std::move(node));
                         return read;
                     }) &&
        (!tree.Has("transitions") ||
         ForEachEntry(state, tree, "transitions", 1, ModelDescription::kMaxEntries * 4,
                      [&](int i)
                      {
                          TransitionDescription transition;
                          const bool read = ReadTransition(
                              state, tree.GetContext() + " transition " + std::to_string(i), model,
                              paths, transition, error);
                          model.transitions.push_back(std::move(transition));
                          return read;
                      }));
    // This restores the parent table, from which the caller goes on to read events, mesh selectors
    // and behaviours.
    state.PopTable();
    return good;
}

bool ReadEvent(Velloc& state, const std::string& context, const ModelDescription& model,
               EventDescription& event, std::string& error)
{
    // The windows are stored in the same float as an ordinary time, using special constants of
    // EventDescription; an event needs no second field to say which it has.
    static const std::pair<const char*, float> kWindows[] = {
        {"start", EventDescription::kStartTime},
        {"insert", EventDescription::kInsertTime},
        {"exit", EventDescription::kExitTime},
        {"remove", EventDescription::kRemoveTime},
    };
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"animation", "time", "window", "action", "when"}) ||
        !fields.Text("animation", ModelDescription::kMaxName, event.animation))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + event.animation + ")", error);
    if (!HasAnyAnimation(model, event.animation))
    {
        return named.Fail("no animation named '" + event.animation + "'");
    }
    // The animation's own name is within the limit, but the motion name that the model derives
    // from it may be longer, so that is measured separately.
    if (model.GetMotionName(event.animation).size() > ModelDescription::kMaxName)
    {
        return named.Fail("the motion name '" + model.GetMotionName(event.animation) +
                          "' is longer than 79 bytes");
    }
    // Equal answers mean that both fields are there or neither is. Exactly one is required, since
    // both would set event.time.
    if (named.Has("time") == named.Has("window"))
    {
        return named.Fail("an event has a 'time' or a 'window' (start, insert, exit, remove)");
    }
    if (named.Has("window"))
    {
        std::string window;
        named.Text("window", 8, window);
        const auto found = std::find_if(std::begin(kWindows), std::end(kWindows),
                                        [&](const auto& known) { return window == known.first; });
        if (found == std::end(kWindows))
        {
            return named.Fail("'window' must be start, insert, exit or remove");
        }
        event.time = found->second;
    }
    else
    {
        // The time of an event on a key-framed animation must lie within its length: with a length
        // of 2, a time of 2 passes and 2.1 fails. The other two kinds give a null pointer here and
        // get the fixed bound.
        const AnimationDescription* keyFramed = model.FindAnimation(event.animation);
        const float length = keyFramed != nullptr ? keyFramed->length : 998.0f;
        if (!named.Float("time", 0.0f, length, event.time))
        {
            return false;
        }
    }
    // The action must be one of the model's own, so "actions" has to be read before "events". This
    // is stricter than for behaviours, where an unknown name stands for a global action.
    if (!named.Text("action", ModelDescription::kMaxName, event.action) ||
        std::none_of(model.actions.begin(), model.actions.end(),
                     [&](const ActionDescription& action) { return action.name == event.action; }))
    {
        return named.Fail("'action' must name an action of the model");
    }
    return ReadCondition(state, named, model, event.when, error);
}

// The nodes named here are those of the model's parts, which must therefore be in the model before
// the selectors are read.
bool ReadMeshSelector(Velloc& state, const std::string& context, const ModelDescription& model,
                      MeshSelectorDescription& selector, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "nodes", "when"}) || !ReadEntryName(fields, selector.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + selector.name + ")", error);
    if (!ReadNameList(state, named, "nodes", 1, ModelDescription::kMaxEntries, selector.nodes))
    {
        return false;
    }
    // The names are fetched once, before the loop, instead of being built again for each selector
    // node.
    const std::vector<std::string> nodes = model.GetNodeNames();
    for (const std::string& node : selector.nodes)
    {
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end())
        {
            return named.Fail("'nodes' names no node '" + node + "' of a part");
        }
    }
    return ReadCondition(state, named, model, selector.when, error);
}
}  // namespace

// "skin": 1 to 4 { bone = <name>, weight = <share> }, each bone once, the shares adding to 1.
bool ReadSkin(Velloc& state, LuaFieldReader& named, const ModelDescription& model,
              ShapeDescription& shape, std::string& error)
{
    // The sum covers this call only, and the search for repeated bones goes through shape.skin.
    // The two agree only if the shape comes in with an empty skin.
    float sum = 0.0f;
    const bool good =
        ForEachEntry(state, named, "skin", 1, 4,
                     [&](int index)
                     {
                         LuaFieldReader entry(
                             state, named.GetContext() + " skin " + std::to_string(index), error);
                         SkinInfluence influence;
                         if (!entry.OnlyKnownFields({"bone", "weight"}) ||
                             !entry.Text("bone", ModelDescription::kMaxName, influence.bone) ||
                             !entry.Float("weight", 0.001f, 1.0f, influence.weight))
                         {
                             return false;
                         }
                         if (model.FindBoneIndex(influence.bone) < 0)
                         {
                             return entry.Fail("no bone named '" + influence.bone + "'");
                         }
                         // The same bone twice is refused, not merged, even if the weights would
                         // still add up to 1.
                         for (const SkinInfluence& other : shape.skin)
                         {
                             if (other.bone == influence.bone)
                             {
                                 return entry.Fail("bone '" + influence.bone + "' is named twice");
                             }
                         }
                         sum += influence.weight;
                         shape.skin.push_back(influence);
                         return true;
                     });
    // The sum is tested only after a good read, so an earlier error is not replaced by this one.
    // The tolerance allows for rounded shares: three times 0.3333 gives 0.9999 and passes, three
    // times 0.33 gives 0.99 and fails.
    if (good && std::fabs(sum - 1.0f) > 0.001f)
    {
        return named.Fail("the 'skin' weights must add up to 1");
    }
    return good;
}

// The animation entries of the model: bones first (shapes name them in their skins), then,
// after the shapes, markers, marker groups and the three kinds of animation.
bool ReadBones(Velloc& state, LuaFieldReader& fields, const std::string& named,
               ModelDescription& model, std::string& error)
{
    // A model without "bones" is valid. Otherwise each bone joins the model as soon as it is read,
    // so the next one can name it as its parent; for example, "arm" must come before a "hand" that
    // hangs on it. Uniqueness is checked once the list is complete.
    return !fields.Has("bones") ||
           (ForEachEntry(state, fields, "bones", 1, ModelDescription::kMaxBones,
                         [&](int i)
                         {
                             BoneDescription bone;
                             const bool read = ReadBone(state, named + " bone " + std::to_string(i),
                                                        model, bone, error);
                             model.bones.push_back(std::move(bone));
                             return read;
                         }) &&
            NamesUnique(model.bones, fields, "bones"));
}

bool ReadAnimationEntries(Velloc& state, LuaFieldReader& fields, const std::string& named,
                          ModelDescription& model, std::string& error)
{
    const size_t most = ModelDescription::kMaxEntries;
    // The helper reads one optional list. The entry type comes from the vector it is given, and
    // `read` can be any of the readers above, as they share one signature. A list that is absent
    // counts as success; one that is present needs at least one entry.
    const auto list =
        [&](const char* listName, const char* what, const char* plural, auto& entries, auto read)
    {
        if (!fields.Has(listName))
        {
            return true;
        }
        return ForEachEntry(state, fields, listName, 1, most,
                            [&](int i)
                            {
                                typename std::decay_t<decltype(entries)>::value_type entry;
                                const bool good =
                                    read(state, named + " " + what + " " + std::to_string(i), model,
                                         entry, error);
                                entries.push_back(std::move(entry));
                                return good;
                            }) &&
               NamesUnique(entries, fields, plural);
    };
    // The order matters: marker groups look up markers, and matrix animations, discontinuous
    // animations and ragdoll records look up key-framed animations. Moving a list ahead of one it
    // refers to would make valid names fail.
    if (!list("markers", "marker", "markers", model.markers, ReadMarker) ||
        !list("marker_groups", "marker group", "marker groups", model.markerGroups,
              ReadMarkerGroup) ||
        !list("animations", "animation", "animations", model.animations, ReadAnimation) ||
        !list("matrix_animations", "matrix animation", "animations", model.matrixAnimations,
              ReadMatrixAnimation) ||
        !list("discontinuous_animations", "discontinuous animation", "animations",
              model.discontinuousAnimations, ReadDiscontinuous) ||
        !list("ragdolls", "ragdoll", "ragdoll records", model.ragdolls, ReadRagdollRecord))
    {
        return false;
    }
    // Motions find animations of all three kinds by name.
    std::set<std::string> names;
    // NamesUnique has already covered each list by itself, so these inserts cannot collide. What
    // is left to find is a name shared between two kinds, which the two loops below look for.
    for (const auto& a : model.animations)
    {
        names.insert(a.name);
    }
    for (const auto& a : model.matrixAnimations)
    {
        if (!names.insert(a.name).second)
        {
            return fields.Fail("two animations are named '" + a.name + "'");
        }
    }
    for (const auto& a : model.discontinuousAnimations)
    {
        if (!names.insert(a.name).second)
        {
            return fields.Fail("two animations are named '" + a.name + "'");
        }
    }
    if (!model.animations.empty() && model.bones.empty())
    {
        return fields.Fail("'animations' need 'bones'");
    }
    return true;
}

// Variables, states and events first (conditions name them), then actions, the start actions,
// the tree, events, mesh selectors and behaviours.
bool ReadDrivingEntries(Velloc& state, LuaFieldReader& fields, const std::string& named,
                        ModelDescription& model, std::string& error)
{
    // Unlike the helper in ReadAnimationEntries, this one does not check for unique names. Events
    // have no name, and several may sit on one animation, so the check is called separately for
    // the lists that need it.
    const auto list = [&](const char* listName, const char* what, auto& entries, auto read)
    {
        if (!fields.Has(listName))
        {
            return true;
        }
        return ForEachEntry(state, fields, listName, 1, ModelDescription::kMaxEntries,
                            [&](int i)
                            {
                                typename std::decay_t<decltype(entries)>::value_type entry;
                                const bool good =
                                    read(state, named + " " + what + " " + std::to_string(i), model,
                                         entry, error);
                                entries.push_back(std::move(entry));
                                return good;
                            });
    };
    // Variables, states and event names refer to nothing else, so they come first. The && chain
    // stops at the first failure, which keeps later readers from running against a model that is
    // only partly filled.
    if (!list("variables", "variable", model.variables, ReadDataVariable) ||
        !NamesUnique(model.variables, fields, "variables") ||
        !list("states", "state", model.states, ReadDataState) ||
        !NamesUnique(model.states, fields, "states") ||
        (fields.Has("dca_events") &&
         !ReadNameList(state, fields, "dca_events", 1, ModelDescription::kMaxEntries,
                       model.dcaEvents, "event names")) ||
        !list("actions", "action", model.actions, ReadAction) ||
        !NamesUnique(model.actions, fields, "actions"))
    {
        return false;
    }
    if (fields.Has("start_actions"))
    {
        if (!ReadNameList(state, fields, "start_actions", 1, ModelDescription::kMaxEntries,
                          model.startActions))
        {
            return false;
        }
        // Start actions must be the model's own. This runs after "actions" has been read, so an
        // action may stand anywhere in that list.
        for (const std::string& name : model.startActions)
        {
            if (!HasAction(model, name))
            {
                return fields.Fail("'start_actions' names no action '" + name + "'");
            }
        }
    }
    // These entries carry conditions, so they follow the declarations above. Events also need the
    // actions. Names must be unique for mesh selectors and behaviours; for tree nodes the set of
    // paths has already seen to it.
    return ReadMotionTree(state, fields, named, model, error) &&
           list("events", "event", model.events, ReadEvent) &&
           list("mesh_selectors", "mesh selector", model.meshSelectors, ReadMeshSelector) &&
           NamesUnique(model.meshSelectors, fields, "mesh selectors") &&
           list("behaviours", "behaviour", model.behaviours, ReadBehaviour) &&
           NamesUnique(model.behaviours, fields, "behaviours");
}
}  // namespace modelmake::reading
