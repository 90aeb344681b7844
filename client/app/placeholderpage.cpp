/*
 * Builds a tab page made only of labels: a bold centred title, a fixed "being prepared" note, and
 * the detail text when one is given. The layout centres them by stretch alone.
 */
#include "app/placeholderpage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

PlaceholderPage::PlaceholderPage(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // The stretches before and after (2 to 3) place the labels a little above the middle of the
    // page.
    layout->addStretch(2);

    auto* heading = new QLabel(title, this);
    QFont big = heading->font();
    big.setPixelSize(16);
    big.setWeight(QFont::Bold);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: #1f3552;"));
    layout->addWidget(heading);

    auto* note = new QLabel(QStringLiteral("화면을 준비하고 있습니다."), this);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: #5a6b80;"));
    layout->addWidget(note);

    // An empty detail adds neither a label nor the spacing above it.
    if (!detail.isEmpty()) {
        auto* extra = new QLabel(detail, this);
        extra->setAlignment(Qt::AlignCenter);
        extra->setWordWrap(true);
        extra->setStyleSheet(QStringLiteral("color: #7d8a99;"));
        layout->addSpacing(12);
        layout->addWidget(extra);
    }
    layout->addStretch(3);
}

}  // namespace app
