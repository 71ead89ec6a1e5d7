/*
 * Checks how a planet is built from its Lua definition, then updated from a saved profile or a
 * binary record, written back and checksummed. The definition has to be loaded first, because both
 * readers only update locations that already exist and find them by ID, ignoring letter case.
 * PlanetBytes turns a whole planet into a string, which lets tests compare every written field at
 * once. RecordWriter makes the old, broken or oversized records that a planet would not write
 * itself. The last test looks up locations across the planets of a CampaignState.
 */
#include "game/gamemod/campaign/campaignplanet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "support/contentcapture.h"

namespace
{
// A location that tells which of its planet's locations were still there when it went.
class WatchedLocation : public CampaignLocation
{
public:
    // The vector is held by reference and written to in the destructor, so it must outlive the
    // planet that owns this location.
    WatchedLocation(CampaignPlanet* planet, std::vector<size_t>& seen)
        : CampaignLocation(planet), m_seen(seen)
    {
    }
    // The base part is still alive here, so GetParent() can be used. Reading the parent's vector
    // works only if the planet releases its locations before that vector itself is torn down.
    ~WatchedLocation() override { m_seen.push_back(GetParent()->locations.size()); }

private:
    std::vector<size_t>& m_seen;
};

TEST(CampaignPlanetTest, NewPlanetIsStarVisibleWithEmptyTexts)
{
    const CampaignPlanet planet;
    EXPECT_TRUE(planet.starVisible);
    EXPECT_FALSE(planet.visible);
    EXPECT_EQ(planet.vyrmidRating, 0);
    EXPECT_EQ(planet.visitCount, 0);
    EXPECT_TRUE(planet.locations.empty());
    // IDs and paths are character buffers, so an empty one starts with the terminator.
    EXPECT_EQ(planet.id[0], '\0');
    EXPECT_EQ(planet.campaignIconPath[0], '\0');
    EXPECT_EQ(planet.briefingImagePath[0], '\0');
    for (const LocString* text :
         {&planet.GetName(), &planet.GetSectorType(), &planet.GetGridId(), &planet.GetPopulation()})
    {
        EXPECT_TRUE(text->IsEmpty());
    }
    EXPECT_EQ(&planet.GetGridId(), &planet.gridId);  // the text itself, no copy
}

TEST(CampaignPlanetTest, DestructionSkipsANullLocation)
{
    // Declared outside the inner block, so it is still there when the planet and its locations go.
    std::vector<size_t> seen;
    {
        CampaignPlanet planet;
        planet.locations.push_back(std::make_unique<WatchedLocation>(&planet, seen));
        // The null sits between two real locations, so stopping at it would leave one note instead
        // of two. Each note is 3 because the null counts as an entry and the vector does not
        // shrink while its locations go.
        planet.locations.push_back(nullptr);
        planet.locations.push_back(std::make_unique<WatchedLocation>(&planet, seen));
    }
    // Both went in table order while the planet's vector still stood.
    EXPECT_EQ(seen, (std::vector<size_t>{3, 3}));
}

// The sample data has this blueprint, so the first stratagem of "ridge" resolves to it.
constexpr const char* kStrategicPoint = "ebps\\neutral\\strategic_point";

// Two locations: "ridge" with every key, "hollow" with the least.
constexpr const char* kPlanets = R"(
planets = {
  {
    id = "Cinder", campaign_icon_path = "icons/cinder", briefing_location_image_file_path = "b/cinder",
    locations = {
      {
        id = "Ridge", banner_image_file_path = "banners/ridge", initially_locked = true,
        maps = { "data:maps/campaign/ash_fields_xp2", 7, "data:maps/campaign/ember_crossing_xp2" },
        stratagems = {
          { ebp = "ebps\\neutral\\strategic_point", owner = "ENEMY" },
          { owner = "self" },
          { ebp = "ebps\\neutral\\no_such_point" },
        },
        target_completion_seconds = 900,
        vyrmid_weather_thresholds = { lvl_01_bound = 10, lvl_02_bound = 20 },
        weather_postfixes = { "_dusk", "_storm" },
        planet_state_ui_type = "ANIMATED",
        stratagems_ui_visible = false,
      },
      {
        id = "Hollow", planet_state_ui_type = "sideways",
      },
    },
  },
}
)";

// Runs the Lua text as data; the planet entry `index` of "planets" is then read.
void LoadPlanetDefinition(CampaignPlanet& planet, const char* text, int index = 1)
{
    // The Lua state is gone when this returns, so whatever the tests read afterwards must have
    // been copied into the planet. A failing ASSERT ends only this helper, and the calling test
    // runs on.
    Velloc state("", false);
    ASSERT_TRUE(VellocSave::LoadLuaText(state, text, "planets.lua"));
    ASSERT_TRUE(state.PushTable("planets"));
    // Lua tables count from 1. The pushed entry is what LoadDefinition then reads from the state.
    ASSERT_TRUE(state.PushTable(index));
    CampaignPlanet::LoadDefinition(state, planet);
}

// The profile entry of the planet, as campaign.lua lists it.
void LoadPlanetProfile(CampaignPlanet& planet, const char* text)
{
    Velloc state("", false);
    ASSERT_TRUE(VellocSave::LoadLuaText(state, text, "campaign.lua"));
    // Here the entry is a global table named "planet", not an element of a list as in the
    // definition.
    ASSERT_TRUE(state.PushTable("planet"));
    CampaignPlanet::LoadProfile(state, planet, "");
}

std::string PlanetBytes(const CampaignPlanet& planet)
{
    fs::RamStream stream;
    // The check is an EXPECT because gtest allows the fatal kind only in functions that return
    // void.
    EXPECT_TRUE(stream.Open(256));
    fs::ByteStreamAdapter out(stream);
    CampaignPlanet::WriteBinary(out, planet);
    // The length is passed along because a record contains zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

// Reads `bytes` into the planet; `consumed` tells how far the reader went.
bool ReadPlanet(CampaignPlanet& planet, std::string_view bytes, size_t* consumed = nullptr)
{
    fs::RamStream stream;
    // The stream is attached to the caller's bytes, which must stay alive until the read is done.
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::ByteStreamAdapter in(stream);
    const bool read = CampaignPlanet::ReadBinary(in, planet, "");
    // The position is reported after a refused read as well as after a good one.
    if (consumed != nullptr)
    {
        *consumed = static_cast<size_t>(stream.Tell());
    }
    return read;
}

// Hand-made records for the reader's versions and limits.
class RecordWriter
{
public:
    // By the time this body runs the adapter already refers to the stream, so opening the stream
    // here is enough to make the writer ready.
    RecordWriter() { EXPECT_TRUE(m_stream.Open(256)); }
    // Each call returns the writer itself, so a record can be written as one chain in the order of
    // its fields.
    RecordWriter& Int(int32_t value)
    {
        m_out.WriteInt32(value);
        return *this;
    }
    RecordWriter& Bool(bool value)
    {
        m_out.WriteBool(value);
        return *this;
    }
    RecordWriter& Text(std::string_view text)
    {
        m_out.WriteString(text);
        return *this;
    }
    // A location record without a mission.
    RecordWriter& Location(bool locked, std::initializer_list<int32_t> defendCounts,
                           int32_t deployCount, bool discovered)
    {
        // A location record starts with its version, the locked flag, the flag for a mission and
        // the number of stratagems. The location's ID is not part of it and has to be written
        // before it.
        Int(1).Bool(locked).Bool(false).Int(static_cast<int32_t>(defendCounts.size()));
        for (const int32_t count : defendCounts)
        {
            // Every stratagem is saved as owned by self, threatened and last changed on date 4.
            // Only the defend count differs, so the tests can tell by it which saved entry reached
            // which stratagem.
            Text("self").Bool(true).Int(4).Int(count);
        }
        return Int(deployCount).Bool(discovered);
    }
    std::string Bytes() const
    {
        return std::string(reinterpret_cast<const char*>(m_stream.GetBuffer()),
                           m_stream.GetBufferLength());
    }

private:
    // The stream must stay above the adapter, whose initialiser refers to it: members are
    // constructed in the order of declaration.
    fs::RamStream m_stream;
    fs::ByteStreamAdapter m_out{m_stream};
};

class CampaignPlanetDataTest : public ::testing::Test
{
protected:
    // The definitions name blueprints, and those can be found only once the sample data is loaded.
    void SetUp() override { ASSERT_TRUE(m_sample.IsLoaded()); }

    testsupport::SampleCampaignData m_sample;
};

TEST_F(CampaignPlanetDataTest, DefinitionReadsEveryKeyAndReportsWhatIsMissing)
{
    // The capture must exist before the definition is loaded, or the messages counted at the end
    // would be missed.
    testsupport::ContentCapture content;
    CampaignPlanet planet;
    LoadPlanetDefinition(planet, kPlanets);

    EXPECT_EQ(CampaignTextView(planet.id), "Cinder");
    EXPECT_EQ(CampaignTextView(planet.campaignIconPath), "icons/cinder");
    EXPECT_STREQ(planet.GetBriefingImagePath(), "b/cinder");
    EXPECT_TRUE(planet.IsStarVisible());  // no star_visible key
    EXPECT_FALSE(planet.IsVisible());
    ASSERT_EQ(planet.locations.size(), 2u);

    const CampaignLocation& ridge = *planet.locations[0];
    EXPECT_EQ(ridge.GetParent(), &planet);
    EXPECT_EQ(CampaignTextView(ridge.id), "Ridge");
    EXPECT_EQ(CampaignTextView(ridge.bannerImagePath), "banners/ridge");
    EXPECT_TRUE(ridge.IsLocked());
    ASSERT_EQ(ridge.maps.size(), 2u);  // the number entry is no map
    EXPECT_EQ(CampaignTextView(ridge.maps[0]), "data:maps/campaign/ash_fields_xp2");
    EXPECT_STREQ(ridge.GetMapPath(), "data:maps/campaign/ash_fields_xp2");
    EXPECT_EQ(ridge.targetCompletionSeconds, 900);
    EXPECT_EQ(ridge.weatherThresholds, (std::vector<int32_t>{10, 20}));
    ASSERT_EQ(ridge.weatherPostfixes.size(), 2u);
    EXPECT_EQ(CampaignTextView(ridge.weatherPostfixes[1]), "_storm");
    EXPECT_EQ(ridge.planetStateDisplayKind, PLANET_STATE_ANIMATED);
    EXPECT_FALSE(ridge.stratagemsShown);
    // Two postfixes are loaded, but loading does not choose one of them.
    EXPECT_EQ(ridge.chosenPostfixIndex, -1);

    // Entries without a usable blueprint keep their place in the list. The binary record matches
    // stratagems by position, so dropping one would shift those after it.
    ASSERT_EQ(ridge.GetStratagemCount(), 3);
    ASSERT_NE(ridge.stratagems[0].m_PBG, nullptr);
    EXPECT_EQ(ridge.stratagems[0].m_PBG->GetFilename(), kStrategicPoint);
    EXPECT_EQ(ridge.stratagems[0].m_Owner, OWNER_ENEMY);
    EXPECT_EQ(ridge.stratagems[1].m_PBG, nullptr);
    EXPECT_EQ(ridge.stratagems[1].m_Owner, OWNER_SELF);
    EXPECT_EQ(ridge.stratagems[2].m_PBG, nullptr);  // the name does not resolve
    // The third entry gives no owner, and neutral is what is used then.
    EXPECT_EQ(ridge.stratagems[2].m_Owner, OWNER_NEUTRAL);

    const CampaignLocation& hollow = *planet.locations[1];
    EXPECT_FALSE(hollow.IsLocked());
    EXPECT_EQ(hollow.GetMapPath(), nullptr);
    // A missing table gives two zeros, not an empty list. The difference matters for the weather:
    // at rating 0 two zeros mean none, while an empty list means heavy.
    EXPECT_EQ(hollow.weatherThresholds, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(hollow.planetStateDisplayKind, PLANET_STATE_SIMPLE);
    EXPECT_TRUE(hollow.stratagemsShown);

    // Two entries end up without a blueprint, yet this message appears only once.
    EXPECT_EQ(content.Count("A Stratagem entry is missing a valid ebp field."), 1u);
    EXPECT_EQ(content.Count("A Stratagem entry is missing a valid owner field."), 1u);
    EXPECT_EQ(content.Count("Missing vyrmid_weather_thresholds table"), 1u);
    // The message names the location that lacks the table, and "ridge" has one.
    EXPECT_EQ(content.Matching("Missing vyrmid_weather_thresholds table")[0].find("Hollow") !=
                  std::string::npos,
              true);
    // "Hollow" is open, so the planet is open although "ridge" is locked.
    EXPECT_FALSE(planet.IsLocked());
}

TEST(CampaignPlanetTest, DisplayKindsAndOwnersIgnoreLetterCase)
{
    // Each text goes to both parsers. A word known to only one of them gives the default of the
    // other, simple or neutral, as does the empty text.
    const struct
    {
        const char* text;
        int32_t displayKind;
        int32_t owner;
    } cases[] = {
        {"animated", PLANET_STATE_ANIMATED, OWNER_NEUTRAL},
        {"ANIMATED", PLANET_STATE_ANIMATED, OWNER_NEUTRAL},
        {"Unique_And_Animated", PLANET_STATE_UNIQUE_AND_ANIMATED, OWNER_NEUTRAL},
        {"Self", PLANET_STATE_SIMPLE, OWNER_SELF},
        {"ENEMY", PLANET_STATE_SIMPLE, OWNER_ENEMY},
        {"", PLANET_STATE_SIMPLE, OWNER_NEUTRAL},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ParsePlanetStateDisplayKind(c.text), c.displayKind) << c.text;
        EXPECT_EQ(ParseStratagemOwner(c.text), c.owner) << c.text;
    }
    EXPECT_STREQ(GetStratagemOwnerName(OWNER_ENEMY), "enemy");
    // A number that matches no owner gives the neutral name.
    EXPECT_STREQ(GetStratagemOwnerName(7), "neutral");
}

TEST(CampaignPlanetTest, WeatherLevelFollowsTheVyrmidRating)
{
    // The level is the position of the first threshold the rating does not exceed: 11 is above 10
    // but not above 20, so the level is light. A rating above all thresholds is heavy, and so is
    // any rating when the list is empty, since nothing holds it back.
    const struct
    {
        std::vector<int32_t> thresholds;
        int32_t rating;
        int32_t level;
    } cases[] = {
        {{0, 0}, 0, VYRMID_WEATHER_NONE},  // no thresholds table
        {{0, 0}, 1, VYRMID_WEATHER_HEAVY},
        {{10, 20}, 10, VYRMID_WEATHER_NONE},  // equal to the first
        {{10, 20}, 11, VYRMID_WEATHER_LIGHT},
        {{10, 20}, 20, VYRMID_WEATHER_LIGHT},
        {{10, 20}, 21, VYRMID_WEATHER_HEAVY},
        {{10, 20}, -5, VYRMID_WEATHER_NONE},
        {{}, 0, VYRMID_WEATHER_HEAVY},
        {{1, 2, 3, 4}, 4, VYRMID_WEATHER_HEAVY},  // a fourth threshold is still heavy
    };
    for (const auto& c : cases)
    {
        CampaignPlanet planet;
        CampaignLocation location(&planet);
        location.weatherThresholds = c.thresholds;
        planet.vyrmidRating = c.rating;
        EXPECT_EQ(GetVyrmidWeatherLevel(location, planet), c.level) << c.rating;
    }
}

TEST(CampaignPlanetTest, LockedWhenEveryLocationIs)
{
    CampaignPlanet planet;
    // A planet without locations has none that is open, so it counts as locked.
    EXPECT_TRUE(planet.IsLocked());  // no locations
    planet.locations.push_back(std::make_unique<CampaignLocation>(&planet));
    planet.locations.push_back(std::make_unique<CampaignLocation>(&planet));
    planet.locations[0]->locked = true;
    EXPECT_FALSE(planet.IsLocked());
    planet.locations[1]->locked = true;
    EXPECT_TRUE(planet.IsLocked());
    // Neither location has a mission, so the count is zero, and asking for the first mission gives
    // null.
    EXPECT_EQ(planet.GetMissionCount(), 0);
    EXPECT_EQ(planet.GetMission(0), nullptr);
}

TEST_F(CampaignPlanetDataTest, ProfileAppliesSavedStratagemsByBlueprintName)
{
    CampaignPlanet planet;
    LoadPlanetDefinition(planet, kPlanets);
    // A saved defend count is added to the one already held. Starting from zero makes the 3
    // expected below the saved number alone.
    planet.locations[0]->stratagems[0].m_DefendCount = 0;
    testsupport::ContentCapture content;
    LoadPlanetProfile(planet, R"(
planet = {
  id = "cinder", visible = true, star_visible = false, vyrmid_rating = 14, visit_count = 2,
  locations = {
    { id = "NoSuchPlace", locked = true },
    { id = "ridge", locked = false, deploy_count = 5, is_discovered = true,
      stratagems = {
        { ebp = "EBPS\\Neutral\\Strategic_Point", owner = "self", threatened = true,
          last_owner_change_date = 6, defend_count = 3 },
        { ebp = "ebps\\neutral\\unknown", owner = "enemy", threatened = false,
          last_owner_change_date = 1, defend_count = 1 },
      },
    },
  },
}
)");
    EXPECT_TRUE(planet.IsVisible());
    EXPECT_FALSE(planet.IsStarVisible());
    EXPECT_EQ(planet.vyrmidRating, 14);
    EXPECT_EQ(planet.visitCount, 2);
    const CampaignLocation& ridge = *planet.locations[0];
    EXPECT_FALSE(ridge.IsLocked());
    EXPECT_EQ(ridge.deployCount, 5);
    EXPECT_TRUE(ridge.discovered);
    EXPECT_EQ(ridge.stratagems[0].m_Owner, OWNER_SELF);
    EXPECT_TRUE(ridge.stratagems[0].m_Threatened);
    EXPECT_EQ(ridge.stratagems[0].m_LastOwnershipChangeDate, 6);
    EXPECT_EQ(ridge.stratagems[0].m_DefendCount, 3);
    // Only the matching stratagem changed; the other entry matched nothing.
    EXPECT_EQ(ridge.stratagems[1].m_Owner, OWNER_SELF);
    EXPECT_EQ(ridge.stratagems[2].m_Owner, OWNER_NEUTRAL);
    EXPECT_FALSE(planet.locations[1]->IsLocked());  // the unknown id changed nothing
    // Neither the unknown location nor the unknown blueprint is reported; both are passed over in
    // silence.
    EXPECT_EQ(content.Count(), 0u);

    // A negative saved defend count adds nothing; missing keys are each reported.
    LoadPlanetProfile(planet, R"(
planet = { locations = { { id = "Ridge", stratagems = {
  { ebp = "ebps\\neutral\\strategic_point", owner = "enemy", threatened = false,
    last_owner_change_date = 8, defend_count = -4 },
  { ebp = "ebps\\neutral\\strategic_point" },
} } } }
)");
    EXPECT_EQ(ridge.stratagems[0].m_DefendCount, 3);
    EXPECT_EQ(ridge.stratagems[0].m_Owner, OWNER_ENEMY);  // the second entry kept "enemy"
    // The first entry had set date 8. The second lacks the key, which puts the date back to 0
    // although the owner is kept.
    EXPECT_EQ(ridge.stratagems[0].m_LastOwnershipChangeDate, 0);
    // The second entry leaves out owner, threatened, last_owner_change_date and defend_count,
    // which makes four messages.
    EXPECT_EQ(content.Count("campaign.lua"), 4u);
    EXPECT_EQ(content.Count("missing a valid defend_count field"), 1u);
}

TEST_F(CampaignPlanetDataTest, ProfileWithoutTheFlagsKeepsTheDefinition)
{
    CampaignPlanet planet;
    LoadPlanetDefinition(planet, kPlanets);
    // Only the ID is given, so each value checked below must be the one from the definition,
    // including the lock of "ridge".
    LoadPlanetProfile(planet, "planet = { id = 'cinder' }");
    EXPECT_FALSE(planet.IsVisible());
    EXPECT_TRUE(planet.IsStarVisible());
    EXPECT_TRUE(planet.locations[0]->IsLocked());
}

TEST_F(CampaignPlanetDataTest, BinaryRecordRoundTripsAndRefusesBadInput)
{
    CampaignPlanet planet;
    LoadPlanetDefinition(planet, kPlanets);
    // These values differ from those a definition gives, so a field lost on the way would show in
    // the comparison.
    planet.vyrmidRating = 12;
    planet.visitCount = 3;
    planet.visible = true;
    planet.starVisible = false;
    CampaignLocation& ridge = *planet.locations[0];
    ridge.deployCount = 2;
    ridge.discovered = true;
    // The arguments are the owner, the date of the last change, the threatened flag and the defend
    // count.
    ridge.stratagems[0].ApplySaved(OWNER_SELF, 9, true, 4);
    const std::string bytes = PlanetBytes(planet);

    CampaignPlanet copy;
    LoadPlanetDefinition(copy, kPlanets);
    // The bytes of a planet straight from the definition, taken before anything is read into it.
    // The refused reads below are measured against them.
    const std::string fresh = PlanetBytes(copy);
    size_t consumed = 0;
    ASSERT_TRUE(ReadPlanet(copy, bytes, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    // Writing the copy out again compares every field of the record, not just those named in the
    // test.
    EXPECT_EQ(PlanetBytes(copy), bytes);
    EXPECT_EQ(copy.locations[0]->stratagems[0].m_DefendCount, 4);

    // Every shorter prefix is refused and changes nothing.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // Each length gets its own planet, so a change made by one refused read cannot hide in the
        // next.
        CampaignPlanet target;
        LoadPlanetDefinition(target, kPlanets);
        EXPECT_FALSE(ReadPlanet(target, std::string_view(bytes).substr(0, length))) << length;
        // A record cut off at its last byte must leave the planet as untouched as an empty one, so
        // nothing may be applied before the whole record has been read.
        EXPECT_EQ(PlanetBytes(target), fresh) << length;
    }
    // Garbage: versions unknown, counts beyond what remains.
    const std::string garbage[] = {
        RecordWriter().Int(3).Int(0).Int(1).Int(1).Bool(true).Bool(true).Bytes(),
        RecordWriter().Int(0).Int(0).Int(1).Int(1).Bytes(),
        RecordWriter().Int(2).Int(100000).Int(1).Int(1).Bool(true).Bool(true).Bytes(),
        RecordWriter().Int(2).Int(-1).Int(1).Int(1).Bool(true).Bool(true).Bytes(),
        RecordWriter().Int(2).Int(1).Text("ridge").Int(2).Bytes(),
    };
    // The first two inputs have planet versions 3 and 0, the next two have location counts of
    // 100000 and -1, and the last has a good planet header but a location of version 2.
    for (const std::string& input : garbage)
    {
        CampaignPlanet target;
        LoadPlanetDefinition(target, kPlanets);
        EXPECT_FALSE(ReadPlanet(target, input));
        EXPECT_EQ(PlanetBytes(target), fresh);
    }
}

TEST_F(CampaignPlanetDataTest, VersionOneRecordKeepsTheVisibility)
{
    CampaignPlanet planet;
    LoadPlanetDefinition(planet, kPlanets);
    // Both flags are the opposite of what the definition gives, so a reader that reset them to
    // defaults would be noticed.
    planet.visible = true;
    planet.starVisible = false;
    // Version 1 holds the version, the number of locations, the rating and the visit count, and
    // ends there.
    const std::string v1 = RecordWriter().Int(1).Int(0).Int(7).Int(1).Bytes();
    ASSERT_TRUE(ReadPlanet(planet, v1));
    EXPECT_EQ(planet.vyrmidRating, 7);
    EXPECT_EQ(planet.visitCount, 1);
    EXPECT_TRUE(planet.visible);
    EXPECT_FALSE(planet.starVisible);
    // Version 2 adds the two flags, visible first and star visible second.
    const std::string v2 =
        RecordWriter().Int(2).Int(0).Int(7).Int(1).Bool(false).Bool(true).Bytes();
    ASSERT_TRUE(ReadPlanet(planet, v2));
    EXPECT_FALSE(planet.visible);
    EXPECT_TRUE(planet.starVisible);
}

TEST_F(CampaignPlanetDataTest, UnknownLocationAndExcessStratagemsAreReadAndDropped)
{
    CampaignPlanet planet;
    LoadPlanetDefinition(planet, kPlanets);
    testsupport::ContentCapture content;
    // "Lost Vale" is not in the definition, and "RIDGE" brings five stratagems for a location that
    // defines three.
    const std::string bytes = RecordWriter()
                                  .Int(2)
                                  .Int(2)
                                  .Text("Lost Vale")
                                  .Location(true, {1}, 4, true)
                                  .Text("RIDGE")
                                  .Location(false, {2, -1, 3, 5, 6}, 3, true)
                                  .Int(5)
                                  .Int(6)
                                  .Bool(true)
                                  .Bool(true)
                                  .Int(0x5EED)  // what follows the record
                                  .Bytes();
    size_t consumed = 0;
    ASSERT_TRUE(ReadPlanet(planet, bytes, &consumed));
    // The four bytes left are the last Int. The dropped location and the two extra stratagems must
    // still be read to their end, or the rating and visit count would be taken from the wrong
    // place.
    EXPECT_EQ(consumed, bytes.size() - 4);  // in step: the next value is untouched
    const CampaignLocation& ridge = *planet.locations[0];
    EXPECT_FALSE(ridge.IsLocked());
    EXPECT_EQ(ridge.deployCount, 3);
    // The extra entries are not appended; the definition alone decides how many stratagems there
    // are.
    ASSERT_EQ(ridge.GetStratagemCount(), 3);
    // The record carries no blueprint names, so saved entries go to the stratagems by position,
    // unlike in the Lua profile.
    EXPECT_EQ(ridge.stratagems[0].m_DefendCount, 2);
    EXPECT_EQ(ridge.stratagems[1].m_DefendCount, 0);  // negative: nothing added
    EXPECT_EQ(ridge.stratagems[2].m_DefendCount, 3);
    EXPECT_EQ(ridge.stratagems[2].m_Owner, OWNER_SELF);
    EXPECT_EQ(ridge.stratagems[2].m_LastOwnershipChangeDate, 4);
    EXPECT_FALSE(planet.locations[1]->discovered);  // the lost location reached nothing
    EXPECT_EQ(planet.vyrmidRating, 5);
    EXPECT_EQ(content.Count("contains a location (Lost Vale) for planet Cinder"), 1u);
    // One message for each of the two entries beyond the third.
    EXPECT_EQ(content.Count("more stratagems than are statically defined for this location "
                            "(Ridge)"),
              2u);
}

// The keyed entries' names in order.
std::vector<std::string> ChecksumNames(const CampaignPlanet& planet)
{
    CRCBlock block;
    CampaignPlanet::AddToChecksum(planet, block);
    std::vector<std::string> names;
    // Walks the block's linked list in the order the entries were added. Comments get a leading #
    // so that they cannot be mistaken for a keyed entry of the same text, and other kinds of entry
    // are left out.
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
        {
            names.emplace_back(keyed->GetName());
        }
        else if (const auto* comment = dynamic_cast<const commentCRCEntry*>(e))
        {
            names.push_back("#" + comment->GetText());
        }
    }
    return names;
}

TEST_F(CampaignPlanetDataTest, ChecksumLabelsFollowTheRecord)
{
    CampaignPlanet planet;
    LoadPlanetDefinition(planet, R"(
planets = { { id = "Cinder", locations = { { id = "Ridge",
  stratagems = { { ebp = "ebps\\neutral\\strategic_point", owner = "self" } },
  vyrmid_weather_thresholds = {} } } } }
)");
    // The list fixes both the labels and their order: location entries come first, with the
    // stratagems inside them, and the planet's own values follow. A field added, renamed or moved
    // in the checksum has to be changed here too.
    const std::vector<std::string> expected = {"#Cinder",         "Locations",
                                               "Count",           "#Ridge",
                                               "mission",         "#No mission.",
                                               "m_Locked",        "Stratagems",
                                               "Count",           "#ebps\\neutral\\strategic_point",
                                               "m_PBG",           "m_Owner",
                                               "m_Threatened",    "m_LastOwnershipChangeDate",
                                               "m_DefendCount",   "m_DeployCount",
                                               "m_bIsDiscovered", "m_VyrmidRating",
                                               "m_VisitCount",    "m_IsVisible",
                                               "m_StarVisible"};
    std::vector<std::string> names = ChecksumNames(planet);
    // Section ends carry no name of their own.
    std::erase(names, std::string());
    EXPECT_EQ(names, expected);

    CampaignPlanet changed;
    LoadPlanetDefinition(changed, R"(planets = { { id = "Cinder", locations = { { id = "Ridge",
  stratagems = { { ebp = "ebps\\neutral\\strategic_point", owner = "enemy" } },
  vyrmid_weather_thresholds = {} } } } })");
    // The two planets differ only in the owner of their one stratagem, and that alone must change
    // the value.
    CRCBlock a;
    CRCBlock b;
    CampaignPlanet::AddToChecksum(planet, a);
    CampaignPlanet::AddToChecksum(changed, b);
    EXPECT_NE(a.GetCRCValue(), b.GetCRCValue());
}

TEST_F(CampaignPlanetDataTest, LocationsAreFoundOverEveryPlanetAndCounted)
{
    testsupport::CampaignDataFolder data;
    // The folder name matches the "tc" passed to LoadCampaignPlanets. "Ridge" appears on both
    // planets in different case, so the search has two candidates.
    data.Write("campaign/tc/planets.lua", R"(
planets = {
  { id = "Cinder", locations = { { id = "Ridge", stratagems = {
      { ebp = "ebps\\neutral\\strategic_point", owner = "self" },
      { ebp = "ebps\\neutral\\strategic_point", owner = "enemy" },
      { ebp = "ebps\\neutral\\strategic_point", owner = "self" } } } } },
  { id = "Slate", locations = { { id = "Quarry" }, { id = "ridge" } } },
}
)");
    CampaignState state(nullptr, nullptr, true);
    state.LoadCampaignPlanets("tc");
    ASSERT_EQ(state.GetPlanetCount(), 2);

    const CampaignLocation* quarry = FindLocationById("QUARRY", state);
    ASSERT_NE(quarry, nullptr);
    EXPECT_EQ(quarry->GetParent(), state.GetPlanet(1));
    const CampaignLocation* ridge = FindLocationById("ridge", state);
    ASSERT_NE(ridge, nullptr);
    EXPECT_EQ(ridge->GetParent(), state.GetPlanet(0));  // the first planet's wins
    EXPECT_EQ(FindLocationById("Nowhere", state), nullptr);
    // An empty ID finds nothing rather than the first location.
    EXPECT_EQ(FindLocationById("", state), nullptr);

    // The counter starts at 1 to show that the function adds to it: 1 + 3 stratagems = 4. Two of
    // the three belong to self.
    int32_t total = 1;
    int32_t owned = 0;
    CountLocationStratagems(*ridge, &total, &owned);
    EXPECT_EQ(total, 4);  // added to what the counter held
    EXPECT_EQ(owned, 2);
    // Either count can be left out by passing null. The other is still added to, so the owned
    // count goes from 2 to 4.
    CountLocationStratagems(*ridge, nullptr, &owned);
    EXPECT_EQ(owned, 4);
}
}  // namespace
