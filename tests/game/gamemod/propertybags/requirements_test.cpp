// Requirement entries, their kinds and checks, and the texts that explain unmet requirements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/prerequisites/elementprerequisite.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/prerequisites/requirementstextpredicate.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/prerequisites/squadtypeandupgradeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/unaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/upgradeprerequisite.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// A tree parsed from text, with the cursor on the table `requirements`.
class Entries
{
public:
    // Wraps the body in a table called bag and enters it, so messages about an entry carry a path
    // such as bag.requirements[7] and the name sbps\test. The parse is checked with EXPECT because
    // the ASSERT macros return from the function, which a constructor does not allow.
    explicit Entries(const std::string& body)
    {
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {\n" + body + "\n}\n", m_tree, error))
            << error.message;
        m_attributes = std::make_unique<AttributesInterface>(m_tree, "sbps\\test");
        m_attributes->EnterTable("bag");
    }
    AttributesInterface& Attributes() { return *m_attributes; }
    // The cursor stays on bag, so one object can load several tables in turn. The result of
    // LoadPrerequisites is dropped; a test that cares about it calls the function itself through
    // Attributes().
    PrerequisiteList Load(const char* table = "requirements")
    {
        PrerequisiteList list;
        LoadPrerequisites(*m_attributes, table, list);
        return list;
    }

private:
    // Declared before the interface that is built over it, so it is destroyed after it.
    AttributeTree m_tree;
    std::unique_ptr<AttributesInterface> m_attributes;
};

// A requirement with a fixed answer and failure texts.
class FixedPrerequisite final : public Prerequisite
{
public:
    // The kind defaults to PK_Health, which is what the tests pass as the excluded kind when they
    // want these requirements skipped.
    FixedPrerequisite(bool met, std::vector<std::u16string> texts, uint32_t kind = PK_Health)
        : m_met(met), m_texts(std::move(texts)), m_kind(kind)
    {
    }
    // Ignores the record and appends its texts whatever the answer is. The met requirements in
    // these tests are therefore built without texts, or they would add an explanation for
    // something that did not fail.
    bool IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                             std::vector<LocString>* texts) const override
    {
        if (texts != nullptr)
        {
            for (const std::u16string& text : m_texts)
            {
                texts->emplace_back(text);
            }
        }
        return m_met;
    }
    bool IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*, int32_t,
                            PrerequisiteCaller) const override
    {
        return m_met;
    }
    uint32_t GetKindBit() const override { return m_kind; }
    // Gives just the first text, while the record check gives the whole list. Tests of screen
    // texts therefore use one text per requirement, and tests of record failures can use several.
    void GetFailureText(LocString& out, const ConstOwnerPointer&) const override
    {
        out = LocString(m_texts.empty() ? std::u16string() : m_texts.front());
    }

private:
    bool m_met;
    std::vector<std::u16string> m_texts;
    uint32_t m_kind;
};

// The result is a pointer to const, so the reason mask can no longer be set through it. A test
// that needs a mask makes the FixedPrerequisite itself, sets the mask and then puts it in a list.
std::shared_ptr<const Prerequisite> Fixed(bool met, std::vector<std::u16string> texts = {})
{
    return std::make_shared<FixedPrerequisite>(met, std::move(texts));
}

// Levelling state and upgrade counts of the tests' owners.
class FakeQueries final : public PrerequisiteOwnerQueries
{
public:
    // Ignores which upgrade is asked about, so one pair of numbers answers for each group in a
    // test. Keeping the two counts apart shows whether the caller asked for upgrades in progress:
    // with 0 completed and 1 in progress the answer is 0 or 1.
    int32_t CountUpgrades(int32_t, const PropertyBagGroup&, const ConstOwnerPointer&,
                          bool withInProgress) const override
    {
        return completed + (withInProgress ? inProgress : 0);
    }
    // Empty until a test sets it, which stands for an owner without levelling state.
    std::optional<LevelingPoints> GetLevelingPoints(const ConstOwnerPointer&) const override
    {
        return points;
    }

    int32_t completed = 0;
    int32_t inProgress = 0;
    std::optional<LevelingPoints> points;
};

// The texts of the requirement strings.
class RequirementStrings
{
public:
    // The tests compare finished sentences, so they need known patterns, separators and words. An
    // object of this class has to exist before a text is built and stay alive until the last
    // comparison.
    RequirementStrings()
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(
            loc::StringTableSource::Compile("38070\tNeeds: %1%\n"
                                            "38071\t,\n"
                                            "38072\t...\n"
                                            "38080\t%1% or %2%\n"
                                            "38081\t%1% and %2%\n"
                                            "9108499\tplus\n"
                                            "9108513\tor\n",
                                            bytes, &error))
            << error;
        EXPECT_TRUE(Localizer::ResLoadFromMemory(bytes, "requirements", &error)) << error;
    }
    // Uses the same name as the load, so the strings last exactly as long as the object.
    ~RequirementStrings() { Localizer::ResUnload("requirements"); }
};

// Puts the fake in place for the length of a scope. Install takes the address of a member, so the
// destructor has to install null before that member goes away, or later tests would ask a dead
// object. Since there is one installed pointer, two of these must not overlap.
class InstalledQueries
{
public:
    InstalledQueries() { PrerequisiteOwnerQueries::Install(&queries); }
    ~InstalledQueries() { PrerequisiteOwnerQueries::Install(nullptr); }
    FakeQueries queries;
};
}  // namespace

// Reasons: substrings, ignoring case; none of the three words, or no text, is every reason.
TEST(Requirements, ReasonMasks)
{
    // The masks are sums of bits: usage is 1, display 2 and produce 4. "DISPLAY_and_PRODUCE" holds
    // two of the words and gives 2 + 4 = 6, "usage_display" gives 1 + 2 = 3. No match gives -1,
    // which has each bit set and so meets whatever reason a check asks for.
    const struct
    {
        const char* reason;
        int32_t mask;
    } cases[] = {
        {"reason = \"DISPLAY_and_PRODUCE\"", 6},
        {"reason = \"usage_display\"", 3},
        {"reason = \"produce\"", 4},
        {"reason = \"whenever\"", -1},
        {"", -1},
    };
    for (const auto& c : cases)
    {
        Entries entries(std::string("requirements = { <requirements\\required_leveling> { ") +
                        c.reason + " } }");
        const PrerequisiteList list = entries.Load();
        // Has to stop the test on a wrong size, because the next line reads the first element.
        ASSERT_EQ(list.size(), 1u) << c.reason;
        EXPECT_EQ(list[0]->GetReasonMask(), c.mask) << c.reason;
    }
}

// The kind dispatch: ratio values beat any template, "required_none" and a missing template give
// nothing, every kind gets its own class with its settings (none waits for its class with a
// note), and a typo is an error that fails closed.
TEST(Requirements, KindDispatchAndTheTypoThatFailsClosed)
{
    // Created before the load, since the errors and notes counted below are written while the
    // table is read.
    ContentCapture capture;
    // Eight entries give six requirements. The second and third are dropped, so positions shift:
    // the levelling entry is at 3 in the table and at 1 in the list, and the misspelt one is at 7
    // in the table and at 5 in the list.
    Entries entries(R"(requirements = {
        <requirements\required_health> { structure_name = "ebps\x" },
        <requirements\REQUIRED_NONE> {},
        { ui_name = loc(5) },
        <requirements\required_leveling> { level_threshold = 3, attrib_points_category = "Melee",
                                           ui_name = "Be level three" },
        <requirements\required_element> {},
        <requirements\required_element> {},
        <requirements\required_achievement> {},
        <requirements\required_helth> { reason = "display" },
    })");
    const PrerequisiteList list = entries.Load();
    ASSERT_EQ(list.size(), 6u);
    // The template says required_health, but the structure_name value makes it a ratio
    // requirement.
    EXPECT_EQ(list[0]->GetKindBit(), PK_Ratio);
    const auto* leveling = dynamic_cast<const LevelingPrerequisite*>(list[1].get());
    ASSERT_NE(leveling, nullptr);
    EXPECT_EQ(leveling->levelThreshold, 3);
    EXPECT_EQ(leveling->category, AttributePoints::kMelee);
    EXPECT_EQ(leveling->GetUIName().GetText(), u"Be level three");
    // The two equal element entries stay separate, at 2 and 3, as the list size of six shows;
    // loading does not merge repeats.
    EXPECT_EQ(list[2]->GetKindBit(), PK_Element);
    EXPECT_EQ(list[4]->GetKindBit(), 0x80000000u);
    EXPECT_NE(dynamic_cast<const ElementPrerequisite*>(list[2].get()), nullptr);
    EXPECT_EQ(capture.Count("is built later"), 0u);

    // The unknown name still yields an element in the list instead of being dropped. Dropping it
    // would leave one condition fewer and make the whole list easier to meet.
    const auto& typo = *list[5];
    EXPECT_EQ(typo.GetKindBit(), PK_None);
    // The mask matches the entry's own reason, so a check made for another reason passes over this
    // element like over a normal one.
    EXPECT_EQ(typo.GetReasonMask(), Prerequisite::kReasonDisplay);
    EXPECT_FALSE(
        typo.IsSatisfiedByOwner(ConstOwnerPointer(), nullptr, -1, PrerequisiteCaller::kSimulation));
    EXPECT_FALSE(CheckPrerequisiteListForRecord({list[5]}, PrerequisiteRecord{}, 0, -1));
    const auto errors = capture.Matching("ERROR");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sbps\\test"), std::string::npos);
    // The index counts from zero in the table as written, dropped entries included, so it leads to
    // the right place in the data and not to the position in the loaded list.
    EXPECT_NE(errors[0].find("bag.requirements[7]"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("requirements\\required_helth"), std::string::npos);

    // A missing table warns and answers false.
    PrerequisiteList missing{Fixed(true)};
    // The list goes in with one met requirement and comes out empty, so a failed load does not
    // leave earlier contents behind for the caller to use.
    EXPECT_FALSE(LoadPrerequisites(entries.Attributes(), "requirements_lhs", missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(capture.Count("Warning - Trying to load missing requirements requirements_lhs"), 1u);
    // Several template names can share one kind, so a name cannot be recovered from the kind
    // alone.
    EXPECT_EQ(FindPrerequisiteKind("requirements\\required_not_in_knockback")->kind,
              FindPrerequisiteKind("requirements\\required_not_in_building")->kind);
}

// The list checks skip null elements and requirements of other reasons or excluded kinds; the
// expressions combine their lists.
TEST(Requirements, ListChecksAndExpressions)
{
    // Made directly and not through Fixed, because the mask has to be set while the object can
    // still be changed.
    auto unmet = std::make_shared<FixedPrerequisite>(false, std::vector<std::u16string>{u"x"});
    unmet->SetReasonMask(Prerequisite::kReasonDisplay);
    const PrerequisiteList list{nullptr, Fixed(true), unmet};
    // The unmet requirement has mask 2 and the check asks for reason 1. As 2 & 1 is 0 it is
    // skipped, and what remains is met. With -1 in the next check 2 & -1 is 2, so it counts and
    // the list fails.
    EXPECT_TRUE(CheckPrerequisiteListForOwner(list, nullptr, ConstOwnerPointer(), 1));
    EXPECT_FALSE(CheckPrerequisiteListForOwner(list, nullptr, ConstOwnerPointer(), -1));
    // Both fixed requirements are of kind PK_Health, so excluding that kind leaves nothing to
    // check, and a list with nothing to check passes. Excluding PK_Upgrade instead removes
    // neither, and reason 2 reaches the unmet one.
    EXPECT_TRUE(CheckPrerequisiteListForRecord(list, PrerequisiteRecord{}, PK_Health, -1));
    EXPECT_FALSE(CheckPrerequisiteListForRecord(list, PrerequisiteRecord{}, PK_Upgrade, 2));

    // The thresholds 5 and 2 lie on both sides of the record's first level, 3, so "or" and "and"
    // must give different answers for the same two sides. The "xor" entry has empty sides, so its
    // answer depends on the operation alone.
    Entries entries(R"(requirements = {
        <requirements\required_binary_expr> { operation = "or",
            requirements_lhs = { <requirements\required_leveling> { level_threshold = 5 } },
            requirements_rhs = { <requirements\required_leveling> { level_threshold = 2 } } },
        <requirements\required_binary_expr> { operation = "and",
            requirements_lhs = { <requirements\required_leveling> { level_threshold = 5 } },
            requirements_rhs = { <requirements\required_leveling> { level_threshold = 2 } } },
        <requirements\required_binary_expr> { operation = "xor",
            requirements_lhs = {}, requirements_rhs = {} },
        <requirements\required_unary_expr> { operation = "not",
            requirements = { <requirements\required_leveling> { level_threshold = 4 } } },
    })");
    ContentCapture capture;
    const PrerequisiteList expressions = entries.Load();
    ASSERT_EQ(expressions.size(), 4u);
    PrerequisiteRecord record;
    // At level 3 the threshold 5 is unmet and 2 is met: "or" passes and "and" fails. The unknown
    // "xor" fails although it has no requirement that could be unmet. Threshold 4 is unmet, so
    // "not" passes.
    record.level = 3;
    EXPECT_TRUE(expressions[0]->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(expressions[1]->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(expressions[2]->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_TRUE(expressions[3]->IsSatisfiedByRecord(record, -1, nullptr));
    // Level 5 meets threshold 5, so the limit is inclusive. Now both sides of "and" are met, and
    // "not" fails because 5 also reaches 4.
    record.level = 5;
    EXPECT_TRUE(expressions[1]->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(expressions[3]->IsSatisfiedByRecord(record, -1, nullptr));
}

// Failure texts of an "or": the left side's texts, then the or-word, then the right side's texts
// that the left did not name; the joined requirements text stops at its capacity with the mark;
// the collection stops at its limit.
TEST(Requirements, FailureTextsJoinedTextAndCollection)
{
    const RequirementStrings strings;
    auto either = std::make_shared<BinaryExprPrerequisite>();
    either->m_operation = BinaryExprPrerequisite::kOr;
    // The left side gives B and A, which come out sorted as "A, B". The right side gives C and B;
    // B was already named on the left, so C alone follows the or-word. The null element is passed
    // over.
    either->m_left = {nullptr, Fixed(false, {u"B", u"A"})};
    either->m_right = {Fixed(false, {u"C", u"B"})};
    std::vector<LocString> texts;
    bool seen = false;
    bool met = false;
    EXPECT_FALSE(
        BuildRequirementFailureTexts({either}, PrerequisiteRecord{}, 0, -1, &texts, seen, met));
    // The whole expression adds one joined text, not one for each requirement inside it.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].GetText(), u"A, B or C");
    // A null list is allowed and asks for the answer alone.
    EXPECT_FALSE(
        BuildRequirementFailureTexts({either}, PrerequisiteRecord{}, 0, -1, nullptr, seen, met));

    // One side met: nothing to explain.
    either->m_right = {Fixed(true)};
    // Cleared so that the text of the failed check above is not carried into this call.
    texts.clear();
    EXPECT_TRUE(
        BuildRequirementFailureTexts({either}, PrerequisiteRecord{}, 0, -1, &texts, seen, met));

    // One text of 600 characters fits, but two with a separator make 1201 and do not. The text
    // ends with the mark after the first one. The single "z" does not appear either, so building
    // stops at the first text that does not fit and does not look for a shorter one.
    const std::u16string long1(600, u'x');
    const std::u16string long2(600, u'y');
    const auto first = Fixed(false, {long1});
    const auto second = Fixed(false, {long2});
    const auto third = Fixed(false, {u"z"});
    LocString joined;
    BuildRequirementsText({first.get(), second.get(), third.get()}, joined, ConstOwnerPointer());
    EXPECT_EQ(joined.GetText(), u"Needs: " + long1 + u"...");
    // A null element leaves no empty place between separators, and equal texts are both kept,
    // unlike in the failure texts above. The same output object is used again and the long text is
    // gone, so the function replaces what it is given.
    BuildRequirementsText({third.get(), nullptr, third.get()}, joined, ConstOwnerPointer());
    EXPECT_EQ(joined.GetText(), u"Needs: z,z");
    // Without requirements the heading "Needs: " is left out too, so a caller can test for an
    // empty text.
    BuildRequirementsText({}, joined, ConstOwnerPointer());
    EXPECT_TRUE(joined.IsEmpty());

    PrerequisiteList five;
    for (int i = 0; i < 5; ++i)
    {
        five.push_back(Fixed(false, {u"t"}));
    }
    RequirementVector unmet;
    // With a limit of 2 the first two unmet requirements are kept in list order. The result holds
    // plain pointers to the elements of the list, so the list has to outlive it. A limit of -1,
    // used below, means no limit.
    CollectUnmetRequirements(five, nullptr, ConstOwnerPointer(), unmet, 2);
    ASSERT_EQ(unmet.size(), 2u);
    EXPECT_EQ(unmet[0], five[0].get());
    EXPECT_EQ(unmet[1], five[1].get());
    unmet.clear();
    CollectUnmetRequirements(five, nullptr, ConstOwnerPointer(), unmet, -1);
    EXPECT_EQ(unmet.size(), 5u);
}

// The screens' texts: the joiner between accepted requirements, a side the predicate empties
// gives the other side alone, nested expressions are built innermost first, and without a
// predicate every requirement gives its own text; a predicate with texts of its own.
TEST(Requirements, ScreenTextsOfListsAndExpressions)
{
    const RequirementStrings strings;
    // These requirements are unmet throughout; what matters to the text builders is the kind,
    // which the predicate looks at, and the one text.
    const auto kind = [](uint32_t bit, std::u16string text)
    { return std::make_shared<FixedPrerequisite>(false, std::vector{std::move(text)}, bit); };
    const RequirementsTextPredicate& front = GetFrontendRequirementsTextPredicate();
    const ConstOwnerPointer nobody;
    const auto text = [](const LocString& t) { return std::u16string(t.GetText()); };

    LocString out;
    // Three accepted requirements need two joiners. The word comes from the string table, so the
    // result depends on the strings loaded at the top of the test.
    BuildRequirementListText(
        {kind(PK_SquadType, u"A"), kind(PK_SquadType, u"B"), kind(PK_SquadType, u"C")}, out, nobody,
        &front);
    EXPECT_EQ(text(out), u"A plus B plus C");

    BuildBinaryRequirementText(out, BinaryExprPrerequisite::kAnd, nobody, {kind(PK_Upgrade, u"U")},
                               {kind(PK_Health, u"H")}, &front);
    EXPECT_EQ(text(out), u"U");  // the right side is rejected: no "and" format
    // The same two sides without a predicate: the health requirement is no longer rejected, both
    // sides have text and the "and" format applies. The earlier "U" in the output is replaced, not
    // extended.
    BuildBinaryRequirementText(out, BinaryExprPrerequisite::kAnd, nobody, {kind(PK_Upgrade, u"U")},
                               {kind(PK_Health, u"H")}, nullptr);
    EXPECT_EQ(text(out), u"U and H");

    // An expression inside the right side of another one. Its own text, "Y, Z", is made first and
    // then fills the second place of the outer "%1% and %2%". Within it the parts are separated by
    // a comma, and its "or" does not show.
    auto inner = std::make_shared<BinaryExprPrerequisite>();
    inner->m_operation = BinaryExprPrerequisite::kOr;
    inner->m_left = {kind(PK_SquadType, u"Y")};
    inner->m_right = {kind(PK_SquadType, u"Z")};
    BuildBinaryRequirementText(out, BinaryExprPrerequisite::kAnd, nobody, {kind(PK_Upgrade, u"X")},
                               {inner}, &front);
    EXPECT_EQ(text(out), u"X and Y, Z");
    LocString kept(std::u16string_view(u"kept"));
    // Both sides have text and nothing is filtered, so the operation, 7, is the one thing that can
    // keep the output from being written.
    BuildBinaryRequirementText(kept, 7, nobody, {kind(PK_Upgrade, u"X")}, {kind(PK_Upgrade, u"W")},
                               nullptr);
    EXPECT_EQ(text(kept), u"kept");  // an unknown operation leaves the text alone

    // Accepts each requirement but supplies the wording itself. Because HasOwnText is true the
    // builder asks GetText here and the requirements' "H" and "U" do not appear, while the joiner
    // is still added between them.
    class Described final : public RequirementsTextPredicate
    {
    public:
        bool Accepts(const Prerequisite&) const override { return true; }
        bool HasOwnText() const override { return true; }
        LocString GetText(const Prerequisite&, const ConstOwnerPointer&) const override
        {
            return LocString(std::u16string_view(u"d"));
        }
    } described;
    out.Clear();  // the list's text is appended
    BuildRequirementListText({kind(PK_Health, u"H"), kind(PK_Upgrade, u"U")}, out, nobody,
                             &described);
    EXPECT_EQ(text(out), u"d plus d");
    EXPECT_TRUE(IsFrontendRequirementKind(PK_WargearTag));
    EXPECT_FALSE(IsFrontendRequirementKind(PK_Ratio));
}

// A binary expression's failure text: filtered by a predicate on request, and without one built
// once and kept (a copy builds its own).
TEST(Requirements, BinaryFailureTextFilteredAndKept)
{
    const RequirementStrings strings;
    const auto kind = [](uint32_t bit, std::u16string text)
    { return std::make_shared<FixedPrerequisite>(false, std::vector{std::move(text)}, bit); };
    const ConstOwnerPointer nobody;
    BinaryExprPrerequisite both;
    both.m_operation = BinaryExprPrerequisite::kAnd;
    // H is of a kind the front-end predicate rejects; S and U are of kinds it accepts. The
    // filtered and the unfiltered text therefore differ by H alone.
    both.m_left = {kind(PK_Health, u"H"), kind(PK_SquadType, u"S")};
    both.m_right = {kind(PK_Upgrade, u"U")};
    LocString out;
    // The filtered text does not become the kept one: the unfiltered call that follows still names
    // H.
    both.GetFailureTextFiltered(out, nobody, &GetFrontendRequirementsTextPredicate());
    EXPECT_EQ(std::u16string(out.GetText()), u"S and U");
    both.GetFailureText(out, nobody);
    EXPECT_EQ(std::u16string(out.GetText()), u"H, S and U");

    // A change to the operation after the first unfiltered call has no effect on that call's text.
    // Code that sets up an expression has to finish its fields before asking for the failure text.
    both.m_operation = BinaryExprPrerequisite::kOr;
    both.GetFailureText(out, nobody);
    EXPECT_EQ(std::u16string(out.GetText()), u"H, S and U");  // kept
    // The copy takes over the fields but not the kept text, so it is the first to show the changed
    // operation.
    const BinaryExprPrerequisite copy = both;
    copy.GetFailureText(out, nobody);
    EXPECT_EQ(std::u16string(out.GetText()), u"H, S or U");
    both.m_right.clear();
    // The filtered call builds anew even with a null predicate, so it sees the emptied right side
    // at once. One side alone needs no or-word.
    both.GetFailureTextFiltered(out, nobody, nullptr);
    EXPECT_EQ(std::u16string(out.GetText()), u"H, S");
    both.m_operation = BinaryExprPrerequisite::kUnknown;
    // Here an unknown operation ends with an empty output, although it held "H, S" before.
    // BuildBinaryRequirementText differs: it leaves the caller's text as it was.
    both.GetFailureTextFiltered(out, nobody, nullptr);
    EXPECT_TRUE(out.IsEmpty());
}

// The same levelling requirement on a record and on a live owner with the same points: the
// record is checked against discretionary points only, so a category requirement without
// consider_only_discretionary_points fails for the record and passes for the owner.
TEST(Requirements, LevelingRecordAndOwnerDisagreeOnTotalPoints)
{
    InstalledQueries installed;
    World world;
    // A live entity is needed, because a null owner fails a levelling requirement whatever the
    // installed queries answer, as checked further down.
    const ConstOwnerPointer owner(corvanetest::MakeEntity(world));
    LevelingPrerequisite requirement;
    requirement.levelThreshold = 2;
    requirement.category = AttributePoints::kRanged;
    requirement.attribPointsMin = 3;

    // The owner has 4 ranged points in total but just 1 spent. The minimum of 3 lies between them,
    // so the result tells which of the two numbers the check used.
    PrerequisiteOwnerQueries::LevelingPoints points;
    points.level = 2;
    points.total.Set(4, AttributePoints::kRanged);
    points.spent.Set(1, AttributePoints::kRanged);
    installed.queries.points = points;
    AttributePoints recordPoints;
    recordPoints.Set(4, AttributePoints::kRanged);
    PrerequisiteRecord record;
    record.level = 2;
    // The record holds a pointer to the points, so they have to live as long as the record is
    // used.
    record.attributePoints = &recordPoints;

    // Level 2 reaches threshold 2 and the total of 4 reaches the minimum of 3.
    EXPECT_TRUE(
        requirement.IsSatisfiedByOwner(owner, nullptr, -1, PrerequisiteCaller::kSimulation));
    std::vector<LocString> texts;
    EXPECT_FALSE(requirement.IsSatisfiedByRecord(record, -1, &texts));
    EXPECT_EQ(texts.size(), 1u);

    // The flag turns both answers round. The record's 4 discretionary points now count and reach
    // 3, while the owner is measured by its 1 spent point and falls short.
    requirement.considerOnlyDiscretionaryPoints = true;
    EXPECT_TRUE(requirement.IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(requirement.IsSatisfiedByOwner(
        owner, nullptr, -1, PrerequisiteCaller::kSimulation));  // spent + bonus is 1

    // The minimum of 3 and the flag are still set, but without a category they are not looked at,
    // and level 2 is enough.
    requirement.category = AttributePoints::kNone;  // no category: the level alone
    EXPECT_TRUE(
        requirement.IsSatisfiedByOwner(owner, nullptr, -1, PrerequisiteCaller::kSimulation));
    EXPECT_FALSE(requirement.IsSatisfiedByOwner(ConstOwnerPointer(), nullptr, -1,
                                                PrerequisiteCaller::kSimulation));
    // An owner without levelling state fails even when the level is all that is asked; a missing
    // answer is not taken as level 0 or as met.
    installed.queries.points.reset();
    EXPECT_FALSE(
        requirement.IsSatisfiedByOwner(owner, nullptr, -1, PrerequisiteCaller::kSimulation));
    // Names are matched without regard to case, and an unknown word gives kNone, the value that
    // makes a check look at the level alone.
    EXPECT_EQ(ParseAttributeCategory("ENERGY"), AttributePoints::kEnergy);
    EXPECT_EQ(ParseAttributeCategory("luck"), AttributePoints::kNone);
}

// Upgrade counts against the range, is_present turning the answer round, in-progress counts
// only for produce requirements, and the record's completed upgrades.
TEST(Requirements, UpgradeCountsAndRecords)
{
    InstalledQueries installed;
    PropertyBagGroup upgrade("upgrade\\x", "upgrade\\x", 5, 0);  // no bag: no requirements
    upgrade.SetLoadComplete();
    UpgradePrerequisite requirement;
    requirement.upgrade = &upgrade;
    requirement.minCompleted = 1;
    requirement.maxCompleted = 2;
    // Leaves out the upgrade's own requirements, so the rows below depend on the count and the
    // range alone.
    requirement.skipUpgradeRequirementCheck = true;
    // A null owner is enough here: the fake does not look at it and, unlike the levelling check,
    // the upgrade check does not refuse it.
    const ConstOwnerPointer owner;
    // The range 1 to 2 is inclusive at its lower end: 0 fails, 1 passes, and 3 is above it. With
    // isPresent false, 0 is outside the range and so passes. In the last two rows nothing is
    // completed and one is in progress: reason 1 lacks the produce bit 4, the count stays 0 and
    // fails; reason 4 has it, the count is 1 and passes.
    const struct
    {
        int32_t completed;
        int32_t inProgress;
        int32_t reasons;
        bool isPresent;
        bool met;
    } cases[] = {
        {0, 0, -1, true, false}, {1, 0, -1, true, true}, {3, 0, -1, true, false},
        {0, 0, -1, false, true}, {0, 1, 1, true, false}, {0, 1, 4, true, true},
    };
    for (const auto& c : cases)
    {
        installed.queries.completed = c.completed;
        installed.queries.inProgress = c.inProgress;
        requirement.SetReasonMask(c.reasons);
        requirement.isPresent = c.isPresent;
        EXPECT_EQ(
            requirement.IsSatisfiedByOwner(owner, nullptr, -1, PrerequisiteCaller::kSimulation),
            c.met)
            << c.completed << " " << c.inProgress << " " << c.isPresent;
    }
    requirement.isPresent = true;
    PrerequisiteRecord record;
    std::vector<LocString> texts;
    // The record is judged by its own list of completed upgrades, not by the installed queries.
    // Empty, it gives 0, below the minimum of 1, and adds one text; with the group added the count
    // is 1.
    EXPECT_FALSE(requirement.IsSatisfiedByRecord(record, -1, &texts));
    EXPECT_EQ(texts.size(), 1u);
    record.completedUpgrades.push_back(&upgrade);
    EXPECT_TRUE(requirement.IsSatisfiedByRecord(record, -1, &texts));
    // A requirement that names no upgrade counts as met.
    requirement.upgrade = nullptr;
    EXPECT_TRUE(
        requirement.IsSatisfiedByOwner(owner, nullptr, -1, PrerequisiteCaller::kSimulation));
}

// Two upgrades whose requirements name each other: the inner check reports the circle and
// counts as met, so the outer evaluation decides.
TEST(Requirements, CircularUpgradeRequirementsCountAsMetInside)
{
    InstalledQueries installed;
    // The fake gives this count for both upgrades, so the counts are met and the circle is the one
    // thing that could make the check fail.
    installed.queries.completed = 1;
    PropertyBagGroup first("upgrade\\first", "upgrade\\first", 5, 0);
    PropertyBagGroup second("upgrade\\second", "upgrade\\second", 5, 1);
    // Leaves skipUpgradeRequirementCheck at its default, so the other upgrade's own requirements
    // are followed, which is what closes the circle. It stores the group's address, so both groups
    // have to outlive the requirements.
    auto requireOther = [](const PropertyBagGroup& other)
    {
        auto requirement = std::make_shared<UpgradePrerequisite>();
        requirement->upgrade = &other;
        return requirement;
    };
    auto firstBag = std::make_unique<UpgradeBag>();
    // Kept in a variable of its own because the bag is handed over to the group below, while the
    // test still needs this requirement to start from.
    const auto firstNeedsSecond = requireOther(second);
    firstBag->requirements = {firstNeedsSecond};
    auto secondBag = std::make_unique<UpgradeBag>();
    secondBag->requirements = {requireOther(first)};
    // The requirements are put in before the bag is moved into the group, and both groups have
    // their bags before they are marked complete.
    first.AddBag(UpgradeBag::kKey, std::move(firstBag));
    second.AddBag(UpgradeBag::kKey, std::move(secondBag));
    first.SetLoadComplete();
    second.SetLoadComplete();

    ContentCapture capture;
    // The check goes from second's bag to first, from first's bag back to second, and there
    // reports the circle once, naming second. Without that stop the two would call each other
    // without end.
    EXPECT_TRUE(firstNeedsSecond->IsSatisfiedByOwner(ConstOwnerPointer(), nullptr, -1,
                                                     PrerequisiteCaller::kSimulation));
    EXPECT_EQ(capture.Count("UpgradePrerequisites (upgrade\\second) has circular dependency"), 1u);
    EXPECT_TRUE(UpgradeRequirementsComeBackTo(first));
    // With the count at 0 the same check fails, so counting the inner circle as met does not make
    // the whole requirement met.
    installed.queries.completed = 0;  // the outer count decides
    EXPECT_FALSE(firstNeedsSecond->IsSatisfiedByOwner(ConstOwnerPointer(), nullptr, -1,
                                                      PrerequisiteCaller::kSimulation));
}

// A squad-type-and-upgrade entry reads its two parts from their tables; a part that is missing
// or of the wrong kind is an error and the requirement fails closed. The failure-text builder
// takes the squad-type flags from the squad-type part.
TEST(Requirements, SquadTypeAndUpgradeParts)
{
    ContentCapture capture;
    // The first entry is whole, the second has a health requirement in place of the squad type,
    // and the third has no squad_upgrade. The is_present value sits in the nested part, to show
    // that the parts are read with their own settings.
    Entries entries(R"(requirements = {
        <requirements\required_squad_type_and_upgrade> {
            squad_type = <requirements\required_squad_type> {},
            squad_upgrade = <requirements\required_player_upgrade> { is_present = false } },
        <requirements\required_squad_type_and_upgrade> {
            squad_type = <requirements\required_health> {},
            squad_upgrade = <requirements\required_player_upgrade> {} },
        <requirements\required_squad_type_and_upgrade> {
            squad_type = <requirements\required_squad_type> {} },
    })");
    const PrerequisiteList list = entries.Load();
    // The two broken entries stay in the list, so that they can fail; leaving them out would lift
    // the condition.
    ASSERT_EQ(list.size(), 3u);
    const auto* whole = dynamic_cast<const SquadTypeAndUpgradePrerequisite*>(list[0].get());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetKindBit(), PK_SquadTypeAndUpgrade);
    ASSERT_NE(whole->squadType, nullptr);
    EXPECT_EQ(whole->squadType->GetKindBit(), PK_SquadType);
    ASSERT_NE(whole->squadUpgrade, nullptr);
    // The cast is not checked at run time; it relies on the player-upgrade template producing an
    // UpgradePrerequisite.
    EXPECT_FALSE(static_cast<const UpgradePrerequisite&>(*whole->squadUpgrade).isPresent);
    EXPECT_EQ(capture.Count("Either the required squad or required upgrade couldn't be loaded"),
              2u);
    // Starts after the whole entry and checks the broken ones on both paths, since owner and
    // record are separate methods that each have to fail closed.
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_FALSE(list[i]->IsSatisfiedByOwner(ConstOwnerPointer(), nullptr, -1,
                                                 PrerequisiteCaller::kSimulation))
            << i;
        EXPECT_FALSE(list[i]->IsSatisfiedByRecord(PrerequisiteRecord{}, -1, nullptr)) << i;
    }

    // A met squad type with an unmet upgrade: the squad type counts as seen and met, and the
    // upgrade's text explains the failure.
    const RequirementStrings strings;
    auto both = std::make_shared<SquadTypeAndUpgradePrerequisite>();
    both->squadType =
        std::make_shared<FixedPrerequisite>(true, std::vector<std::u16string>{}, PK_SquadType);
    both->squadUpgrade = Fixed(false, {u"needs the upgrade"});
    std::vector<LocString> texts;
    bool seen = false;
    bool met = false;
    EXPECT_FALSE(
        BuildRequirementFailureTexts({both}, PrerequisiteRecord{}, 0, -1, &texts, seen, met));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(met);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].GetText(), u"needs the upgrade");
    // An entry without its squad-type part still counts as seen, but not as met. The flag met was
    // true from the call before, so the builder also sets it back to false and does not merely
    // raise it.
    both->squadType = nullptr;
    texts.clear();
    BuildRequirementFailureTexts({both}, PrerequisiteRecord{}, 0, -1, &texts, seen, met);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(met);
}

// A wargear blueprint's requirements against a record: missing arguments, a group that is no
// wargear and a wargear group without its bag answer false without stopping; a failure with a
// text list gets the texts sorted and without repeats.
TEST(Requirements, WargearRequirementsForRecord)
{
    const RequirementStrings strings;
    PropertyBagGroup squad("sbps\\squad", "sbps\\squad", 1, 0);
    squad.SetLoadComplete();
    PropertyBagGroup notWargear("upgrade\\x", "upgrade\\x", 5, 0);
    notWargear.SetLoadComplete();
    PropertyBagGroup bagless("wargear\\bagless", "wargear\\bagless", 21, 1);
    bagless.SetLoadComplete();
    PropertyBagGroup wargear("wargear\\blade", "wargear\\blade", 21, 2);
    auto bag = std::make_unique<Wargear>();
    // Taken before ownership moves to the group, so the requirements can be filled in later. It
    // stays valid only as long as the group keeps the bag.
    Wargear* requirements = bag.get();
    wargear.AddBag(Wargear::kKey, std::move(bag));
    wargear.SetLoadComplete();

    const std::vector<const PropertyBagGroup*> held[3];
    std::vector<LocString> texts;
    // One fault per row with the other arguments valid, so a row can fail for one reason only:
    // three missing arguments, a group of another type, and a wargear group without a bag.
    const struct
    {
        const PropertyBagGroup* wargear;
        const PropertyBagGroup* effective;
        const PropertyBagGroup* base;
    } refused[] = {
        {nullptr, &squad, &squad},     {&wargear, nullptr, &squad}, {&wargear, &squad, nullptr},
        {&notWargear, &squad, &squad}, {&bagless, &squad, &squad},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(CheckWargearRequirementsForRecord(c.wargear, c.effective, &texts, c.base, 0,
                                                       nullptr, held, 0));
    }
    // A refusal adds no text, so a caller can get false together with an empty list and must not
    // rely on having something to show.
    EXPECT_TRUE(texts.empty());

    // With the same arguments and a bag that has no requirements the answer is true, so the
    // refusals above come from the changed argument.
    EXPECT_TRUE(
        CheckWargearRequirementsForRecord(&wargear, &squad, &texts, &squad, 0, nullptr, held, 0));
    // The texts arrive as b, a, b. Sorted they are a, b, b, and without the repeat a, b. The met
    // requirement adds nothing.
    requirements->requirements = {Fixed(false, {u"b", u"a"}), Fixed(false, {u"b"}), Fixed(true)};
    EXPECT_FALSE(
        CheckWargearRequirementsForRecord(&wargear, &squad, nullptr, &squad, 0, nullptr, held, 0));
    EXPECT_FALSE(
        CheckWargearRequirementsForRecord(&wargear, &squad, &texts, &squad, 0, nullptr, held, 0));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].GetText(), u"a");
    EXPECT_EQ(texts[1].GetText(), u"b");
    // Excluded kinds are not checked.
    texts.clear();
    // The three requirements have the default kind PK_Health, so excluding it leaves none to check
    // and the same bag now passes.
    EXPECT_TRUE(CheckWargearRequirementsForRecord(&wargear, &squad, &texts, &squad, 0, nullptr,
                                                  held, PK_Health));
}
