// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Corvane

ApplicationWindow {
    id: window
    width: 1000
    height: 640
    visible: true
    title: "Corvane Explorer"

    property string selectedUdi: initialUdi

    header: ToolBar {
        Label {
            anchors.fill: parent
            anchors.leftMargin: 10
            verticalAlignment: Text.AlignVCenter
            text: "Devices of " + machineName + "  \u2014  " + devices.count + " devices, "
                  + mounted.count + " mounted"
        }
    }

    // Counts for the header; the tree has its own model.
    DeviceModel { id: devices }
    DeviceModel { id: mounted; query: "StorageAccess.accessible == true" }

    SplitView {
        anchors.fill: parent

        Item {
            SplitView.preferredWidth: 440
            SplitView.minimumWidth: 200

            TreeView {
                id: tree
                anchors.fill: parent
                clip: true
                model: DeviceTreeModel {
                    id: treeModel
                    // Devices plugged in later are shown unfolded too.
                    onRowsInserted: Qt.callLater(tree.expandRecursively)
                }
                Component.onCompleted: expandRecursively()

                delegate: TreeViewDelegate {
                    id: row
                    // "display" and "icon" are also properties of the delegate itself, so
                    // the roles are read through the row's model object.
                    implicitWidth: tree.width
                    highlighted: model.udi === window.selectedUdi
                    contentItem: Row {
                        spacing: 6
                        DeviceIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.model.icon
                            interfaceTypes: row.model.interfaceTypes
                            removable: row.model.canSafelyRemove
                            size: 20
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            elide: Text.ElideRight
                            color: row.highlighted ? row.palette.highlightedText : row.palette.text
                            text: row.model.display
                                  + (row.model.chargePercent !== undefined
                                     ? "  \u2014 " + row.model.chargePercent + "%" : "")
                                  + (row.model.emblems.indexOf("emblem-mounted") >= 0
                                     ? "  \u2014 mounted at " + row.model.filePath : "")
                        }
                    }
                    onClicked: window.selectedUdi = model.udi
                }
            }

            Label {
                anchors.centerIn: parent
                width: parent.width - 40
                visible: tree.rows === 0
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: "No devices found. This build of Corvane has no backend with devices "
                      + "here: start the explorer with --machine FILE, for example the sample "
                      + "machine share/corvane6/sample-machine.xml."
            }
        }

        DetailsPane {
            SplitView.fillWidth: true
            udi: window.selectedUdi
        }
    }
}
