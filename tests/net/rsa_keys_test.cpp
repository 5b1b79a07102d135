#include "net/engine/rsa_keys.h"

#include "common/settings.h"
#include "net/msg_manager.h"
#include "net/public_key_blob.h"
#include "platform/clock.h"
#include "platform/crypto_provider.h"
#include "platform/file_system.h"
#include "platform/key_containers.h"
#include "platform/message_box.h"
#include "support/config_home.h"
#include "support/engine_without_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

constexpr char kUser[] = "测试 user";  // GBK with a blank: the container names must still work
const char kQuestion[] = "RSA 错误. 是否重新建立 RSA key?";

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::string ContainerPath(int bits)
{
    return KeyContainerPath("tovik.rsa" + std::to_string(bits) + "." + kUser, true);
}

Bytes FileBytes(const std::string& path)
{
    std::string content;
    EXPECT_TRUE(ReadWholeFile(path, content)) << path;
    return Bytes(content.begin(), content.end());
}

// One run of the messenger's key setup: an engine window with its settings and network manager. The
// settings' key store is carried from run to run, as the settings file would carry it.
struct MessengerRun {
    CSettings settings;
    std::unique_ptr<CMsgManager> manager;
    EngineWithoutWindows panel;

    explicit MessengerRun(const CSettings* previous = nullptr)
    {
        if (previous != nullptr) {
            settings.PRIVBLOB_STR = previous->PRIVBLOB_STR;
            settings.PRIVSEED_STR = previous->PRIVSEED_STR;
            settings.PRIVTYPE_STR = previous->PRIVTYPE_STR;
        }
        manager = std::make_unique<CMsgManager>(htonl(INADDR_LOOPBACK), 0, nullptr);
        std::snprintf(manager->m_userName, sizeof manager->m_userName, "%s", kUser);
        panel.SetSettings(&settings);
        panel.SetManager(manager.get());
    }

    ~MessengerRun()
    {
        for (KeySet* set : {&settings.baseKeys, &settings.enhancedKeys}) {
            if (set->privateKey != 0) CryptDestroyKey(set->privateKey);
            if (set->provider != 0) CryptReleaseContext(set->provider, 0);
            set->privateKey = 0;
        }
    }

    DWORD Capability() const
    {
        return settings.baseKeys.publicKey.capability | settings.enhancedKeys.publicKey.capability;
    }

    Bytes PrivateKeyBlob(const KeySet& set)
    {
        Bytes blob(kKeyBlobRoom);
        DWORD length = kKeyBlobRoom;
        EXPECT_TRUE(CryptExportKey(set.privateKey, 0, PRIVATEKEYBLOB, 0, blob.data(), &length));
        blob.resize(length);
        return blob;
    }
};

class RsaKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPromptScript([this](const PromptRecord& box) {
            boxes_.push_back(box);
            return box.text == kQuestion ? answer_ : IDOK;
        });
    }

    void TearDown() override { SetPromptScript({}); }

    // Puts a key pair into the Base container whose modulus does not belong to its private numbers:
    // it opens and exports, but its proof fails.
    void BreakBaseContainer()
    {
        Bytes blob;
        {
            MessengerRun donor;
            EXPECT_TRUE(donor.panel.InitRsaKeys());
            blob = donor.PrivateKeyBlob(donor.settings.baseKeys);
        }
        blob[20] ^= 0x02;
        ASSERT_TRUE(WriteContainerKeyPair(ContainerPath(512), blob, true));
    }

    FreshConfigHome configHome_;
    ClockOverride clock_{0, 0};
    std::vector<PromptRecord> boxes_;
    int answer_ = IDCANCEL;
};

TEST_F(RsaKeysTest, FirstStartMakesBothKeyPairsAndStoresTheLongOneProtected)
{
    MessengerRun run;
    ASSERT_TRUE(run.panel.InitRsaKeys());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(run.Capability(), 0x21003u);
    EXPECT_EQ(run.settings.baseKeys.publicKey.modulus.size(), 64u);
    EXPECT_EQ(run.settings.enhancedKeys.publicKey.modulus.size(), 128u);
    EXPECT_EQ(run.settings.enhancedKeys.publicKey.exponent, 65537u);
    EXPECT_TRUE(PathExists(ContainerPath(512)));  // both made in the machine scope
    EXPECT_TRUE(PathExists(ContainerPath(1024)));

    EXPECT_EQ(run.settings.PRIVTYPE_STR, 2);
    EXPECT_LE(run.settings.PRIVBLOB_STR.size(), kKeyBlobRoom);
    EXPECT_FALSE(run.settings.PRIVSEED_STR.empty());
    BYTE restored[kKeyBlobRoom];
    DWORD length = 0;
    ASSERT_TRUE(run.panel.RestorePrivateKey(restored, &length));
    const Bytes privateBlob = run.PrivateKeyBlob(run.settings.enhancedKeys);
    EXPECT_EQ(Bytes(restored, restored + length), privateBlob);

    // Neither the settings' key store nor any key file holds the private numbers in clear.
    const Bytes d(privateBlob.end() - 128, privateBlob.end());
    const Bytes prime(privateBlob.begin() + 148, privateBlob.begin() + 212);
    for (const Bytes& stored : {run.settings.PRIVBLOB_STR, run.settings.PRIVSEED_STR,
                                FileBytes(ContainerPath(1024)), FileBytes(ContainerPath(512))}) {
        for (const Bytes& number : {d, prime}) {
            EXPECT_FALSE(Contains(stored, Bytes(number.begin(), number.begin() + 16)));
            EXPECT_FALSE(Contains(stored, Bytes(number.rbegin(), number.rbegin() + 16)));
        }
    }
}

TEST_F(RsaKeysTest, KeyPairsSurviveRestartsAndTheLossOfTheLongContainer)
{
    MessengerRun first;
    ASSERT_TRUE(first.panel.InitRsaKeys());
    const PublicKeyRecord base = first.settings.baseKeys.publicKey;
    const PublicKeyRecord enhanced = first.settings.enhancedKeys.publicKey;

    {  // A second start takes both pairs back and writes nothing.
        MessengerRun second(&first.settings);
        ASSERT_TRUE(second.panel.InitRsaKeys());
        EXPECT_EQ(second.settings.baseKeys.publicKey.modulus, base.modulus);
        EXPECT_EQ(second.settings.enhancedKeys.publicKey.modulus, enhanced.modulus);
        EXPECT_EQ(second.settings.PRIVBLOB_STR, first.settings.PRIVBLOB_STR);
        EXPECT_EQ(second.settings.PRIVSEED_STR, first.settings.PRIVSEED_STR);
    }
    {  // Without its container, the stored copy puts the same long key pair back into a new one.
        ASSERT_TRUE(RemovePath(ContainerPath(1024)));
        MessengerRun third(&first.settings);
        ASSERT_TRUE(third.panel.InitRsaKeys());
        EXPECT_TRUE(PathExists(ContainerPath(1024)));
        EXPECT_EQ(third.settings.enhancedKeys.publicKey.modulus, enhanced.modulus);
        EXPECT_EQ(third.settings.baseKeys.publicKey.modulus, base.modulus);
    }
    {  // A damaged seed record drops the copy; the container's pair is stored again under a new key.
        CSettings damaged;
        damaged.PRIVBLOB_STR = first.settings.PRIVBLOB_STR;
        damaged.PRIVSEED_STR = first.settings.PRIVSEED_STR;
        damaged.PRIVSEED_STR[damaged.PRIVSEED_STR.size() / 2] ^= 0x01;
        MessengerRun fourth(&damaged);
        ASSERT_TRUE(fourth.panel.InitRsaKeys());
        EXPECT_EQ(fourth.settings.enhancedKeys.publicKey.modulus, enhanced.modulus);
        EXPECT_NE(fourth.settings.PRIVSEED_STR, damaged.PRIVSEED_STR);
        EXPECT_NE(fourth.settings.PRIVBLOB_STR, first.settings.PRIVBLOB_STR);
        BYTE restored[kKeyBlobRoom];
        DWORD length = 0;
        EXPECT_TRUE(fourth.panel.RestorePrivateKey(restored, &length));
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(RsaKeysTest, CopiesOfOtherProtectionTypesEndUpProtected)
{
    Bytes clearBlob;
    PublicKeyRecord donorKey;
    {
        MessengerRun donor;
        ASSERT_TRUE(donor.panel.InitRsaKeys());
        clearBlob = donor.PrivateKeyBlob(donor.settings.enhancedKeys);
        donorKey = donor.settings.enhancedKeys.publicKey;
    }
    ASSERT_TRUE(RemovePath(ContainerPath(1024)));

    // A copy kept in clear (type 3) is taken, then replaced by a protected one.
    CSettings unprotected;
    unprotected.PRIVTYPE_STR = 3;
    unprotected.PRIVBLOB_STR = clearBlob;
    MessengerRun run(&unprotected);
    ASSERT_TRUE(run.panel.InitRsaKeys());
    EXPECT_EQ(run.settings.enhancedKeys.publicKey.modulus, donorKey.modulus);
    EXPECT_EQ(run.settings.PRIVTYPE_STR, 2);
    EXPECT_FALSE(Contains(run.settings.PRIVBLOB_STR, Bytes(clearBlob.end() - 32, clearBlob.end())));

    // Type 1 has no readable form: the copy is refused, and a new one is written as type 2.
    run.settings.PRIVTYPE_STR = 1;
    BYTE restored[kKeyBlobRoom];
    DWORD length = 0;
    EXPECT_FALSE(run.panel.RestorePrivateKey(restored, &length));
    ASSERT_TRUE(run.panel.StorePrivateKey(clearBlob.data(), static_cast<DWORD>(clearBlob.size())));
    EXPECT_EQ(run.settings.PRIVTYPE_STR, 2);
    ASSERT_TRUE(run.panel.RestorePrivateKey(restored, &length));
    EXPECT_EQ(Bytes(restored, restored + length), clearBlob);

    // A stored blob longer than the room is never read into it.
    run.settings.PRIVBLOB_STR.resize(kKeyBlobRoom + 8);
    EXPECT_FALSE(run.panel.RestorePrivateKey(restored, &length));
}

TEST_F(RsaKeysTest, AFailingShortKeyIsRetriedThenOfferedForRecreation)
{
    BreakBaseContainer();
    const Bytes broken = FileBytes(ContainerPath(512));

    {  // Cancel: the messenger runs with the long key set only.
        MessengerRun run;
        EXPECT_TRUE(run.panel.InitRsaKeys());
        EXPECT_EQ(run.Capability(), 0x20002u);
        EXPECT_EQ(run.settings.baseKeys.privateKey, 0u);
        EXPECT_EQ(GetTickCount(), 3000u);  // three more tries, a second apart
        ASSERT_EQ(boxes_.size(), 2u);      // the third try reports its failing step, then the question
        EXPECT_EQ(boxes_[0].text.rfind("CryptImportKey test512 error = ", 0), 0u) << boxes_[0].text;
        EXPECT_EQ(boxes_[0].caption, "消息");
        EXPECT_EQ(boxes_[1].text, kQuestion);
        EXPECT_EQ(boxes_[1].caption, "提示");
        EXPECT_EQ(boxes_[1].type, MB_OKCANCEL);
        EXPECT_EQ(FileBytes(ContainerPath(512)), broken);
    }

    boxes_.clear();
    answer_ = IDOK;
    MessengerRun run;
    EXPECT_TRUE(run.panel.InitRsaKeys());
    EXPECT_EQ(run.Capability(), 0x21003u);
    EXPECT_NE(FileBytes(ContainerPath(512)), broken);
    EXPECT_EQ(boxes_.back().text, kQuestion);
}

TEST_F(RsaKeysTest, RecreatingTheLongKeyDropsAStoredCopyThatFails)
{
    // A stored copy that deciphers and imports but whose numbers do not fit together.
    CSettings stored;
    {
        MessengerRun donor;
        ASSERT_TRUE(donor.panel.InitRsaKeys());
        Bytes broken = donor.PrivateKeyBlob(donor.settings.enhancedKeys);
        broken[20] ^= 0x02;
        ASSERT_TRUE(donor.panel.StorePrivateKey(broken.data(), static_cast<DWORD>(broken.size())));
        stored.PRIVBLOB_STR = donor.settings.PRIVBLOB_STR;
        stored.PRIVSEED_STR = donor.settings.PRIVSEED_STR;
    }
    answer_ = IDOK;
    MessengerRun run(&stored);
    EXPECT_TRUE(run.panel.InitRsaKeys());
    EXPECT_EQ(boxes_.back().text, kQuestion);
    EXPECT_EQ(run.Capability(), 0x21003u);
    EXPECT_NE(run.settings.PRIVBLOB_STR, stored.PRIVBLOB_STR);  // a new pair, stored again

    boxes_.clear();
    MessengerRun next(&run.settings);
    EXPECT_TRUE(next.panel.InitRsaKeys());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(next.settings.enhancedKeys.publicKey.modulus, run.settings.enhancedKeys.publicKey.modulus);
}

TEST_F(RsaKeysTest, WithoutAnyContainerTheUserIsAskedAndEncryptionIsOff)
{
    // The keys folder cannot be made: no container opens, and re-creating reports why.
    const std::string config = configHome_.Path();
    ASSERT_TRUE(CreateFolderTree(config + "/tovik"));
    ASSERT_TRUE(WriteFileAtomically(config + "/tovik/keys", "in the way"));
    answer_ = IDOK;
    MessengerRun run;
    EXPECT_FALSE(run.panel.InitRsaKeys());
    EXPECT_EQ(run.Capability(), 0u);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, kQuestion);
    EXPECT_EQ(boxes_[1].text.rfind("CryptAcquireContext error = ", 0), 0u) << boxes_[1].text;
}

TEST(PublicKeyBlob, IsLeftUnwrittenWhenItDoesNotFit)
{
    const BYTE modulus[4] = {0x01, 0x02, 0x03, 0x84};
    BYTE blob[24] = {};
    ASSERT_EQ(BuildPublicKeyBlob(modulus, 4, 3, blob, sizeof blob), 24u);
    const BYTE expected[24] = {0x06, 0x02, 0, 0, 0x00, 0xA4, 0, 0, 'R',  'S',  'A',  '1',
                               32,   0,    0, 0, 3,    0,    0, 0, 0x01, 0x02, 0x03, 0x84};
    EXPECT_EQ(std::memcmp(blob, expected, sizeof blob), 0);
    BYTE small[23] = {};
    EXPECT_EQ(BuildPublicKeyBlob(modulus, 4, 3, small, sizeof small), 0u);
    EXPECT_TRUE(std::all_of(std::begin(small), std::end(small), [](BYTE b) { return b == 0; }));
}

}  // namespace
