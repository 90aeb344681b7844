#pragma once
// The client book window: the customer's clients from the server, searchable by company or client
// name, with one client's details below the list. In select mode a double click (or Enter) on a row
// picks that client for the caller. Opened from the order form in manage mode, "출발지로" and "도착지로"
// put the highlighted client into that form and close the window.
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "clients/cliententry.h"
#include "clients/clientlistview.h"
#include "core/appcontext.h"
#include "lists/reportlist.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace clients {

class ClientBookDialog final : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Manage = 0, Select = 1 };
    // Finds a place by name for the entry; true when one was chosen.
    using PlaceSearch = std::function<bool(QWidget* parent, ClientEntry& place)>;
    // Takes a client into an order form as its origin (true) or destination.
    using OrderFeed = std::function<void(bool origin, const ClientEntry& client)>;

    // Select mode fills `pick` when the user double-clicks a row; it must outlive the dialog.
    ClientBookDialog(core::AppContext& context, Mode mode, ClientEntry* pick = nullptr,
                     QWidget* parent = nullptr);
    ~ClientBookDialog() override;

    // Sends the client list request and shows the rows (done once when the window first shows).
    void GetCustomerList();
    // Enter in the search box: filters by its text.
    void ApplySearch();
    void ShowDetails(int shownRow);
    void ClearDetails();
    void PickRow(int shownRow);
    void ExportList();
    // What "+" beside 표시동 opens; without it the button stays disabled.
    void SetPlaceSearch(PlaceSearch search);
    void PickPlace();
    // Shows "출발지로" and "도착지로" (manage mode only), which hand the highlighted client to `feed`.
    void SetOrderFeed(OrderFeed feed);
    // "출발지로" / "도착지로": the highlighted client to the feed, and the window closes.
    void FeedOrder(bool origin);
    const ClientEntry& chosenPlace() const { return chosenPlace_; }

    Mode mode() const { return mode_; }
    lists::ReportList& list() { return list_; }
    ClientListView* listControl() const { return control_.get(); }
    QLineEdit* searchEdit() const { return search_; }
    QLineEdit* detailEdit(std::size_t field) const { return details_[field]; }
    QPushButton* button(const QString& text) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    std::string LayoutFile() const;

    core::AppContext& context_;
    const Mode mode_;
    ClientEntry* pick_;
    lists::ReportList list_;
    lists::SortState sort_;
    // Reads list_ and sort_ as long as it lives, and a closing window still asks it for its header: held
    // here, after them, it goes before them instead of with the window's other children.
    std::unique_ptr<ClientListView> control_;
    ClientEntry chosenPlace_;  // a place chosen with "+"
    bool loaded_ = false;

    QLineEdit* search_;
    QGroupBox* detailBox_;
    QWidget* bottomRow_;
    QWidget* feedRow_;
    QPushButton* toOrigin_;
    QPushButton* toDestination_;
    OrderFeed orderFeed_;
    QPushButton* placeButton_;
    PlaceSearch placeSearch_;
    std::array<QLineEdit*, client_field::kCount> details_{};
};

}  // namespace clients
