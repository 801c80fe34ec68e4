/*
 * Holds traced lines in a queue bounded by kLogLines and serves them to views as list rows. Lines
 * are stored unformatted and data() formats one each time it is asked, so switching between text
 * and hex flips a flag and asks the views to redraw.
 */
#include "app/transcript_model.h"

#include "pages/common/log_lines.h"

TranscriptModel::TranscriptModel(QObject* parent) : QAbstractListModel(parent) {}

int TranscriptModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TranscriptModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TranscriptLine& line = lines_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return formatTranscriptLine(line, hex_);
    case kPortRole: return line.port;
    default: return {};
    }
}

void TranscriptModel::append(const TranscriptLine& line) {
    // Dropping the oldest row before adding keeps the count within the limit.
    if (static_cast<int>(lines_.size()) >= kLogLines) {
        beginRemoveRows({}, 0, 0);
        lines_.pop_front();
        endRemoveRows();
    }
    const int row = rowCount();
    beginInsertRows({}, row, row);
    lines_.push_back(line);
    endInsertRows();
    // Neither dropping lines nor clear() empties ports_, so portSeen is sent once per port in the
    // model's lifetime.
    if (!ports_.contains(line.port)) {
        ports_ << line.port;
        emit portSeen(line.port);
    }
}

void TranscriptModel::clear() {
    beginResetModel();
    lines_.clear();
    endResetModel();
}

void TranscriptModel::setHex(bool hex) {
    if (hex_ == hex) {
        return;
    }
    hex_ = hex;
    if (!lines_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1),
                         {Qt::DisplayRole, Qt::AccessibleTextRole});
    }
}
