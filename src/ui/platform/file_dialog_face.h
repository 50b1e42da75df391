// SPDX-License-Identifier: GPL-3.0-or-later
// Where the desktop offers no file dialog (no portal, no GTK or KDE theme plugin), QtQuick.Dialogs
// opens Qt's own, whose look in Qt 6.4 is drawn for a 600 px window in light colours and breaks in
// this narrow one. Qt loads that look from one QML file by URL; an engine URL interceptor, Qt's
// public hook for serving one QML file in place of another, hands it the app's own
// (qml/controls/FileDialogFace.qml) instead. Qt's dialog logic is unchanged.
#pragma once

#include <QUrl>

class QQmlEngine;

namespace paceloom {

// The look the engine loads in place of `url`, or `url` itself when it is not Qt's file dialog.
QUrl fileDialogFace(const QUrl &url);
// Makes `engine` load the app's look for Qt's own file dialog. Safe to call more than once.
void useFileDialogFace(QQmlEngine &engine);

}  // namespace paceloom
