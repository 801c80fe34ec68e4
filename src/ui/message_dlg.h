#pragma once
// The "Please wait !" / "Now saving ..." notice (template 228): a small topmost window with a
// thin border and no caption. Its owner (the Local Device Settings page) creates it hidden,
// shows it over itself while a save runs and hides it afterwards. Showing it does not take the
// focus from the main window, which stays usable.

#include <QDialog>
#include <QFont>
#include <QPoint>

class CMessageDlg : public QDialog {
    Q_OBJECT
public:
    // Where the notice's top-left corner goes, relative to the page's top-left corner.
    static constexpr QPoint kOffsetFromPage{185, 125};

    explicit CMessageDlg(QWidget* parent);
    ~CMessageDlg() override;

    // Moves the notice, keeping its size, to kOffsetFromPage from where the page is on the
    // screen now, and shows it on top.
    void showOver(const QWidget* page);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* client_ = nullptr;
    QFont noticeFont_;
    bool fontMade_ = false;
};
