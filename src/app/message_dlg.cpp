/*
 * Shows a small frameless notice that stays on top and takes no focus. The constructor builds it
 * hidden at the centre of the primary screen, and showOver() moves it to a page before showing it.
 * The frame is painted by the dialog itself, around a client widget that holds the texts.
 */
#include "app/message_dlg.h"

#include "app/dialog_font.h"
#include "app/dialog_templates.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kBorder = 1;

QLabel* addText(QWidget* client, int id, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, client);
    label->setObjectName(QString::number(id));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

} // namespace

CMessageDlg::CMessageDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      noticeFont_(dialogFont(29, 12, 400, "Microsoft Sans Serif")) {
    setObjectName(QString::number(tmpl::kNotice));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // One pixel more on each side, so the client widget, placed at (1, 1), leaves the painted
    // frame uncovered.
    setFixedSize(tmpl::kNoticeClient.grownBy({kBorder, kBorder, kBorder, kBorder}));

    auto* client = new QWidget(this);
    client->setGeometry(QRect(QPoint(kBorder, kBorder), tmpl::kNoticeClient));
    // Both labels inherit this font from the client.
    client->setFont(noticeFont_);
    addText(client, 1000, QStringLiteral("Please wait !"), QRect(143, 89, 164, 50));
    addText(client, 1018, QStringLiteral("Now saving ..."), QRect(143, 147, 185, 50));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(), size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
    hide();
}

CMessageDlg::~CMessageDlg() = default;

void CMessageDlg::showOver(const QWidget* page) {
    move(page->mapToGlobal(QPoint(0, 0)) + kOffsetFromPage);
    show();
    raise();
}

void CMessageDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws a rectangle one pixel wider and taller than given, so without the -1
    // the right and bottom edges would fall outside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
