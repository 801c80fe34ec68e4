/*
 * Builds a frameless window with two fixed texts and paints its border itself. The texts sit on an
 * inner widget that leaves the outermost pixels free for paintEvent(). The constructor centres the
 * window on the primary screen and keeps it hidden until showOver() moves it over a page. The
 * labels take their font from the inner widget, which gets it at the first show.
 */
#include "ui/message_dlg.h"

#include "ui/dialog_font.h"
#include "ui/dialog_templates.h"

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
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QString::number(tmpl::kNotice));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // One border pixel on each side makes the 393 x 254 client area 395 x 256 outside.
    setFixedSize(tmpl::kNoticeClient.grownBy({kBorder, kBorder, kBorder, kBorder}));

    client_ = new QWidget(this);
    client_->setGeometry(QRect(QPoint(kBorder, kBorder), tmpl::kNoticeClient));
    addText(client_, 1000, QStringLiteral("Please wait !"), QRect(143, 89, 164, 50));
    addText(client_, 1018, QStringLiteral("Now saving ..."), QRect(143, 147, 185, 50));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(), size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
    hide();
}

CMessageDlg::~CMessageDlg() = default;

// The notice's font is made when it is first shown: the page creates the notice at start-up,
// and most runs never show it.
void CMessageDlg::showEvent(QShowEvent* event) {
    if (!fontMade_) {
        fontMade_ = true;
        noticeFont_ = dialogFont(29, 12, 400, "Microsoft Sans Serif");
        client_->setFont(noticeFont_);
    }
    QDialog::showEvent(event);
}

void CMessageDlg::showOver(const QWidget* page) {
    // Worked out anew at each call, so the notice follows a moved window: a page at (100, 100)
    // puts it at (285, 225).
    move(page->mapToGlobal(QPoint(0, 0)) + kOffsetFromPage);
    show();
    raise();
}

void CMessageDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle; without
    // the -1 they would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
