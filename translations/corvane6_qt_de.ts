<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Corvane::DeviceInterface</name>
    <message>
        <source>Unknown</source>
        <comment>Unknown device type</comment>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Generic Interface</source>
        <comment>Generic Interface device type</comment>
        <translation>Generische Schnittstelle</translation>
    </message>
    <message>
        <source>Processor</source>
        <comment>Processor device type</comment>
        <translation>Prozessor</translation>
    </message>
    <message>
        <source>Block</source>
        <comment>Block device type</comment>
        <translation>Blockgerät</translation>
    </message>
    <message>
        <source>Storage Access</source>
        <comment>Storage Access device type</comment>
        <translation>Speicherzugriff</translation>
    </message>
    <message>
        <source>Storage Drive</source>
        <comment>Storage Drive device type</comment>
        <translation>Speicherlaufwerk</translation>
    </message>
    <message>
        <source>Optical Drive</source>
        <comment>Optical Drive device type</comment>
        <translation>Optisches Laufwerk</translation>
    </message>
    <message>
        <source>Storage Volume</source>
        <comment>Storage Volume device type</comment>
        <translation>Speichervolumen</translation>
    </message>
    <message>
        <source>Optical Disc</source>
        <comment>Optical Disc device type</comment>
        <translation>Optisches Medium</translation>
    </message>
    <message>
        <source>Camera</source>
        <comment>Camera device type</comment>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Portable Media Player</source>
        <comment>Portable Media Player device type</comment>
        <translation>Tragbares Medienabspielgerät</translation>
    </message>
    <message>
        <source>Battery</source>
        <comment>Battery device type</comment>
        <translation>Akku</translation>
    </message>
    <message>
        <source>Network Share</source>
        <comment>Network Share device type</comment>
        <translation>Netzwerkfreigabe</translation>
    </message>
</context>
</TS>
