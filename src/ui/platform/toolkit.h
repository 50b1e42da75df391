// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the QML layer needs from C++: icon glyphs, the Latin-only upper-casing of section
// labels, the desktop stand-ins for the share sheet (open, show, drag out; a copy is FileCopy's) and
// for ending the process.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace paceloom {

class Toolkit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Toolkit(QObject *parent = nullptr);

    // The icon font's glyph for a system symbol name; empty text for an unknown name.
    Q_INVOKABLE static QString glyph(const QString &symbol);
    Q_INVOKABLE static bool hasGlyph(const QString &symbol);
    Q_INVOKABLE static QStringList symbolNames();

    // Upper case for Latin letters only: "Karvonen 心率" becomes "KARVONEN 心率".
    Q_INVOKABLE static QString upperLatin(const QString &text);

    // Opens the folder that holds the file in the desktop's file manager.
    Q_INVOKABLE static bool showInFolder(const QString &filePath);
    Q_INVOKABLE static void copyText(const QString &text);
    // The folder URL a save dialog should start in for this file.
    Q_INVOKABLE static QUrl folderOf(const QString &filePath);
    Q_INVOKABLE static QUrl homeFolder();
    // Opens the file in the desktop's default application for its type.
    Q_INVOKABLE static bool openFile(const QString &filePath);
    Q_INVOKABLE static bool fileExists(const QUrl &file);

    // Drags the file out of the window as a file (see FileTransfer::fileMimeData); the drag starts
    // once the event that asked for it is handled. False when it is not a regular file.
    Q_INVOKABLE static bool dragFile(QQuickItem *source, const QString &filePath);
    // The local files among a drop's URLs.
    Q_INVOKABLE static QList<QUrl> localFiles(const QList<QUrl> &urls);

    // Whether a QtQuick.Dialogs dialog is Qt's own Quick dialog rather than the platform's: only
    // the platform's asks before a save replaces a file. Known once the dialog has been opened.
    Q_INVOKABLE static bool isQuickDialog(QObject *dialog);
    // A file dialog's choice as a file: URL (see FileTransfer::chosenFile).
    Q_INVOKABLE static QUrl chosenFile(const QUrl &url);

    // Scrolls each Flickable that holds `item` (innermost first) just enough to show it with
    // `margin` around it, so that a keyboard user's focus never sits out of view. An item taller
    // than a view is only brought in when none of it shows (a long text area keeps its own cursor
    // in view). Whether anything moved.
    Q_INVOKABLE static bool revealItem(QQuickItem *item, qreal margin = 12);
    // revealItem() for the window's new focus, unless a click put it there; a control focused
    // by anything but a click (a closing popup, assistive technology) draws its ring. Told here rather than
    // in QML: reading Qt.MouseFocusReason there builds the table of the Qt namespace's names on
    // the window's first focus, some 2 ms of its first frame.
    Q_INVOKABLE static bool revealFocus(QQuickItem *item);

    // Puts `item` right after `sibling` among their parent's children, which is the order Tab
    // follows (a list's rows are made in no particular order). Nothing when they are not siblings.
    Q_INVOKABLE static void stackAfter(QQuickItem *item, QQuickItem *sibling);

    // Where the window opens on a screen whose free area is `available`: the saved geometry when
    // it is valid and meets the area, else `preferred` centred; either way shrunk to the area and
    // moved wholly inside it, in both directions (a 360-point-wide screen gets a 360-point-wide
    // window at its left edge), and no smaller than `minimum` where the area allows.
    static QRect fitWindow(const QRect &saved, const QSize &preferred, const QSize &minimum, const QRect &available);

    // Ends the process at once, storing nothing (the terms page's "不同意，退出").
    Q_INVOKABLE static void exitNow(int status);
};

}  // namespace paceloom
