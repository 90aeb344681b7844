#include "shell/mainwindow.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <ctime>

#include "account/accounttab.h"
#include "batch/batchimportwindow.h"
#include "core/loginsettings.h"
#include "core/sessionfields.h"
#include "history/historytab.h"
#include "lists/columnlayout.h"
#include "order/ordertab.h"
#include "platform/cp949.h"
#include "shell/appicon.h"
#include "shell/logindialog.h"
#include "shell/tabcontrol.h"

namespace shell {

MainWindow::MainWindow(core::MessageBoxes& boxes, std::string workFolder, QWidget* parent)
    : QWidget(parent),
      boxes_(boxes),
      workFolder_(std::move(workFolder)),
      server_(boxes),
      fonts_(core::MakeAppFonts()) {
    setWindowTitle(QStringLiteral("주문 접수 프로그램"));
    if (!server_.Started())
        boxes_.Tell(QStringLiteral("네트워크 모듈 초기화에 실패 했습니다.\n"), core::BoxIcon::Error);
}

MainWindow::~MainWindow() {
    if (tabs_) tabSizes_.Save(workFolder_ + lists::kLayoutFileName);
    // The batch window goes first: an order it has under way is cut off with the connection.
    delete batchImport_;
    batchImport_ = nullptr;
    CloseConnection();
    // The pages go before the context they were given: a page may still use it while it is destroyed
    // (a list saves its column layout into the work folder). Left to ~QWidget, they would outlive it.
    delete tabs_;
    tabs_ = nullptr;
}

std::string MainWindow::SettingsPath() const {
    return workFolder_ + core::kSettingsFileName;
}

void MainWindow::CloseConnection() {
    server_.Close();
    tables_.Clear();
}

bool MainWindow::Start() {
    LoadSavedLogin();
    LoginDialog login(server_, state_, boxes_);
    if (login.exec() != QDialog::Accepted) {
        CancelLogin();
        return false;
    }
    FinishLogin();
    return true;
}

void MainWindow::LoadSavedLogin() {
    const core::SavedLogin saved = core::ReadSavedLogin(SettingsPath());
    state_ = core::LoginState{};
    state_.saveIds = saved.saveIds;
    if (saved.saveIds) {
        core::SetSessionField(state_.session, core::session_field::kBranch,
                              platform::Cp949Prefix(saved.branch, core::kMaxIdentifierBytes));
        core::SetFixedText(state_.login.loginId, NET_LOGIN_TEXT_SIZE, saved.loginId);
    }
    core::SetFixedText(state_.login.version, NET_VERSION_SIZE, NET_CLIENT_VERSION);
}

void MainWindow::CancelLogin() {
    hide();
    CloseConnection();
    close();
}

void MainWindow::FinishLogin() {
    core::SavedLogin saved;
    saved.saveIds = state_.saveIds;
    // What the user typed is what the dialog shows next time, whatever the server echoes as its branch.
    saved.branch = state_.typedBranch;
    saved.loginId = std::string(core::FixedText(state_.login.loginId, NET_LOGIN_TEXT_SIZE));
    core::WriteSavedLogin(SettingsPath(), saved);

    if (!GetBasicData())
        boxes_.Tell(QStringLiteral("기초 데이타를 가지고 오지 못했습니다. 프로그램을 다시 시작해 보세요"),
                    core::BoxIcon::Warning);
    SetUpWindow();
}

bool MainWindow::GetBasicData() {
    return tables_.Load(server_,
                        std::string(core::SessionField(state_.session, core::session_field::kAccountKey)));
}

void MainWindow::SetUpWindow() {
    if (tabs_) return;
    const QIcon icon = MakeAppIcon();
    setWindowIcon(icon);
    setFont(fonts_[0]);

    context_ = std::unique_ptr<core::AppContext>(
        new core::AppContext{state_.login, state_.session, tables_, boxes_, server_, fonts_, workFolder_});
    tabs_ = new TabControl(this);
    tabs_->ApplyLook(fonts_[0]);
    auto* orderTab = new order::OrderTab(*context_, tabs_);
    connect(orderTab, &order::OrderTab::todaysOrdersRequested, this, &MainWindow::ShowTodaysOrders);
    connect(orderTab, &order::OrderTab::batchImportRequested, this, &MainWindow::ShowBatchImport);
    tabs_->InsertItem(0, QStringLiteral("주문접수"), orderTab);
    tabs_->InsertItem(1, QStringLiteral("고객정보"), new account::AccountTab(*context_, tabs_));
    auto* historyTab = new history::HistoryTab(*context_, tabs_);
    tabs_->InsertItem(2, QStringLiteral("접수이력"), historyTab);
    // "다시 주문" fills the order tab in front of the user, who checks it and orders.
    connect(historyTab, &history::HistoryTab::repeatOrderRequested, this,
            [this, orderTab](const order::PastOrder& past) {
                tabs_->setCurrentIndex(0);
                orderTab->RepeatOrder(past);
            });
    connect(orderTab, &order::OrderTab::orderPlaced, historyTab, &history::HistoryTab::OnOrderPlaced);
    tabs_->setCurrentIndex(0);
    // How the connection was last found, beside the tabs: the requests tell it, and between them the
    // library looks at the idle socket without sending anything.
    link_ = new QLabel(tabs_);
    link_->setContentsMargins(0, 0, 6, 0);
    tabs_->setCornerWidget(link_, Qt::TopRightCorner);
    auto showLink = [this](core::ServerConnection::Link link) {
        const bool down = link == core::ServerConnection::Link::Down;
        link_->setText(down ? QStringLiteral("● 연결 끊김") : QStringLiteral("● 연결됨"));
        link_->setStyleSheet(down ? QStringLiteral("color: #b3261e;") : QStringLiteral("color: #2e7d32;"));
        const QString detail = down
                                   ? QStringLiteral("서버와 연결이 끊겼습니다. 다음 요청 때 다시 연결합니다.")
                                   : QStringLiteral("서버에 연결되어 있습니다.");
        link_->setToolTip(detail);
        link_->setAccessibleName(detail);
    };
    showLink(server_.link() == core::ServerConnection::Link::Down ? core::ServerConnection::Link::Down
                                                                  : core::ServerConnection::Link::Up);
    server_.SetLinkObserver(showLink);
    linkProbe_ = new QTimer(this);
    linkProbe_->setInterval(kLinkProbeMs);
    connect(linkProbe_, &QTimer::timeout, this, [this] { server_.ProbeLink(); });
    linkProbe_->start();
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::OnTabChanged);
    tabSizes_.Load(workFolder_ + lists::kLayoutFileName);
    OnTabChanged(0);
    tabs_->setGeometry(rect());
}

void MainWindow::ShowTodaysOrders() {
    auto* history = tabs_ ? qobject_cast<history::HistoryTab*>(tabs_->widget(kHistoryTab)) : nullptr;
    if (!history) return;
    tabs_->setCurrentIndex(kHistoryTab);
    history->pane()->ChoosePeriod(0, std::time(nullptr));  // "오늘"
    history->SearchPeriod();
}

QSize MainWindow::FrameSize() const {
    return isWindow() && isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
}

void MainWindow::ShowBatchImport() {
    if (!context_) return;
    if (!batchImport_) {
        // A window of its own beside the main window, gone with it (before the connection it uses).
        batchImport_ = new batch::BatchImportWindow(*context_, this);
        connect(batchImport_, &QObject::destroyed, this, [this] { batchImport_ = nullptr; });
    }
    batchImport_->show();
    batchImport_->raise();
    batchImport_->activateWindow();
}

void MainWindow::OnTabChanged(int index) {
    QSize outer = tabSizes_.For(index);
    if (!outer.isValid()) outer = index == kHistoryTab ? kWideSize : kNarrowSize;
    // The sizes are those of the whole window; the frame (when there is one) comes off the client area.
    const QPoint topLeft = pos();
    sizingForTab_ = true;
    resize(outer - FrameSize());
    move(topLeft);
    sizingForTab_ = false;
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is known only now; the page sizes are those of the whole window.
    if (tabs_ && !event->spontaneous()) OnTabChanged(tabs_->GetCurSel());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!tabs_) return;
    tabs_->setGeometry(rect());
    // A size the user gives stays with the tab shown; a maximised window says nothing about one.
    const bool userSized =
        !sizingForTab_ && isVisible() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (userSized) tabSizes_.Keep(tabs_->currentIndex(), event->size() + FrameSize());
}

}  // namespace shell
