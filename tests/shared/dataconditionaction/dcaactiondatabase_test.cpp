/*
 * Exercises the process-wide action database from files to running commands. The tests write
 * action files through m_folder, create the single instance over kFolder and start actions whose
 * commands leave their keys in m_record. A file has to be written before Create or Reload to be
 * loaded, so the order of these steps decides what each test sees. TearDown removes the instance
 * again, since only one can exist at a time.
 */
#include "shared/dataconditionaction/dcaactiondatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "actionfixture.h"
#include "chunkbytes.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/dcadata.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"

namespace
{
using dca::GetKey;

constexpr const char* kFolder = "DCATEST:Art\\Actions\\";

// A folder of ".action" files and the database over it.
class ActionDatabaseTest : public dcatest::CommandDatabaseTest
{
protected:
    void TearDown() override
    {
        // The instance is static and would outlive the test, and a leftover one would make the
        // next Create return false. The first test has already destroyed it by this point, so
        // Destroy must also accept being called with no instance.
        dca::ActionDatabase::Destroy();
        dcatest::CommandDatabaseTest::TearDown();
    }

    // Writes the action as the file "Art/Actions/<relative>".
    void WriteFile(const std::string& relative, const dca::Action& action)
    {
        // The action is serialised in memory first. The string is built from iterators, so zero
        // bytes inside the chunk data are kept rather than ending the text.
        const dcatest::Bytes bytes =
            dcatest::Write([&](fs::Chunky& c) { dca::WriteAction(c, action); });
        m_folder.Write("Art/Actions/" + relative, std::string(bytes.begin(), bytes.end()));
    }
    // The action the database starts under the name, through its commands' records.
    std::vector<dca::Key> Run(const char* name)
    {
        // Cleared first so that the result holds just what this start ran. With a delay of zero
        // the commands have run by the time StartAction returns, so no Update is needed before
        // reading the record.
        m_record.values.clear();
        dcatest::TestContext context;
        EXPECT_TRUE(
            dca::ActionDatabase::Instance()->StartAction(GetKey(name), context, nullptr, 0.0f))
            << name;
        return m_record.values;
    }
};

TEST_F(ActionDatabaseTest, LoadsEveryActionFileByItsLowerCasedRelativeName)
{
    // The name stored in the action is not used for lookup. The key comes from the path below the
    // folder, lower-cased and without its extension: "Sub/Deep/Smoke.ACTION" is found as
    // "sub\\deep\\smoke".
    WriteFile("Fire.action", dcatest::MakeAction("whatever", {dcatest::RecordCommand("fire")}));
    WriteFile("Sub/Deep/Smoke.ACTION", dcatest::MakeAction("x", {dcatest::RecordCommand("s")}));
    m_folder.Write("Art/Actions/notes.txt", "not an action");
    ASSERT_TRUE(dca::ActionDatabase::Create(kFolder, true));
    EXPECT_FALSE(dca::ActionDatabase::Create(kFolder, true));  // one at a time
    dca::ActionDatabase& database = *dca::ActionDatabase::Instance();
    EXPECT_EQ(database.GetActionCount(), 2u);
    EXPECT_EQ(database.GetFileCount(), 2u);
    EXPECT_TRUE(database.HasAction(GetKey("fire")));
    EXPECT_TRUE(database.HasAction(GetKey("sub\\deep\\smoke")));
    EXPECT_EQ(Run("sub\\deep\\smoke"), std::vector<dca::Key>{GetKey("s")});
    // Names are paths: asked in another case, they find the same action.
    EXPECT_TRUE(database.HasAction(GetKey("Sub\\Deep\\Smoke")));
    EXPECT_EQ(Run("SUB\\deep\\Smoke"), std::vector<dca::Key>{GetKey("s")});
    // The whole relative path has to match. A miss through HasAction is not a failed start, so the
    // failed count stays at 0.
    EXPECT_FALSE(database.HasAction(GetKey("Sub\\Smoke")));
    EXPECT_EQ(database.GetFailedCount(), 0u);

    // A container falls back to the database for the names it lacks.
    dca::ActionContainer local;
    // The local "fire" hides the file of the same name, so only the second start below reaches the
    // database.
    local.Add(dcatest::MakeAction("fire", {dcatest::RecordCommand("local")}));
    dcatest::TestContext context;
    m_record.values.clear();
    EXPECT_TRUE(local.StartAction(GetKey("fire"), context, nullptr, 0.0f));
    EXPECT_TRUE(local.StartAction(GetKey("sub\\deep\\smoke"), context, nullptr, 0.0f));
    EXPECT_EQ(m_record.values, (std::vector<dca::Key>{GetKey("local"), GetKey("s")}));

    // The capture has to be in place before Destroy, because the summary is traced while the
    // instance goes away.
    testsupport::TraceCapture trace("ActionDatabase : ");
    dca::ActionDatabase::Destroy();
    EXPECT_EQ(dca::ActionDatabase::Instance(), nullptr);
    EXPECT_EQ(trace.Count("ActionDatabase : [2] global actions, [0] failed actions."), 1u);
}

TEST_F(ActionDatabaseTest, AMissingActionIsLoggedOnceWithItsExpectedPath)
{
    ASSERT_TRUE(dca::ActionDatabase::Create(kFolder, false));
    dca::ActionDatabase& database = *dca::ActionDatabase::Instance();
    testsupport::ContentCapture content;
    dcatest::TestContext context;
    // Five starts over three distinct names: "zeta" and "alpha" each come twice, which gives three
    // failures and three log lines.
    for (const char* name : {"zeta", "alpha", "zeta", "alpha", "mid"})
    {
        EXPECT_FALSE(database.StartAction(GetKey(name), context, nullptr, 0.0f)) << name;
    }
    // The invalid key fails as well but is neither counted nor logged, so both numbers stay at 3.
    EXPECT_FALSE(database.StartAction(dca::Key::INVALID, context, nullptr, 0.0f));
    EXPECT_EQ(database.GetFailedCount(), 3u);
    ASSERT_EQ(content.Count("Content Missing!"), 3u);
    EXPECT_EQ(content.Count("[6] DCATEST:Art\\Actions\\zeta.action: Content Missing!"), 1u);

    // Remembered as missing even once the file exists (until the program restarts).
    WriteFile("zeta.action", dcatest::MakeAction("zeta", {dcatest::RecordCommand("z")}));
    EXPECT_FALSE(database.StartAction(GetKey("zeta"), context, nullptr, 0.0f));
    EXPECT_EQ(content.Count("Content Missing!"), 3u);
}

TEST_F(ActionDatabaseTest, FileChangesReloadOnlyTheActionsThatExist)
{
    WriteFile("fire.action", dcatest::MakeAction("fire", {dcatest::RecordCommand("old")}));
    ASSERT_TRUE(dca::ActionDatabase::Create(kFolder, true));
    dca::ActionDatabase& database = *dca::ActionDatabase::Instance();
    testsupport::TraceCapture trace("dca::ActionDatabase -- ");

    // Written after Create, so the database has no entry to replace. The change notice is traced
    // as a failed reload and adds nothing.
    WriteFile("fresh.action", dcatest::MakeAction("fresh", {}));
    database.OnFileChanged("DCATEST:Art\\Actions\\fresh.action");
    EXPECT_FALSE(database.HasAction(GetKey("fresh")));
    // The two spaces after "to" belong to the expected text.
    EXPECT_EQ(trace.Count("Failed to  Automatically Reload Action "
                          "'DCATEST:Art\\Actions\\fresh.action'."),
              1u);

    WriteFile("fire.action", dcatest::MakeAction("fire", {dcatest::RecordCommand("new")}));
    // This path differs in case and in its slashes from the folder given to Create and still finds
    // the action. The trace repeats it as it was passed in.
    database.OnFileChanged("dcatest:art/actions/FIRE.action");
    EXPECT_EQ(trace.Count("Action 'dcatest:art/actions/FIRE.action' Automatically Reloaded."), 1u);
    EXPECT_EQ(Run("fire"), std::vector<dca::Key>{GetKey("new")});
    // A path outside the folder is refused even though its file name matches a loaded action.
    EXPECT_FALSE(database.ReloadOne("DCATEST:Elsewhere\\fire.action"));
    EXPECT_EQ(database.GetActionCount(), 1u);

    // Reload takes the new file too.
    database.Reload();
    EXPECT_EQ(database.GetActionCount(), 2u);
    EXPECT_TRUE(database.HasAction(GetKey("fresh")));
}

TEST_F(ActionDatabaseTest, ReloadsLeaveRunningInstancesTheirOwnAction)
{
    WriteFile("fire.action", dcatest::MakeAction("fire", {dcatest::RecordCommand("one")}));
    ASSERT_TRUE(dca::ActionDatabase::Create(kFolder, true));
    dca::ActionDatabase& database = *dca::ActionDatabase::Instance();
    dcatest::TestContext context;
    auto startDelayed = [&]
    { EXPECT_TRUE(database.StartAction(GetKey("fire"), context, nullptr, 1.0f)); };

    // Each start waits one second, so nothing has run when the reloads replace the action. The
    // single Update(2.0f) then runs all three instances, each with the commands that were current
    // when it started: "one", then "two" with "2b", then "three".
    startDelayed();
    WriteFile("fire.action", dcatest::MakeAction("fire", {dcatest::RecordCommand("two"),
                                                          dcatest::RecordCommand("2b")}));
    ASSERT_TRUE(database.Reload());
    startDelayed();
    WriteFile("fire.action", dcatest::MakeAction("fire", {dcatest::RecordCommand("three")}));
    ASSERT_TRUE(database.ReloadOne("DCATEST:Art\\Actions\\fire.action"));
    startDelayed();
    ASSERT_TRUE(database.Reload());  // unchanged
    context.Update(2.0f);
    std::vector<dca::Key> ran = m_record.values;
    // Sorting makes the check independent of the order in which the instances run.
    std::sort(ran.begin(), ran.end(), dca::KeyTextLess);
    EXPECT_EQ(ran,
              (std::vector<dca::Key>{GetKey("2b"), GetKey("one"), GetKey("three"), GetKey("two")}));
    EXPECT_EQ(Run("fire"), std::vector<dca::Key>{GetKey("three")});
}

TEST_F(ActionDatabaseTest, AFileThatIsNoActionIsLoggedAsUnreadable)
{
    m_folder.Write("Art/Actions/broken.action", "these bytes are no chunk file");
    WriteFile("good.action", dcatest::MakeAction("good", {}));
    testsupport::ContentCapture content;
    // One unreadable file does not make Create fail. It is left out of both counts and gets its
    // own message instead of the one for missing content.
    ASSERT_TRUE(dca::ActionDatabase::Create(kFolder, true));
    EXPECT_EQ(dca::ActionDatabase::Instance()->GetActionCount(), 1u);
    EXPECT_EQ(dca::ActionDatabase::Instance()->GetFileCount(), 1u);
    EXPECT_EQ(content.Count("Action file [DCATEST:Art\\Actions\\broken.action] could not be read."),
              1u);
    EXPECT_EQ(content.Count("Content Missing!"), 0u);
}

TEST_F(ActionDatabaseTest, StartsFromSeveralThreadsAtOnce)
{
    WriteFile("fire.action", dcatest::MakeAction("fire", {dcatest::RecordCommand("f")}));
    ASSERT_TRUE(dca::ActionDatabase::Create(kFolder, true));
    dca::ActionDatabase& database = *dca::ActionDatabase::Instance();
    m_function->SetQuiet(true);
    testsupport::ContentCapture content;
    constexpr int kStarts = 200;
    auto work = [&](int seed)
    {
        // Each thread has its own context, so the database is what they share here.
        dcatest::TestContext context;
        for (int i = 0; i < kStarts; ++i)
        {
            EXPECT_TRUE(database.StartAction(GetKey("fire"), context, nullptr, 0.0f));
            // Both threads go through the same seven names, but out of step: at i = 0 one asks for
            // "missing0" and the other for "missing3".
            const std::string missing = "missing" + std::to_string((i + seed) % 7);
            EXPECT_FALSE(database.StartAction(GetKey(missing), context, nullptr, 0.0f));
            // Only the thread with seed 0 reloads, at i = 0, 50, 100 and 150, while the other may
            // be in the middle of a start.
            if (i % 50 == 0 && seed == 0)
            {
                database.Reload();
            }
        }
    };
    std::thread other(work, 3);
    work(0);
    other.join();
    // Each thread starts "fire" 200 times and each start runs one command, so 400 calls show that
    // no start was lost to a reload. The failed names outlive the reloads too: a name forgotten by
    // one would be logged again and push the count above 7.
    EXPECT_EQ(m_record.calls.load(), 2 * kStarts);
    EXPECT_EQ(database.GetFailedCount(), 7u);
    EXPECT_EQ(content.Count("Content Missing!"), 7u);
}
}  // namespace
