/*
 * Exercises a CMessageDlg over a page: hidden when created, then shown over the page and hidden
 * again for each save. The fixture puts the page at a fixed offset in an exposed window, so the
 * notice's place can be worked out from the page's own screen position. One test covers flags,
 * texts and layout, the other repeated shows and a moved window.
 */
#include "ui/message_dlg.h"

#include "ui/dialog_font.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace {

class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.setGeometry(100, 80, 814, 632);
        page_ = new QWidget(&window_);
        page_->setGeometry(5, 26, 800, 549);
        window_.show();
        // A failed wait here ends the test before its body runs, so no position is checked against
        // an unshown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QWidget window_;
    // Owned by window_ as its Qt child, so nothing here deletes it.
    QWidget* page_ = nullptr;
};

TEST_F(NoticeTest, IsCreatedHiddenFramelessAndOnTopWithItsTwoTexts) {
    CMessageDlg notice(page_);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(notice.isModal());

    const auto* wait = notice.findChild<QLabel*>("1000");
    const auto* saving = notice.findChild<QLabel*>("1018");
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(saving, nullptr);
    EXPECT_EQ(wait->text(), "Please wait !");
    EXPECT_EQ(saving->text(), "Now saving ...");
    // Places are counted in the client area, inside the thin border.
    EXPECT_EQ(wait->geometry(), QRect(143, 89, 164, 50));
    EXPECT_EQ(saving->geometry(), QRect(143, 147, 185, 50));
    EXPECT_EQ(wait->mapTo(&notice, QPoint()), QPoint(144, 90));
    // 29 pixels high, 12 wide (the rule is tested with the dialog fonts), made when the notice
    // is first shown.
    notice.showOver(page_);
    EXPECT_EQ(wait->font(), dialogFont(29, 12, 400, QStringLiteral("Microsoft Sans Serif")));
}

TEST_F(NoticeTest, ShowsAtTheSamePlaceEachTimeAndFollowsThePage) {
    CMessageDlg notice(page_);
    const QSize size = notice.size();
    // With the window at 100,80 and the page at 5,26 in it, this is 290,231 on the screen.
    const QPoint expected = page_->mapToGlobal(QPoint()) + QPoint(185, 125);

    for (int save = 0; save < 2; ++save) {
        notice.showOver(page_);
        EXPECT_TRUE(notice.isVisible());
        EXPECT_EQ(notice.pos(), expected);
        EXPECT_EQ(notice.size(), size);
        notice.hide();
        EXPECT_FALSE(notice.isVisible());
    }

    window_.move(300, 200);
    notice.showOver(page_);
    EXPECT_EQ(notice.pos(), page_->mapToGlobal(QPoint()) + QPoint(185, 125));
    // Shows that the window really moved; otherwise the check above would prove nothing new.
    EXPECT_NE(notice.pos(), expected);
    EXPECT_EQ(notice.size(), size);
}

} // namespace
