#pragma once
// The main window's tab control (1000): a row of flat tab buttons at the top; the pages are
// children of the control, placed below the row by the main window. Reports a change of tab
// with the tab being left and the tab now selected, so that the left page can be closed
// before the new one is shown.

#include <QWidget>

class QTabBar;

class CTabControl : public QWidget {
    Q_OBJECT
public:
    // Height of the row of tab buttons; pages start below it.
    static constexpr int kButtonRowHeight = 25;

    explicit CTabControl(QWidget* parent = nullptr);

    void deleteAllItems();
    void insertItem(int index, const QString& text);
    int itemCount() const;
    QString itemText(int index) const;
    // -1 while there are no items.
    int currentSelection() const;
    void setCurrentSelection(int index);

    QTabBar* tabBar() const { return bar_; }

signals:
    void selectionChanged(int left, int selected);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onCurrentChanged(int index);

    QTabBar* bar_;
    int selected_ = -1;
};
