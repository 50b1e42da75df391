// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_log_model.h"

namespace paceloom {

// Presents stored text lines as a flat list, showing all of them or just the newest few. Lines are
// kept until cleared; `m_first` marks where the visible rows begin, so a longer tail can bring
// older lines back.
BatchLogModel::BatchLogModel(QObject *parent) : QAbstractListModel(parent) {}

qsizetype BatchLogModel::tailStart() const
{
    // A tail length of 0 means no limit; with 10 lines and a tail of 3, the start is index 7.
    if (m_tailLength <= 0 || m_lines.size() <= m_tailLength)
        return 0;
    return m_lines.size() - m_tailLength;
}

int BatchLogModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_lines.size() - m_first);
}

QVariant BatchLogModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype line = m_first + index.row();
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return m_lines.at(line);
    case IsFailureRole: return isFailure(m_lines.at(line));
    case LineNumberRole: return int(line + 1);
    }
    return {};
}

QHash<int, QByteArray> BatchLogModel::roleNames() const
{
    return {{TextRole, "text"}, {IsFailureRole, "isFailure"}, {LineNumberRole, "lineNumber"}};
}

void BatchLogModel::setTailLength(int length)
{
    length = std::max(length, 0);
    if (length == m_tailLength)
        return;
    beginResetModel();
    m_tailLength = length;
    m_first = tailStart();
    endResetModel();
    emit tailLengthChanged();
    emit countChanged();
}

void BatchLogModel::append(const QString &line)
{
    // A full tail drops its oldest row before the new one arrives.
    const bool full = m_tailLength > 0 && rowCount() >= m_tailLength;
    if (full) {
        beginRemoveRows({}, 0, 0);
        // The line stays in `m_lines`; moving the start is what makes `rowCount()` drop by the one
        // row announced.
        ++m_first;
        endRemoveRows();
    }
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_lines.append(line);
    endInsertRows();
    if (!full)
        emit countChanged();
}

void BatchLogModel::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    // Left above zero, this would make `rowCount()` negative on the emptied list.
    m_first = 0;
    endResetModel();
    emit countChanged();
}

bool BatchLogModel::isFailure(const QString &line)
{
    return line.startsWith(u'✗');
}

}  // namespace paceloom
