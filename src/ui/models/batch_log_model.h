// SPDX-License-Identifier: GPL-3.0-or-later
// The Batch run's log as the screen reads it: rows are appended one at a time, so a view never
// rebuilds the whole log per line. With a tail length set, only the newest rows are exposed.
#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class BatchLogModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by BatchModel")

    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // 0 shows every line; otherwise only the last `tailLength` lines.
    Q_PROPERTY(int tailLength READ tailLength WRITE setTailLength NOTIFY tailLengthChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, IsFailureRole, LineNumberRole };

    explicit BatchLogModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int tailLength() const { return m_tailLength; }
    void setTailLength(int length);

    void append(const QString &line);
    void clear();
    const QStringList &lines() const { return m_lines; }

    // Failure lines start with "✗".
    static bool isFailure(const QString &line);

signals:
    void countChanged();
    void tailLengthChanged();

private:
    qsizetype tailStart() const;

    QStringList m_lines;
    qsizetype m_first = 0;  // the oldest line shown
    int m_tailLength = 0;
};

}  // namespace paceloom
