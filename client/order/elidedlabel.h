#pragma once
// A one-line label that ends its text with "…" where it does not fit, instead of cutting it off or
// widening its window; the whole text stays its accessible name and tooltip.
#include <QLabel>

namespace order {

class ElidedLabel final : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Shows `text` (plain); the tooltip and the accessible name get `full`, or `text` when empty.
    void SetLine(const QString& text, const QString& full = QString());
    // What the label shows in its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace order
