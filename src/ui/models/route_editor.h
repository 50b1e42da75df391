// SPDX-License-Identifier: GPL-3.0-or-later
// The Routes tab's editor state: the name and coordinate text of a new route, the outcome of the
// last save or import, and which saved route shows its drawing. Lives as long as the tab's view.
#pragma once

#include "records/route_import.h"
#include "records/route_library.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class RouteEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    Q_PROPERTY(QString newText READ newText WRITE setNewText NOTIFY newTextChanged)
    // Empty when there is none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool messageIsSuccess READ messageIsSuccess NOTIFY messageChanged)
    // The id (as the library lists it) of the route whose drawing is open; empty when none is.
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    // Set by whoever creates the editor; there is no fallback to the shared library.
    Q_PROPERTY(paceloom::RouteLibrary *library READ library WRITE setLibrary NOTIFY libraryChanged)
    // A file is being read for importFile(); the form changes when it is done.
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)

public:
    explicit RouteEditor(QObject *parent = nullptr);

    QString newName() const { return m_newName; }
    void setNewName(const QString &name);
    QString newText() const { return m_newText; }
    void setNewText(const QString &text);
    QString message() const { return m_message; }
    bool messageIsSuccess() const { return m_messageIsSuccess; }
    QString selectedID() const { return m_selectedID; }
    void setSelectedID(const QString &id);
    RouteLibrary *library() const { return m_library; }
    void setLibrary(RouteLibrary *library);

    // A lap and a half of the 400 m track as text; names the form "田径场 400m" when it has no name
    // or only the one an import gave it.
    Q_INVOKABLE void fillSample();
    // Parses the text and saves it under the name; the message tells how it went.
    Q_INVOKABLE bool save();
    // Opens or closes the drawing of one saved route.
    Q_INVOKABLE void toggle(const QString &id);
    // Deletes the route at once, closing its drawing if it was open.
    Q_INVOKABLE void remove(const QString &id);
    // Reads a GPX or TCX file into the editor without saving it, named after the file unless the
    // user named the form; on failure the message says why and the editor keeps what it had.
    // The file is read on the thread pool, never on this thread (a slow disk or mount would
    // stop the window); importFinished() tells how it went. False at once for a URL that is not
    // a local file. A later call wins over one still reading.
    Q_INVOKABLE bool importFile(const QUrl &file);
    bool importing() const { return m_importing; }


    // The sample's text: 201 "lat,lng" lines.
    static QString sampleText();
    static QString sampleName() { return QCoreApplication::translate("RouteEditor", "田径场 400m"); }

signals:
    void newNameChanged();
    void newTextChanged();
    void messageChanged();
    void selectedIDChanged();
    void libraryChanged();
    void importingChanged();
    void importFinished(bool imported);

private:
    void setMessage(const QString &message, bool success = false);
    void fillName(const QString &name);
    bool takeImport(const RouteImport::Result &result);

    QString m_newName;
    // The name an import or the sample put in, as long as nobody has changed it since.
    QString m_filledName;
    QString m_newText;
    QString m_message;
    bool m_messageIsSuccess = false;
    bool m_importing = false;
    // Bumped by every importFile(): a read that finishes after a later one started is dropped.
    quint64 m_importGeneration = 0;
    QString m_selectedID;
    QPointer<RouteLibrary> m_library;
};

}  // namespace paceloom
