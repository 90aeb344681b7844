/*
 * A one-line QLabel that paints its text elided on the right to the width it has. SetLine also
 * sets the tooltip and accessible name, and the size hints let a layout shrink it to nothing.
 */
#include "order/elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace order {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::SetLine(const QString& text, const QString& full) {
    setText(text);
    const QString whole = full.isEmpty() ? text : full;
    setToolTip(whole);
    setAccessibleName(whole);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()};
}

// Paints shownText() instead of text(), so QLabel never draws the full, unelided text.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

}  // namespace order
