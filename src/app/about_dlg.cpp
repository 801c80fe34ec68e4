/*
 * Builds the About box once, in its constructor, from fixed pixel positions; after that only the
 * OK button acts, closing it through accept().
 */
#include "app/about_dlg.h"

#include "app/app_icon.h"
#include "ui/dialog_font.h"
#include "ui/dialog_templates.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QString::number(tmpl::kAbout));
    setWindowTitle(QStringLiteral("About Vantorell"));
    // The box cannot be resized, so no layout is needed. The version text and the OK button share
    // a right edge: 69 + 176 and 170 + 75 are both 245.
    setFixedSize(tmpl::kAboutClient);
    setFont(dialogFont(13, 0, 400, QStringLiteral("Microsoft Sans Serif")));

    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(32));
    icon->setGeometry(21, 23, 32, 32);

    auto* version = new QLabel(
        QStringLiteral("Vantorell, Version %1").arg(QStringLiteral(VANTORELL_VERSION)), this);
    version->setGeometry(69, 23, 176, 32);
    version->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setGeometry(170, 67, 75, 23);
    // Enter presses OK from anywhere in the box.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;
