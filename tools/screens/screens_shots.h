/*
 * Writes each picture as a PNG into the given folder, prints one line on how it went and counts
 * the failed writes.
 */
#pragma once
// The screens tool's output: one PNG file per picture in one folder.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

class Shots {
public:
    explicit Shots(QString folder) : folder_(std::move(folder)) {}

    bool save(QWidget& widget, const QString& name) {
        widget.show();
        // Handles the events that show() has queued, so that the grab finds the widget laid out.
        QApplication::processEvents();
        return save(widget.grab(), name);
    }
    bool save(const QPixmap& picture, const QString& name) {
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        const bool ok = picture.save(path);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
        failures_ += ok ? 0 : 1;
        return ok;
    }
    int failures() const { return failures_; }

private:
    QString folder_;
    int failures_ = 0;
};
