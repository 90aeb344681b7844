// The account tab against a scripted server: the bank list, cancel, the password asked twice, the
// update and what follows on the order tab.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <map>

#include "account/accounttab.h"
#include "core/sessionfields.h"
#include "order/ordertab.h"
#include "order/placesearchdialog.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/services.h"
#include "scriptedpeer.h"
#include "testsupport.h"

namespace account {
namespace {

using platform::Cp949;
using testsupport::PeerReply;
using testsupport::PeerRequest;
using testsupport::ScriptedPeer;

// Each test scripts the server's answers to the update and then reads back the requests sent, the
// boxes shown and the session.
class AccountTabTest : public testsupport::ScreenFixture {
  protected:
    // The session below, with the fields in `changed` instead; banks "11", "12", ... in the table.
    void StartWith(ScriptedPeer::Script script, std::size_t banks = 3,
                   const std::vector<std::pair<int, std::string>>& changed = {}) {
        // The session holds the branch (1), field 3, the password (5), company (6), user (8), base
        // place code and coordinates (15-17), base place name (21), bank "12" (24) and the SMS
        // flags (27, 28).
        std::map<int, std::string> fields = {
            {1, "K1"},    {3, "C1"},     {5, "pw"},    {6, Cp949("퀵상사")},  {8, Cp949("김민준")},
            {15, "P100"}, {16, "127.0"}, {17, "37.5"}, {21, Cp949("역삼역")}, {24, "12"},
            {27, "Y"},    {28, "N"}};
        // An entry in `changed` replaces or adds a field before the session is built.
        for (const auto& [n, text] : changed) fields[n] = text;
        Start(std::move(script), {fields.begin(), fields.end()});
        std::vector<std::pair<const char*, const char*>> rows;
        // The bank table takes the first `banks` codes in this order, so the session's "12" is at
        // table position 1 whenever two or more are loaded.
        static const char* const codes[] = {"11", "12", "13", "14", "15", "16",
                                            "17", "18", "19", "20", "21", "22"};
        for (std::size_t i = 0; i < banks; ++i) rows.push_back({codes[i], "은행"});
        tables_.Set(core::BasicTable::Bank, Table(rows));
    }
    // The fields of the last update sent.
    std::vector<std::string> SentFields() const {
        const auto updates = Updates();
        if (updates.empty()) return {};
        // Only the last account frame counts; its body is cut at the field separator.
        const auto fields = protocol::SplitFields(updates.back().body, '\x01');
        return {fields.begin(), fields.end()};
    }
    std::vector<PeerRequest> Updates() const {
        std::vector<PeerRequest> out;
        // Only account frames are updates; any other request the screens make is skipped.
        for (const auto& r : peer_->Requests())
            if (r.type == protocol::frametype::kAccount) out.push_back(r);
        return out;
    }
};

TEST_F(AccountTabTest, OpensFromTheSessionWithTheBankListSized) {
    // With 12 banks the list holds 13 entries. The session's "12" is table position 1, so list
    // position 2. The visible rows are BankRows(12) = 10.
    StartWith(Answer('S', ""), 12);
    AccountTab tab(context_, nullptr);
    EXPECT_EQ(tab.edit(QStringLiteral("회사명"))->text(), QStringLiteral("퀵상사"));
    EXPECT_EQ(tab.edit(QStringLiteral("비밀번호"))->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(tab.edit(QStringLiteral("고객번호"))->isEnabled());
    EXPECT_TRUE(tab.edit(QStringLiteral("ID"))->isReadOnly());
    // Field 2 is not in this session, so the group code edit is empty.
    EXPECT_TRUE(tab.edit(QStringLiteral("그룹코드"))->text().isEmpty());
    EXPECT_EQ(tab.bankBox()->count(), 13);
    EXPECT_EQ(tab.bankBox()->itemText(0), QStringLiteral("(선택안함)"));
    EXPECT_EQ(tab.bankBox()->currentIndex(), 2) << "bank code 12";
    EXPECT_EQ(tab.bankBox()->maxVisibleItems(), 10);
    EXPECT_TRUE(tab.dispatchBox()->isChecked());
    EXPECT_FALSE(tab.adBox()->isChecked());

    tab.edit(QStringLiteral("회사명"))->setText(QStringLiteral("바뀐 회사"));
    tab.bankBox()->setCurrentIndex(0);
    // Cancel reloads the edits and the bank list from the session without sending anything.
    tab.OnCancel();
    EXPECT_EQ(tab.edit(QStringLiteral("회사명"))->text(), QStringLiteral("퀵상사"));
    EXPECT_EQ(tab.bankBox()->currentIndex(), 2);
    EXPECT_TRUE(Updates().empty());
}

TEST_F(AccountTabTest, AnUpdateIsConfirmedSentAndWrittenBackSoTheOrderTabFollows) {
    StartWith(Answer('S', ""));
    AccountTab tab(context_, nullptr);
    order::OrderTab orders(context_, nullptr);
    tab.edit(QStringLiteral("사용자"))->setText(QStringLiteral("이서연"));
    tab.adBox()->setChecked(true);
    // The place search dialog is answered with one row and chooses it. The row carries code P200
    // and the coordinates in the order "127.01", "37.49".
    testsupport::OnNextModal<order::PlaceSearchDialog>([](order::PlaceSearchDialog* poi) {
        poi->list().AppendRowList(
            ScriptedPeer::Rows({{"1", "T", "P200", Cp949("서울"), Cp949("서초구"), Cp949("서초동"),
                                 Cp949("교대역"), "02", "127.01", "37.49"}}));
        poi->listControl()->Rebuild();
        poi->Choose(0);
    });
    tab.PickBasePlace();
    EXPECT_EQ(tab.edit(QStringLiteral("기준동"))->text(), QStringLiteral("교대역"));

    tab.SaveAccount();
    // The first box is the confirmation, which the box fake accepts; the second is the result.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("\r   사 용 자 : 이서연\r")));
    EXPECT_TRUE(boxes_.shown[0].text.endsWith(QStringLiteral("   배차SMS : 수신\r   광고SMS : 수신")));
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("사용자 정보를 업데이트하였습니다!!!"));
    const auto updates = Updates();
    ASSERT_EQ(updates.size(), 1u);
    const auto fields = protocol::SplitFields(updates[0].body, '\x01');
    ASSERT_EQ(fields.size(), 27u);
    // Request index 7 is session field 8, the user, sent as CP949.
    EXPECT_EQ(fields[7], Cp949("이서연"));
    EXPECT_EQ(fields[13], "P200");
    EXPECT_EQ(fields[14], "127.01") << "the \"경도\" column first";
    EXPECT_EQ(fields[15], "37.49");
    // The bank was not touched, so the session's "12" goes out at index 22.
    EXPECT_EQ(fields[22], "12");

    EXPECT_EQ(core::SessionField(session_, 8), Cp949("이서연"));
    EXPECT_EQ(core::SessionField(session_, 15), "P200");
    // The ad SMS box was ticked, so request index 26 carries "Y" and session field 28 takes it.
    EXPECT_EQ(core::SessionField(session_, 28), "Y");
    // The order tab reads the session only when refreshed, and then takes the new user and the new
    // base place as its origin.
    orders.RefreshFromSession();
    EXPECT_EQ(orders.edit(QStringLiteral("주문자"))->text(), QStringLiteral("이서연"));
    EXPECT_EQ(orders.originEdit()->text(), QStringLiteral("교대역"))
        << "the origin follows the new base place";
    EXPECT_EQ(orders.form().origin[clients::client_field::kPlaceCode], "P200");
}

TEST_F(AccountTabTest, AChangedPasswordIsAskedForTwice) {
    StartWith(Answer('S', ""));
    AccountTab tab(context_, nullptr);
    tab.edit(QStringLiteral("비밀번호"))->setText(QStringLiteral("new-pw"));
    tab.askPasswordAgain = [] { return std::optional<QString>(QStringLiteral("new-pv")); };
    tab.SaveAccount();
    // Only the mismatch box shows: the repeat is checked before the confirmation is shown.
    EXPECT_EQ(boxes_.Texts(), QStringList{QStringLiteral("비밀번호가 일치하지 않습니다.\n다시 입력하세요.")});
    // A cancelled repeat sends nothing and shows no further box.
    tab.askPasswordAgain = [] { return std::optional<QString>(); };
    tab.SaveAccount();
    EXPECT_TRUE(Updates().empty()) << "nothing sent until both agree";
    tab.askPasswordAgain = [] { return std::optional<QString>(QStringLiteral("new-pw")); };
    tab.SaveAccount();
    ASSERT_EQ(Updates().size(), 1u);
    // Request index 4 is session field 5, the password.
    EXPECT_EQ(protocol::SplitFields(Updates()[0].body, '\x01')[4], "new-pw");
    EXPECT_EQ(core::SessionField(session_, 5), "new-pw");
}

TEST_F(AccountTabTest, ARefusalSaysWhyAndLeavesTheSessionAsItWas) {
    // The server refuses with status 'X' and a reason in CP949.
    StartWith(Answer('X', Cp949("기준동을 확인하세요.")));
    AccountTab tab(context_, nullptr);
    tab.edit(QStringLiteral("사용자"))->setText(QStringLiteral("이서연"));
    tab.SaveAccount();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    // The result box is the fixed failure line, a newline, and then the server's reason.
    EXPECT_EQ(boxes_.shown[1].text,
              QStringLiteral("사용자 정보를 업데이트하지 못했습니다!!!\n기준동을 확인하세요."));
    // On a refusal the session keeps the old user.
    EXPECT_EQ(core::SessionField(session_, 8), Cp949("김민준"));
    EXPECT_EQ(tab.edit(QStringLiteral("사용자"))->text(), QStringLiteral("이서연"))
        << "the edits keep what was typed";
}

// One bank list case: how many banks the table holds, the keys pressed on the list, and the bank
// code that must be sent and written back.
struct BankCase {
    const char* name;
    std::size_t banks;  // "11", "12", ... in the table; the session's bank is "12"
    std::vector<Qt::Key> keys;
    std::string sent;
};

// Prints only the case name, so a failing case shows it instead of the raw bytes.
void PrintTo(const BankCase& c, std::ostream* os) {
    *os << c.name;
}

class AccountBankTest : public AccountTabTest, public ::testing::WithParamInterface<BankCase> {};

TEST_P(AccountBankTest, TheSessionsBankIsKeptUnlessTheUserChoosesAnother) {
    const BankCase& c = GetParam();
    StartWith(Answer('S', ""), c.banks);
    AccountTab tab(context_, nullptr);
    // Key presses change the list's position just as a user would.
    for (Qt::Key key : c.keys) QTest::keyClick(tab.bankBox(), key);
    tab.SaveAccount();
    ASSERT_EQ(Updates().size(), 1u);
    EXPECT_EQ(SentFields()[22], c.sent);
    EXPECT_EQ(core::SessionField(session_, 24), c.sent);
}

// With 0 or 1 banks the session's "12" is not in the list, which shows position 0. Untouched, the
// session's code still goes out. With 3 banks Down moves from "12" to "13" and Home picks
// "(선택안함)". In the last case Down picks "11" and Up returns to position 0. That is a choice the
// user made, so an empty code is sent even though the list looks as it did at load.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountBankTest,
    ::testing::Values(BankCase{"TableNotLoaded", 0, {}, "12"},
                      BankCase{"SessionsBankNotInTheTable", 1, {}, "12"},
                      BankCase{"AnotherBankChosen", 3, {Qt::Key_Down}, "13"},
                      BankCase{"NoBankChosen", 3, {Qt::Key_Home}, ""},
                      BankCase{"ABankThenNoBankChosenOverAMissingOne", 1, {Qt::Key_Down, Qt::Key_Up}, ""}),
    [](const ::testing::TestParamInfo<BankCase>& param) { return std::string(param.param.name); });

TEST_F(AccountTabTest, CancelRestoresBothSmsBoxesAsTheSessionHoldsThem) {
    StartWith(Answer('S', ""));
    AccountTab tab(context_, nullptr);
    tab.dispatchBox()->setChecked(false);
    tab.adBox()->setChecked(true);
    tab.OnCancel();
    EXPECT_TRUE(tab.dispatchBox()->isChecked());
    // Cancel sets both boxes from session fields 27 and 28, not only the one that was changed.
    EXPECT_FALSE(tab.adBox()->isChecked()) << "a box ticked and then cancelled is unticked again";
    tab.SaveAccount();
    ASSERT_EQ(Updates().size(), 1u);
    const auto fields = SentFields();
    // Indexes 25 and 26 are the dispatch and ad flags.
    EXPECT_EQ(fields[25], "Y");
    EXPECT_EQ(fields[26], "N");
}

TEST_F(AccountTabTest, UntouchedFieldsGoBackAsTheBytesTheyCameAsWhileChangedOnesAreChecked) {
    // 0xFF starts no CP949 character: the edits show U+FFFD for it.
    const std::string company = "A\xFF" + Cp949("상사");
    // The address carries both a lone '\n' and a "\r\n" after an undecodable byte.
    const std::string address = Cp949("서울") + "\n\xFF\r\n";
    StartWith(Answer('S', ""), 3, {{6, company}, {22, address}});
    AccountTab tab(context_, nullptr);
    ASSERT_TRUE(tab.edit(QStringLiteral("회사명"))->text().contains(QChar(0xFFFD)));

    // The emoji has no CP949 form, so reading the changed field fails.
    tab.edit(QStringLiteral("부서명"))->setText(QStringLiteral("총무팀 \U0001F600"));
    tab.SaveAccount();
    EXPECT_TRUE(Updates().empty()) << "a changed field still has to fit CP949";
    // A field that cannot be sent stops the save before the confirmation, so the only box is the
    // one naming the field.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("부서명")));

    boxes_.shown.clear();
    tab.edit(QStringLiteral("부서명"))->setText(QStringLiteral("총무팀"));
    tab.SaveAccount();
    ASSERT_EQ(Updates().size(), 1u) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    const auto fields = SentFields();
    // The company edit was left alone, so its original bytes are sent, 0xFF included, instead of
    // an encoding of U+FFFD.
    EXPECT_EQ(fields[5], company);
    EXPECT_EQ(fields[6], Cp949("총무팀"));
    // Request index 20 is session field 22, the address.
    EXPECT_EQ(fields[20], address) << "the address's line ends as received, too";
    EXPECT_EQ(core::SessionField(session_, 6), company);
}

TEST_F(AccountTabTest, ATransportFailureShowsTheRequestWithThePasswordMasked) {
    // The peer hangs up on every request, so the call counts as a transport failure. The session's
    // password is replaced by "secret-pw".
    StartWith([](std::size_t, const PeerRequest&) { return ScriptedPeer::HangUp(); }, 3, {{5, "secret-pw"}});
    AccountTab tab(context_, nullptr);
    tab.SaveAccount();
    ASSERT_EQ(boxes_.shown.size(), 2u) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    const QString text = boxes_.shown[1].text;
    // The failure text is the fixed notice line, then "Error:", the method name and the request
    // fields. The password field shows as "****", and the fields that follow still come through.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\n"
                                       "Error: CTab2Customer::OnBnClickedButtonOk K1\x01"
                                       "1000\x01"
                                       "C1\x01"
                                       "demo\x01"
                                       "****\x01"
                                       "퀵상사\x01")))
        << text.toStdString();
    // The request's trailing separator is followed by the newline that ends the error text.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\x01\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("secret-pw")));
    EXPECT_EQ(boxes_.shown[1].icon, core::BoxIcon::Error);
}

}  // namespace
}  // namespace account
