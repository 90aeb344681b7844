/*
 * Runs the place-name search window. The constructor builds the edit, the button and the list view
 * and restores the column layout, which the destructor writes back. On the first show, a queued
 * SearchAtOpening searches the caller's text. After that, OnSearch and OnEnterInSearchEdit go
 * through GetPOIListByPlace, which refills list_ and records in searched_ what it shows. Choose
 * copies a shown row into result_, marks it chosen and accepts. SearchPlace runs the window
 * modally and takes the pick into a client entry.
 */
#include "order/placesearchdialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/displaytext.h"
#include "lists/columnlayout.h"
#include "protocol/services.h"

namespace order {

PlaceSearchDialog::PlaceSearchDialog(core::AppContext& context, const QString& searchText, QWidget* parent)
    : QDialog(parent), context_(context), list_(PoiTraits()) {
    setWindowTitle(QStringLiteral("지명 조회"));
    setFont(context_.fonts[0]);
    auto* label = new QLabel(QStringLiteral("지명(예:교대역)"), this);
    search_ = new QLineEdit(searchText, this);
    search_->setPlaceholderText(QStringLiteral("지명"));
    search_->setAccessibleName(QStringLiteral("지명"));
    search_->setToolTip(
        QStringLiteral("Enter: 검색, 검색한 뒤에는 목록에서 고른 지명 선택\n↑ ↓: 목록에서 지명 고르기"));
    label->setBuddy(search_);
    auto* searchButton = new QPushButton(QStringLiteral("검색"), this);
    searchButton->setAutoDefault(false);
    searchButton->setToolTip(QStringLiteral("검색 (바뀐 지명에서 Enter)"));
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(search_, 1);
    top->addWidget(searchButton);

    // The view displays list_ and sort_, both members built before it, so they outlive nothing
    // they depend on here.
    control_ = new PlaceListView(list_, sort_, this);
    control_->setAccessibleName(QStringLiteral("지명 목록"));
    control_->setToolTip(QStringLiteral("Enter 또는 더블클릭: 지명 선택"));
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(control_, 1);
    // The layout file lives in the work folder under kPoiSection; the destructor saves to the same
    // file and section.
    control_->RestoreLayout(LayoutFile(), kPoiSection);

    search_->installEventFilter(this);
    connect(search_, &QLineEdit::returnPressed, this, &PlaceSearchDialog::OnEnterInSearchEdit);
    connect(searchButton, &QPushButton::clicked, this, &PlaceSearchDialog::OnSearch);
    connect(control_, &lists::ReportView::rowActivated, this, &PlaceSearchDialog::Choose);
    resize(480, 360);
}

PlaceSearchDialog::~PlaceSearchDialog() {
    // The rows are cleared before the column layout is written back.
    control_->Clear();
    control_->SaveLayout(LayoutFile(), kPoiSection);
}

std::string PlaceSearchDialog::LayoutFile() const {
    return context_.workFolder + lists::kLayoutFileName;
}

void PlaceSearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        // The search is queued so it runs after the show event has finished. opened_ keeps any
        // later show from searching again.
        QTimer::singleShot(0, this, &PlaceSearchDialog::SearchAtOpening);
    }
}

void PlaceSearchDialog::SetPurpose(const QString& title, const QString& line) {
    setWindowTitle(title);
    // The label is created once and inserted above the search row; later calls only change its
    // text and title.
    if (!purpose_) {
        purpose_ = new QLabel(this);
        // Carries place names and addresses from the server: shown as written.
        purpose_->setTextFormat(Qt::PlainText);
        purpose_->setWordWrap(true);
        purpose_->setStyleSheet(QStringLiteral("color: #1f3552; font-weight: bold;"));
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, purpose_);
    }
    purpose_->setText(line);
    purpose_->setAccessibleName(line);
}

void PlaceSearchDialog::SearchAtOpening() {
    opened_ = true;
    // An empty text leaves the window waiting, with an empty list.
    if (search_->text().isEmpty()) return;
    // The caller's text goes through the same checks as one typed here: a separator would shift the
    // request's fields. Too short a text just waits for the user, without a message.
    const auto text = core::TypedToCp949(search_->text(), QStringLiteral("지명"), context_.boxes);
    // One Korean character is 2 CP949 bytes, below kMinSearchBytes, so it is not searched. A
    // failed conversion searches nothing either.
    if (text && LongEnoughToSearch(*text)) GetPOIListByPlace(*text);
}

void PlaceSearchDialog::OnSearch() {
    const auto text = core::TypedToCp949(search_->text(), QStringLiteral("지명"), context_.boxes);
    if (!text) return;
    if (!LongEnoughToSearch(*text)) {
        // Unlike the search at opening, a search the user asked for says why nothing happened.
        context_.boxes.Tell(QStringLiteral("지명을 2자리 이상 입력하세요 !!!"), core::BoxIcon::Warning);
        return;
    }
    GetPOIListByPlace(*text);
}

void PlaceSearchDialog::OnEnterInSearchEdit() {
    const QModelIndex current = control_->currentIndex();
    // Enter picks only when the list shows the results of exactly the edit's current text. For
    // example, after searching "교대역", typing "교대역2" makes Enter search again instead of choosing.
    if (list_.shownCount() > 0 && current.isValid() && core::ToCp949(search_->text()) == searched_) {
        Choose(current.row());
        return;
    }
    OnSearch();
}

bool PlaceSearchDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool moves = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                           key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        // The list moves its highlight as if it had the focus; the typing stays where it is.
        if (moves && key->modifiers() == Qt::NoModifier && list_.shownCount() > 0) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(control_, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool PlaceSearchDialog::GetPOIListByPlace(const std::string& cp949Text) {
    const core::ServiceReply reply =
        context_.service.Call(kPoiMethod, protocol::packet::kPlaceSearch, PoiRequest(cp949Text),
                              core::FailureReport::ErrorWithRequest, core::BoxIcon::None);
    // When nothing was delivered, the list, the highlight and searched_ keep their previous state.
    if (!reply.delivered) return false;
    control_->Clear();
    // A delivered reply that did not succeed still empties the list, so the window shows no rows
    // for that text.
    if (reply.Succeeded()) list_.AppendRowList(reply.text);
    control_->Rebuild();
    // The first row is highlighted at column 2 so that Enter or the arrow keys have a starting
    // point.
    if (list_.shownCount() > 0) control_->setCurrentIndex(control_->model()->index(0, 2));
    // searched_ is set only after a delivered reply, so OnEnterInSearchEdit's comparison always
    // matches what the list holds.
    searched_ = cp949Text;
    return true;
}

void PlaceSearchDialog::Choose(int shownRow) {
    // A row outside the shown rows is ignored, and the window stays open.
    if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= list_.shownCount()) return;
    result_ = PoiOfShownRow(list_, static_cast<std::size_t>(shownRow));
    // PoiRecord starts with state -1. Only this line sets 0, which SearchPlace requires before it
    // takes anything.
    result_.state = 0;
    accept();
}

void PlaceSearchDialog::keyPressEvent(QKeyEvent* event) {
    // Return and Enter that reach the dialog are consumed too, so they never fall through to
    // QDialog's default-button handling. Rows are chosen only through rowActivated or the search
    // edit's returnPressed.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool SearchPlace(core::AppContext& context, const QString& text, clients::ClientEntry& entry,
                 PoiCaller caller, QWidget* parent, PoiRecord* chosen) {
    PlaceSearchDialog dialog(context, text, parent);
    // On a cancel, the entry and `chosen` are left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.result().state != 0) return false;
    TakePoi(entry, dialog.result(), caller);
    if (chosen) *chosen = dialog.result();
    return true;
}

}  // namespace order
