#pragma once
// A static picture control: shows one of the program's pictures at its own size. Clicks and
// the pointer pass through it to the page below.

#include <QWidget>

namespace res {

class PictureControl : public QWidget {
    Q_OBJECT
public:
    PictureControl(int picture, QWidget* parent);
    int picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int picture_;
};

// Covers `page` with its background picture at (0, 0), below every control; `name` is its
// object name where the page's table lists it.
PictureControl* addBackground(QWidget* page, int picture, const QString& name = {});

} // namespace res
