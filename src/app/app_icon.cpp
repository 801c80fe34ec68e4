#include "app/app_icon.h"

#include "res/icon_art.h"

#include <QCoreApplication>
#include <QIconEngine>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <map>

namespace {

QPixmap drawnOnce(int side);

// Every size a window manager or taskbar asks for, drawn when asked and not kept: the window
// system takes a copy of each when the window is created.
class EmblemIconEngine : public QIconEngine {
public:
    explicit EmblemIconEngine(IconSizes sizes) : sizes_(sizes) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        res::paintEmblem(*painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return drawnOnce(std::min(size.width(), size.height()));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
        if (sizes_ == IconSizes::All) {
            sizes << QSize(128, 128) << QSize(256, 256);
        }
        return sizes;
    }
    QIconEngine* clone() const override { return new EmblemIconEngine(sizes_); }

private:
    IconSizes sizes_;
};

// Qt sets a new window's icon twice over; what is drawn for it is kept until the event loop
// runs again.
QPixmap drawnOnce(int side) {
    static std::map<int, QPixmap> drawn;
    if (drawn.empty() && QCoreApplication::instance() != nullptr) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { drawn.clear(); });
        qAddPostRoutine([] { drawn.clear(); });
    }
    auto [at, added] = drawn.try_emplace(side);
    if (added) {
        at->second = appIconPixmap(side);
    }
    return at->second;
}

} // namespace

QPixmap appIconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    res::paintEmblem(p, QRectF(0, 0, size, size));
    return pixmap;
}

QIcon appIcon(IconSizes sizes) {
    return QIcon(new EmblemIconEngine(sizes));
}
