#pragma once
// What every tab page of the main window is besides its controls: its template's name, size and
// font, the wait cursor while it is busy, and its idle look after each tab change.

#include <QWidget>

class ModemPage : public QWidget {
    Q_OBJECT
public:
    bool busy() const { return busy_; }

protected:
    ModemPage(QWidget* parent, int templateId);
    void setBusy(bool busy);
    // The page as it is with no port open, shown at each tab change.
    virtual void presentIdleState() = 0;

    // Only a tab change clears the page; the window being minimised and restored (spontaneous
    // events) leaves a running sequence's looks as they are.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool busy_ = false;
};
