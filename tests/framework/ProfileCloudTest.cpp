// With USE_CLOUD the profiles live in the engine's cloud key/value store, here a fake whose copies
// read like files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/CoreServices.h"
#include "core/PlatformServices.h"
#include "data/SaveScrambler.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "script/LuaManager.h"

namespace {

class FakeCloud : public CloudImplementation {
public:
    const char* GetName() override { return "FakeCloud"; }
    int SetData(const char* key, const void* data, int size) override {
        // The size is passed on explicitly, so a scrambled image with zero bytes in it is kept
        // whole; an existing key is replaced.
        store[key] = std::string((const char*)data, (size_t)size);
        return 1;
    }
    vq_buffer_t* GetData(const char* key) override {
        auto found = store.find(key);
        // A missing key and an empty value look alike to the caller: both give null.
        if (found == store.end() || found->second.empty()) return nullptr;
        vq_buffer_t* buffer = VQ_CreateByteBuffer((int)found->second.size());
        memcpy(buffer->data, found->second.data(), found->second.size());
        return buffer;
    }
    int RemoveData(const char* key) override { return store.erase(key) ? 1 : 0; }
    std::map<std::string, std::string> store;
};

class ProfileCloudTest : public ::testing::Test {
protected:
    void SetUp() override { fwtest::StartFresh(); }
    // The saver has to be idle before the implementation is taken away, because a save still under
    // way may call into cloud_, which dies with the fixture.
    void TearDown() override {
        ProfileSaver::WaitUntilIdle();
        VQI_SetServiceImplementation(VQ_SERVICE_CLOUD, nullptr);
        fwtest::Finish();
    }
    void Start(const char* features) { fwtest::StartManagers(features); }
    FakeCloud cloud_;
};

TEST_F(ProfileCloudTest, ProfilesAreWrittenToAndReadFromTheStore) {
    VQI_SetServiceImplementation(VQ_SERVICE_CLOUD, &cloud_);
    // Inline saving puts the copies in the store before SaveAllProfiles returns, so the counts
    // below need no wait.
    Start("USE_CLOUD,NO_MULTITHREADED_SAVING");
    ASSERT_TRUE(ProfileManager::UsesCloud());
    ProfileManager::GetActiveProfile()->SetValue("A", "b", "c", "in the cloud");
    ProfileManager::SaveAllProfiles();
    ASSERT_EQ(cloud_.store.count("user://profiles/0.xml"), 1u);
    EXPECT_EQ(cloud_.store.count("user://profiles/index.xml"), 1u);
    EXPECT_FALSE(fwtest::HostFileExists(fwtest::UserPath("profiles/0.xml")));
    // Loading again makes the value below come from the stored copy and not from the profile
    // edited above.
    ProfileManager::LoadAllProfiles();
    EXPECT_STREQ(ProfileManager::GetActiveProfile()->GetValue("A", "b", "c"), "in the cloud");
}

TEST_F(ProfileCloudTest, AScrambledCopyIsDecodedNotTakenForAFreeSlot) {
    VQI_SetServiceImplementation(VQ_SERVICE_CLOUD, &cloud_);
    // Threaded saving stays on here because inline saves write plain text even with scrambling
    // enabled; hence the wait before the copy is read.
    Start("USE_CLOUD");
    FeatureManager::SetScrambledSaves(true);
    ProfileManager::CreateProfileAtIndex(2)->SetValue("A", "b", "c", "scrambled copy");
    ProfileManager::SaveAllProfiles();
    ProfileSaver::WaitUntilIdle();
    const std::string& copy = cloud_.store["user://profiles/2.xml"];
    ASSERT_TRUE(SaveScrambler::HasTag(copy.data(), copy.size()));
    ProfileManager::LoadAllProfiles();
    ASSERT_NE(ProfileManager::GetProfileAtIndex(2), nullptr);
    EXPECT_STREQ(ProfileManager::GetProfileAtIndex(2)->GetValue("A", "b", "c"), "scrambled copy");
}

TEST_F(ProfileCloudTest, ABrokenCopyIsSetAsideAndADeletedProfileStaysDeleted) {
    VQI_SetServiceImplementation(VQ_SERVICE_CLOUD, &cloud_);
    // The copy is planted before Start, since starting the managers is what loads the slots.
    cloud_.store["user://profiles/1.xml"] = "not a profile";
    luatest::LogMark();
    Start("USE_CLOUD,NO_MULTITHREADED_SAVING");
    EXPECT_TRUE(luatest::LogContains("Profile data 'user://profiles/1.xml' in the cloud store does not load"));
    int aside = 0;
    // Each comparison adds 0 or 1, so the sum is the number of keys that hold a set-aside copy of
    // slot 1.
    for (const auto& entry : cloud_.store) aside += entry.first.find("1.xml.corrupt-") != std::string::npos;
    EXPECT_EQ(aside, 1);
    Profile* made = ProfileManager::CreateProfileAtIndex(3);
    ProfileManager::SaveAllProfiles();
    ASSERT_EQ(cloud_.store.count("user://profiles/3.xml"), 1u);
    ProfileManager::DeleteProfile(made);
    EXPECT_EQ(cloud_.store.count("user://profiles/3.xml"), 0u);
    // A copy left behind by the deletion would bring slot 3 back at this load.
    ProfileManager::LoadAllProfiles();
    EXPECT_EQ(ProfileManager::GetProfileAtIndex(3), nullptr);
}

// No implementation is installed, so nothing can be loaded, yet slot 0 must still be made and
// become active.
TEST_F(ProfileCloudTest, WithoutAStoreEverySlotIsFreeAndSlotZeroIsMade) {
    Start("USE_CLOUD,NO_MULTITHREADED_SAVING");
    ASSERT_NE(ProfileManager::GetActiveProfile(), nullptr);
    EXPECT_EQ(ProfileManager::GetNumberOfUsedProfiles(), 1);
}

}  // namespace
