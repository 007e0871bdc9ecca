# SPDX-License-Identifier: MIT
'''A small stand-in for the system's disk service, for python3 -m dbusmock --template.

It offers the object manager, drives (Drive.Eject, Drive.PowerOff), block devices (Block) with a file system
(Filesystem.Mount/Unmount) or an encrypted container (Encrypted), and scripted misbehaviour
per object and method: an error reply, no reply for a while, a reply of the wrong type, the
service quitting mid-request, or a mount table that changes only after the reply, or never.

Parameters (JSON given with -p): "mountinfo": a file to which Mount adds a mount table line
and from which Unmount removes it, so that a program reading that file as its mount table sees
the mount; "mountroot": the folder below which Mount places its mount points (default
/media/mock), one folder named after the block object each.
'''

import os
import time

import dbus
from gi.repository import GLib

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'
FS_IFACE = 'org.freedesktop.UDisks2.Filesystem'
ENCRYPTED_IFACE = 'org.freedesktop.UDisks2.Encrypted'
DRIVE_IFACE = 'org.freedesktop.UDisks2.Drive'
ERROR = 'org.freedesktop.UDisks2.Error.'

# object path -> method -> (behaviour, argument)
behaviours = {}
# object path -> (MAJ:MIN, device file)
blocks = {}
# drive object path -> how often it was powered off
powered_off = {}
settings = {}


def load(mock, parameters):
    settings['mountinfo'] = parameters.get('mountinfo', '')
    settings['mountroot'] = parameters.get('mountroot', '/media/mock')
    mock.AddProperties(MAIN_IFACE, {'Version': dbus.String('2.9.4', variant_level=1)})


def byte_string(text):
    return dbus.ByteArray(text.encode() + b'\0')


def scripted(obj, method):
    '''Plays the scripted behaviour of obj's method; True when the call is to go on normally.'''
    behaviour, argument = behaviours.get(obj.path, {}).get(method, ('', ''))
    if behaviour == 'error':
        name, _, message = argument.partition('|')
        raise dbus.exceptions.DBusException(message, name=name)
    if behaviour == 'die':
        os._exit(1)
    if behaviour == 'hang':
        time.sleep(float(argument))
    return True


def rewrite_mountinfo(drop_majmin, add_line):
    '''Replaces the mount table file as mount(8) does: a new file renamed over the old one.'''
    path = settings.get('mountinfo')
    if not path:
        return
    lines = []
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            lines = [line for line in f.read().splitlines() if line]
    if drop_majmin:
        lines = [line for line in lines if line.split(' ')[2] != drop_majmin]
    if add_line:
        lines.append(add_line)
    with open(path + '.new', 'w', encoding='utf-8') as f:
        f.write(''.join(line + '\n' for line in lines))
    os.replace(path + '.new', path)


def change_mountinfo(obj, method, drop_majmin, add_line):
    '''Rewrites the mount table as the object's method is scripted: at once (before the reply),
    argument seconds after the reply ("table-later"), or not at all ("table-never").'''
    behaviour, argument = behaviours.get(obj.path, {}).get(method, ('', ''))
    if behaviour == 'table-never':
        return
    if behaviour == 'table-later':
        GLib.timeout_add(int(float(argument) * 1000),
                         lambda: rewrite_mountinfo(drop_majmin, add_line) and False)
        return
    rewrite_mountinfo(drop_majmin, add_line)


def mount(obj, options):
    scripted(obj, 'Mount')
    points = obj.props[FS_IFACE]['MountPoints']
    if len(points) > 0:
        raise dbus.exceptions.DBusException('Device is already mounted', name=ERROR + 'AlreadyMounted')
    majmin, device = blocks[obj.path]
    point = settings['mountroot'] + '/' + obj.path.rsplit('/', 1)[1]
    fstype = obj.props[BLOCK_IFACE]['IdType']
    extra = str(options.get('options', ''))
    flags = 'rw,relatime' + (',' + extra if extra else '')
    change_mountinfo(obj, 'Mount', None, f'90 1 {majmin} / {point} {flags} shared:1 - {fstype} {device} rw')
    obj.UpdateProperties(FS_IFACE, {'MountPoints': dbus.Array([byte_string(point)], signature='ay')})
    return point


def unmount(obj, options):
    if behaviours.get(obj.path, {}).get('Unmount', ('', ''))[0] == 'unmounted-elsewhere':
        # Another program unmounted it a moment before this call.
        rewrite_mountinfo(blocks[obj.path][0], None)
        obj.UpdateProperties(FS_IFACE, {'MountPoints': dbus.Array([], signature='ay')})
        raise dbus.exceptions.DBusException('Device is not mounted', name=ERROR + 'NotMounted')
    scripted(obj, 'Unmount')
    points = obj.props[FS_IFACE]['MountPoints']
    if len(points) == 0:
        raise dbus.exceptions.DBusException('Device is not mounted', name=ERROR + 'NotMounted')
    change_mountinfo(obj, 'Unmount', blocks[obj.path][0], None)
    obj.UpdateProperties(FS_IFACE, {'MountPoints': dbus.Array([], signature='ay')})


def check_released(obj):
    '''Refuses as the service does while a file system of the drive is mounted or one of its
    containers is unlocked.'''
    for path, block in list(mockobject.objects.items()):
        props = block.props.get(BLOCK_IFACE)
        if not props or props['Drive'] != obj.path:
            continue
        if FS_IFACE in block.props and len(block.props[FS_IFACE]['MountPoints']) > 0:
            raise dbus.exceptions.DBusException(f'{path} is mounted', name=ERROR + 'DeviceBusy')
        for other in mockobject.objects.values():
            if other.props.get(BLOCK_IFACE, {}).get('CryptoBackingDevice') == path:
                raise dbus.exceptions.DBusException(f'{path} is unlocked', name=ERROR + 'DeviceBusy')


def eject(obj, options):
    scripted(obj, 'Eject')
    check_released(obj)
    obj.ejected = getattr(obj, 'ejected', 0) + 1


def power_off(obj, options):
    '''Switches the drive off: as the real service, refused for a drive that cannot, and once
    off, the drive and its block devices leave the bus.'''
    scripted(obj, 'PowerOff')
    if not obj.props[DRIVE_IFACE]['CanPowerOff']:
        raise dbus.exceptions.DBusException('The drive cannot be powered off',
                                            name='org.freedesktop.UDisks2.Error.Failed')
    check_released(obj)
    powered_off[obj.path] = powered_off.get(obj.path, 0) + 1
    manager = mockobject.objects[MAIN_OBJ]
    for path, block in list(mockobject.objects.items()):
        if block.props.get(BLOCK_IFACE, {}).get('Drive') == obj.path:
            RemoveBlock(manager, path)
    RemoveBlock(manager, obj.path)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='o')
def AddDrive(self, name):
    '''Adds a drive object /org/freedesktop/UDisks2/drives/NAME.'''
    path = MAIN_OBJ + '/drives/' + name
    self.AddObject(path, DRIVE_IFACE, {
        'Ejectable': dbus.Boolean(True, variant_level=1),
        'MediaRemovable': dbus.Boolean(True, variant_level=1),
        'CanPowerOff': dbus.Boolean(False, variant_level=1),
    }, [])
    mockobject.objects[path].AddMethod(DRIVE_IFACE, 'Eject', 'a{sv}', '', eject)
    mockobject.objects[path].AddMethod(DRIVE_IFACE, 'PowerOff', 'a{sv}', '', power_off)
    self.object_manager_emit_added(path)
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ssssssas', out_signature='o')
def AddBlock(self, name, device, majmin, drive, id_usage, id_type, mount_points):
    return add_block(self, name, device, majmin, drive, id_usage, id_type, mount_points, '/')


def add_block(self, name, device, majmin, drive, id_usage, id_type, mount_points, backing):
    '''Adds a block object /org/freedesktop/UDisks2/block_devices/NAME for the device file,
    on the drive object (or "/"), with a file system when id_usage is "filesystem" (mounted at
    mount_points) and an encrypted container when id_type is "crypto_LUKS".'''
    path = MAIN_OBJ + '/block_devices/' + name
    self.AddObject(path, BLOCK_IFACE, {
        'Device': byte_string(device),
        'PreferredDevice': byte_string(device),
        'Drive': dbus.ObjectPath(drive or '/'),
        'IdUsage': dbus.String(id_usage),
        'IdType': dbus.String(id_type),
        'CryptoBackingDevice': dbus.ObjectPath(backing),
    }, [])
    block = mockobject.objects[path]
    blocks[path] = (majmin, device)
    if id_usage == 'filesystem':
        block.AddProperties(FS_IFACE, {
            'MountPoints': dbus.Array([byte_string(p) for p in mount_points], signature='ay'),
        })
        block.AddMethod(FS_IFACE, 'Mount', 'a{sv}', 's', mount)
        block.AddMethod(FS_IFACE, 'Unmount', 'a{sv}', '', unmount)
    if id_type == 'crypto_LUKS':
        block.AddProperties(ENCRYPTED_IFACE, {'CleartextDevice': dbus.ObjectPath('/')})
        block.AddMethod(ENCRYPTED_IFACE, 'Unlock', 'sa{sv}', 'o',
                        lambda obj, passphrase, options: dbus.ObjectPath('/'))
        block.AddMethod(ENCRYPTED_IFACE, 'Lock', 'a{sv}', '', lock)
    self.object_manager_emit_added(path)
    return path


def lock(obj, options):
    scripted(obj, 'Lock')
    for path, block in list(mockobject.objects.items()):
        props = block.props.get(BLOCK_IFACE)
        if not props or props['CryptoBackingDevice'] != obj.path:
            continue
        if len(block.props[FS_IFACE]['MountPoints']) > 0:
            raise dbus.exceptions.DBusException(f'{path} is mounted', name=ERROR + 'DeviceBusy')
        RemoveBlock(mockobject.objects[MAIN_OBJ], path)


@dbus.service.method(MOCK_IFACE, in_signature='ssssas', out_signature='o')
def AddCleartext(self, name, device, majmin, container, mount_points):
    '''Adds the clear side of the unlocked container object: a block with a file system.'''
    return add_block(self, name, device, majmin, '/', 'filesystem', 'ext4', mount_points, container)


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def RemoveBlock(self, path):
    '''Removes a block or drive object, as when the device is unplugged.'''
    interfaces = list(mockobject.objects[path].props.keys())
    self.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'oas',
                    [dbus.ObjectPath(path), dbus.Array(interfaces, signature='s')])
    self.RemoveObject(path)
    blocks.pop(path, None)


@dbus.service.method(MOCK_IFACE, in_signature='ssss', out_signature='')
def SetBehaviour(self, path, method, behaviour, argument):
    '''Scripts how the object's method answers from now on: "" normally, "error" with argument
    "ERROR_NAME|message", "hang" for argument seconds before answering, "die" quits the service,
    "wrong-type" answers with an integer; for Unmount, "unmounted-elsewhere" unmounts and then
    answers NotMounted, as when another program was quicker; for Mount and Unmount,
    "table-later" changes the mount table argument seconds after answering and "table-never"
    leaves it as it is.'''
    if behaviour == 'wrong-type':
        obj = mockobject.objects[path]
        iface = DRIVE_IFACE if method in ('Eject', 'PowerOff') else FS_IFACE
        obj.AddMethod(iface, method, 'a{sv}', 'i', lambda obj, options: dbus.Int32(42))
        return
    behaviours.setdefault(path, {})[method] = (behaviour, argument)


@dbus.service.method(MOCK_IFACE, in_signature='obb', out_signature='')
def SetDriveCapabilities(self, path, can_power_off, ejectable):
    '''Sets the drive's CanPowerOff and Ejectable, announced with PropertiesChanged.'''
    mockobject.objects[path].UpdateProperties(DRIVE_IFACE, {
        'CanPowerOff': dbus.Boolean(can_power_off),
        'Ejectable': dbus.Boolean(ejectable),
    })


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def ForgetMountPoints(self, path):
    '''Unmounts the file system without announcing it, as when the service's signal is still
    on its way to a client.'''
    mockobject.objects[path].props[FS_IFACE]['MountPoints'] = dbus.Array([], signature='ay')


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='u')
def PowerOffCount(self, path):
    '''How often the drive was powered off.'''
    return powered_off.get(path, 0)


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='u')
def EjectCount(self, path):
    '''How often the drive was ejected.'''
    return getattr(mockobject.objects[path], 'ejected', 0)
