#pragma once
// A push button whose face is a picture chosen by a look number (the resource number of the
// face: available, unavailable or highlighted). Pages change a command's look by changing the
// number; the pictures come from a face provider installed once at start-up. Without a face
// the button shows its caption, so it stays usable and readable in tests.

#include <QPixmap>
#include <QPushButton>
#include <functional>

class BitmapButton : public QPushButton {
    Q_OBJECT
public:
    using FaceProvider = std::function<QPixmap(int look)>;
    using FaceSizeProvider = std::function<QSize(int look)>;

    BitmapButton(const QString& caption, QWidget* parent);

    void setLook(int look);
    int look() const { return look_; }
    // Resizes the button to its face; keeps the size when there is no face.
    void sizeToFace();

    // The sizes let a button be sized without drawing a face it may never show.
    static void setFaceProvider(FaceProvider provider, FaceSizeProvider sizes = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap face() const;
    int look_ = 0;
};
