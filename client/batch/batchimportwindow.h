#pragma once
// "일괄 접수": the window over BatchImport. It shows every row of the file with its state before anything
// is sent, lets the user exclude rows and choose the place of a row that found several, and sends with a
// progress bar and a cancel; the window stays responsive throughout.
#include <QDialog>
#include <string>

#include "batch/batchimport.h"
#include "core/appcontext.h"
#include "lists/reportlist.h"
#include "lists/reportview.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace batch {

class BatchImportWindow final : public QDialog {
    Q_OBJECT
  public:
    BatchImportWindow(core::AppContext& context, QWidget* parent = nullptr);
    ~BatchImportWindow() override;

    // The operations behind the buttons, with the file already chosen (the tests and the screens tool).
    bool OpenFile(const std::string& path);
    bool SaveResultsTo(const std::string& path);
    bool SaveTemplateTo(const std::string& path);
    void SendOrders();
    void OnCancel();
    void ToggleExcluded();
    // Opens the place search for the row (index into rows()) whose place is still open.
    void ChoosePlaceForRow(std::size_t row);

    BatchImport& import() { return import_; }
    lists::ReportList& list() { return list_; }
    lists::ReportView* listControl() const { return control_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* rateLabel() const { return rate_; }
    QPushButton* button(const QString& text) const;
    // Shows the rows now rather than at the next refresh.
    void RefreshNow();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ChooseFile();
    void SaveResultsAs();
    void SaveTemplateAs();
    void ScheduleRefresh();
    void ShowPhase();
    void OnProgress(int done, int total, double perSecond, bool sending);
    // The row of the list's current line (index into rows()); -1 when none.
    int CurrentRow() const;

    core::AppContext& context_;
    BatchImport import_;
    lists::ReportList list_;
    lists::SortState sort_;
    lists::ReportView* control_;
    QLineEdit* fileEdit_;
    QLabel* summary_;
    QLabel* unknown_;
    QProgressBar* progress_;
    QLabel* rate_;
    QPushButton* open_;
    QPushButton* template_;
    QPushButton* exclude_;
    QPushButton* choose_;
    QPushButton* send_;
    QPushButton* cancel_;
    QPushButton* save_;
    QPushButton* close_;
    QTimer* refresh_;
};

}  // namespace batch
