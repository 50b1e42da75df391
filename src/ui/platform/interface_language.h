// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language as the Settings screen offers it: follow the desktop, Chinese or
// English. A new choice is stored, its catalogue installed and every translated binding of the
// engine re-evaluated at once (QQmlEngine::retranslate). Texts that C++ made earlier (a status
// line, a history entry's error) stay as they were written.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class Preferences;

class InterfaceLanguage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "system", "zh" or "en"; other texts are ignored.
    Q_PROPERTY(QString choice READ choice WRITE setChoice NOTIFY changed)
    // What is shown: "zh" or "en".
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(bool english READ isEnglish NOTIFY changed)

public:
    InterfaceLanguage(Preferences &preferences, QQmlEngine *engine, QObject *parent = nullptr);
    // Over the preferences installed in `engine` (installStores).
    static InterfaceLanguage *create(QQmlEngine *engine, QJSEngine *);

    QString choice() const;
    QString language() const;
    bool isEnglish() const;
    // Stored at once; a choice that cannot be stored is not taken (the control goes back).
    void setChoice(const QString &raw);

signals:
    void changed();

private:
    Preferences &m_preferences;
    QPointer<QQmlEngine> m_engine;
};

}  // namespace paceloom
