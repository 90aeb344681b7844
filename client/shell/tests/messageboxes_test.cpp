/*
 * Tests core::QtMessageBoxes, which turns a text, an icon and a button set into a QMessageBox. It
 * checks the parent chosen for the box, the caption, the icon and button mapping, line-end
 * handling, Korean button labels, plain-text display of server strings and the layout of a very
 * long transport error. Most tests inspect the built box without showing it; one shows it to check
 * its size against the screen.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "core/qtmessageboxes.h"
#include "core/servicereply.h"
#include "protocol/services.h"
#include "shell/translations.h"

namespace {

// The parent is null while the owner has never been shown, becomes the owner once it is shown, and
// becomes the active modal dialog while one is up.
TEST(QtMessageBoxes, BoxesOpenOverTheDialogInUseElseOverTheShownOwner) {
    QWidget owner;
    core::QtMessageBoxes boxes(QStringLiteral("주문 접수 프로그램"), &owner);
    // Each Build result is a temporary, destroyed at the end of its statement, so the checks do
    // not affect one another.
    EXPECT_EQ(boxes.Build(QStringLiteral("x"), core::BoxIcon::Error, core::BoxButtons::Ok)->parentWidget(),
              nullptr)
        << "an owner that never showed places nothing";

    owner.show();
    EXPECT_EQ(boxes.Build(QStringLiteral("x"), core::BoxIcon::Error, core::BoxButtons::Ok)->parentWidget(),
              &owner);

    QDialog login;
    login.setModal(true);
    login.show();
    // Processing events lets the shown modal dialog become the active modal widget before the next
    // Build looks for it.
    QApplication::processEvents();
    EXPECT_EQ(boxes.Build(QStringLiteral("x"), core::BoxIcon::Warning, core::BoxButtons::Ok)->parentWidget(),
              &login);
}

// "\r\n" in the text becomes "\n". YesNo gives Yes and No buttons with Yes as the default, and
// BoxIcon::Error maps to QMessageBox::Critical.
TEST(QtMessageBoxes, BuildsTheCaptionIconButtonsAndLineEnds) {
    core::QtMessageBoxes boxes(QStringLiteral("주문 접수 프로그램"));
    const auto box =
        boxes.Build(QStringLiteral("프로그램이 업데이트 되었습니다.\r\n업데이트후 사용하시기 바랍니다."),
                    core::BoxIcon::Information, core::BoxButtons::YesNo);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("주문 접수 프로그램"));
    EXPECT_EQ(box->text(),
              QStringLiteral("프로그램이 업데이트 되었습니다.\n업데이트후 사용하시기 바랍니다."));
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));

    const std::pair<core::BoxIcon, QMessageBox::Icon> icons[] = {
        {core::BoxIcon::None, QMessageBox::NoIcon},
        {core::BoxIcon::Warning, QMessageBox::Warning},
        {core::BoxIcon::Error, QMessageBox::Critical},
        {core::BoxIcon::Question, QMessageBox::Question}};
    for (const auto& [ours, theirs] : icons) {
        const auto b = boxes.Build(QStringLiteral("x"), ours, core::BoxButtons::Ok);
        EXPECT_EQ(b->icon(), theirs);
        EXPECT_EQ(b->standardButtons(), QMessageBox::Ok);
    }
}

TEST(QtMessageBoxes, StandardButtonsSpeakKorean) {
    // The labels come from Qt's own translations, so they must be installed first. The Yes and No
    // labels keep the &Y and &N mnemonics.
    ASSERT_TRUE(shell::InstallKoreanTranslations());
    core::QtMessageBoxes boxes(QStringLiteral("주문 접수 프로그램"));
    const auto yesNo = boxes.Build(QStringLiteral("x"), core::BoxIcon::Question, core::BoxButtons::YesNo);
    EXPECT_EQ(yesNo->button(QMessageBox::Yes)->text(), QStringLiteral("예(&Y)"));
    EXPECT_EQ(yesNo->button(QMessageBox::No)->text(), QStringLiteral("아니요(&N)"));
    const auto ok = boxes.Build(QStringLiteral("x"), core::BoxIcon::Information, core::BoxButtons::Ok);
    EXPECT_EQ(ok->button(QMessageBox::Ok)->text(), QStringLiteral("확인"));
}

// Markup and entities from the server must appear literally. The box and its inner label, found by
// Qt's object name qt_msgbox_label, must both use Qt::PlainText.
TEST(QtMessageBoxes, ShowServerTextsAsPlainText) {
    core::QtMessageBoxes boxes(QStringLiteral("주문 접수 프로그램"));
    for (const QString& text :
         {QStringLiteral("<b>역삼역</b> 출구"), QStringLiteral("<img src=\"x.png\">퀵상사"),
          QStringLiteral("A &amp; B<br>C")}) {
        const auto box = boxes.Build(text, core::BoxIcon::Information, core::BoxButtons::Ok);
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
    }
}

// TransportErrorText puts a fixed first line, then "Error: ", the caller, a space, the request and
// a newline. Even for a request of 6000 characters or more, the box must stay at most 1280 pixels
// wide and fit the screen, its OK button must stay inside it, and the long text must scroll.
TEST(QtMessageBoxes, ATransportFailureSaysWhatHappenedFirstAndWrapsALongRequestInsideTheScreen) {
    std::string request;
    // The loop stops at the first length of at least 6000. Each field is about 30 characters, so
    // the request has roughly two hundred fields.
    for (int i = 0; request.size() < 6000; ++i)
        request += "F" + std::to_string(i) + "-ABCDEFGHIJKLMNOPQRSTUVWXYZ\x01";
    const QString errorLine = QStringLiteral("Error: CTab1Order::OnBnClickedButtonOrder ") +
                              QString::fromLatin1(request) + QLatin1Char('\n');
    const QString text =
        core::TransportErrorText("CTab1Order::OnBnClickedButtonOrder", protocol::packet::kOrder, request);
    EXPECT_EQ(text, QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\n") + errorLine);

    core::QtMessageBoxes boxes(QStringLiteral("주문 접수 프로그램"));
    const auto box = boxes.Build(text, core::BoxIcon::Error, core::BoxButtons::Ok);
    box->show();
    // Events are processed so the shown box has laid itself out before its sizes are read.
    QApplication::processEvents();
    EXPECT_LE(box->sizeHint().width(), 1280);
    EXPECT_LE(box->width(), std::min(box->screen()->availableGeometry().width(), 1280));
    // However long the request, the box fits the screen with its button: the text scrolls inside it.
    EXPECT_LE(box->frameGeometry().height(), box->screen()->availableGeometry().height());
    const QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box.get(), QPoint(0, 0)), ok->size())));
    EXPECT_NE(box->findChild<QScrollArea*>(), nullptr);
    // A short text must not get a scroll area.
    EXPECT_EQ(boxes.Build(QStringLiteral("x"), core::BoxIcon::Error, core::BoxButtons::Ok)
                  ->findChild<QScrollArea*>(),
              nullptr)
        << "a short text stays in the box as it always was";
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // The first check means no line is clipped at the edge. The second means every wrapped line
    // fits the label's height.
    EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "no line is cut at the box's edge";
    EXPECT_LE(label->heightForWidth(label->width()), label->height());

    // queryAccessibleInterface takes a non-const QObject*, hence the const_cast. Reading the
    // label's Name proves the error line is exposed exactly as written.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(const_cast<QLabel*>(label));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->text(QAccessible::Name).contains(errorLine))
        << "a screen reader reads the line as written";
}

}  // namespace
