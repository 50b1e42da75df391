// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A route drawn as a line on an inner tile; fewer than two points show a note instead.
Rectangle {
    id: root

    // A list of RoutePoint, or of anything with latitude and longitude.
    property alias points: path.points
    readonly property alias hasPath: path.hasPath

    Layout.fillWidth: true
    implicitWidth: 200
    implicitHeight: 120
    color: Theme.surface2
    radius: 12
    Accessible.role: Accessible.Graphic
    Accessible.name: path.hasPath ? qsTr("路线草图，%1 点").arg(path.pointCount) : emptyText.text

    RouteSketchPath {
        id: path
        objectName: "path"
        anchors.fill: parent
        color: Theme.accent
        backdrop: root.color
    }

    Text {
        id: emptyText
        objectName: "empty"
        Accessible.ignored: true
        anchors.centerIn: parent
        visible: !path.hasPath
        text: qsTr("没有可画的轨迹")
        color: Theme.faint
        font.pixelSize: 12
    }
}
