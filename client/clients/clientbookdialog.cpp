/*
 * Builds the client book window and drives it. The constructor lays out the search row, the list
 * control, a hidden order-feed row, the detail grid and the bottom buttons, then wires their
 * signals. The first showEvent queues GetCustomerList, which fills list_ from the service reply
 * and rebuilds the control, and ApplySearch sets list_'s filter and rebuilds again. Rows are
 * addressed by their shown index, which ShowDetails, PickRow and FeedOrder each check against
 * list_.shownCount() before reading an entry. Select mode hides the details and closes on a picked
 * row; manage mode can instead hand a row to an order feed.
 */
#include "clients/clientbookdialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "clients/clientbook.h"
#include "core/displaytext.h"
#include "core/sessionfields.h"
#include "lists/columnlayout.h"
#include "lists/csvexport.h"
#include "protocol/services.h"

namespace clients {
namespace {

// Shared by every push button of the window, including "+", which then replaces the 64 px minimum
// with a fixed 28 px width.
QPushButton* MakeButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Enter belongs to the search box and the list; no button may take it as the dialog's default.
    b->setAutoDefault(false);
    b->setMinimumWidth(64);
    return b;
}

}  // namespace

// pick_ is stored as given and is written only by PickRow; list_ is built from ClientBookTraits()
// before control_ is created with references to it and sort_.
ClientBookDialog::ClientBookDialog(core::AppContext& context, Mode mode, ClientEntry* pick, QWidget* parent)
    : QDialog(parent), context_(context), mode_(mode), pick_(pick), list_(ClientBookTraits()) {
    using namespace client_field;
    setWindowTitle(mode_ == Mode::Select ? QStringLiteral("거래처 선택") : QStringLiteral("거래처 관리"));
    setFont(context_.fonts[0]);

    auto* searchLabel = new QLabel(QStringLiteral("회사명/거래처명"), this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("회사명/거래처명"));
    search_->setAccessibleName(QStringLiteral("회사명/거래처명 검색"));
    searchLabel->setBuddy(search_);
    auto* exportButton = MakeButton(QStringLiteral("엑셀"), this);
    auto* closeButton = MakeButton(QStringLiteral("닫기"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(search_, 1);
    top->addSpacing(12);
    top->addWidget(exportButton);
    top->addWidget(closeButton);

    control_ = std::make_unique<ClientListView>(list_, sort_, this);
    control_->setAccessibleName(QStringLiteral("거래처 목록"));

    detailBox_ = new QGroupBox(QStringLiteral("거래처 정보"), this);
    auto* grid = new QGridLayout(detailBox_);
    grid->setHorizontalSpacing(8);
    // Places a caption and edit pair on a grid row, where logical column c uses grid columns 2c
    // and 2c+1, so column 2 lands in 4 and 5. It records the edit in details_ under its field
    // index and returns the caption so that a hidden field can hide it too.
    auto addField = [&](std::size_t field, const QString& label, int row, int column, bool readOnly) {
        auto* edit = new QLineEdit(detailBox_);
        edit->setReadOnly(readOnly);
        edit->setAccessibleName(label);
        auto* caption = new QLabel(label, detailBox_);
        caption->setBuddy(edit);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1);
        details_[field] = edit;
        return caption;
    };
    addField(kCompany, QStringLiteral("회사명"), 0, 0, false);
    addField(kName, QStringLiteral("거래처명"), 0, 1, false);
    addField(kDepartment, QStringLiteral("부서"), 0, 2, false);
    addField(kPhone1, QStringLiteral("전화 1"), 1, 0, false);
    addField(kPhone2, QStringLiteral("전화 2"), 1, 1, false);
    addField(kExtension, QStringLiteral("내선"), 1, 2, false);
    addField(kDisplayName, QStringLiteral("표시동"), 2, 0, true);
    // Disabled until SetPlaceSearch supplies a search; on row 2 only 표시동 fills grid columns 0 and
    // 1, so the button takes the next free grid column.
    placeButton_ = MakeButton(QStringLiteral("+"), detailBox_);
    placeButton_->setMinimumWidth(28);
    placeButton_->setMaximumWidth(28);
    placeButton_->setAccessibleName(QStringLiteral("표시동 찾기"));
    placeButton_->setEnabled(false);
    grid->addWidget(placeButton_, 2, 2, Qt::AlignLeft);
    addField(kProvince, QStringLiteral("도/시"), 3, 0, true);
    addField(kDistrict, QStringLiteral("시/구/군"), 3, 1, true);
    addField(kTown, QStringLiteral("동/읍/면"), 3, 2, true);
    addField(kDetail, QStringLiteral("상세지명"), 4, 0, false);
    addField(kMemo, QStringLiteral("메모"), 4, 1, false);
    // The coordinates and the place code are kept but not shown; the coordinate boxes carry each
    // other's label, as the server's field order has them.
    for (auto [field, label] :
         {std::pair{kLongitude, QStringLiteral("위도")}, std::pair{kLatitude, QStringLiteral("경도")},
          std::pair{kPlaceCode, QStringLiteral("MMS CODE")}}) {
        // Because all three are hidden, sharing row 5, column 0 costs no space, and every index
        // from 0 to kCount-1 now has an edit, which ShowDetails and ClearDetails rely on as they
        // walk all of details_.
        QLabel* caption = addField(field, label, 5, 0, true);
        caption->hide();
        details_[field]->hide();
    }
    // Only the edit columns (the odd grid columns) stretch; captions keep their natural width.
    for (int c : {1, 3, 5}) grid->setColumnStretch(c, 1);

    bottomRow_ = new QWidget(this);
    auto* bottom = new QHBoxLayout(bottomRow_);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* clearButton = MakeButton(QStringLiteral("지우기"), bottomRow_);
    bottom->addWidget(clearButton);
    bottom->addStretch(1);
    // Registering, changing and deleting clients has no request here; the buttons stay for the layout.
    for (const QString& text : {QStringLiteral("삭 제"), QStringLiteral("수 정"), QStringLiteral("등 록")}) {
        auto* inert = MakeButton(text, bottomRow_);
        inert->setEnabled(false);
        bottom->addWidget(inert);
    }

    feedRow_ = new QWidget(this);
    auto* feed = new QHBoxLayout(feedRow_);
    feed->setContentsMargins(0, 0, 0, 0);
    feed->addStretch(1);
    feed->addWidget(new QLabel(QStringLiteral("선택한 거래처를 주문의"), feedRow_));
    toOrigin_ = MakeButton(QStringLiteral("출발지로"), feedRow_);
    toDestination_ = MakeButton(QStringLiteral("도착지로"), feedRow_);
    toOrigin_->setToolTip(QStringLiteral("목록에서 고른 거래처를 주문의 출발지로 넣고 창을 닫습니다"));
    toDestination_->setToolTip(QStringLiteral("목록에서 고른 거래처를 주문의 도착지로 넣고 창을 닫습니다"));
    feed->addWidget(toOrigin_);
    feed->addWidget(toDestination_);
    // Shown only by SetOrderFeed with a non-empty feed.
    feedRow_->hide();

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(control_.get(), 1);
    outer->addWidget(feedRow_);
    outer->addWidget(detailBox_);
    outer->addWidget(bottomRow_);

    // The saved column layout is applied before any rows arrive; the destructor writes it back
    // under the same section.
    control_->RestoreLayout(LayoutFile(), kClientBookSection);

    connect(search_, &QLineEdit::returnPressed, this, &ClientBookDialog::ApplySearch);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(exportButton, &QPushButton::clicked, this, &ClientBookDialog::ExportList);
    connect(clearButton, &QPushButton::clicked, this, &ClientBookDialog::ClearDetails);
    connect(placeButton_, &QPushButton::clicked, this, &ClientBookDialog::PickPlace);
    connect(toOrigin_, &QPushButton::clicked, this, [this] { FeedOrder(true); });
    connect(toDestination_, &QPushButton::clicked, this, [this] { FeedOrder(false); });
    // Right after the list they act on.
    setTabOrder(control_.get(), toOrigin_);
    setTabOrder(toOrigin_, toDestination_);
    // A click and a keyboard move of the current row both fill the details; the validity check
    // skips a cleared current index.
    connect(control_.get(), &lists::ReportView::rowClicked, this, &ClientBookDialog::ShowDetails);
    connect(control_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) ShowDetails(current.row());
            });
    // Activation goes to PickRow, which does nothing outside select mode.
    connect(control_.get(), &lists::ReportView::rowActivated, this, &ClientBookDialog::PickRow);

    // Select mode keeps only the search row and the list, so the window is made short.
    if (mode_ == Mode::Select) {
        exportButton->hide();
        detailBox_->hide();
        bottomRow_->hide();
        resize(760, 255);
    } else {
        resize(760, 560);
    }
}

ClientBookDialog::~ClientBookDialog() {
    // The layout is kept without rows.
    control_->Clear();
    control_->SaveLayout(LayoutFile(), kClientBookSection);
}

std::string ClientBookDialog::LayoutFile() const {
    // workFolder ends with '/', so the file name is appended directly.
    return context_.workFolder + lists::kLayoutFileName;
}

// Returns the first child push button whose caption equals text, or nullptr; the inert buttons
// must be matched with their inner space, e.g. "삭 제".
QPushButton* ClientBookDialog::button(const QString& text) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void ClientBookDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // loaded_ makes the load happen on the first show only; a later show keeps the current rows.
    if (!loaded_) {
        loaded_ = true;
        // After the window is on the screen, so that the user sees it while the list comes.
        QTimer::singleShot(0, this, &ClientBookDialog::GetCustomerList);
    }
}

void ClientBookDialog::GetCustomerList() {
    // Set here too, so that a direct call before the window shows keeps showEvent from loading a
    // second time.
    loaded_ = true;
    const std::string request = ClientListRequest(context_.session);
    const core::ServiceReply reply =
        context_.service.Call(kGetCustomerListMethod, protocol::packet::kClients, request);
    // The rows are cleared first and the control is rebuilt even on failure, so a failed reply
    // leaves an empty list rather than the previous rows.
    control_->Clear();
    if (reply.Succeeded()) list_.AppendRowList(reply.text);
    control_->Rebuild();
}

void ClientBookDialog::ApplySearch() {
    // A text that CP949 cannot hold matches no client.
    list_.SetFilter(core::ToCp949(search_->text()).value_or(std::string(1, '\0')));
    control_->Rebuild();
}

void ClientBookDialog::ShowDetails(int shownRow) {
    // shownRow counts rows after filter and sort; out-of-range values, including -1, leave the
    // details as they were.
    if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= list_.shownCount()) return;
    const ClientEntry entry = EntryOfShownRow(list_, static_cast<std::size_t>(shownRow));
    // Every field, hidden ones included, is converted from CP949 and set, so the coordinate and
    // place code edits carry the row's values too.
    for (std::size_t f = 0; f < client_field::kCount; ++f) details_[f]->setText(core::FromCp949(entry[f]));
}

void ClientBookDialog::ClearDetails() {
    // Only the edits are emptied; chosenPlace_ and the list's current row stay as they are.
    for (QLineEdit* edit : details_) edit->clear();
}

void ClientBookDialog::PickRow(int shownRow) {
    // Manage mode, a missing pick target or a row outside the shown range all leave the window
    // open and *pick_ untouched.
    if (mode_ != Mode::Select || !pick_ || shownRow < 0 ||
        static_cast<std::size_t>(shownRow) >= list_.shownCount())
        return;
    *pick_ = EntryOfShownRow(list_, static_cast<std::size_t>(shownRow));
    accept();
}

void ClientBookDialog::ExportList() {
    lists::ExportForUser(*control_, kExportPrefix, context_);
}

void ClientBookDialog::SetPlaceSearch(PlaceSearch search) {
    placeSearch_ = std::move(search);
    // The "+" button is enabled exactly when the function is non-empty; passing an empty one
    // disables it again.
    placeButton_->setEnabled(static_cast<bool>(placeSearch_));
}

void ClientBookDialog::PickPlace() {
    if (!placeSearch_) return;
    ClientEntry place;
    // A cancelled search (false) leaves chosenPlace_ and the 표시동 box unchanged.
    if (!placeSearch_(this, place)) return;
    // Position 0 makes chosenPlace_.IsSet() true whatever the search left there, so a chosen place
    // differs from the default -1.
    place.position = 0;
    chosenPlace_ = place;
    // Only 표시동 is shown; the rest of the place, such as its place code, stays in chosenPlace_ for
    // the caller to read.
    details_[client_field::kDisplayName]->setText(core::FromCp949(chosenPlace_[client_field::kDisplayName]));
}

void ClientBookDialog::SetOrderFeed(OrderFeed feed) {
    // Select mode ignores the feed, so its feed row never shows there.
    if (mode_ != Mode::Manage) return;
    orderFeed_ = std::move(feed);
    feedRow_->setVisible(static_cast<bool>(orderFeed_));
}

void ClientBookDialog::FeedOrder(bool origin) {
    const QModelIndex current = control_->currentIndex();
    if (!orderFeed_) return;
    // Without a current row, or with one past the filtered rows, the user is told to choose one
    // and the window stays open.
    if (!current.isValid() || static_cast<std::size_t>(current.row()) >= list_.shownCount()) {
        context_.boxes.Tell(QStringLiteral("목록에서 거래처를 선택하세요."), core::BoxIcon::Information);
        return;
    }
    // The feed runs before accept(), so the caller receives the entry while the dialog still
    // exists.
    orderFeed_(origin, EntryOfShownRow(list_, static_cast<std::size_t>(current.row())));
    accept();
}

void ClientBookDialog::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Escape closes the window; Enter searches in the search box and picks in the list.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace clients
