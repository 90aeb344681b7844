/*
 * These tests check how the client keeps settings in ini files: window sizes per tab, the letter
 * codec for saved values, the read limit on a saved login ID, how the login dialog is filled from
 * remembered identifiers, and what a successful login writes back. Each test works in its own
 * TempWorkFolder. It writes entries with platform::WriteProfileString and reads them through the
 * production readers. The tests that log in talk to a ScriptedPeer rather than the reference
 * server.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>

#include "core/loginsettings.h"
#include "platform/cp949.h"
#include "platform/profile.h"
#include "platform/settingcodec.h"
#include "scriptedpeer.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/tabsizes.h"
#include "testsupport.h"

namespace {

using testsupport::RecordingBoxes;
using testsupport::ScriptedPeer;
using testsupport::TempWorkFolder;

TEST(TabSizes, KeptSizesComeBackAndUnusableOnesLeaveTheTabAtItsStart) {
    TempWorkFolder folder;
    const std::string ini = folder.path() + "Control.ini";
    // The ini keys follow the tab name: "ORDER" is stored under ORDER_TAB_WIDTH and
    // ORDER_TAB_HEIGHT.
    const std::vector<shell::TabStart> starts = {{"ORDER", QSize(410, 550)}, {"HISTORY", QSize(840, 550)}};
    const struct {
        const char* width;
        const char* height;
        QSize loaded;  // of the first tab
    } cases[] = {
        {"600", "700", QSize(600, 700)}, {"abc", "700", QSize(410, 550)},   {"600", nullptr, QSize(410, 550)},
        {"150", "700", QSize(410, 550)}, {"99999", "700", QSize(410, 550)}, {"-600", "700", QSize(410, 550)},
    };
    for (const auto& c : cases) {
        // The file is removed before each case, so a height from an earlier case cannot fill the
        // missing-height case.
        std::filesystem::remove(ini);
        platform::WriteProfileString(ini, "CMerintaDlg", "ORDER_TAB_WIDTH", c.width);
        if (c.height) platform::WriteProfileString(ini, "CMerintaDlg", "ORDER_TAB_HEIGHT", c.height);
        shell::TabSizes sizes(starts);
        sizes.Load(ini);
        EXPECT_EQ(sizes.For(0), c.loaded) << c.width << "x" << (c.height ? c.height : "-");
        EXPECT_EQ(sizes.For(1), QSize(840, 550));
    }
    // The other sections of the file stay as they were.
    platform::WriteProfileString(ini, "CTab4History", "COLUMNINFO", "BA");
    shell::TabSizes sizes(starts);
    // The rejected 100×100 leaves 900×600 as the only kept size, which is what Load later returns.
    sizes.Keep(1, QSize(100, 100));  // smaller than any window: not taken
    sizes.Keep(1, QSize(900, 600));
    ASSERT_TRUE(sizes.Save(ini));
    EXPECT_EQ(platform::GetProfileString(ini, "CTab4History", "COLUMNINFO", "", 100), "BA");
    shell::TabSizes again(starts);
    again.Load(ini);
    EXPECT_EQ(again.For(1), QSize(900, 600));
}

// Each byte becomes two letters, low nibble first, with 'A' standing for 0. For example, "T" is
// 0x54: its low nibble 4 gives 'E' and its high nibble 5 gives 'F', which makes "EF". "F" is 0x46,
// which gives "GE".
TEST(SettingCodec, EncodesLowNibbleFirstAndDecodesBack) {
    EXPECT_EQ(platform::EncodeSetting("T"), "EF");
    EXPECT_EQ(platform::EncodeSetting("F"), "GE");
    const std::string korean = platform::Cp949("가나다 1000");
    EXPECT_EQ(platform::DecodeSetting(platform::EncodeSetting(korean)), korean);
    EXPECT_EQ(platform::DecodeSetting("EFG"), "T") << "a trailing unpaired letter is ignored";
}

// The inputs are an empty value, a single letter, lowercase letters, non-letters and 'Q'. Each
// decodes to nothing usable. By contrast, "EFG" above still yields a byte.
TEST(SettingCodec, EmptyOrDamagedValuesReadAsAbsent) {
    for (const char* value : {"", "E", "ez", "EF!!", "QA"})
        EXPECT_FALSE(platform::DecodeSetting(value)) << value;
}

// The value is read into 8192 bytes: 8191 letters or more may have been cut and read as absent.
TEST(SavedLogin, AValueThatFillsTheReadBufferCountsAsAbsent) {
    // 8190 letters are 4095 pairs and read in full. At 8191 letters the value may have been cut by
    // the buffer, so it reads as empty.
    const struct {
        std::size_t letters;
        std::size_t expectBytes;
    } cases[] = {{8190, 4095}, {8191, 0}, {9000, 0}};
    for (const auto& c : cases) {
        TempWorkFolder folder;
        std::string value;
        for (std::size_t i = 0; i < c.letters; ++i) value.push_back(i % 2 ? 'D' : 'B');  // "BD" = '1'
        // "EF" decodes to "T", so the saved identifiers are read.
        platform::WriteProfileString(folder.IniPath(), "LOGIN_APP", "AUTO_SAVE", "EF");
        platform::WriteProfileString(folder.IniPath(), "LOGIN_APP", "LOGIN_ID", value);
        const core::SavedLogin saved = core::ReadSavedLogin(folder.IniPath());
        EXPECT_TRUE(saved.saveIds);
        EXPECT_EQ(saved.loginId, std::string(c.expectBytes, '1')) << c.letters;
    }
}

struct PrefillCase {
    const char* name;
    const char* autoSave;  // nullptr: no file at all
    bool storedIds;
    bool expectChecked;
    const char* expectBranch;
    const char* expectLoginId;
};

class LoginPrefill : public ::testing::TestWithParam<PrefillCase> {};

TEST_P(LoginPrefill, DialogOpensWithTheRememberedIdentifiers) {
    const PrefillCase& c = GetParam();
    TempWorkFolder folder;
    if (c.autoSave) {
        platform::WriteProfileString(folder.IniPath(), "LOGIN_APP", "AUTO_SAVE", c.autoSave);
        if (c.storedIds) {
            // The branch is stored as CP949 bytes, and the dialog has to show it back as the
            // original text.
            platform::WriteProfileString(folder.IniPath(), "LOGIN_APP", "BRANCH_ID",
                                         platform::EncodeSetting(platform::Cp949("1000강남")));
            platform::WriteProfileString(folder.IniPath(), "LOGIN_APP", "LOGIN_ID",
                                         platform::EncodeSetting("demo"));
        }
    }
    RecordingBoxes boxes;
    shell::MainWindow main(boxes, folder.path());
    main.LoadSavedLogin();
    shell::LoginDialog dlg(main.server(), main.loginState(), boxes);

    EXPECT_EQ(dlg.branchEdit()->text(), QString::fromUtf8(c.expectBranch));
    EXPECT_EQ(dlg.loginIdEdit()->text(), QString::fromUtf8(c.expectLoginId));
    // The password is never filled in, whatever the file holds.
    EXPECT_EQ(dlg.passwordEdit()->text(), QString());
    EXPECT_EQ(dlg.saveIdsBox()->isChecked(), c.expectChecked);
    // The version is "14031" in every case, including the case with no file.
    EXPECT_STREQ(main.loginState().login.version, "14031");
    EXPECT_TRUE(boxes.shown.empty());
}

// When AUTO_SAVE decodes to "F" or is damaged, the stored identifiers are ignored and the box is
// left unchecked.
INSTANTIATE_TEST_SUITE_P(Cases, LoginPrefill,
                         ::testing::Values(PrefillCase{"NoFile", nullptr, false, false, "", ""},
                                           PrefillCase{"SavedT", "EF", true, true, "1000강남", "demo"},
                                           PrefillCase{"SavedF", "GE", true, false, "", ""},
                                           PrefillCase{"DamagedAutoSave", "XYZ", true, false, "", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// The check box decides what is written after a successful login; the password never is.
class SaveIdsAfterLogin : public ::testing::TestWithParam<bool> {};

TEST_P(SaveIdsAfterLogin, CheckBoxDecidesWhatIsWritten) {
    const bool checked = GetParam();
    TempWorkFolder folder;
    // Any login gets a full session reply, and every later request gets a one-row list, which is
    // enough for FinishLogin.
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto&) {
        return testsupport::PeerReply{false, 'S', ScriptedPeer::Rows({{"1", "A"}})};
    });
    folder.WriteServer(peer.port());

    RecordingBoxes boxes;
    shell::MainWindow main(boxes, folder.path());
    main.LoadSavedLogin();
    shell::LoginDialog dlg(main.server(), main.loginState(), boxes);
    dlg.branchEdit()->setText(QStringLiteral("1000"));
    // A Korean ID shows that the saved value comes back as CP949 bytes.
    dlg.loginIdEdit()->setText(QStringLiteral("홍길동"));
    dlg.passwordEdit()->setText(QStringLiteral("secret-pw"));
    dlg.saveIdsBox()->setChecked(checked);
    ASSERT_TRUE(dlg.OnOK()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    main.FinishLogin();

    const core::SavedLogin saved = core::ReadSavedLogin(folder.IniPath());
    EXPECT_EQ(saved.saveIds, checked);
    const std::string ini = folder.ReadIni();
    // AUTO_SAVE is written whether the box is checked or not.
    EXPECT_EQ(ini.find("AUTO_SAVE=") != std::string::npos, true);
    EXPECT_EQ(ini.find(checked ? "AUTO_SAVE=EF" : "AUTO_SAVE=GE") != std::string::npos, true) << ini;
    if (checked) {
        EXPECT_EQ(saved.branch, "1000");
        EXPECT_EQ(saved.loginId, platform::Cp949("홍길동"));
    } else {
        // With the box unchecked, neither ID key is written at all.
        EXPECT_EQ(ini.find("BRANCH_ID"), std::string::npos) << ini;
        EXPECT_EQ(ini.find("LOGIN_ID"), std::string::npos) << ini;
    }
    // The password must be absent both as plain text and in its encoded form.
    EXPECT_EQ(ini.find("secret-pw"), std::string::npos);
    EXPECT_EQ(ini.find(platform::EncodeSetting("secret-pw")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveIdsAfterLogin, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Checked" : "Unchecked"; });

}  // namespace
