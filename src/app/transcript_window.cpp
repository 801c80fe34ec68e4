/*
 * Shows traced AT lines in a list that can be filtered by port, switched to hex, copied, cleared
 * and saved. Lines go from the hub to the model, then through a filtering proxy to the list;
 * copying and saving read from the proxy side, so they give what is shown, in the form it is
 * shown. The hub is told to listen when the window is shown and to stop when it is closed or
 * destroyed. The combo box and check box are kept in step with showPort() and setHex(), whichever
 * side starts the change.
 */
#include "app/transcript_window.h"

#include "app/transcript_model.h"
#include "app/window_button.h"
#include "pages/common/transcript_hub.h"
#include "protocol/messages.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace {

constexpr QSize kStartSize{640, 480};

const QString kTextFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");

} // namespace

TranscriptWindow::TranscriptWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      model_(new TranscriptModel(this)), shown_(new QSortFilterProxyModel(this)) {
    setObjectName(QStringLiteral("transcriptWindow"));
    setWindowTitle(tr("AT Transcript"));
    setModal(false);
    shown_->setSourceModel(model_);
    // The filter matches the port role, not the displayed text, so a port's name inside a line has
    // no effect.
    shown_->setFilterRole(TranscriptModel::kPortRole);
    createControls();
    resize(kStartSize);
    connect(model_, &TranscriptModel::portSeen, this, &TranscriptWindow::addPort);
    connect(&TranscriptHub::instance(), &TranscriptHub::lineTraced, model_,
            &TranscriptModel::append);
    // The newest line stays in view, unless the user scrolled up to read an older one.
    connect(shown_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // Measured before the insertion, because the new row raises the maximum and the bar would
        // then no longer appear to be at its end.
        const QScrollBar* bar = list_->verticalScrollBar();
        followEnd_ = bar->value() == bar->maximum();
    });
    connect(shown_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (followEnd_) {
            list_->scrollToBottom();
        }
    });
}

TranscriptWindow::~TranscriptWindow() {
    // Needed for a window destroyed while still visible: once this destructor has run, the
    // hideEvent() override can no longer be called.
    TranscriptHub::instance().setListening(false);
}

void TranscriptWindow::createControls() {
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("transcriptList"));
    list_->setAccessibleName(tr("Transcript"));
    list_->setModel(shown_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets the view measure one row and use its size for the others, which keeps a long transcript
    // quick to lay out.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* copyKey = new QAction(list_);
    copyKey->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the list itself has the focus.
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    connect(copyKey, &QAction::triggered, this, &TranscriptWindow::copy);
    list_->addAction(copyKey);

    portFilter_ = new QComboBox(this);
    portFilter_->setObjectName(QStringLiteral("portFilter"));
    portFilter_->setAccessibleName(tr("Port"));
    // The empty data stands for no filter, as showPort() reads it.
    portFilter_->addItem(tr("All ports"), QString());
    connect(portFilter_, &QComboBox::currentIndexChanged, this,
            [this](int index) { showPort(portFilter_->itemData(index).toString()); });
    auto* portLabel = new QLabel(tr("&Port:"), this);
    portLabel->setBuddy(portFilter_);

    hex_ = new QCheckBox(tr("&Hex"), this);
    hex_->setObjectName(QStringLiteral("hexView"));
    hex_->setAccessibleName(tr("Hex View"));
    connect(hex_, &QCheckBox::toggled, this, &TranscriptWindow::setHex);

    copy_ = windowButton(this, tr("&Copy"), QStringLiteral("copyButton"), tr("Copy"));
    clear_ = windowButton(this, tr("C&lear"), QStringLiteral("clearButton"), tr("Clear"));
    save_ = windowButton(this, tr("&Save As Text..."), QStringLiteral("saveButton"),
                         tr("Save As Text"));
    close_ = windowButton(this, tr("Cl&ose"), QStringLiteral("closeButton"), tr("Close"));
    connect(copy_, &QPushButton::clicked, this, &TranscriptWindow::copy);
    connect(clear_, &QPushButton::clicked, this, &TranscriptWindow::clear);
    connect(save_, &QPushButton::clicked, this, &TranscriptWindow::saveAs);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);

    auto* top = new QHBoxLayout;
    top->addWidget(portLabel);
    top->addWidget(portFilter_);
    top->addSpacing(12);
    top->addWidget(hex_);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {copy_, clear_, save_}) {
        bottom->addWidget(b);
    }
    bottom->addStretch();
    bottom->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);

    setTabOrder(list_, portFilter_);
    setTabOrder(portFilter_, hex_);
    setTabOrder(hex_, copy_);
    setTabOrder(copy_, clear_);
    setTabOrder(clear_, save_);
    setTabOrder(save_, close_);
    list_->setFocus();
}

void TranscriptWindow::addPort(const QString& port) {
    // The name is both text and data, so showPort() can find the entry. The model reports a port
    // once, so no entry is doubled.
    portFilter_->addItem(port, port);
}

QStringList TranscriptWindow::shownLines() const {
    QStringList lines;
    for (int row = 0; row < shown_->rowCount(); ++row) {
        lines << shown_->index(row, 0).data().toString();
    }
    return lines;
}

QStringList TranscriptWindow::selectedLines() const {
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    // The selection gives its rows in no promised order; sorting restores the order of the
    // transcript.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const QModelIndex& row : rows) {
        lines << row.data().toString();
    }
    return lines;
}

void TranscriptWindow::showPort(const QString& port) {
    // Escaped and anchored, the name must match whole: choosing COM1 does not also show COM10. An
    // empty pattern lets every row through.
    shown_->setFilterRegularExpression(port.isEmpty()
                                           ? QRegularExpression()
                                           : QRegularExpression(QRegularExpression::anchoredPattern(
                                                 QRegularExpression::escape(port))));
    // Brings the combo box along when the call came from elsewhere. Changing its index calls this
    // method again, and that second call finds the index already right and stops. A port not in
    // the list leaves the box as it was, though the filter still applies.
    const int index = portFilter_->findData(port);
    if (index >= 0 && index != portFilter_->currentIndex()) {
        portFilter_->setCurrentIndex(index);
    }
}

void TranscriptWindow::setHex(bool hex) {
    model_->setHex(hex);
    // Setting the box calls back here once; by then the model and the box both agree, so nothing
    // further happens.
    if (hex_->isChecked() != hex) {
        hex_->setChecked(hex);
    }
}

void TranscriptWindow::copy() {
    QStringList lines = selectedLines();
    // With nothing selected, all the shown lines are copied. An empty list leaves the clipboard
    // untouched.
    if (lines.isEmpty()) {
        lines = shownLines();
    }
    if (!lines.isEmpty()) {
        // Each line ends with a line feed, the last one too: lines A and B become "A\nB\n".
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
}

void TranscriptWindow::clear() {
    // Ports already seen stay in the filter, and so does the current choice.
    model_->clear();
}

void TranscriptWindow::saveAs() {
    const QString path = dialogs::getSaveFileName(this, tr("Save AT Transcript"), kTextFilter,
                                                  QStringLiteral("txt"));
    // An empty path means that no file was chosen.
    if (!path.isEmpty()) {
        saveTo(path);
    }
}

// All or nothing: an existing file is replaced only once the whole transcript is written.
bool TranscriptWindow::saveTo(const QString& path) {
    QSaveFile file(path);
    // Text mode writes each line feed as the platform's own line ending.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Text);
    for (const QString& line : shownLines()) {
        // After the first failure the remaining lines are skipped, and so is the commit below;
        // without a commit QSaveFile discards what it wrote.
        written = written && file.write((line + QLatin1Char('\n')).toUtf8()) >= 0;
    }
    written = written && file.commit();
    if (!written) {
        dialogs::showMessage(
            QString::fromLatin1(msg::kTranscriptNotSaved).arg(path, file.errorString()), this);
    }
    return written;
}

void TranscriptWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TranscriptHub::instance().setListening(true);
}

// Minimised, it still listens; closed, it costs nothing.
void TranscriptWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A spontaneous event comes from the window system, as when minimising; close() hides the
    // window from within the program.
    if (!event->spontaneous()) {
        TranscriptHub::instance().setListening(false);
    }
}
