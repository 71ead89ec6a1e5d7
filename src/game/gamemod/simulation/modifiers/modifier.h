#pragma once

// One blueprint-defined change of one game value: add 20 to the maximum health of one
// blueprint's entities, multiply a player's income by 1.1, enable retreat for a squad. Records
// are owned and shared by the ModifierManager: two definitions that agree in every value that
// matters are one record.

#include <cstdint>
#include <string>
#include <string_view>

class Modifier
{
public:
    enum TargetFamily : int32_t
    {
        TF_Entity = 0,
        TF_Player = 1,
        TF_Squad = 2,
        TF_Weapon = 3,
        TF_Upgrade = 4,
        TF_Ability = 5,
        TF_None = 6,
    };
    enum ApplicationType : int32_t
    {
        AT_EntityType = 0,
        AT_Entity = 1,
        AT_Player = 2,
        AT_Squad = 3,
        AT_SquadType = 4,
        AT_Weapon = 5,
        AT_Upgrade = 6,
        AT_Ability = 7,
        AT_Unknown = 8,
    };
    enum UsageType : int32_t
    {
        UT_Addition = 0,
        UT_Multiplication = 1,
        UT_Enable = 2,
        UT_Unknown = 3,
    };

    // "entity_target_type" ... "ability_target_type"; "unknown_target_type" otherwise.
    static const char* GetTargetFamilyName(int32_t family);
    // "apply_to_entity_type" ...; empty outside the names.
    static const char* GetApplicationTypeName(int32_t type);
    // "addition", "multiplication", "enable"; empty outside the names.
    static const char* GetUsageTypeName(int32_t type);
    // Ignoring case; AT_Unknown / UT_Unknown for another text.
    static ApplicationType FindApplicationType(std::string_view name);
    static UsageType FindUsageType(std::string_view name);
    // Whether a modifier of this application type may change values of this family.
    static bool IsFamilyAllowed(int32_t applicationType, int32_t family);
    // The number of modifier kinds of a family; 0 for another value.
    static uint32_t GetKindCount(int32_t family);

    struct Definition
    {
        float value = 0.0f;
        uint32_t kindIndex = 0;
        int32_t applicationType = AT_Unknown;
        int32_t targetFamily = TF_None;
        std::string targetTypeName;
        int32_t usageType = UT_Unknown;
        bool exclusive = false;
        int32_t exclusiveType = -1;
        bool showDecorator = true;

        // The checksum that identifies the definition (the name is not part of it).
        uint32_t ComputeLoadID() const;
        friend bool operator==(const Definition&, const Definition&) = default;
    };

    Modifier(uint32_t loadID, const Definition& definition, std::string_view name);

    uint32_t GetLoadID() const { return m_loadID; }
    const std::string& GetName() const { return m_name; }
    const Definition& GetDefinition() const { return m_definition; }
    float GetValue() const { return m_definition.value; }
    uint32_t GetKindIndex() const { return m_definition.kindIndex; }
    int32_t GetApplicationType() const { return m_definition.applicationType; }
    int32_t GetTargetFamily() const { return m_definition.targetFamily; }
    int32_t GetUsageType() const { return m_definition.usageType; }
    bool IsExclusive() const { return m_definition.exclusive; }
    int32_t GetExclusiveType() const { return m_definition.exclusiveType; }
    bool ShowDecorator() const { return m_definition.showDecorator; }
    const std::string& GetTargetTypeName() const { return m_definition.targetTypeName; }

    // The resolved target: -1 for a player modifier; the hardpoint index for a weapon modifier;
    // otherwise the target blueprint's group id. A failed lookup answers -1 and is tried again
    // on the next call.
    int32_t GetTargetID() const;

    void AppendDebugString(std::string& text) const;

private:
    uint32_t m_loadID;
    std::string m_name;
    Definition m_definition;
    mutable int32_t m_targetID = -1;
    mutable bool m_targetResolved = false;
};
