// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Corvane

// What the library knows of one device, with its storage operations.
Pane {
    id: pane
    property alias udi: device.udi
    property string status: ""

    Device {
        id: device
        onUdiChanged: pane.status = ""
        onSetupDone: (error) => pane.status = error === 0 ? "Mounted." : "Mounting failed (error " + error + ")."
        onTeardownDone: (error) => pane.status = error === 0 ? "Unmounted." : "Unmounting failed (error " + error + ")."
        onEjectDone: (error) => pane.status = error === 0 ? "Ejected." : "Ejecting failed (error " + error + ")."
        onSafelyRemoveDone: (error, errorData) => pane.status = error === 0
                            ? "The drive can be unplugged now."
                            : "The drive cannot be removed: " + device.errorDescription(error)
                              + (errorData ? " (" + errorData + ")" : "") + "."
    }

    function humanSize(bytes) {
        const units = ["B", "KiB", "MiB", "GiB", "TiB"]
        let value = bytes
        let unit = 0
        while (value >= 1024 && unit < units.length - 1) {
            value /= 1024
            ++unit
        }
        return (unit === 0 ? value : value.toFixed(1)) + " " + units[unit]
    }

    // The interfaces worth telling: every device offers the generic one.
    function interfaces() {
        return device.interfaceTypes.filter(t => t !== "GenericInterface")
    }

    // A raw property as people read it: sizes in units, other values as they are.
    function propertyText(key, value) {
        if (key === "size" && !isNaN(Number(value)) && Number(value) >= 1024)
            return humanSize(Number(value)) + " (" + value + " bytes)"
        return String(value)
    }

    function chargeStateName(state) {
        switch (state) {
        case Battery.Charging: return "charging"
        case Battery.Discharging: return "discharging"
        case Battery.FullyCharged: return "fully charged"
        default: return "not charging"
        }
    }

    function request(name, accepted) {
        // A backend that finishes later reports through the *Done signals; the fake machine
        // finishes at once and the properties already show it.
        if (!accepted)
            pane.status = "The backend did not accept the " + name + " request."
        else if (pane.status === "")
            pane.status = name.charAt(0).toUpperCase() + name.slice(1) + " requested."
    }

    Label {
        anchors.centerIn: parent
        visible: !device.valid
        text: device.udi === "" ? "Select a device." : "The device " + device.udi + " is gone."
    }

    ColumnLayout {
        anchors.fill: parent
        visible: device.valid
        spacing: 12

        RowLayout {
            spacing: 10
            DeviceIcon {
                name: device.icon
                interfaceTypes: device.interfaceTypes
                removable: device.canSafelyRemove
                size: 48
            }
            Label {
                text: device.displayName
                font.pixelSize: 22
                font.bold: true
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: 16
            rowSpacing: 4

            // Only the fields the device has a value for.
            Label { text: "Vendor"; font.bold: true; visible: device.vendor !== "" }
            Label { text: device.vendor; visible: device.vendor !== "" }
            Label {
                text: "Product"; font.bold: true
                visible: device.product !== "" && device.product !== device.displayName
            }
            Label {
                text: device.product
                visible: device.product !== "" && device.product !== device.displayName
            }
            Label { text: "UDI"; font.bold: true }
            Label { text: device.udi; elide: Text.ElideMiddle; Layout.fillWidth: true }
            Label { text: "Interfaces"; font.bold: true; visible: pane.interfaces().length > 0 }
            Label {
                visible: pane.interfaces().length > 0
                text: pane.interfaces().join(", ")
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }

            Label { text: "Mounted"; font.bold: true; visible: device.canSetup || device.canTeardown }
            Label {
                visible: device.canSetup || device.canTeardown
                text: device.accessible ? "at " + device.filePath : "no"
            }
            Label { text: "Volume"; font.bold: true; visible: device.label !== "" || device.fileSystemType !== "" }
            Label {
                visible: device.label !== "" || device.fileSystemType !== ""
                text: [device.label, device.fileSystemType].filter(s => s !== "").join(", ")
            }
            Label { text: "Size"; font.bold: true; visible: device.size > 0 }
            Label { text: pane.humanSize(device.size); visible: device.size > 0 }
            Label { text: "Charge"; font.bold: true; visible: device.chargePercent >= 0 }
            Label {
                visible: device.chargePercent >= 0
                text: device.chargePercent + "%, " + pane.chargeStateName(device.chargeState)
            }
        }

        RowLayout {
            spacing: 8
            Button {
                text: "Mount"
                enabled: device.canSetup
                onClicked: pane.request("mount", device.setup())
            }
            Button {
                text: "Unmount"
                enabled: device.canTeardown
                onClicked: pane.request("unmount", device.teardown())
            }
            Button {
                text: "Eject"
                enabled: device.canEject
                onClicked: pane.request("eject", device.eject())
            }
            Button {
                text: "Safely remove"
                enabled: device.canSafelyRemove
                onClicked: pane.request("safe removal", device.safelyRemove())
            }
            Label { text: pane.status; Layout.leftMargin: 8 }
        }

        Label { text: "Properties"; font.bold: true }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // Keys without a value tell nothing; they are left out.
            model: Object.keys(device.properties).filter(key => {
                const value = device.properties[key]
                return value !== undefined && value !== null && String(value) !== ""
            }).sort()
            delegate: Label {
                required property string modelData
                width: ListView.view.width
                elide: Text.ElideRight
                text: modelData + " = " + pane.propertyText(modelData, device.properties[modelData])
                font.family: "DejaVu Sans Mono"
            }
        }
    }
}
