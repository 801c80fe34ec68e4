// first_window_shot <file.png>: starts the program as main() does and, once its main window has
// been painted and has settled, saves what the X server shows of it. Run it before and after a
// change and compare the files, to see that the first frame's pixels stayed the same:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/first_window_shot before.png

#include "app/vantorell_app.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

constexpr int kSettleMs = 500;

class ShootWhenShown : public QObject {
public:
    explicit ShootWhenShown(QString file) : file_(std::move(file)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!armed_ && event->type() == QEvent::Expose && window != nullptr &&
            window->isExposed()) {
            armed_ = true;
            QTimer::singleShot(kSettleMs, [this, window] { shoot(window); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void shoot(QWindow* window) {
        const QRect place = window->geometry();
        const QPixmap shot =
            window->screen()->grabWindow(0, place.x(), place.y(), place.width(), place.height());
        const bool saved = shot.save(file_, "PNG");
        std::fprintf(saved ? stdout : stderr, "%s %s (%dx%d)\n", saved ? "wrote" : "cannot write",
                     qPrintable(file_), shot.width(), shot.height());
        QCoreApplication::exit(saved ? 0 : 1);
    }

    QString file_;
    bool armed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: first_window_shot <file.png>\n");
        return 2;
    }
    CVantorellApp app(argc, argv);
    ShootWhenShown shooter(QString::fromLocal8Bit(argv[1]));
    app.installEventFilter(&shooter);
    app.initInstance();
    return 0;
}
