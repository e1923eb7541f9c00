#include "support/ModelFixture.h"

namespace ternvault {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Item = std::pair<QString, QString>;

const Item currentItem{u"space.larkspur.ternvault"_s, u"ternvault.smbPassword"_s};
const Item legacyItem{u"space.larkspur.mossbox"_s, u"mossbox.smbPassword"_s};

struct ModelStart : test::ModelFixture {};
struct ModelMount : test::ModelFixture {};

TEST_F(ModelStart, OnACleanMachineWritesEveryDefault) {
    const AppModel& model = start();
    const std::map<QString, QVariant> expected{
        {u"ternvault.serverIP"_s, u""_s},
        {u"ternvault.agentPort"_s, u"8743"_s},
        {u"ternvault.agentToken"_s, u""_s},
        {u"ternvault.smbUser"_s, u""_s},
        {u"ternvault.selectedShare"_s, u"MOSSBOX1"_s},
        {u"ternvault.setupComplete"_s, false},
        {u"ternvault.autoConnect"_s, false},
        {u"ternvault.showDesktopIcon"_s, false},
        {u"ternvault.migratedFromMossBox"_s, true},
    };
    EXPECT_EQ(fake.defaults.values, expected);
    EXPECT_EQ(*model.status, u"Not connected"_s);
    EXPECT_EQ(mounts(), 0u);
}

TEST_F(ModelStart, MigratesOldKeysOnlyWhereTheCurrentOnesAreAbsentOrBlank) {
    auto& values = fake.defaults.values;
    values[u"mossbox.serverIP"_s] = u"192.168.1.20"_s;
    values[u"mossbox.smbUser"_s] = u"old"_s;
    values[u"ternvault.smbUser"_s] = u"new"_s;
    values[u"mossbox.selectedShare"_s] = u"Films"_s;
    values[u"ternvault.selectedShare"_s] = u"  \n"_s;
    values[u"mossbox.agentPort"_s] = u" "_s;
    values[u"mossbox.setupComplete"_s] = true;
    values[u"mossbox.legalAcceptedAt"_s] = 12.5;
    const AppModel& model = start();
    EXPECT_EQ(*model.serverIP, u"192.168.1.20"_s);
    EXPECT_EQ(*model.smbUser, u"new"_s);
    EXPECT_EQ(*model.selectedShare, u"Films"_s);
    EXPECT_EQ(*model.agentPort, u"8743"_s);
    EXPECT_TRUE(model.setupComplete);
    EXPECT_EQ(values[u"ternvault.legalAcceptedAt"_s], QVariant(12.5));
    EXPECT_EQ(values[u"mossbox.serverIP"_s], QVariant(u"192.168.1.20"_s));
}

TEST_F(ModelStart, ReadsValuesByTheirStoredType) {
    auto& values = fake.defaults.values;
    values[u"ternvault.agentPort"_s] = u""_s;
    values[u"ternvault.serverIP"_s] = QVariantList{1};
    values[u"ternvault.smbUser"_s] = 42LL;
    values[u"ternvault.autoConnect"_s] = u"true"_s;
    values[u"ternvault.showDesktopIcon"_s] = 1LL;
    values[u"ternvault.agentToken"_s] = u"  "_s;
    values[u"mossbox.agentToken"_s] = u" token "_s;
    values[u"ternvault.legalAccepted"_s] = true;
    values[u"ternvault.legalVersion"_s] = u"2026-08-05 "_s;
    const AppModel& model = start();
    EXPECT_EQ(*model.agentPort, u""_s);
    EXPECT_EQ(*model.serverIP, u""_s);
    EXPECT_EQ(*model.smbUser, u"42"_s);
    EXPECT_FALSE(model.autoConnect);
    EXPECT_TRUE(model.showDesktopIcon);
    EXPECT_EQ(*model.agentToken, u" token "_s);
    EXPECT_FALSE(model.legalAccepted);

    values[u"ternvault.legalVersion"_s] = u"2026-08-05"_s;
    EXPECT_TRUE(start().legalAccepted);
}

TEST_F(ModelStart, TheFirstPlaceThatKnowsAPasswordWinsAndItEndsInTheKeychainOnly) {
    const struct {
        QByteArray current, legacy;
        QString plain, expected;
        bool legacyStays, plainStays;
    } rows[] = {
        {"a", "b", u"c"_s, u"a"_s, true, true},     {" ", "b", u""_s, u" "_s, true, true},
        {"\xff", "b", u"c"_s, u"b"_s, false, true}, {"", "b", u"c"_s, u"b"_s, false, true},
        {"", "", u"cä"_s, u"cä"_s, true, false},    {"", "", u""_s, u""_s, true, true},
    };
    for (const auto& row : rows) {
        fake.secrets.items = {{currentItem, row.current}, {legacyItem, row.legacy}};
        fake.defaults.values = {{u"ternvault.smbPassword"_s, row.plain}, {u"ternvault.smbUser"_s, u"anna"_s}};
        const AppModel& model = start();
        EXPECT_EQ(*model.smbPassword, row.expected);
        EXPECT_EQ(fake.secrets.items.contains(currentItem), !row.expected.isEmpty());
        if (!row.expected.isEmpty()) {
            EXPECT_EQ(fake.secrets.items[currentItem], row.expected.toUtf8());
        }
        EXPECT_EQ(fake.secrets.items.contains(legacyItem), row.legacyStays);
        EXPECT_EQ(fake.defaults.values.contains(u"ternvault.smbPassword"_s), row.plainStays);
        EXPECT_EQ(model.setupComplete, !row.expected.isEmpty()) << "an account makes the setup complete";
        EXPECT_EQ(fake.defaults.values[u"ternvault.setupComplete"_s], QVariant(!row.expected.isEmpty()));
    }
}

TEST_F(ModelStart, ForwardsTransferChangesOnALaterTurn) {
    AppModel& model = start();
    int changes = 0;
    const Subscription watch = model.objectWillChange.subscribe([&] { ++changes; });
    model.transfers.cancel();
    EXPECT_EQ(changes, 0);
    fake.time.run();
    EXPECT_EQ(changes, 3) << "one per published field that a cancel sets";
}

TEST_F(ModelMount, DetectsVolumesInTheirOrder) {
    AppModel& model = start();
    model.selectedShare = u"Films"_s;
    fake.files.entries["/Volumes/Other"] = true;
    for (const QString& name : {u"Films"_s, u"Tern Vault"_s, u"MOSS BOX"_s, u"MOSSBOX1"_s}) {
        fake.files.entries[(u"/Volumes/"_s + name).toStdString()] = true;
        model.refreshMounted();
        EXPECT_EQ(*model.mountedVolumeName, name);
    }
    fake.files.entries = {{"/Volumes/Films", true}};
    model.selectedShare = u""_s;
    model.refreshMounted();
    EXPECT_EQ(*model.mountedVolumeName, std::nullopt);
}

TEST_F(ModelMount, ReplacesAStatusThatSpeaksOfTheTimeBefore) {
    const QString withToken = u"Mounted — 1 share(s)"_s;
    const QString withoutToken =
        u"Volume at /Volumes/MOSSBOX1 — paste Agent token in Settings to list drives"_s;
    const struct {
        QString status, token, expected;
    } rows[] = {
        {u"MOUNT FAILED: x"_s, u"t"_s, withToken},     {u"Agent token required"_s, u"t"_s, withToken},
        {u"not connected"_s, u"t"_s, withToken},       {u"Mounted MOSSBOX1"_s, u"t"_s, u"Mounted MOSSBOX1"_s},
        {u"Mounted MOSSBOX1"_s, u" "_s, withoutToken}, {u"Copying a…"_s, u""_s, u"Copying a…"_s},
    };
    fake.files.entries["/Volumes/MOSSBOX1"] = true;
    AppModel& model = start();
    model.shares = std::vector<ServerShare>(1);
    for (const auto& row : rows) {
        model.agentToken = row.token;
        model.status = row.status;
        model.refreshMounted();
        EXPECT_EQ(*model.status, row.expected);
    }
}

TEST_F(ModelMount, MountsTheChosenShareWithTheSavedAccount) {
    letMountsSucceed();
    AppModel& model = startWithAccount();
    model.agentToken = u"t"_s;
    model.autoConnect = true;
    model.selectedShare = u""_s;
    std::vector<bool> busy;
    const Subscription watch = model.objectWillChange.subscribe([&] { busy.push_back(model.isBusy); });
    perform(model.mountSelected(true));
    const auto mount = std::find_if(fake.processes.calls.begin(), fake.processes.calls.end(), isMount);
    ASSERT_NE(mount, fake.processes.calls.end());
    EXPECT_EQ(mount->back(), u"mount volume \"smb://anna:secret@10.0.0.5/MOSSBOX1\""_s);
    EXPECT_EQ(*model.status, u"Mounted MOSSBOX1"_s);
    EXPECT_EQ(*model.selectedShare, u"MOSSBOX1"_s);
    EXPECT_TRUE(busy.back()) << "the outcome is published while still busy";
    EXPECT_FALSE(model.isBusy);
}

TEST_F(ModelMount, RefusesOrReportsWhatCannotBeMounted) {
    AppModel& model = startWithAccount();
    letProgramsFail("wrong password\n");
    model.selectedShare = u"Films"_s;
    perform(model.mountSelected(true));
    EXPECT_EQ(*model.status, u"Mount failed: wrong password"_s);
    EXPECT_FALSE(model.isBusy);

    model.smbPassword = u""_s;
    perform(model.mountSelected(true));
    EXPECT_EQ(*model.status, u"SMB username and password required"_s);

    model.selectedShare = u""_s;
    model.shares = std::vector<ServerShare>(1);
    perform(model.mountSelected(true));
    EXPECT_EQ(*model.status, u"No share selected"_s);
    EXPECT_EQ(mounts(), 1u);
}

TEST_F(ModelMount, AFailureWithTheVolumeThereCountsAsMounted) {
    AppModel& model = startWithAccount();
    model.agentToken = u"t"_s;
    model.shares = std::vector<ServerShare>(2, ServerShare{u"Films"_s, {}, 0, 0, {}});
    model.selectedShare = u""_s;
    fake.processes.respond = [this](const QStringList&) {
        fake.files.entries["/Volumes/MOSS BOX"] = true; // a name that the mounter does not look for
        return ProcessResult{std::nullopt, 1, {}, "half failed"};
    };
    perform(model.mountSelected(false));
    EXPECT_EQ(*model.status, u"Mounted — 2 share(s)"_s);
    EXPECT_EQ(*model.selectedShare, u"Films"_s);
}

TEST_F(ModelMount, EjectsAndJudgesByWhatIsLeft) {
    letMountsSucceed();
    AppModel& model = startWithAccount();
    perform(model.unmount());
    EXPECT_EQ(*model.status, u"Ejected Tern Vault"_s);

    fake.files.entries["/Volumes/MOSSBOX1"] = true;
    model.refreshMounted();
    letProgramsFail("busy");
    perform(model.unmount());
    EXPECT_EQ(*model.status, u"Eject failed: busy"_s);

    fake.processes.respond = [this](const QStringList&) {
        fake.files.entries.clear();
        return ProcessResult{std::nullopt, 1, {}, "gone anyway"};
    };
    perform(model.unmount());
    EXPECT_EQ(*model.status, u"Ejected"_s);
    EXPECT_FALSE(model.isBusy);
}

TEST_F(ModelMount, MountsByItselfOnlyWhenEverythingIsSetUp) {
    letMountsSucceed();
    AppModel& model = startWithAccount();
    model.setupComplete = true;
    perform(model.autoMountIfNeeded());
    fake.time.advance(3s);
    EXPECT_EQ(mounts(), 0u);

    model.autoConnect = true;
    perform(model.autoMountIfNeeded());
    fake.time.advance(1999ms);
    EXPECT_EQ(mounts(), 0u);
    fake.time.advance(1ms);
    EXPECT_EQ(*model.mountedVolumeName, u"MOSSBOX1"_s);
}

TEST_F(ModelMount, OpensTheVolume) {
    fake.defaults.values[u"ternvault.agentToken"_s] = u"t"_s;
    AppModel& model = start();
    model.openMountedVolumeInFinder();
    EXPECT_EQ(*model.status, u"Not mounted — Mount as Tern Vault first"_s);

    fake.files.entries["/Volumes/MOSS BOX"] = true;
    model.openMountedVolumeInFinder();
    EXPECT_EQ(fake.workspace.opened, std::vector<std::filesystem::path>{"/Volumes/MOSS BOX"});
    EXPECT_EQ(*model.status, u"Opened /Volumes/MOSS BOX in Finder"_s);
    EXPECT_EQ(*start().status, u"Mounted — use Open in Finder or Add Files / Paste"_s);
}

} // namespace
} // namespace ternvault
