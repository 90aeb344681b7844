#pragma once
// "지명 조회": finds a place by name on the server and hands back the one the user picks with a
// double click (or Enter on a row). The keyboard stays in the search edit: Up and Down move through the
// list, and Enter takes the highlighted row once the list shows what the edit's text found; a changed
// text (or an empty list) is searched again. Escape closes nothing.
#include <QDialog>

#include "core/appcontext.h"
#include "lists/reportlist.h"
#include "order/placelistview.h"
#include "order/poisearch.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace order {

class PlaceSearchDialog final : public QDialog {
    Q_OBJECT
  public:
    PlaceSearchDialog(core::AppContext& context, const QString& searchText, QWidget* parent = nullptr);
    ~PlaceSearchDialog() override;

    // The search the window runs when it opens: only for a text of more than three bytes.
    void SearchAtOpening();
    // "검색", or Enter in the search edit before its text has been searched.
    void OnSearch();
    // Enter in the search edit: the highlighted row when the list holds what the edit's text found, else
    // a search.
    void OnEnterInSearchEdit();
    // True when the server answered.
    bool GetPOIListByPlace(const std::string& cp949Text);
    void Choose(int shownRow);

    // Says what the pick is for (another order's place): the window's title and a line above the list.
    void SetPurpose(const QString& title, const QString& line);
    QLabel* purposeLabel() const { return purpose_; }

    const PoiRecord& result() const { return result_; }
    lists::ReportList& list() { return list_; }
    PlaceListView* listControl() const { return control_; }
    QLineEdit* searchEdit() const { return search_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string LayoutFile() const;

    core::AppContext& context_;
    lists::ReportList list_;
    lists::SortState sort_;
    PoiRecord result_;
    bool opened_ = false;
    // The text (CP949) whose rows the list shows.
    std::string searched_;
    QLineEdit* search_;
    PlaceListView* control_;
    QLabel* purpose_ = nullptr;
};

// Opens the place search for a caller's entry; true when a place was chosen and taken into it (and into
// `chosen` when given).
bool SearchPlace(core::AppContext& context, const QString& text, clients::ClientEntry& entry,
                 PoiCaller caller, QWidget* parent, PoiRecord* chosen = nullptr);

}  // namespace order
