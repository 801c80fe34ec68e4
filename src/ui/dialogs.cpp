/*
 * Shows message boxes and file dialogs or, with capture on, records each request and returns at
 * once. The capture state is shared by all functions here and has no lock, so calls belong on the
 * GUI thread. Queued file names are used up in the order they were added, by open and save
 * requests alike. Call setCapture() before queueing names, because switching in either direction
 * clears the queue and all records.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace dialogs {
namespace {

bool captureOn = false;
std::vector<Message> captured;
std::deque<QString> nextFileNames;
std::vector<FileRequest> fileRequests;

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// With nothing queued the answer is empty, which callers take as a cancel.
QString takeNextFileName() {
    if (nextFileNames.empty()) {
        return {};
    }
    QString name = nextFileNames.front();
    nextFileNames.pop_front();
    return name;
}

QString run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

} // namespace

void showMessage(const QString& text, QWidget* parent, const QString& caption, Icon icon) {
    const QString title = caption.isEmpty() ? QApplication::applicationName() : caption;
    if (captureOn) {
        captured.push_back({text, title, icon});
        return;
    }
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

void postMessage(const QString& text, QWidget* parent) {
    if (captureOn) {
        // Recorded at once, not after the handler returns, so a test can read it without running
        // the event loop.
        captured.push_back({text, QApplication::applicationName(), Icon::None});
        return;
    }
    // The parent may be destroyed before the timer fires; the pointer is then null and the box
    // opens without a parent. showMessage() checks captureOn again at that time.
    QPointer<QWidget> owner(parent);
    QTimer::singleShot(0, qApp, [text, owner] { showMessage(text, owner.data()); });
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& initialName) {
    if (captureOn) {
        fileRequests.push_back({false, caption, filter, {}, initialName});
        return takeNextFileName();
    }
    QFileDialog dialog(parent, caption, {}, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!initialName.isEmpty()) {
        dialog.selectFile(initialName);
    }
    return run(dialog);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& defaultSuffix) {
    if (captureOn) {
        fileRequests.push_back({true, caption, filter, defaultSuffix, {}});
        return takeNextFileName();
    }
    QFileDialog dialog(parent, caption, {}, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return run(dialog);
}

void setCapture(bool on) {
    captureOn = on;
    captured.clear();
    nextFileNames.clear();
    fileRequests.clear();
}

bool capturing() {
    return captureOn;
}

std::vector<Message> takeMessages() {
    std::vector<Message> out;
    // The swap hands over the records and leaves the list empty, so the next call returns only
    // newer ones.
    out.swap(captured);
    return out;
}

void setNextFileName(const QString& name) {
    nextFileNames.push_back(name);
}

std::vector<FileRequest> takeFileRequests() {
    std::vector<FileRequest> out;
    out.swap(fileRequests);
    return out;
}

} // namespace dialogs
