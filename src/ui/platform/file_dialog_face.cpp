#include "file_dialog_face.h"

#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QRegularExpression>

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
    static const QRegularExpression qtFileDialog(u"^/qt-project\\.org/imports/QtQuick/Dialogs/quickimpl/qml/(\\+[^/]+/)?FileDialog\\.qml$"_s);
    if (url.scheme() == u"qrc" && qtFileDialog.match(url.path()).hasMatch())
        return QUrl(u"qrc:/Paceloom/UI/qml/controls/FileDialogFace.qml"_s);
    return url;
}

void useFileDialogFace(QQmlEngine &engine)
{
    // Stateless, so one serves every engine; it outlives them all.
    static FaceInterceptor interceptor;
    if (!engine.urlInterceptors().contains(&interceptor))
        engine.addUrlInterceptor(&interceptor);
}

}  // namespace paceloom
