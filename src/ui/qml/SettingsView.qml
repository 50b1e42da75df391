import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// Stands in for the 设置 tab's screen until it is built.
Item {
    id: screen
    objectName: "SettingsView"

    // Handed in by the root view.
    property QtObject settings
    property QtObject quota

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        Card {
            SectionLabel { text: "设置" }
            Text {
                text: "这一页还在做。"
                color: Theme.dim
                font.pixelSize: 13
            }
        }
        Item { Layout.fillHeight: true }
    }
}
