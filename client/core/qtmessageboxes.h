#pragma once
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/messageboxes.h"

namespace core {

// Modal QMessageBox over the dialog in use, else over the owner window once it shows.
class QtMessageBoxes final : public MessageBoxes {
  public:
    explicit QtMessageBoxes(QString caption, QWidget* owner = nullptr);
    void SetOwner(QWidget* owner) { owner_ = owner; }
    BoxAnswer Show(const QString& text, BoxIcon icon, BoxButtons buttons) override;
    // The box that Show runs, not yet shown; the screens tool renders it.
    std::unique_ptr<QMessageBox> Build(const QString& text, BoxIcon icon, BoxButtons buttons) const;

  private:
    QString caption_;
    QPointer<QWidget> owner_;
};

}  // namespace core
