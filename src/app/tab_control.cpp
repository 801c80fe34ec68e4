#include "app/tab_control.h"

#include "ui/dialog_templates.h"

#include <QTabBar>
#include <QWheelEvent>

namespace {

// Tabs drawn as flat buttons: no frame until pointed at, the selected one pressed in.
constexpr const char* kFlatButtons = R"(
QTabBar::tab {
    background: transparent;
    border: 1px solid transparent;
    border-radius: 2px;
    padding: 2px 10px;
    margin: 2px 2px 1px 0px;
    min-height: 16px;
}
QTabBar::tab:hover:!selected {
    border-color: palette(mid);
}
QTabBar::tab:selected {
    background: palette(midlight);
    border-top-color: palette(dark);
    border-left-color: palette(dark);
    border-right-color: palette(light);
    border-bottom-color: palette(light);
}
)";

// A turn of the mouse wheel over the tabs must not switch pages (and close a port) by chance.
class FlatTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

CTabControl::CTabControl(QWidget* parent) : QWidget(parent), bar_(new FlatTabBar(this)) {
    setObjectName(QString::number(tmpl::kTabControl));
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(false);
    bar_->setStyleSheet(kFlatButtons);
    bar_->setGeometry(0, 0, width(), kButtonRowHeight);
    connect(bar_, &QTabBar::currentChanged, this, &CTabControl::onCurrentChanged);
}

void CTabControl::deleteAllItems() {
    const QSignalBlocker block(bar_);
    while (bar_->count() > 0) {
        bar_->removeTab(0);
    }
    selected_ = -1;
}

void CTabControl::insertItem(int index, const QString& text) {
    // The first item becomes the selection without a change notice, as in the dialogs.
    const QSignalBlocker block(bar_);
    bar_->insertTab(index, text);
    selected_ = bar_->currentIndex();
}

int CTabControl::itemCount() const {
    return bar_->count();
}

QString CTabControl::itemText(int index) const {
    return bar_->tabText(index);
}

int CTabControl::currentSelection() const {
    return bar_->currentIndex();
}

void CTabControl::setCurrentSelection(int index) {
    bar_->setCurrentIndex(index);
}

void CTabControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bar_->setGeometry(0, 0, width(), kButtonRowHeight);
}

void CTabControl::onCurrentChanged(int index) {
    const int left = selected_;
    selected_ = index;
    emit selectionChanged(left, index);
}
