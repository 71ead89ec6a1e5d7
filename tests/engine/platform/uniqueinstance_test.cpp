/*
 * Checks that a named lock in a folder has one holder at a time, and that the process-wide check
 * takes such a lock in the user storage folder and keeps it.
 */
#include "engine/platform/uniqueinstance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/file.h"
#include "engine/platform/testsupport.h"

namespace
{
TEST(InstanceLock, OneHolderAtATime)
{
    plattest::TempFolder folder;
    Plat::InstanceLock first;
    Plat::InstanceLock second;
    ASSERT_TRUE(first.TryAcquire(folder.Path(), "{1234-abcd}"));
    EXPECT_EQ(first.GetPath(), folder.Path() + "/{1234-abcd}.lock");
    // The trailing slash leads to the same lock file, so the first holder still blocks this one.
    EXPECT_FALSE(second.TryAcquire(folder.Path() + "/", "{1234-abcd}"));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.TryAcquire(folder.Path(), "other"));  // another name is another lock

    first.Release();
    EXPECT_TRUE(Plat::InstanceLock().TryAcquire(folder.Path(), "{1234-abcd}"));
}

TEST(InstanceLock, LeftoverFileDoesNotBlockAndNamesStayInTheFolder)
{
    plattest::TempFolder folder;
    // A lock file that merely exists does not count as held; somebody has to hold the lock on it.
    folder.Write("app.lock", "left by a crashed run");
    Plat::InstanceLock lock;
    EXPECT_TRUE(lock.TryAcquire(folder.Path(), "app"));

    Plat::InstanceLock escaping;
    // Slashes in the name become underscores, so the file stays directly in the folder.
    ASSERT_TRUE(escaping.TryAcquire(folder.Path(), "../x/y"));
    EXPECT_EQ(escaping.GetPath(), folder.Path() + "/.._x_y.lock");

    Plat::InstanceLock bad;
    EXPECT_FALSE(bad.TryAcquire(folder.Path(), ""));
    EXPECT_FALSE(bad.TryAcquire("", "app"));
    EXPECT_FALSE(bad.TryAcquire(folder.File("missing"), "app"));
}

TEST(UniqueInstance, ProcessKeepsItsLockInTheUserFolder)
{
    plattest::TempFolder folder;
    // The override is global: it is set before Setup so that the lock lands in the scratch folder,
    // and cleared at the end.
    Plat::File::SetUserStorageOverride(folder.Path());
    ASSERT_TRUE(Plat::File::Setup("AFL2"));

    EXPECT_TRUE(Plat::UniqueInstance::Check(""));
    ASSERT_TRUE(Plat::UniqueInstance::Check("{guid-of-the-test}"));
    // Asking again for a name this process already holds succeeds.
    EXPECT_TRUE(Plat::UniqueInstance::Check("{guid-of-the-test}"));
    // A second copy of the program would find the lock taken.
    Plat::InstanceLock secondCopy;
    EXPECT_FALSE(secondCopy.TryAcquire(Plat::File::GetPathUserStorage(), "{guid-of-the-test}"));

    Plat::File::Shutdown();
    Plat::File::SetUserStorageOverride("");
}
}  // namespace
