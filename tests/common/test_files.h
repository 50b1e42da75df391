// SPDX-License-Identifier: GPL-3.0-or-later
// File helpers shared by the tests: whole-file reads and writes, and a lowered file-size limit
// that makes writes fail the way a full disk does.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QString>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace paceloom::testing {

// The file's bytes, or nothing when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Rewrites a JSON file in the compact form and returns its bytes: the same content, so a later
// rewrite by a store (always indented) shows.
inline QByteArray compactJson(const QString &path)
{
    const QByteArray compact = QJsonDocument::fromJson(readFile(path)).toJson(QJsonDocument::Compact);
    writeFile(path, compact);
    return compact;
}

// Lowers the size a file may grow to, so writes beyond it fail; restored on scope exit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of killing the test
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};

}  // namespace paceloom::testing
