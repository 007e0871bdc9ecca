// SPDX-License-Identifier: MIT
import QtQuick

// A device's icon from the desktop's theme: the name the device gives, then the
// freedesktop.org name for the same kind of device, then a drawn tile with a letter.
Image {
    id: image
    property string name: ""
    property var interfaceTypes: []
    // A drive that can be removed shows as one.
    property bool removable: false
    property int size: 22

    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    source: "image://deviceicon/" + candidates().join(",") + "|" + letter()

    // The fake machine's own names and the theme names that show the same kind of device.
    readonly property var themeNames: ({
        "system": "computer",
        "hdd-unmount": "drive-harddisk",
        "cdrom-unmount": "drive-optical",
        "ipod-unmount": "multimedia-player",
        "camera-unmount": "camera-photo",
        "blockdevice": "drive-harddisk",
        "cpu": "cpu"
    })
    // By interface type, for a device whose own name the theme lacks.
    readonly property var typeNames: [
        ["Battery", "battery"], ["OpticalDisc", "media-optical"], ["OpticalDrive", "drive-optical"],
        ["PortableMediaPlayer", "multimedia-player"], ["Camera", "camera-photo"],
        ["NetworkShare", "folder-remote"], ["StorageDrive", "drive-harddisk"],
        ["StorageVolume", "drive-harddisk"], ["Processor", "cpu"]
    ]

    function candidates() {
        const names = []
        if (name !== "")
            names.push(name)
        if (interfaceTypes.indexOf("OpticalDrive") >= 0)
            names.push("drive-optical")
        else if (removable && interfaceTypes.indexOf("StorageDrive") >= 0)
            names.push("drive-removable-media")
        if (themeNames[name] !== undefined)
            names.push(themeNames[name])
        for (const entry of typeNames) {
            if (interfaceTypes.indexOf(entry[0]) >= 0)
                names.push(entry[1])
        }
        names.push("computer")
        return names
    }

    function letter() {
        for (const type of interfaceTypes) {
            if (type !== "GenericInterface" && type !== "Block")
                return type.charAt(0)
        }
        return "?"
    }
}
