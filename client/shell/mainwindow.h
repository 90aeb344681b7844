#pragma once
// The client's one top-level window. It owns everything that lives for the whole run: the server
// connection (with the pending asynchronous requests and their notification targets), the login and
// session, the basic-data tables, the fonts and the tab pages.
#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>

#include "core/appcontext.h"
#include "core/appfonts.h"
#include "core/basicdata.h"
#include "core/loginstate.h"
#include "core/messageboxes.h"
#include "core/serverconnection.h"
#include "shell/tabsizes.h"
#include "zelvorin_net.h"

namespace shell {

class TabControl;

class MainWindow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kNarrowSize{410, 550};
    static constexpr QSize kWideSize{840, 550};
    static constexpr int kHistoryTab = 2;
    // How often the corner asks the library whether the server has closed the idle connection.
    static constexpr int kLinkProbeMs = 2000;

    // workFolder ends with '/'. Creates the connection handle.
    MainWindow(core::MessageBoxes& boxes, std::string workFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The whole start-up before the window shows: remembered identifiers, login dialog, saving the
    // identifiers, basic data and the tabs. False when the user cancelled the login.
    bool Start();

    // The steps of Start, one by one, for the screens tool and the tests.
    void LoadSavedLogin();
    void CancelLogin();
    void FinishLogin();
    bool GetBasicData();
    void SetUpWindow();

    core::ServerConnection& server() { return server_; }
    core::LoginState& loginState() { return state_; }
    const core::BasicData& tables() const { return tables_; }
    TabControl* tabControl() const { return tabs_; }
    // The connection state shown beside the tabs.
    QLabel* linkLabel() const { return link_; }
    // Null until the window is set up after the login.
    core::AppContext* context() const { return context_.get(); }
    std::string SettingsPath() const;
    // The window size of each tab, as it starts or as the user left it.
    const TabSizes& tabSizes() const { return tabSizes_; }

  public slots:
    void OnTabChanged(int index);
    // The history tab with today's orders, searched afresh.
    void ShowTodaysOrders();
    // The 일괄 접수 window, opened once and brought forward after that.
    void ShowBatchImport();
    QWidget* batchImportWindow() const { return batchImport_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void CloseConnection();
    // What the frame adds to the client area (nothing while the window is not shown).
    QSize FrameSize() const;

    core::MessageBoxes& boxes_;
    std::string workFolder_;
    core::ServerConnection server_;
    core::LoginState state_;
    core::BasicData tables_;
    core::AppFonts fonts_;
    std::unique_ptr<core::AppContext> context_;
    TabControl* tabs_ = nullptr;
    QLabel* link_ = nullptr;
    QTimer* linkProbe_ = nullptr;
    TabSizes tabSizes_{{{"ORDER", kNarrowSize}, {"CUSTOMER", kNarrowSize}, {"HISTORY", kWideSize}}};
    // The window is being sized for a tab, not by the user.
    bool sizingForTab_ = false;
    QWidget* batchImport_ = nullptr;
};

}  // namespace shell
