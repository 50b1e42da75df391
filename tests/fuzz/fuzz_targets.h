// SPDX-License-Identifier: GPL-3.0-or-later
// One fuzz target per outside input Paceloom reads. Each entry has the libFuzzer shape: it takes
// any bytes and must end with a value or a clear error. A broken promise throws Finding; a crash,
// a hang or a sanitizer report ends the process, and the driver keeps the input.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

namespace paceloom::fuzz {

// The input ended neither with a value nor with a clear error.
class Finding : public std::exception {
public:
    explicit Finding(QString what) : m_text(std::move(what)), m_bytes(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_bytes.constData(); }

private:
    QString m_text;
    QByteArray m_bytes;
};

// What one input came to, so the driver keeps inputs that reach something new: 0 for a value,
// otherwise a small number per kind of clear error.
using Outcome = int;

struct Target {
    const char *name;      // also the seed folder's name under tests/data/fuzz
    const char *describes;
    Outcome (*run)(const std::uint8_t *data, std::size_t size);
};

std::span<const Target> targets();
const Target *findTarget(QStringView name);

// Called once before the first input: the targets' files live in a private folder.
void setUp();

}  // namespace paceloom::fuzz
