#pragma once
// The AT transcript's lines: as many as a log keeps (the oldest dropped first), each shown as
// text or as hex, and the ports seen so far for the filter.

#include "pages/common/transcript_line.h"

#include <QAbstractListModel>
#include <QStringList>
#include <deque>

class TranscriptModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The port of a row, for the filter.
    static constexpr int kPortRole = Qt::UserRole + 1;

    explicit TranscriptModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void append(const TranscriptLine& line);
    void clear();
    void setHex(bool hex);
    bool hex() const { return hex_; }
    // In the order they were first seen.
    const QStringList& ports() const { return ports_; }

signals:
    void portSeen(const QString& port);

private:
    std::deque<TranscriptLine> lines_;
    QStringList ports_;
    bool hex_ = false;
};
