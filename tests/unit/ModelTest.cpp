#include "support/ModelFixture.h"

namespace ternvault::test {

using Item = std::pair<QString, QString>;

const Item currentItem{u"space.larkspur.ternvault"_s, u"ternvault.smbPassword"_s};
const Item legacyItem{u"space.larkspur.mossbox"_s, u"mossbox.smbPassword"_s};

struct ModelStart : ModelFixture {};
struct ModelMount : ModelFixture {};
struct ReconnectMonitor : ModelFixture {
    AppModel& startConnected() {
        AppModel& model = startWithAccount();
        model.setupComplete = true;
        model.autoConnect = true;
        return model;
    }
};

TEST_F(ModelStart, MigratesOldKeysOnlyWhereTheCurrentOnesAreAbsentOrBlank) {
    fake.defaults.values = {
        {u"mossbox.serverIP"_s, u"192.168.1.20"_s}, {u"mossbox.smbUser"_s, u"old"_s},
        {u"ternvault.smbUser"_s, u"new"_s},         {u"mossbox.selectedShare"_s, u"Films"_s},
        {u"ternvault.selectedShare"_s, u"  \n"_s},  {u"mossbox.agentPort"_s, u" "_s},
        {u"mossbox.setupComplete"_s, true}};
    const AppModel& model = start();
    EXPECT_EQ(*model.serverIP, u"192.168.1.20"_s);
    EXPECT_EQ(*model.smbUser, u"new"_s);
    EXPECT_EQ(*model.selectedShare, u"Films"_s);
    EXPECT_EQ(*model.agentPort, u"8743"_s);
    EXPECT_TRUE(model.setupComplete);
    EXPECT_EQ(fake.defaults.values[u"mossbox.serverIP"_s], QVariant(u"192.168.1.20"_s));
}

TEST_F(ModelStart, ReadsValuesByTheirStoredType) {
    fake.defaults.values = {{u"ternvault.serverIP"_s, QVariantList{1}},
                            {u"ternvault.smbUser"_s, 42LL},
                            {u"ternvault.autoConnect"_s, u"true"_s},
                            {u"ternvault.showDesktopIcon"_s, 1LL},
                            {u"ternvault.legalAccepted"_s, true}};
    for (const QString& version : {u"2026-08-05 "_s, u"2026-08-05"_s}) {
        fake.defaults.values[u"ternvault.legalVersion"_s] = version;
        const AppModel& model = start();
        EXPECT_EQ(*model.serverIP, u""_s);
        EXPECT_EQ(*model.smbUser, u"42"_s);
        EXPECT_FALSE(model.autoConnect);
        EXPECT_TRUE(model.showDesktopIcon);
        EXPECT_EQ(model.legalAccepted, !version.endsWith(u' '));
    }
}

TEST_F(ModelStart, TheFirstPlaceThatKnowsAPasswordWinsAndItEndsInTheKeychainOnly) {
    const std::tuple<QByteArray, QByteArray, QString, QString, bool, bool> rows[] = {
        {"a", "b", u"c"_s, u"a"_s, true, true},     {" ", "b", u""_s, u" "_s, true, true},
        {"\xff", "b", u"c"_s, u"b"_s, false, true}, {"", "b", u"c"_s, u"b"_s, false, true},
        {"", "", u"cä"_s, u"cä"_s, true, false},    {"", "", u""_s, u""_s, true, true},
    };
    for (const auto& [current, legacy, plain, expected, legacyStays, plainStays] : rows) {
        fake.secrets.items = {{currentItem, current}, {legacyItem, legacy}};
        fake.defaults.values = {{u"ternvault.smbPassword"_s, plain}, {u"ternvault.smbUser"_s, u"anna"_s}};
        const AppModel& model = start();
        EXPECT_EQ(*model.smbPassword, expected);
        EXPECT_EQ(fake.secrets.items.contains(currentItem), !expected.isEmpty());
        EXPECT_EQ(fake.secrets.items.contains(legacyItem), legacyStays);
        EXPECT_EQ(fake.secrets.items[currentItem], expected.toUtf8());
        EXPECT_EQ(fake.defaults.values.contains(u"ternvault.smbPassword"_s), plainStays);
        EXPECT_EQ(model.setupComplete, !expected.isEmpty()) << "an account makes the setup complete";
    }
}

TEST_F(ModelStart, WhatAnotherProcessStoresMeanwhileStays) {
    fake.defaults.values = {{u"mossbox.serverIP"_s, u"legacy"_s}, {u"ternvault.smbUser"_s, u"anna"_s}};
    const std::map<QString, QVariant> newer = {{u"ternvault.serverIP"_s, u"10.0.0.9"_s},
                                               {u"ternvault.selectedShare"_s, u"Films"_s},
                                               {u"ternvault.autoConnect"_s, true}};
    for (const auto& [key, value] : newer) {
        // At the last moment: it has been read, and is about to be written back.
        fake.defaults.onWriteBack = [&](const QString& written) {
            if (written == key)
                fake.defaults.values[key] = value;
        };
        start();
        EXPECT_EQ(fake.defaults.values[key], value) << key.toStdString();
    }
}

TEST_F(ModelStart, TakesNoAccountForSetUpThatIsJustBeingReset) {
    fake.defaults.values = {{u"ternvault.smbUser"_s, u"anna"_s}};
    fake.defaults.onWriteBack = [&](const QString& written) {
        if (written.endsWith("setupComplete"_L1))
            fake.secrets.items.clear();
    };
    for (const bool isReached : {true, false}) {
        fake.secrets.items = {{currentItem, "secret"}};
        fake.secrets.isReached = isReached;
        AppModel& model = start();
        EXPECT_EQ(model.setupComplete, !isReached);
        EXPECT_EQ(fake.defaults.values[u"ternvault.setupComplete"_s], QVariant(!isReached));
        EXPECT_EQ(*model.smbPassword, isReached ? QString() : u"secret"_s) << "only missed for the moment";
    }
}

TEST_F(ModelMount, MountsTheDefaultShareWithTheSavedAccountAndNotWithoutOne) {
    letMountsSucceed();
    AppModel& model = startWithAccount();
    model.selectedShare = u""_s;
    model.smbPassword = u""_s;
    perform(model.mountSelected(true));
    EXPECT_EQ(*model.status, u"SMB username and password required"_s);
    model.smbPassword = u"secret"_s;
    std::vector<bool> busy;
    const Subscription watch = model.objectWillChange.subscribe([&] { busy.push_back(model.isBusy); });
    perform(model.mountSelected(true));
    ASSERT_EQ(mounts(), 1u);
    EXPECT_EQ(std::ranges::find_if(fake.processes.calls, isMount)->back(),
              u"mount volume \"smb://anna:secret@10.0.0.5/MOSSBOX1\""_s);
    EXPECT_EQ(*model.selectedShare, u"MOSSBOX1"_s);
    EXPECT_TRUE(busy.back()) << "the outcome is published while still busy";
    EXPECT_FALSE(model.isBusy);
}

TEST_F(ModelMount, AnEjectIsJudgedByWhatIsLeft) {
    AppModel& model = startWithAccount();
    fake.files.entries["/Volumes/MOSSBOX1"] = true;
    model.refreshMounted();
    fake.processes.respond = [this](const QStringList&) {
        fake.files.entries.clear();
        return ProcessResult{std::nullopt, 1, {}, "gone anyway"};
    };
    perform(model.unmount());
    EXPECT_EQ(*model.status, u"Ejected"_s);
    EXPECT_FALSE(model.isBusy);
}

TEST_F(ReconnectMonitor, TriesAFailingShareOnEverySecondTickUntilItIsThere) {
    letProgramsFail("unreachable");
    const AppModel& model = startConnected();
    const std::size_t expected[] = {1, 1, 2, 2, 3};
    fake.time.advance(11999ms);
    EXPECT_EQ(mounts(), 0u);
    fake.time.advance(1ms);
    for (const std::size_t count : expected) {
        EXPECT_EQ(mounts(), count);
        fake.time.advance(12s);
    }
    EXPECT_TRUE(model.status->contains(u"failed"_s));
    fake.files.entries["/Volumes/MOSSBOX1"] = true;
    fake.time.advance(12s);
    EXPECT_FALSE(model.status->contains(u"failed"_s));
}

TEST_F(ReconnectMonitor, NothingMountsByItselfUnlessEverythingIsSetUp) {
    AppModel& model = startConnected();
    const std::function<void(bool)> gates[] = {
        [&](bool open) { model.setupComplete = open; },
        [&](bool open) { model.autoConnect = open; },
        [&](bool open) { model.isBusy = !open; },
        [&](bool open) { model.smbUser = open ? u"anna"_s : u""_s; },
        [&](bool open) { model.smbPassword = open ? u"x"_s : u""_s; },
        [&](bool open) { model.serverIP = open ? u"h"_s : u""_s; },
    };
    for (const auto& gate : gates) {
        gate(false);
        if (!model.isBusy)
            perform(model.autoMountIfNeeded());
        fake.time.advance(24s);
        EXPECT_EQ(mounts(), 0u);
        gate(true);
    }
    model.setupComplete = false;
    fake.files.entries["/Volumes/MOSSBOX1"] = true;
    fake.time.advance(12s);
    EXPECT_EQ(*model.mountedVolumeName, u"MOSSBOX1"_s);
}

} // namespace ternvault::test
