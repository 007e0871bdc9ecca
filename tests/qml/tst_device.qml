// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Corvane

TestCase {
    name: "Device"

    Device { id: home; udi: machine.udi("home") }
    Device { id: data; udi: machine.udi("data") }
    Device { id: stick; udi: machine.udi("stick") }
    Device { id: battery; udi: machine.udi("battery") }
    Device { id: nothing; udi: machine.udi("nothing") }

    SignalSpy { id: accessibleSpy; target: data; signalName: "accessibleChanged" }
    SignalSpy { id: emblemsSpy; target: data; signalName: "emblemsChanged" }
    SignalSpy { id: labelSpy; target: data; signalName: "labelChanged" }
    SignalSpy { id: validSpy; target: stick; signalName: "validChanged" }
    SignalSpy { id: chargeSpy; target: battery; signalName: "chargePercentChanged" }

    function init() {
        for (const spy of [accessibleSpy, emblemsSpy, labelSpy, validSpy, chargeSpy])
            spy.clear()
    }

    function test_values() {
        compare(home.valid, true)
        compare(home.product, "Home")
        compare(home.parentUdi, machine.udi("disk"))
        compare(home.interfaceTypes, ["GenericInterface", "Block", "StorageAccess", "StorageVolume"])
        compare(home.accessible, true)
        compare(home.filePath, "/home")
        compare(home.canSetup, false)
        compare(home.canTeardown, true)
        compare(home.canEject, false)
        compare(home.label, "home")
        compare(home.fileSystemType, "ext4")
        compare(home.size, 600)
        compare(home.properties.mountPoint, "/home")
        compare(home.chargePercent, -1)
        compare(battery.chargePercent, 50)
        compare(battery.chargeState, Battery.Discharging)
    }

    function test_unknownDevice() {
        compare(nothing.valid, false)
        compare(nothing.product, "")
        compare(nothing.interfaceTypes, [])
        compare(nothing.setup(), false)
        compare(nothing.eject(), false)
        compare(nothing.canSafelyRemove, false)
        compare(nothing.safelyRemove(), false)
    }

    function test_setupAndTeardown() {
        verify(data.setup())
        compare(data.accessible, true)
        compare(data.canTeardown, true)
        compare(data.emblems, ["emblem-mounted"])
        compare(accessibleSpy.count, 1)
        compare(emblemsSpy.count, 1)
        // Only the properties whose values changed announce it.
        compare(labelSpy.count, 0)
        verify(!data.setup())
        verify(data.teardown())
        compare(data.accessible, false)
        compare(accessibleSpy.count, 2)
    }

    function test_machineChanges() {
        verify(machine.setChargeLevel("battery", 60))
        compare(battery.chargePercent, 75)
        compare(chargeSpy.count, 1)
        verify(machine.setProperty("data", "label", "archive"))
        compare(data.label, "archive")
        compare(labelSpy.count, 1)
        compare(accessibleSpy.count, 0)
        verify(machine.setProperty("data", "label", "data"))
        verify(machine.setChargeLevel("battery", 40))
    }

    function test_unplugAndPlug() {
        verify(machine.unplug("stick"))
        compare(stick.valid, false)
        compare(stick.product, "")
        compare(validSpy.count, 1)
        verify(machine.plug("stick"))
        compare(stick.valid, true)
        compare(stick.product, "Stick")
        compare(validSpy.count, 2)
        // The facades of the plugged device are followed like the first ones.
        verify(stick.setup())
        compare(stick.accessible, true)
        verify(stick.teardown())
    }

    function test_safelyRemove() {
        compare(home.canSafelyRemove, false)
        verify(machine.setProperty("disk", "canPowerOff", "true"))
        compare(home.canSafelyRemove, true)
        const done = createTemporaryObject(spyComponent, this, { target: home, signalName: "safelyRemoveDone" })
        // A volume removes the drive it is on: its file systems are unmounted, then the drive
        // powers off and leaves with them.
        verify(home.safelyRemove())
        done.wait(2000)
        compare(done.count, 1)
        compare(done.signalArguments[0][0], 0)
        tryCompare(home, "valid", false)
        compare(home.errorDescription(2), "The device is busy: a program still uses it")
        verify(machine.plug("disk"))
        compare(home.accessible, false)
        verify(machine.setProperty("home", "isMounted", "true"))
        verify(machine.setProperty("disk", "canPowerOff", "false"))
        compare(home.accessible, true)
    }

    function test_newUdi() {
        const device = createTemporaryObject(deviceComponent, this, { udi: machine.udi("home") })
        const spy = createTemporaryObject(spyComponent, this, { target: device, signalName: "productChanged" })
        device.udi = machine.udi("data")
        compare(device.product, "Data")
        compare(spy.count, 1)
    }

    Component { id: deviceComponent; Device {} }
    Component { id: spyComponent; SignalSpy {} }
}
