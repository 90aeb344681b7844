/*
 * Drives the update window and the notes dialog inside a real QApplication. Each window test uses
 * a local test server and a temporary program folder. The fixture publishes a list and three
 * files, then runs CheckUpdateFiles, so the window's exec starts a worker against real downloads.
 * Fake message boxes and sleepers stand in for user answers and pauses. GateSleeper stops the
 * worker at a chosen pause so the window can be checked and driven mid-update.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "fakes.h"
#include "platform/cp949.h"
#include "qtmessageboxes.h"
#include "serverurls.h"
#include "testserver.h"
#include "translations.h"
#include "updatenotesdialog.h"
#include "updatewindow.h"

namespace updater {
namespace {

// argc and argv are static because QApplication keeps references to them for its whole life.
QApplication& App() {
    static int argc = 1;
    static char name[] = "updater_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals go first at exit, and a QApplication outliving them crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// TROVANEX_SHOT_DIR set: the dialogs are saved as pictures there, to be looked at.
void Shot(QWidget& w, const char* file) {
    if (const char* dir = std::getenv("TROVANEX_SHOT_DIR")) w.grab().save(QString(dir) + "/" + file);
}

// Holds the worker at its n-th pause until the test lets it go on.
class GateSleeper final : public Sleeper {
  public:
    explicit GateSleeper(int holdAt) : holdAt_(holdAt) {}
    // The pause length is ignored. Pauses are counted under the mutex, and only the holdAt-th call
    // blocks until Open. Every other call, before or after, returns at once.
    void Sleep(int) override {
        std::unique_lock<std::mutex> lock(m_);
        if (++pauses_ != holdAt_) return;
        held_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    // Blocks the test's thread until the worker has reached the held pause.
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return held_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    const int holdAt_;
    int pauses_ = 0;
    bool held_ = false;
    bool open_ = false;
};

class ClientDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        // c.dll is listed smaller than it is: the bars must end full, not stop short.
        server.Put("tessaroCustPC.list",
                   platform::Cp949("2014년 5월\na.dll|1|3\nsub/b.dll|1|4\nc.dll|1|2\n"));
        server.Put("tessaroCustPC/a.dll", "aaa");
        server.Put("tessaroCustPC/sub/b.dll", "bbbb");
        server.Put("tessaroCustPC/c.dll", "ccccc");
        // The list URL comes from UrlsFor; this fills the entries the worker walks.
        ASSERT_TRUE(app.CheckUpdateFiles(UrlsFor(server.HostPort()).list, "version.dat"));
    }

    static QString Text(UpdateWindow& dlg, const char* label) {
        return dlg.findChild<QLabel*>(label)->text();
    }
    static QProgressBar* Bar(UpdateWindow& dlg, const char* bar) { return dlg.findChild<QProgressBar*>(bar); }

    test::TestServer server;
    test::TempDir dir;
    // The fixed day fixes the log path to Log_Update/201405/2014-05-07.log.
    FixedWallClock clock{{2014, 5, 7, 9, 3, 5, 42}};
    UpdateLog log{dir.path(), clock};
    UpdateCheck app{{dir.path(), "TrovanexIU"}};
    test::ScriptedBoxes boxes;
};

TEST_F(ClientDlgTest, RunsTheWorkerAndEndsWithOk) {
    test::RecordingSleeper sleeper;
    UpdateWindow dlg(app, log, sleeper, boxes);
    dlg.SetVersionFileName("version.dat");
    dlg.SetBaseUrl(UrlsFor(server.HostPort()).files);
    EXPECT_EQ(dlg.windowTitle(), "트로바넥스 업데이트");
    EXPECT_EQ(Text(dlg, "caption"), "2014년 5월 파일을 업데이트 합니다.");
    // exec returns when the worker closes the view; a run that was not cancelled ends Accepted.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(test::ReadFile(dir.path() + "sub/b.dll"), "bbbb");
    EXPECT_EQ(test::ReadFile(dir.path() + "c.dll"), "ccccc");
    EXPECT_EQ(dlg.CounterText(), "현재:3 / 전체:3");
    EXPECT_EQ(dlg.StatusText(), "c.dll");
    EXPECT_EQ(Text(dlg, "counter"), "현재:3 / 전체:3");
    EXPECT_EQ(Text(dlg, "status"), "c.dll");
    for (const char* bar : {"overall", "file"}) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(Bar(dlg, bar)->value(), Bar(dlg, bar)->maximum());
    }
    // The overall maximum is the sum of listed sizes, 3 + 4 + 2, not of the bytes served.
    EXPECT_EQ(Bar(dlg, "overall")->maximum(), 3 + 4 + 2);
    Shot(dlg, "updatewindow.png");
}

TEST_F(ClientDlgTest, EscapeOrCloseMidUpdateLetsTheFileFinishThenEndsWithCancelWhileEnterDoesNothing) {
    GateSleeper gate(3);  // pauses: the start message, then the start of a.dll and of sub/b.dll
    UpdateWindow dlg(app, log, gate, boxes);
    dlg.SetVersionFileName("version.dat");
    dlg.SetBaseUrl(UrlsFor(server.HostPort()).files);
    bool visibleAfterKeys = false;
    // A zero timer runs inside exec's event loop, while the worker thread is busy.
    QTimer::singleShot(0, &dlg, [&] {
        gate.WaitUntilHeld();
        QCoreApplication::processEvents();  // what the worker has posted so far
        EXPECT_EQ(Text(dlg, "counter"), "현재:2 / 전체:3");
        EXPECT_EQ(Text(dlg, "status"), "b.dll");
        // At pause 3, UpdateOne for sub/b.dll has already set the counter, status and file range
        // 4. The overall position holds a.dll's 3 bytes.
        EXPECT_EQ(Bar(dlg, "overall")->value(), 3);
        EXPECT_EQ(Bar(dlg, "file")->maximum(), 4);
        EXPECT_EQ(Bar(dlg, "file")->value(), 0);
        Shot(dlg, "updatewindow-working.png");
        // Return has no effect; Escape only sets the cancel request. The worker finishes sub/b.dll
        // after Open and stops before c.dll.
        QTest::keyClick(&dlg, Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.CancelRequested());
        EXPECT_FALSE(dlg.close()) << "a close request, too, only asks the worker to stop";
        visibleAfterKeys = dlg.isVisible();
        gate.Open();
    });
    // The cancelled run ends Rejected.
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(visibleAfterKeys);
    EXPECT_TRUE(dlg.CancelRequested());
    EXPECT_EQ(test::ReadFile(dir.path() + "sub/b.dll"), "bbbb") << "the file under way is finished";
    EXPECT_FALSE(test::Exists(dir.path() + "c.dll"));
    // With the run cancelled, no version file is written or renamed into place.
    EXPECT_FALSE(test::Exists(dir.path() + "version.dat"));
    std::string logText =
        platform::Cp949ToUtf8(test::ReadFile(dir.path() + "Log_Update/201405/2014-05-07.log"));
    EXPECT_NE(logText.find("업데이트 강제 종료"), std::string::npos);
}

class StoryDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    test::ScriptedBoxes boxes;
};

TEST_F(StoryDlgTest, ShowsTitleAndBodyOrThePlaceholders) {
    // SplitHistory splits at the first comma into title and body; the body's CR LF becomes LF.
    HistoryText h = SplitHistory("2014.05 업데이트,첫 줄: 주문 화면 개선\r\n둘째 줄: 접수이력 속도 향상");
    UpdateNotesDialog dlg(h, boxes, {});
    EXPECT_EQ(dlg.TitleText(), "2014.05 업데이트");
    EXPECT_EQ(dlg.BodyText(), "첫 줄: 주문 화면 개선\n둘째 줄: 접수이력 속도 향상");
    EXPECT_EQ(dlg.windowTitle(), "트로바넥스 주문접수프로그램 업데이트");
    EXPECT_EQ(dlg.UpdateButton()->text(), "업데이트");
    dlg.show();
    Shot(dlg, "updatenotesdialog.png");

    // Text that looks like markup is shown as written.
    UpdateNotesDialog markup(SplitHistory("<img src=\"x.png\">2014.05,body"), boxes, {});
    EXPECT_EQ(markup.TitleText(), "<img src=\"x.png\">2014.05");
    EXPECT_EQ(markup.findChild<QLabel*>()->textFormat(), Qt::PlainText);

    UpdateNotesDialog empty(HistoryText{}, boxes, {});
    // With no history, the title shows its placeholder and the body stays empty.
    EXPECT_EQ(empty.TitleText(), "Static");
    EXPECT_EQ(empty.BodyText(), "");
}

TEST_F(StoryDlgTest, UpdateButtonRunsTheUpdateWindow) {
    // Each outcome is run once; a failed update adds exactly one message box.
    for (bool updateOk : {true, false}) {
        SCOPED_TRACE(updateOk);
        boxes.shown.clear();
        int runs = 0;
        UpdateNotesDialog dlg(HistoryText{}, boxes, [&] {
            ++runs;
            return updateOk;
        });
        QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(dlg.UpdateButton(), Qt::Key_Return); });
        EXPECT_EQ(dlg.exec(), updateOk ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(boxes.shown.size(), updateOk ? 0u : 1u);
    }
}

// Keys sent to the text control neither change the body nor accept. Escape there rejects, and
// exactly one box is shown.
TEST_F(StoryDlgTest, KeysInTheTextAreSwallowedAndEscapeThereCancelsOnce) {
    UpdateNotesDialog dlg(SplitHistory("t,body"), boxes, [] { return true; });
    QTimer::singleShot(0, &dlg, [&] {
        dlg.TextControl()->setFocus();
        QTest::keyClick(dlg.TextControl(), Qt::Key_X);
        QTest::keyClick(dlg.TextControl(), Qt::Key_Return);
        QTest::keyClick(dlg.TextControl(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.BodyText(), "body");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "업데이트가 완료되지 않았습니다.");
}

// With translations installed, the standard Yes and No buttons carry the Korean texts. A timer
// reads the open box and clicks No.
TEST(QtBoxes, YesNoBoxShowsKoreanButtons) {
    App();
    ASSERT_TRUE(InstallKoreanTranslations());
    QStringList texts;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->text();
        format = box->textFormat();
        for (auto* button : box->buttons()) texts << button->text();
        box->button(QMessageBox::No)->click();
    });
    QtMessageBoxes boxes;
    EXPECT_EQ(
        boxes.Show("<b>업데이트</b> 하시겠습니까?", "TrovanexIU", MbIcon::Information, MbButtons::YesNo),
        MbResult::No);
    EXPECT_EQ(shown, QStringLiteral("<b>업데이트</b> 하시겠습니까?"));
    EXPECT_EQ(format, Qt::PlainText) << "a text from the server that looks like markup is shown as written";
    texts.sort();
    EXPECT_EQ(texts, QStringList({QStringLiteral("아니요(&N)"), QStringLiteral("예(&Y)")}));
}

}  // namespace
}  // namespace updater
