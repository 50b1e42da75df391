// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialog_face.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace paceloom {

namespace {

class FaceInterceptor final : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override { return type == QmlFile ? fileDialogFace(url) : url; }
};

}  // namespace

QUrl fileDialogFace(const QUrl &url)
{
    // Qt's file for the style in use: the plain one, or a style's (…/qml/+Material/FileDialog.qml).
    // Compared by hand: the engine asks for every file it loads, the first frame's included.
    static constexpr QStringView folder = u"/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/";
    if (url.scheme() != u"qrc")
        return url;
    const QString path = url.path();
    QStringView rest(path);
    if (!rest.startsWith(folder))
        return url;
    rest = rest.sliced(folder.size());
    if (rest.startsWith(u'+')) {
        const qsizetype slash = rest.indexOf(u'/');
        if (slash < 2)
            return url;
        rest = rest.sliced(slash + 1);
    }
    return rest == u"FileDialog.qml" ? QUrl(u"qrc:/Paceloom/UI/qml/controls/FileDialogFace.qml"_s) : url;
}

void useFileDialogFace(QQmlEngine &engine)
{
    // Stateless, so one serves every engine; it outlives them all.
    static FaceInterceptor interceptor;
    if (!engine.urlInterceptors().contains(&interceptor))
        engine.addUrlInterceptor(&interceptor);
}

QUrl FileDialogs::homeFolder()
{
    return QUrl::fromLocalFile(QDir::homePath());
}

bool FileDialogs::fileExists(const QUrl &file)
{
    return file.isLocalFile() && QFileInfo::exists(file.toLocalFile());
}

bool FileDialogs::isQuickDialog(QObject *dialog)
{
    // QtQuick.Dialogs makes its Quick fallback as a child helper of the dialog; a platform dialog
    // helper is not a child. There is no public property that says which one a dialog uses.
    if (!dialog)
        return false;
    const QObjectList children = dialog->children();
    return std::any_of(children.begin(), children.end(),
                       [](const QObject *child) { return child->inherits("QQuickPlatformFileDialog"); });
}

}  // namespace paceloom
