/*
 * Edits an origin or destination through nine line edits laid out in a grid, each showing the
 * field of the entry that kEditFields gives for it. ShowText remembers, for each edit, both the
 * decoded text and the CP949 bytes it came from. PickClient and PickPlace refill the edits and
 * copy the place fields into working_, the dialog's own copy of the record. Confirm first checks
 * the required edits, then converts only the edits that changed, and writes them together with
 * working_'s place fields into the caller's record before accepting. Up to that point, the
 * caller's record is left as it was.
 */
#include "order/cliententrydialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "clients/clientbookdialog.h"
#include "core/displaytext.h"
#include "order/placesearchdialog.h"

namespace order {
namespace {

using namespace clients::client_field;

// Which entry field each edit shows, in edit order.
constexpr std::array<std::size_t, 9> kEditFields = {kCompany,   kName,        kDepartment, kPhone1, kPhone2,
                                                    kExtension, kDisplayName, kDetail,     kMemo};
// Edit 6 holds kDisplayName; it is read-only and is filled only by the two pick buttons.
constexpr int kPlaceEdit = 6;

QPushButton* MakeButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

ClientEntryDialog::ClientEntryDialog(core::AppContext& context, Mode mode, clients::ClientEntry& record,
                                     int left, int top, QWidget* parent)
    : QDialog(parent), context_(context), record_(record), working_(record) {
    const bool origin = mode == kOrigin;
    setWindowTitle(origin ? QStringLiteral("출발지 선택") : QStringLiteral("도착지 선택"));
    setFont(context_.fonts[0]);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    const QString labels[9] = {QStringLiteral("회사명*"),
                               QStringLiteral("거래처명*"),
                               QStringLiteral("부서"),
                               QStringLiteral("전화 1"),
                               QStringLiteral("전화 2"),
                               QStringLiteral("내선"),
                               origin ? QStringLiteral("출발지*") : QStringLiteral("도착지*"),
                               QStringLiteral("상세지명"),
                               QStringLiteral("메모")};
    // Rows: 회사명 [+] / 거래처명; 부서 / 전화 1; 전화 2 / 내선; place [+]; 상세지명; 메모.
    const int rows[9] = {0, 1, 2, 2, 3, 3, 4, 5, 6};
    // Each entry takes a pair of grid columns: the caption at column*2 and the edit at column*2 +
    // 1.
    const int columns[9] = {0, 0, 0, 1, 0, 1, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        edits_[static_cast<std::size_t>(i)] = new QLineEdit(this);
        QLineEdit* e = edits_[static_cast<std::size_t>(i)];
        e->setAccessibleName(QString(labels[i]).remove(QLatin1Char('*')));
        auto* caption = new QLabel(labels[i], this);
        caption->setBuddy(e);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (i == kPlaceEdit) placeLabel_ = caption;
        // The wide edits span three grid columns, which leaves column 4 free for the "+" buttons
        // in rows 0 and 4.
        const bool wide = i == 0 || i == 1 || i >= kPlaceEdit;
        grid->addWidget(caption, rows[i], columns[i] * 2);
        grid->addWidget(e, rows[i], columns[i] * 2 + 1, 1, wide ? 3 : 1);
    }
    // The place cannot be typed, only found, so its codes in working_ always match the text shown.
    edits_[kPlaceEdit]->setReadOnly(true);
    auto* clientButton = MakeButton(QStringLiteral("+"), this);
    clientButton->setAccessibleName(QStringLiteral("거래처 찾기"));
    auto* placeButton = MakeButton(QStringLiteral("+"), this);
    placeButton->setAccessibleName(QStringLiteral("지명 찾기"));
    for (auto* b : {clientButton, placeButton}) b->setFixedWidth(28);
    grid->addWidget(clientButton, 0, 4);
    grid->addWidget(placeButton, 4, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* clear = MakeButton(QStringLiteral("지우기"), this);
    auto* add = MakeButton(QStringLiteral("거래처 등록"), this);
    add->setEnabled(false);  // registering a client has no request
    auto* ok = MakeButton(QStringLiteral("확인"), this);
    auto* close = MakeButton(QStringLiteral("닫기"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addWidget(add);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    connect(clientButton, &QPushButton::clicked, this, &ClientEntryDialog::PickClient);
    connect(placeButton, &QPushButton::clicked, this, &ClientEntryDialog::PickPlace);
    connect(clear, &QPushButton::clicked, this, &ClientEntryDialog::ClearEntry);
    connect(ok, &QPushButton::clicked, this, &ClientEntryDialog::Confirm);
    // 닫기 also accepts, but only Confirm writes record_, so closing keeps the record as it was.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Filling the edits here also records their original bytes, which Confirm reuses for any edit
    // left untouched.
    ShowEntry(record_);
    resize(380, sizeHint().height());
    // The dialog is offset 10 pixels right of the given left edge.
    move(left + 10, top);
}

QPushButton* ClientEntryDialog::button(const QString& text) const {
    // Returns the first child button whose text matches exactly, or nullptr.
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void ClientEntryDialog::ShowEntry(const clients::ClientEntry& entry) {
    for (std::size_t i = 0; i < edits_.size(); ++i) ShowText(i, entry[kEditFields[i]]);
}

void ClientEntryDialog::ShowText(std::size_t edit, const std::string& cp949) {
    shownBytes_[edit] = cp949;
    shownTexts_[edit] = core::FromCp949(cp949);
    edits_[edit]->setText(shownTexts_[edit]);
}

void ClientEntryDialog::PickClient() {
    clients::ClientEntry chosen;
    clients::ClientBookDialog book(context_, clients::ClientBookDialog::Mode::Select, &chosen, this);
    // A cancelled book, or one closed with no entry chosen, changes nothing.
    if (book.exec() != QDialog::Accepted || !chosen.IsSet()) return;
    ShowEntry(chosen);
    // Of these fields, Confirm later takes only the place codes, region and coordinates from
    // working_; the phone and display name reach the record through the edits.
    for (std::size_t f :
         {kPhone1, kPlaceCode, kProvince, kDistrict, kTown, kDisplayName, kLongitude, kLatitude})
        working_[f] = chosen[f];
    working_.position = 0;
}

void ClientEntryDialog::PickPlace() {
    // A cancelled search returns false and leaves the edits and working_ as they were.
    if (!SearchPlace(context_, QString(), working_, PoiCaller::ClientEntryDialog, this)) return;
    working_.position = 0;
    ShowText(kPlaceEdit, working_[kDisplayName]);
}

void ClientEntryDialog::ClearEntry() {
    // Only the edits are cleared. The place edit is read-only, so Confirm then refuses until a
    // place is picked again.
    for (QLineEdit* e : edits_) e->clear();
}

void ClientEntryDialog::Confirm() {
    const std::pair<int, const char*> required[] = {{0, "회사명을 입력하세요!!!"},
                                                    {1, "거래처명을 입력하세요!!!"},
                                                    {kPlaceEdit, "표시동을 입력하세요!!!"}};
    // The first empty required edit shows its message, and nothing is written.
    for (const auto& [i, message] : required)
        if (edits_[static_cast<std::size_t>(i)]->text().isEmpty()) {
            context_.boxes.Tell(QString::fromUtf8(message), core::BoxIcon::Information);
            return;
        }
    std::array<std::string, 9> typed;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        // An unchanged edit gives back its original bytes, even where they would not survive a
        // round trip through CP949.
        if (edits_[i]->text() == shownTexts_[i]) {
            typed[i] = shownBytes_[i];
            continue;
        }
        // If any edit cannot be converted, Confirm returns before touching record_, so the record
        // is written either wholly or not at all.
        auto v = core::TypedToCp949(edits_[i]->text(), edits_[i]->accessibleName(), context_.boxes);
        if (!v) return;
        typed[i] = *v;
    }
    for (std::size_t i = 0; i < edits_.size(); ++i) record_[kEditFields[i]] = typed[i];
    // The place codes and coordinates come from working_, since no edit shows them.
    for (std::size_t f : {kPlaceCode, kProvince, kDistrict, kTown, kLongitude, kLatitude})
        record_[f] = working_[f];
    record_.position = 0;
    accept();
}

void ClientEntryDialog::keyPressEvent(QKeyEvent* event) {
    // Escape, Return and Enter are swallowed, so the dialog closes only through 확인 or 닫기.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace order
