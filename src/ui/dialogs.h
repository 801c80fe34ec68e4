#pragma once
// Message boxes and file dialogs behind one seam. In the program they show the standard modal
// dialogs (whose nested event loop keeps timers and port notifications running). Tests switch
// on capture: boxes are recorded instead of shown, and file dialogs return the answer queued
// with setNextFileName(), so no test ever blocks on a modal dialog.

#include <QString>
#include <vector>

class QWidget;

namespace dialogs {

enum class Icon { None, Information, Warning, Error };

struct Message {
    QString text;
    QString caption;
    Icon icon = Icon::None;
};

// A modal box with an OK button. An empty caption means the application's name.
void showMessage(const QString& text, QWidget* parent = nullptr, const QString& caption = {},
                 Icon icon = Icon::None);

// What a file dialog was asked to show; tests read it back with takeFileRequests().
struct FileRequest {
    bool save = false;
    QString caption;
    QString filter;        // Qt's form: "Name (*.ext);;All Files (*)"
    QString defaultSuffix; // save only, without the dot
    QString initialName;   // open only: the text of the name box when the dialog opens
};

// The same box, shown once the current handler has returned. Sequence steps use it: a box
// opened inside a timer's handler would hold that timer (Qt does not re-enter a timer), while
// the steps that follow must go on under the open box.
void postMessage(const QString& text, QWidget* parent);

// File dialogs; an empty result means the user cancelled. The save dialog does not ask before
// replacing an existing file.
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& initialName = {});
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& defaultSuffix);

// Test side.
void setCapture(bool on);
bool capturing();
std::vector<Message> takeMessages();
void setNextFileName(const QString& name); // answered by the next file dialog, "" = cancel
std::vector<FileRequest> takeFileRequests();

} // namespace dialogs
