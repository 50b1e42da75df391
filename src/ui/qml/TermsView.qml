// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The usage notice and disclaimer: the gate in front of the app until accepted once, or a sheet
// the Settings screen opens to read it again.
Rectangle {
    id: root

    enum Mode { Gate, Sheet }

    property int mode: TermsView.Gate
    readonly property bool isGate: mode === TermsView.Gate
    // Gate: the user agreed. Sheet: the close row was pressed.
    signal accepted()
    signal closeRequested()

    // "不同意，退出": ends the process at once and stores nothing.
    function quit() { AppProcess.exitNow(0) }

    // The binding text is the Chinese one in every language: it is shown as written, and when the
    // interface is English its reading follows each block, marked as a translation.
    readonly property bool showsReading: InterfaceLanguage.english
    readonly property var sections: [
        {
            title: QT_TR_NOOP("一、这个软件到底做什么（请先读这一节）"),
            lead: "",
            items: [
                QT_TR_NOOP("本软件生成运动数据：按你输入的日期、时长、距离、配速、心率与路线，计算出一份完整的训练记录，并写入本机的「健康」数据库，或导出为 FIT / TCX / GPX 文件。"),
                QT_TR_NOOP("这些数据是算法算出来的，不是你跑出来的。它们不对应任何真实的运动过程、真实的心率变化与真实的地理位置。"),
                QT_TR_NOOP("本软件的设计目的，是个人训练记录的补全与技术研究：例如设备没电、跑步机不记录、换手机丢数据时，把当天的训练量补进自己的记录里，让月度统计连续。"),
                QT_TR_NOOP("本软件不是测量工具、不是医疗设备、不是运动能力的证明工具。")
            ],
            note: ""
        },
        {
            title: QT_TR_NOOP("二、明确禁止的用途"),
            lead: QT_TR_NOOP("下列用途一律禁止。因下列用途产生的一切后果，由使用者自行承担，作者不承担任何责任："),
            items: [
                QT_TR_NOOP("学校体育测试、体质健康测试、军训考核、毕业体测等任何以真实性为前提的成绩申报。"),
                QT_TR_NOOP("各类线上或线下赛事、挑战赛、企业团建、单位考核与绩效评比。"),
                QT_TR_NOOP("保险理赔、健康告知、体检报告、就医诊断、康复评估等与医疗或保险有关的场景。"),
                QT_TR_NOOP("社交平台或运动平台的排行、勋章、等级、连续打卡等需要真实性的展示。"),
                QT_TR_NOOP("伪造他人的运动记录，或冒充他人身份提交数据。"),
                QT_TR_NOOP("任何需要证明「我确实完成了这项运动」的场合。")
            ],
            note: QT_TR_NOOP("用于上述场合可能构成违规、违纪，甚至构成欺诈；由此产生的纪律处分、民事赔偿或刑事责任，与本项目无关。")
        },
        {
            title: QT_TR_NOOP("四、健康数据的特别提示（这一节请务必读完）"),
            lead: "",
            items: [
                QT_TR_NOOP("写入「健康」的数据会被系统与其他应用读取，包括可能被用于运动建议、心率区间统计与健康趋势分析。"),
                QT_TR_NOOP("伪造的心率数据与训练数据可能干扰医疗判断。若你就医、体检或使用健康类应用，请先确认这些数据是否已被同步；必要时在「健康」中删除对应记录，并主动告知医生这些数据不是真实测量结果。"),
                QT_TR_NOOP("写入的路线与位置是算法生成的坐标，不代表你曾经到过该地点。若你的设备开启了位置记录或家庭共享，相关数据可能与真实位置不一致，由此产生的误会由你自行处理。"),
                QT_TR_NOOP("本项目不对写入数据的医学意义、安全性或适用性作任何承诺。")
            ],
            note: ""
        }
    ]

    readonly property string heading: QT_TR_NOOP("使用须知与免责声明")
    readonly property string subheading: QT_TR_NOOP("不同意其中任何一条，请不要安装或使用。")

    // The English reading of one Chinese block, under it, while the interface is English.
    component Reading: Text {
        property string source
        property int pixelSize: 11
        objectName: "reading"
        visible: root.showsReading
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: qsTr(source)
        color: Theme.dim
        font.pixelSize: pixelSize
        font.italic: true
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }

    color: Theme.bg

    ScrollView {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical: AppScrollBar {
            parent: scroll
            x: scroll.width - width
            y: scroll.topPadding
            height: scroll.availableHeight
        }
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        Item {
            width: scroll.availableWidth
            implicitHeight: column.implicitHeight + column.y + (root.isGate ? 24 : 20)

            ColumnLayout {
                id: column
                objectName: "column"
                y: root.isGate ? 30 : 8
                width: Math.min(parent.width - 32, Theme.columnMaxWidth - 32)
                x: Math.round((parent.width - width) / 2)
                spacing: 12

                RowLayout {
                    objectName: "closeRow"
                    visible: !root.isGate
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    GhostButton {
                        objectName: "closeButton"
                        Layout.fillWidth: false
                        Layout.preferredWidth: 96
                        title: qsTr("关闭")
                        systemImage: "xmark"
                        tint: Theme.dim
                        onClicked: root.closeRequested()
                    }
                }

                Card {
                    objectName: "titleCard"
                    Text {
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: root.heading
                        color: Theme.ink
                        font.pixelSize: 21
                        font.weight: Font.Bold
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }
                    Reading { source: root.heading; pixelSize: 13 }
                    Text {
                        Accessible.name: text
                        text: root.subheading
                        color: Theme.dim
                        font.pixelSize: 12
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }
                    Reading { source: root.subheading }
                    Text {
                        objectName: "readingNotice"
                        visible: root.showsReading
                        text: qsTr("以下英文译文只为方便阅读；条款以中文原文为准。")
                        color: Theme.accent
                        font.pixelSize: 11
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }
                }

                Repeater {
                    model: root.sections
                    delegate: Card {
                        id: sectionCard
                        required property var modelData
                        required property int index
                        objectName: "section" + index
                        SectionLabel { text: sectionCard.modelData.title }
                        Reading { source: sectionCard.modelData.title }
                        Text {
                            visible: sectionCard.modelData.lead !== ""
                            Accessible.name: text
                            text: sectionCard.modelData.lead
                            color: Theme.dim
                            font.pixelSize: 12
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        Reading { source: sectionCard.modelData.lead; visible: root.showsReading && source !== "" }
                        Repeater {
                            model: sectionCard.modelData.items
                            delegate: RowLayout {
                                required property string modelData
                                required property int index
                                Layout.fillWidth: true
                                spacing: 6
                                Accessible.role: Accessible.ListItem
                                // The reading, when shown, is part of the item.
                                Accessible.name: (index + 1) + ". " + modelData + (root.showsReading ? "\n" + qsTr(modelData) : "")
                                Text {
                                    Layout.alignment: Qt.AlignTop
                                    Accessible.ignored: true
                                    text: (index + 1) + "."
                                    color: Theme.accent
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    font.family: Theme.monoFamily
                                }
                                ColumnLayout {
                                    Layout.alignment: Qt.AlignTop
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        Accessible.ignored: true
                                        text: modelData
                                        color: Theme.ink
                                        font.pixelSize: 12
                                        wrapMode: Text.Wrap
                                    }
                                    Reading { source: modelData; Accessible.ignored: true }
                                }
                            }
                        }
                        Text {
                            visible: sectionCard.modelData.note !== ""
                            Accessible.name: text
                            text: sectionCard.modelData.note
                            color: Theme.danger
                            font.pixelSize: 11
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        Reading { source: sectionCard.modelData.note; visible: root.showsReading && source !== "" }
                    }
                }

                Card {
                    objectName: "actionCard"
                    visible: root.isGate
                    PrimaryButton {
                        objectName: "acceptButton"
                        title: qsTr("我已阅读并同意")
                        systemImage: "checkmark.seal"
                        onClicked: root.accepted()
                    }
                    GhostButton {
                        objectName: "quitButton"
                        title: qsTr("不同意，退出")
                        systemImage: "xmark.circle"
                        tint: Theme.danger
                        onClicked: root.quit()
                    }
                }
            }
        }
    }
}
