// SPDX-License-Identifier: GPL-3.0-or-later
// The process itself, as the screens may end it.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdio>
#include <cstdlib>

namespace paceloom {

class AppProcess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppProcess(QObject *parent = nullptr) : QObject(parent) { }

    // Ends the process at once, storing nothing (the terms page's "不同意，退出").
    Q_INVOKABLE static void exitNow(int status)
    {
        std::fflush(nullptr);
        std::_Exit(status);
    }
};

}  // namespace paceloom
