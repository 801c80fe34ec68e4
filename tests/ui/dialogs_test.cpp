#include "ui/dialogs.h"

#include <QApplication>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A 10 ms timer that raises a box from its third tick, as a page's sequence step does.
class Ticker : public QWidget {
public:
    Ticker() { timer.start(10, this); }
    void timerEvent(QTimerEvent*) override {
        if (++ticks == 3) {
            dialogs::postMessage("VANTORELL Modem failed ! ", this);
        }
    }
    QBasicTimer timer;
    int ticks = 0;
};

TEST(PostedMessage, TimersKeepTickingWhileTheBoxIsOpen) {
    dialogs::setCapture(false);
    Ticker page;

    int ticksWhileOpen = -1;
    QElapsedTimer clock;
    clock.start();
    // Closes the box once it has been open for a while, noting how far the page ticked.
    QTimer closer;
    int ticksAtOpen = -1;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        if (ticksAtOpen < 0) {
            ticksAtOpen = page.ticks;
        } else if (page.ticks - ticksAtOpen >= 5 || clock.elapsed() > 3000) {
            ticksWhileOpen = page.ticks - ticksAtOpen;
            EXPECT_EQ(box->text(), "VANTORELL Modem failed ! ");
            box->accept();
        }
    });
    closer.start(20);
    while (ticksWhileOpen < 0 && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_GE(ticksWhileOpen, 5);
}

} // namespace
