// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Corvane

TestCase {
    name: "DeviceModel"

    DeviceModel { id: volumes; query: "IS StorageVolume" }
    DeviceModel { id: onDisk; parentUdi: machine.udi("disk") }
    DeviceTreeModel { id: tree }

    // Delegates read the roles by their QML names and follow dataChanged.
    Repeater {
        id: rows
        model: volumes
        delegate: Item {
            required property string udi
            required property string display
            required property var accessible
            required property var chargePercent
        }
    }

    // A fake machine is complete at once.
    function test_ready() {
        compare(volumes.ready, true)
        compare(tree.ready, true)
    }

    function test_rowsAndRoles() {
        compare(volumes.queryValid, true)
        compare(volumes.count, 3)
        compare(rows.count, 3)
        compare(rows.itemAt(0).udi, machine.udi("data"))
        compare(rows.itemAt(0).display, "Data")
        compare(rows.itemAt(0).accessible, false)
        compare(rows.itemAt(0).chargePercent, undefined)
        compare(volumes.indexOf(machine.udi("home")), 1)
        compare(onDisk.count, 2)
    }

    function test_liveRows() {
        verify(machine.setProperty("data", "isMounted", true))
        compare(rows.itemAt(0).accessible, true)
        verify(machine.setProperty("data", "isMounted", false))

        verify(machine.unplug("stick"))
        compare(volumes.count, 2)
        compare(rows.count, 2)
        verify(machine.plug("stick"))
        compare(volumes.count, 3)
        compare(rows.itemAt(2).udi, machine.udi("stick"))
    }

    function test_query() {
        const model = createTemporaryObject(modelComponent, this, { query: "IS Battery" })
        compare(model.count, 1)
        ignoreWarning(/predicate parser: syntax error/)
        model.query = "IS"
        compare(model.queryValid, false)
        compare(model.count, 0)
        model.query = ""
        compare(model.count, 6)
    }

    function test_tree() {
        compare(tree.rowCount(), 1)
        const computer = tree.index(0, 0)
        compare(tree.rowCount(computer), 3)
        compare(tree.data(tree.indexOf(machine.udi("home")).parent, DeviceModel.UdiRole),
                machine.udi("disk"))
    }

    function test_batteryEnumeration() {
        compare(Battery.Charging, 1)
        compare(Battery.FullyCharged, 3)
    }

    Component { id: modelComponent; DeviceModel {} }
}
