// Renders every window of the client to PNG files, offscreen, against a running order server that
// "Trovanex.ini" in the working directory points at. A developer tool; not shipped.
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "account/accountform.h"
#include "account/accounttab.h"
#include "batch/batchimportwindow.h"
#include "batch/csvsheet.h"
#include "batch/resultlog.h"
#include "clients/clientbookdialog.h"
#include "core/displaytext.h"
#include "core/qtmessageboxes.h"
#include "core/servicereply.h"
#include "history/historytab.h"
#include "history/orderslip.h"
#include "history/pastorderrow.h"
#include "lists/reportview.h"
#include "order/buttongrouprow.h"
#include "order/cargooptionspopup.h"
#include "order/choicepopup.h"
#include "order/cliententrydialog.h"
#include "order/ordertab.h"
#include "order/placesearchdialog.h"
#include "order/terminalpickupdialog.h"
#include "order/timepickerpopup.h"
#include "platform/cp949.h"
#include "protocol/services.h"
#include "shell/clientapplication.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"

namespace {

// Boxes are not shown here: they are written out so that a failed run says why.
class PrintingBoxes final : public core::MessageBoxes {
  public:
    // Nothing is displayed: each text goes to stderr and is counted, and the answer is Yes for a
    // Yes/No question and Ok for any other buttons, so no code path stops to wait for a user.
    core::BoxAnswer Show(const QString& text, core::BoxIcon, core::BoxButtons buttons) override {
        std::fprintf(stderr, "zelvorin-screens: message: %s\n", text.toUtf8().constData());
        ++count;
        return buttons == core::BoxButtons::YesNo ? core::BoxAnswer::Yes : core::BoxAnswer::Ok;
    }
    // main returns 1 when this is non-zero, so one unexpected message marks the run as failed even
    // when every picture was written.
    int count = 0;
};

// Runs act on the next modal window of type T once it is open (act must close it).
template <typename T, typename Act>
void WhenModal(Act act) {
    // The timer is parented to the application because the dialog does not exist yet when this is
    // called; it polls every 5 ms with no deadline, and once it acts it stops and is deleted, so
    // each call serves one window only.
    auto* poll = new QTimer(QCoreApplication::instance());
    // This must be set up before the call that runs the dialog with exec(): that call blocks, and
    // the timer keeps firing inside the dialog's own event loop.
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(window);
        }
    });
    poll->start(5);
}

// Polls `ready` every 5 ms and runs `act` once; there is no deadline, so a state that never comes
// leaves the dialog open.
template <typename Ready, typename Act>
void WhenReady(QObject* context, Ready ready, Act act) {
    // As a child of `context` the timer is destroyed with it, and connecting with `context` as
    // receiver drops the lambda then too; after acting the timer is only stopped, so it lives on
    // until `context` goes.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, ready, act] {
        if (!ready()) return;
        poll->stop();
        act();
    });
    poll->start(5);
}

// QPixmap::save picks the file format from the name's extension; each written path is printed on
// stdout, one per line, while a failure goes to stderr and returns false so the run's result
// records it.
bool SavePixmap(const QPixmap& picture, const QDir& out, const QString& name) {
    const QString path = out.filePath(name);
    if (!picture.save(path)) {
        std::fprintf(stderr, "zelvorin-screens: cannot write %s\n", path.toUtf8().constData());
        return false;
    }
    std::printf("%s\n", path.toUtf8().constData());
    return true;
}

bool Save(QWidget& window, const QDir& out, const QString& name) {
    // Processing pending events first lets queued layout and repaint work land, so the grab shows
    // the window as just set up rather than one step behind.
    QApplication::processEvents();
    return SavePixmap(window.grab(), out, name);
}

}  // namespace

// Exit status: 2 for wrong usage, 1 when the output folder cannot be made, the login fails, a
// picture is not written or any box appeared, 0 otherwise.
int main(int argc, char** argv) {
    shell::ClientApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelvorin-screens OUTDIR\n");
        return 2;
    }
    // The single argument is the output folder, read in the local 8-bit encoding; mkpath also
    // creates missing parent folders and succeeds when the folder already exists.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.absolutePath())) return 1;
    shell::ClientApplication::SetUpFonts();

    PrintingBoxes boxes;
    // The work folder handed to the main window is the current directory with a trailing slash.
    shell::MainWindow main(boxes, QDir::currentPath().toStdString() + "/");
    main.LoadSavedLogin();

    bool ok = true;
    {
        // The dialog lives only in this block: it is filled and captured, then OnOK logs in for
        // real; if that fails the tool stops at once with 1, having written only login.png.
        shell::LoginDialog login(main.server(), main.loginState(), boxes);
        login.branchEdit()->setText(QStringLiteral("1000"));
        login.loginIdEdit()->setText(QStringLiteral("demo"));
        login.passwordEdit()->setText(QStringLiteral("demo1234"));
        login.show();
        ok &= Save(login, out, QStringLiteral("login.png"));
        if (!login.OnOK()) return 1;
    }

    // The boxes of the start-up as the program builds them: login refusals, the version notice and the
    // basic-data failure pair, with their texts as the library and the main window give them.
    {
        // Each box is only built and shown, never run with exec(), so the grab does not block.
        core::QtMessageBoxes real(QStringLiteral("주문 접수 프로그램"));
        // An order whose 전달사항 runs long: the failure box carries the whole request, and scrolls.
        std::string longOrder = "1\x01" + platform::Cp949("데모상사") + "\x01";
        for (int line = 1; line <= 60; ++line)
            longOrder += platform::Cp949("전달사항 " + std::to_string(line) +
                                         "번째 줄입니다. 정문 경비실에 맡겨 주세요. ");
        longOrder += "\x01" + platform::Cp949("서류") + "\x01";
        // Each entry gives the output file, the text and the icon; every box here is built with an
        // Ok button alone.
        const struct {
            const char* file;
            QString text;
            core::BoxIcon icon;
        } shown[] = {
            {"box-login-refused.png", QStringLiteral("아이디 또는 비밀번호가 올바르지 않습니다."),
             core::BoxIcon::Warning},
            {"box-login-update.png",
             QStringLiteral("프로그램이 업데이트 되었습니다.\r\n업데이트후 사용하시기 바랍니다."),
             core::BoxIcon::Warning},
            {"box-network-init.png", QStringLiteral("네트워크 모듈 초기화에 실패 했습니다.\n"),
             core::BoxIcon::Error},
            {"box-basicdata-error.png",
             core::TransportErrorText(core::kBasicDataMethod, protocol::packet::kBasicData,
                                      core::BasicData::RequestText(core::BasicTable::GoodsType, "10001")),
             core::BoxIcon::Error},
            {"box-order-failure-long.png",
             core::TransportErrorText(order::kOrderMethod, protocol::packet::kOrder, longOrder),
             core::BoxIcon::Error},
            {"box-basicdata-restart.png",
             QStringLiteral("기초 데이타를 가지고 오지 못했습니다. 프로그램을 다시 시작해 보세요"),
             core::BoxIcon::Warning},
        };
        for (const auto& b : shown) {
            auto box = real.Build(b.text, b.icon, core::BoxButtons::Ok);
            box->show();
            ok &= Save(*box, out, QString::fromLatin1(b.file));
        }
    }

    main.FinishLogin();
    main.show();
    // The names are indexed by tab position and cover three tabs, so the loop relies on the tab
    // control having at most three; the history tab is captured before any search.
    const QString names[] = {QStringLiteral("main-order.png"), QStringLiteral("main-customer.png"),
                             QStringLiteral("main-history-empty.png")};
    for (int tab = 0; tab < main.tabControl()->count(); ++tab) {
        main.tabControl()->setCurrentIndex(tab);
        ok &= Save(main, out, names[tab]);
    }

    // The order tab filled: a destination found by name, a vehicle, texts and a reservation.
    {
        main.tabControl()->setCurrentIndex(0);
        auto* tab = qobject_cast<order::OrderTab*>(main.tabControl()->widget(0));
        // Registered before FindPlace runs the place dialog modally: the poll finds it inside that
        // loop, WhenReady waits until its list has rows from the search, then row 0 is
        // highlighted, captured and chosen, which closes the dialog and lets FindPlace return.
        WhenModal<order::PlaceSearchDialog>([&](order::PlaceSearchDialog* poi) {
            WhenReady(
                poi, [poi] { return poi->listControl()->model()->rowCount() > 0; },
                [&, poi] {
                    poi->listControl()->selectRow(0);
                    ok &= Save(*poi, out, QStringLiteral("poi-search.png"));
                    poi->Choose(0);
                });
        });
        tab->destinationEdit()->setText(QStringLiteral("교대역"));
        tab->FindPlace(false);
        // Clicks the button at index 1 of the vehicle row; the two text fields are looked up by
        // their labels.
        tab->row(order::Row::Vehicle)->button(1)->click();
        tab->messageEdit()->setPlainText(QStringLiteral("1층 안내데스크에 맡겨 주세요."));
        tab->edit(QStringLiteral("물품명"))->setText(QStringLiteral("계약서 봉투"));
        tab->edit(QStringLiteral("기타사항"))->setText(QStringLiteral("도착 전 전화"));
        tab->reserveBox()->setChecked(true);
        ok &= Save(main, out, QStringLiteral("main-order-filled.png"));

        // The confirmation question and the transport-failure text are both built from the order
        // tab's current values, so they depend on the form just filled.
        core::QtMessageBoxes real(QStringLiteral("주문 접수 프로그램"));
        auto confirm =
            real.Build(tab->ConfirmationQuestion(), core::BoxIcon::Information, core::BoxButtons::YesNo);
        confirm->show();
        ok &= Save(*confirm, out, QStringLiteral("box-order-confirm.png"));
        auto done = real.Build(QStringLiteral("접수하지 못했습니다 !!!\n출발지를 확인하세요."),
                               core::BoxIcon::Error, core::BoxButtons::Ok);
        done->show();
        ok &= Save(*done, out, QStringLiteral("box-order-refused.png"));
        auto unconfirmed = real.Build(QString::fromUtf8(order::OrderTab::kOrderUnconfirmedText),
                                      core::BoxIcon::Warning, core::BoxButtons::YesNo);
        unconfirmed->show();
        ok &= Save(*unconfirmed, out, QStringLiteral("box-order-unconfirmed.png"));
        auto lost =
            real.Build(core::TransportErrorText(
                           order::kOrderMethod, protocol::packet::kOrder,
                           order::OrderRequest(tab->form(), main.loginState().session, main.tables())),
                       core::BoxIcon::Error, core::BoxButtons::Ok);
        lost->show();
        ok &= Save(*lost, out, QStringLiteral("box-order-transport-failure.png"));
    }
    {
        const QStringList hours = {QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02"),
                                   QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05"),
                                   QStringLiteral("06"), QStringLiteral("07"), QStringLiteral("08"),
                                   QStringLiteral("09"), QStringLiteral("10"), QStringLiteral("11")};
        order::TimePickerPopup time(QStringLiteral("예약시간"), hours,
                                    {QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"),
                                     QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50")},
                                    9, 0, QPoint(100, 300));
        time.show();
        ok &= Save(time, out, QStringLiteral("popup-time.png"));
        QStringList kinds1, kinds2;
        // The vehicle kind names in the code tables are converted from CP949 to QString for the
        // popup's two lists.
        for (const auto& e : main.tables().VehicleKindTable1()) kinds1 << core::FromCp949(e.name);
        for (const auto& e : main.tables().VehicleKindTable2()) kinds2 << core::FromCp949(e.name);
        order::CargoOptionsPopup freight(QStringLiteral("차종 선택"), kinds1, kinds2, 0, 0, QPoint(100, 100));
        freight.show();
        ok &= Save(freight, out, QStringLiteral("popup-freight.png"));
        // The rectangle's height of 108 matches the offset used for the history period menu below,
        // which is painted 108 pixels above its button.
        order::ChoicePopup menu(QStringLiteral("조회기간선택"),
                                {QStringLiteral("오늘"), QStringLiteral("어제"), QStringLiteral("최근일주일"),
                                 QStringLiteral("지난달"), QStringLiteral("이번달")},
                                0, QRect(100, 100, 100, 108));
        menu.show();
        ok &= Save(menu, out, QStringLiteral("popup-menu.png"));
        // These windows are shown non-modally and captured as they open, with no interaction; each
        // is destroyed at the end of the block.
        order::TerminalPickupDialog pickup(boxes, QPoint(400, 400));
        pickup.show();
        ok &= Save(pickup, out, QStringLiteral("terminal-pickup.png"));
        clients::ClientEntry record;
        order::ClientEntryDialog search(*main.context(), order::ClientEntryDialog::kOrigin, record, 100, 100);
        search.show();
        ok &= Save(search, out, QStringLiteral("customer-search.png"));
    }
    // 지명 조회 worked from its edit: Down twice moves the list's highlight, the typing stays in the edit.
    {
        order::PlaceSearchDialog poi(*main.context(), QStringLiteral("논현"));
        poi.show();
        poi.SearchAtOpening();
        poi.activateWindow();
        // Activation comes through the event loop, so events are processed until the window is
        // active, at most 200 rounds, so a platform that never activates it cannot hang the tool.
        for (int i = 0; i < 200 && !poi.isActiveWindow(); ++i) QApplication::processEvents();
        poi.searchEdit()->setFocus();
        for (int i = 0; i < 2; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            // sendEvent delivers each key synchronously to the edit itself, so both presses are
            // handled before the capture.
            QApplication::sendEvent(poi.searchEdit(), &down);
        }
        ok &= Save(poi, out, QStringLiteral("poi-search-keys.png"));
    }

    // The account tab's confirmation and the second asking of a changed password.
    {
        core::QtMessageBoxes real(QStringLiteral("주문 접수 프로그램"));
        // The text comes from the values the account form loads from the session, in CP949,
        // converted for the box.
        auto confirm = real.Build(
            core::FromCp949(account::ConfirmationText(account::LoadValues(main.loginState().session))),
            core::BoxIcon::Information, core::BoxButtons::YesNo);
        confirm->show();
        ok &= Save(*confirm, out, QStringLiteral("box-account-confirm.png"));
        // Set up before AskPasswordAgain runs its dialog: any modal QDialog matches, and rejecting
        // it after the capture lets AskPasswordAgain return.
        WhenModal<QDialog>([&](QDialog* dialog) {
            ok &= Save(*dialog, out, QStringLiteral("account-password-again.png"));
            dialog->reject();
        });
        account::AskPasswordAgain(&main);
    }

    // The history tab: sixty days of demo orders, the period menu, a failure, a live mark and a slip.
    {
        main.tabControl()->setCurrentIndex(2);
        auto* tab = qobject_cast<history::HistoryTab*>(main.tabControl()->widget(2));
        const std::time_t now = std::time(nullptr);
        // 60 × 86400 = 5,184,000 seconds back from now, so the period runs from the local day
        // sixty days ago to today.
        tab->pane()->SetPeriod(history::LocalDay(now - 60 * 86400), history::LocalDay(now));
        // The search finishes through the event loop; the loop below processes events in slices of
        // at most 10 ms until it stops running, with no time limit.
        tab->SearchPeriod();
        while (tab->search().Running()) QApplication::processEvents(QEventLoop::AllEvents, 10);
        ok &= Save(main, out, QStringLiteral("main-history.png"));

        order::ChoicePopup menu(QStringLiteral("조회기간선택"),
                                {QStringLiteral("오늘"), QStringLiteral("어제"), QStringLiteral("최근일주일"),
                                 QStringLiteral("지난달"), QStringLiteral("이번달")},
                                tab->pane()->lastPeriod(), QRect(0, 0, 100, 108));
        menu.show();
        QApplication::processEvents();
        // The popup is a window of its own and is not part of main.grab(), so the window is
        // grabbed first and the menu's picture painted onto that copy.
        QPixmap withMenu = main.grab();
        const QPoint plus = tab->pane()->periodButton()->mapTo(&main, QPoint(0, 0));
        // x is clamped so the menu's right edge stays inside the picture: with a picture 1000
        // wide, a menu 100 wide and the button at x 950, it is drawn at x 900; y is 108 above the
        // button's top.
        QPainter painter(&withMenu);
        // Opened at the pointer on "+", near the right edge: the menu stays on the screen, drawn here
        // within the window.
        painter.drawPixmap(QPoint(std::min(plus.x(), withMenu.width() - menu.width()), plus.y() - 108),
                           menu.grab());
        // Painting is finished before the pixmap is saved, and the menu is hidden so it does not
        // stay open over later pictures.
        painter.end();
        menu.hide();
        ok &= SavePixmap(withMenu, out, QStringLiteral("main-history-period.png"));

        // The search box narrowing the list to one place's orders, the counters beside the whole.
        const QString place =
            core::FromCp949(tab->list().Cell(0, history::history_field::kDestination)).left(2);
        // Using the first two characters of row 0's destination keeps at least that row in the
        // narrowed list.
        tab->pane()->findEdit()->setText(place);
        tab->filter().ApplyNow();
        // The counters' new widths reach the window's layout one level at a time.
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        ok &= Save(main, out, QStringLiteral("main-history-search.png"));
        // Box and filter are cleared right after the capture so the later pictures show the whole
        // list again.
        tab->pane()->findEdit()->clear();
        tab->filter().Clear();

        // A state change seen by the live view: the row marked, the notice in the pane.
        tab->pane()->liveBox()->setChecked(true);
        // The marker is compared with StoreRow(2), the list's store index for shown row 2, and the
        // status quotes that row's cells 0 and 8; marker and live box are reset after the capture.
        const std::size_t marked = tab->list().StoreRow(2);
        tab->listControl()->reportModel()->SetMarker([marked](std::size_t row) { return row == marked; });
        tab->pane()->SetStatus(
            QStringLiteral("주문 상태가 바뀌었습니다: %1 %2행 주문: 접수 → 배차")
                .arg(core::FromCp949(tab->list().Cell(2, 0)), core::FromCp949(tab->list().Cell(2, 8))));
        ok &= Save(main, out, QStringLiteral("main-history-live.png"));
        tab->listControl()->reportModel()->SetMarker({});
        tab->pane()->liveBox()->setChecked(false);

        // The first page of an order slip, drawn as the PDF draws it.
        QImage slip(1240, 1754, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so it is filled white like paper before drawing.
        slip.fill(Qt::white);
        // An A4 page at 150 dots per inch: the text takes the room it takes on paper.
        slip.setDotsPerMeterX(5906);
        slip.setDotsPerMeterY(5906);
        QPainter page(&slip);
        // Margins of 106 on each side: 1240 − 2 × 106 = 1028 and 1754 − 2 × 106 = 1542, and the
        // window has the viewport's size, so one logical unit is one pixel inside the margins.
        page.setViewport(QRect(106, 106, 1028, 1542));
        page.setWindow(QRect(0, 0, 1028, 1542));
        history::PaintOrderSlip(page, &slip, tab->list(), 0);
        page.end();
        // scaledToWidth keeps the ratio, so the 620-wide picture is 1754 × 620 / 1240 = 877 high.
        ok &= SavePixmap(QPixmap::fromImage(slip.scaledToWidth(620, Qt::SmoothTransformation)), out,
                         QStringLiteral("order-slip.png"));

        // The failure state is set by hand: the list emptied, the counters zeroed and the status
        // given with its second argument true.
        tab->listControl()->Clear();
        tab->pane()->SetCounters(history::Totals{});
        tab->pane()->SetStatus(QStringLiteral("조회하지 못했습니다: 서버에서 응답이 없습니다."), true);
        ok &= Save(main, out, QStringLiteral("main-history-failure.png"));
    }

    // "다시 주문": a row of the history filled into the order tab, once found whole and once with a
    // destination the user is asked for and does not choose; then the success box with its order number.
    {
        auto* history = qobject_cast<history::HistoryTab*>(main.tabControl()->widget(2));
        auto* tab = qobject_cast<order::OrderTab*>(main.tabControl()->widget(0));
        const std::time_t now = std::time(nullptr);
        main.tabControl()->setCurrentIndex(2);
        history->pane()->SetPeriod(history::LocalDay(now - 60 * 86400), history::LocalDay(now));
        // The search is started directly with the session and the pane's dates rather than through
        // SearchPeriod, and the loop below waits for it the same way.
        history->search().Search(main.loginState().session, history->pane()->From(), history->pane()->To(),
                                 true);
        while (history->search().Running()) QApplication::processEvents(QEventLoop::AllEvents, 10);
        history->listControl()->selectRow(0);
        ok &= Save(main, out, QStringLiteral("main-history-repeat.png"));

        const order::PastOrder past = history::PastOrderOfRow(history->list(), 0);
        main.tabControl()->setCurrentIndex(0);
        tab->RepeatOrder(past);
        ok &= Save(main, out, QStringLiteral("main-order-repeated.png"));

        // A row whose destination address no search result has: the user is asked, and closes the dialog.
        order::PastOrder unclear = past;
        // The copy keeps every other field of row 0's order; only the address that the place
        // search would match is gone.
        unclear.destinationAddress.clear();
        // Registered before RepeatOrder opens the place dialog; rejecting it once its list has
        // rows leaves the destination unresolved for the next picture.
        WhenModal<order::PlaceSearchDialog>([&](order::PlaceSearchDialog* poi) {
            WhenReady(
                poi, [poi] { return poi->listControl()->model()->rowCount() > 0; },
                [&, poi] {
                    ok &= Save(*poi, out, QStringLiteral("repeat-place-choice.png"));
                    poi->reject();
                });
        });
        tab->RepeatOrder(unclear);
        ok &= Save(main, out, QStringLiteral("main-order-repeat-unresolved.png"));

        // The slip of an order placed in this run: its 물품명 under the row's fields.
        QImage slip(1240, 1754, QImage::Format_RGB32);
        slip.fill(Qt::white);
        slip.setDotsPerMeterX(5906);
        slip.setDotsPerMeterY(5906);
        QPainter page(&slip);
        page.setViewport(QRect(106, 106, 1028, 1542));
        page.setWindow(QRect(0, 0, 1028, 1542));
        // Same page setup as the first slip; the extra argument is a goods name in CP949 to print
        // under the row's fields.
        history::PaintOrderSlip(page, &slip, history->list(), 0, platform::Cp949("계약서 봉투"));
        page.end();
        ok &= SavePixmap(QPixmap::fromImage(slip.scaledToWidth(620, Qt::SmoothTransformation)), out,
                         QStringLiteral("order-slip-goods.png"));

        core::QtMessageBoxes real(QStringLiteral("주문 접수 프로그램"));
        auto accepted = real.Build(QStringLiteral("접수되었습니다 !!!\n주문번호: 1057"),
                                   core::BoxIcon::Information, core::BoxButtons::Ok);
        accepted->show();
        ok &= Save(*accepted, out, QStringLiteral("box-order-accepted.png"));
    }

    // The client book as the order tab opens it, in both modes, with the demo clients.
    {
        // GetCustomerList loads the clients before show(); the order feed then hands a client and
        // an origin flag to the order tab's UseClient.
        clients::ClientBookDialog book(*main.context(), clients::ClientBookDialog::Mode::Manage);
        book.GetCustomerList();
        book.show();
        auto* orderTab = qobject_cast<order::OrderTab*>(main.tabControl()->widget(0));
        book.SetOrderFeed([orderTab](bool origin, const clients::ClientEntry& client) {
            orderTab->UseClient(origin, client);
        });
        book.listControl()->selectRow(1);
        book.ShowDetails(1);
        ok &= Save(book, out, QStringLiteral("clientbook-manage.png"));

        // A filter: the first two characters of a client's name.
        const QString name = book.listControl()->model()->index(3, 1).data().toString();
        // Filtering by the first two characters of row 3's name keeps at least that client.
        book.searchEdit()->setText(name.left(2));
        book.ApplySearch();
        ok &= Save(book, out, QStringLiteral("clientbook-filtered.png"));

        // The header menu, painted where it opens over the header.
        auto menu = book.listControl()->BuildHeaderMenu();
        // The point (120, 12) inside the header is mapped to the book; popup() opens the menu
        // there on the screen, and since the menu is a separate window its picture is painted onto
        // the book's grab at the same point.
        const QPoint at = book.listControl()->horizontalHeader()->mapTo(&book, QPoint(120, 12));
        menu->popup(book.mapToGlobal(at));
        QApplication::processEvents();
        QPixmap picture = book.grab();
        QPainter painter(&picture);
        painter.drawPixmap(at, menu->grab());
        painter.end();
        menu->hide();
        ok &= SavePixmap(picture, out, QStringLiteral("clientbook-header-menu.png"));

        // "도착지로" on the highlighted client: it goes into the order tab, named under its edit.
        book.searchEdit()->clear();
        // Reapplying the cleared search brings the whole list back before row 1 is highlighted and
        // sent to the order tab through the feed set above.
        book.ApplySearch();
        book.listControl()->selectRow(1);
        book.button(QStringLiteral("도착지로"))->click();
        main.tabControl()->setCurrentIndex(0);
        // With the keyboard in the 차량종류 row, as Tab leaves it there.
        main.activateWindow();
        // The same bounded wait for activation as for the place dialog, so the focus set next
        // belongs to an active window.
        for (int i = 0; i < 200 && !main.isActiveWindow(); ++i) QApplication::processEvents();
        orderTab->row(order::Row::Vehicle)->button(1)->setFocus();
        ok &= Save(main, out, QStringLiteral("main-order-client.png"));
    }
    {
        clients::ClientEntry pick;
        clients::ClientBookDialog book(*main.context(), clients::ClientBookDialog::Mode::Select, &pick);
        book.GetCustomerList();
        book.show();
        ok &= Save(book, out, QStringLiteral("clientbook-select.png"));
    }
    {
        core::QtMessageBoxes real(QStringLiteral("주문 접수 프로그램"));
        // The path is built from the current directory and a fixed example name; no file is
        // written.
        auto box = real.Build(
            QStringLiteral("데이터가 '%1' 파일에 저장되었습니다.\n 파일을 확인하시겠습니까?")
                .arg(QDir::currentPath() + QStringLiteral("/Excel/거래처_1000_demo_261212-101530.csv")),
            core::BoxIcon::Question, core::BoxButtons::YesNo);
        box->show();
        ok &= Save(*box, out, QStringLiteral("box-csv-saved.png"));
    }

    // 일괄 접수: empty, a checked mixed file, the place choice of a row, sending, done, and the same file
    // opened again.
    {
        // The sheet is written to the working directory, encoded as CP949 by batch::Encode; the
        // lone "\r\n" puts an empty line between the fourth and fifth data rows.
        const std::string file = QDir::currentPath().toStdString() + "/일괄접수.csv";
        std::ofstream(file, std::ios::binary) << batch::Encode(
            batch::CsvLine({"도착지", "도착지회사명", "차량종류", "지불유형", "물품명", "예약일시", "비고"}) +
                batch::CsvLine({"교대역", "미래전자", "오토바이", "", "계약서", "", ""}) +
                batch::CsvLine({"강남역", "한빛상회", "다마스", "", "샘플 상자", "", "급함"}) +
                batch::CsvLine({"논현", "대한인쇄", "오토바이", "", "인쇄물", "", ""}) + "\r\n" +
                batch::CsvLine({"없는동네", "푸른약국", "오토바이", "", "약품", "", ""}) +
                batch::CsvLine({"역삼동", "역삼물류", "트럭", "", "", "", ""}) +
                batch::CsvLine({"삼성동", "퀵상사", "오토바이", "", "", "어제 오후", ""}) +
                batch::CsvLine({"서초동", "미래전자", "오토바이", "", "서류", "", ""}),
            batch::SheetEncoding::Cp949);
        // A result log left by an earlier run is removed so the first opening starts without one;
        // std::remove's failure when there is none is ignored.
        std::remove((file + batch::ResultLog::kSuffix).c_str());
        batch::BatchImportWindow window(*main.context());
        window.show();
        ok &= Save(window, out, QStringLiteral("batch-empty.png"));
        // Pumps events with no time limit until the import reaches the Checked phase, then
        // refreshes the list; used after opening the file and again after sending, which ends in
        // that phase.
        auto checked = [&window] {
            while (window.import().phase() != batch::BatchImport::Phase::Checked)
                QApplication::processEvents();
            window.RefreshNow();
        };
        window.OpenFile(file);
        checked();
        for (std::size_t i = 0; i < window.import().rows().size(); ++i)
            if (window.import().rows()[i].number == 9) window.import().SetExcluded(i, true);
        window.RefreshNow();
        window.listControl()->selectRow(2);
        ok &= Save(window, out, QStringLiteral("batch-checked.png"));

        // Waits for shown results, highlights and captures row 1, then Choose(1) closes the
        // dialog; the timer is deleted after acting, so this handler serves the first place dialog
        // only.
        WhenModal<order::PlaceSearchDialog>([&](order::PlaceSearchDialog* poi) {
            WhenReady(
                poi, [poi] { return poi->list().shownCount() > 0; },
                [&, poi] {
                    poi->listControl()->selectRow(1);
                    ok &= Save(*poi, out, QStringLiteral("batch-choose-place.png"));
                    poi->Choose(1);
                });
        });
        // Each row still in the Choose state gets its place dialog through ChoosePlaceForRow, one
        // after another.
        for (std::size_t i = 0; i < window.import().rows().size(); ++i)
            if (window.import().rows()[i].state == batch::RowState::Choose) window.ChoosePlaceForRow(i);

        // rowsChanged fires on each change while sending; `caught` limits the picture to the first
        // time exactly two rows are accepted, and the connection ends with the window.
        bool caught = false;
        QObject::connect(&window.import(), &batch::BatchImport::rowsChanged, &window, [&] {
            if (caught || window.import().Count(batch::RowState::Accepted) != 2) return;
            caught = true;
            window.RefreshNow();
            ok &= Save(window, out, QStringLiteral("batch-sending.png"));
        });
        // Sending goes on through the event loop, and checked() waits for the phase to come back
        // to Checked.
        window.import().StartSending();
        checked();
        ok &= Save(window, out, QStringLiteral("batch-done.png"));
    }
    {
        // A second window opens the same file after this run's sending, to show it reopened.
        batch::BatchImportWindow window(*main.context());
        window.show();
        window.OpenFile(QDir::currentPath().toStdString() + "/일괄접수.csv");
        while (window.import().phase() != batch::BatchImport::Phase::Checked) QApplication::processEvents();
        window.RefreshNow();
        ok &= Save(window, out, QStringLiteral("batch-reopened.png"));
    }
    // 0 only when every picture was written and PrintingBoxes saw no box at all.
    return ok && boxes.count == 0 ? 0 : 1;
}
