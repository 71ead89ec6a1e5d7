// The account-management object: the offline creation's one event, the platform creation and
// requests handed to the job driver, and the login digest check.

#include "shared/network/core/accountmanagementinternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/loginservice.h"

namespace
{
// Hears every event; keeps the account creations.
struct Heard : Net::Listener
{
    Heard() : Listener(Net::EventDelegate(this, &Heard::On)) {}
    void On(const Net::Event& event)
    {
        ++count;
        if (const auto* created = dynamic_cast<const Net::CreateAccountEvent*>(&event))
        {
            creations.push_back(*created);
        }
    }
    int count = 0;
    std::vector<Net::CreateAccountEvent> creations;
};

class Waiting : public Net::AsyncJob
{
public:
    explicit Waiting(std::string name) : AsyncJob(std::move(name)) {}
    Net::JobState Process() override { return Net::kJobWaiting; }
};

// Answers every operation with a job named after it and keeps what it was given.
class RecordingService : public Net::AccountManagementService
{
public:
    Net::OwnedJob CreateAccountJob(Net::OwnedRequest request) override
    {
        created = static_cast<Net::AccountCreationServiceRequest&>(*request).request;
        return Answer("create");
    }
    Net::OwnedJob CreateRequestJob2(uint64_t a) override { return Answer("2", a); }
    Net::OwnedJob CreateRequestJob3(uint64_t a, uint64_t b) override { return Answer("3", a, b); }
    Net::OwnedJob CreateRequestJob4(uint64_t a, uint64_t b) override { return Answer("4", a, b); }
    Net::OwnedJob CreateRequestJob5(uint64_t a, uint64_t b, uint64_t c) override
    {
        return Answer("5", a, b, c);
    }
    Net::OwnedJob CreateRequestJob6(uint64_t a) override { return Answer("6", a); }
    Net::OwnedJob CreateRequestJob7(uint64_t a, uint64_t b) override { return Answer("7", a, b); }
    Net::OwnedJob CreateRequestJob8(uint64_t a) override { return Answer("8", a); }

    Net::AccountCreationRequest created;

private:
    template <typename... Values>
    Net::OwnedJob Answer(const std::string& operation, Values... values)
    {
        std::string name = operation;
        ((name += " " + std::to_string(values)), ...);
        return std::make_unique<Waiting>(name);
    }
};

class Services : public Net::BaseServiceSet
{
public:
    Services(Net::AccountManagementService* accountManagement, Net::LoginService* login)
    {
        SetAccountManagementService(accountManagement);
        SetLoginService(login);
    }
};

std::vector<std::string> JobNames(const Net::AsyncJobDriver& driver)
{
    Net::AsyncJobDriver::JobList jobs;
    driver.CollectJobs(jobs, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : jobs)
    {
        names.push_back(entry.job->GetName());
    }
    return names;
}

Net::AccountCreationRequest FullRequest(bool offline)
{
    Net::AccountCreationRequest request;
    request.accountName = u"Commander";
    request.text2 = u"two";
    request.text3 = u"three";
    request.number = -7;
    request.text4 = u"four";
    request.text5 = u"five";
    request.text6 = u"six";
    request.text7 = u"seven";
    request.flag = true;
    request.offline = offline;
    return request;
}

std::vector<Net::ProfileInfo> Profiles()
{
    Net::ProfileInfo first;
    first.userID = 11;
    first.name = u"Ash";
    Net::ProfileInfo second;
    second.userID = 12;
    second.name = u"Ember";
    return {first, second};
}

TEST(AccountManagementTest, OfflineCreationRaisesOneEventWithTheRequestAsCreated)
{
    Net::AsyncJobDriver driver;
    Net::AccountManagementInternal accounts(nullptr, &driver);
    Heard heard;
    Net::AccountCreationRequest request = FullRequest(true);
    request.profiles = {Net::ProfileInfo()};  // replaced by the given list
    accounts.CreateAccount(request, Profiles());
    EXPECT_EQ(JobNames(driver), std::vector<std::string>{"CreateAccountAsync"});
    for (int i = 0; i < 3; ++i)
    {
        driver.Step(false);
    }
    EXPECT_TRUE(JobNames(driver).empty());
    ASSERT_EQ(heard.count, 1);
    ASSERT_EQ(heard.creations.size(), 1u);
    const Net::CreateAccountEvent& event = heard.creations.front();
    EXPECT_EQ(event.kind, Net::kListenerAccountManagement);
    EXPECT_EQ(event.kindType, 1);
    EXPECT_EQ(event.succeeded, 1);
    Net::AccountCreationRequest expected = FullRequest(true);
    expected.profiles = Profiles();
    expected.created = 1;
    EXPECT_EQ(event.request, expected);
}

TEST(AccountManagementTest, OnlineRequestsGoToThePlatformService)
{
    Net::AsyncJobDriver driver;
    Heard heard;
    {
        // The plain service makes no job: nothing runs, no event.
        Services plain(new Net::AccountManagementService(), nullptr);
        Net::AccountManagementInternal accounts(&plain, &driver);
        accounts.CreateAccount(FullRequest(false), Profiles());
        accounts.ForwardRequest2(1);
        EXPECT_TRUE(JobNames(driver).empty());
    }
    auto* recording = new RecordingService();
    Services services(recording, nullptr);
    Net::AccountManagementInternal accounts(&services, &driver);
    accounts.CreateAccount(FullRequest(false), Profiles());
    accounts.ForwardRequest2(1);
    accounts.ForwardRequest3(2, 3);
    accounts.ForwardRequest4(4, 5);
    accounts.ForwardRequest5(6, 7, 8);
    accounts.ForwardRequest6(9);
    accounts.ForwardRequest7(10, 11);
    accounts.ForwardRequest8(12);
    EXPECT_EQ(JobNames(driver), (std::vector<std::string>{"create", "2 1", "3 2 3", "4 4 5",
                                                          "5 6 7 8", "6 9", "7 10 11", "8 12"}));
    Net::AccountCreationRequest expected = FullRequest(false);
    expected.profiles = Profiles();
    EXPECT_EQ(recording->created, expected);
    driver.Step(false);
    EXPECT_EQ(heard.count, 0);
}

TEST(AccountManagementTest, CheckLoginDigestComparesWithTheLoginServicesText)
{
    struct Case
    {
        const char* stored;
        std::u16string typed;
        bool matches;
    };
    const Case cases[] = {
        {"-56-103-123-72115255-71-310089-105-23-354-66", u"pw373", true},  // 200 as -56
        {"1061491095095761094089555371145980", u"pw22866", true},          // digits only
        {"-56-103-123-72115255-71-310089-105-23-354-66", u"pw374", false},
        {"", u"", false},
    };
    for (const Case& c : cases)
    {
        auto* login = new Net::LoginService();
        login->SetDigestText(c.stored);
        Services services(nullptr, login);
        Net::AccountManagementInternal accounts(&services, nullptr);
        EXPECT_EQ(accounts.CheckLoginDigest(c.typed), c.matches) << c.stored;
    }
    Net::AccountManagementInternal noServices(nullptr, nullptr);
    EXPECT_FALSE(noServices.CheckLoginDigest(u"pw373"));
}

TEST(AccountManagementTest, OfflineAccountIdHashesTheLowerCasedAccountName)
{
    Net::AccountCreationRequest request = FullRequest(true);
    request.accountName = u"CommanderOfTheAshfallLine";
    request.profiles = Profiles();
    const Net::AccountInfo account = Net::MakeOfflineAccount(request);
    EXPECT_EQ(account.accountName, request.accountName);
    EXPECT_TRUE(account.password.empty());
    ASSERT_EQ(account.profiles.size(), 3u);
    const Net::ProfileInfo& local = account.profiles.back();
    EXPECT_EQ(local.name, u"CommanderOfTheA");
    EXPECT_EQ(static_cast<uint32_t>(local.userID),
              static_cast<uint32_t>(Net::UserIDCache::HashName(u"commanderoftheashfallline")));
    const uint64_t high = local.userID >> 32;
    EXPECT_GE(high, 1u);
    EXPECT_LE(high, 32767u);
}
}  // namespace
