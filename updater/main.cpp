// TrovanexIU: brings the client's files up to date from the update server, then starts the client.
#include <QApplication>
#include <QFont>

#include "history.h"
#include "processcontrol.h"
#include "qtmessageboxes.h"
#include "serverurls.h"
#include "startup.h"
#include "translations.h"
#include "updatecheck.h"
#include "updatenotesdialog.h"
#include "updatewindow.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    using namespace updater;
    InstallKoreanTranslations();

    const ProgramLocation location = RunningProgramLocation();
    UpdateCheck app(location);
    UpdateLog log(location.folder, SystemWallClock());
    QtMessageBoxes boxes;
    const ServerUrls urls = UrlsFor(ConfiguredServer());

    // The three empty callbacks are filled in just below; they must be set before RunStartup reads
    // them from ctx.
    StartupContext ctx{app, log, boxes, RealSleeper(), urls, {}, {}, {}, {}};
    ctx.stopClient = [] { StopRunningClient(kClientProgramName, RealSleeper()); };
    ctx.startClient = [&] { return StartClient(location.folder, log); };
    // The server is asked for notes only when the update check found entries. The notes dialog
    // gets runUpdate, so the update window opens from inside that dialog, and whether the dialog
    // was accepted is what runHistory returns.
    ctx.runHistory = [&] {
        HistoryText history =
            LoadHistory(!app.Entries().empty(), urls.history, kHistoryFileName, app.Timeouts());
        auto runUpdate = [&] {
            UpdateWindow window(app, log, RealSleeper(), boxes);
            window.SetVersionFileName("version.dat");
            window.SetBaseUrl(urls.files);
            // The update counts as done only when the window closes with Accepted.
            return window.exec() == QDialog::Accepted;
        };
        UpdateNotesDialog dialog(history, boxes, runUpdate);
        return dialog.exec() == QDialog::Accepted;
    };
    RunStartup(ctx);
    return 0;
}
