#pragma once
// The AT transcript window: every line sent and received on any open port of any page, with
// milliseconds since its port opened, the port and the direction, shown as text or as hex,
// filtered by port; copy, clear, save as text. One instance beside the main window; it listens
// to the transcript hub only while it is open, so a closed window costs the ports nothing.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class TranscriptModel;

class TranscriptWindow : public QDialog {
    Q_OBJECT
public:
    explicit TranscriptWindow(QWidget* parent);
    ~TranscriptWindow() override;

    TranscriptModel& model() const { return *model_; }
    // The lines as shown (port filter and hex applied), top to bottom.
    QStringList shownLines() const;
    // "" shows every port.
    void showPort(const QString& port);
    void setHex(bool hex);

    // The selected lines, or every line shown when none is selected.
    void copy();
    void clear();
    // Asks for a file, then saveTo().
    void saveAs();
    // The lines as shown, in UTF-8; false (and a box says so) when the file cannot be written.
    bool saveTo(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createControls();
    void addPort(const QString& port);
    QStringList selectedLines() const;

    TranscriptModel* model_;
    QSortFilterProxyModel* shown_;
    QListView* list_ = nullptr;
    QComboBox* portFilter_ = nullptr;
    QCheckBox* hex_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    bool followEnd_ = true;
};
