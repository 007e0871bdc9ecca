<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Corvane::DeviceInterface</name>
    <message>
        <source>Unknown</source>
        <comment>Unknown device type</comment>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Generic Interface</source>
        <comment>Generic Interface device type</comment>
        <translation>Interface générique</translation>
    </message>
    <message>
        <source>Processor</source>
        <comment>Processor device type</comment>
        <translation>Processeur</translation>
    </message>
    <message>
        <source>Block</source>
        <comment>Block device type</comment>
        <translation>Périphérique bloc</translation>
    </message>
    <message>
        <source>Storage Access</source>
        <comment>Storage Access device type</comment>
        <translation>Accès au stockage</translation>
    </message>
    <message>
        <source>Storage Drive</source>
        <comment>Storage Drive device type</comment>
        <translation>Unité de stockage</translation>
    </message>
    <message>
        <source>Optical Drive</source>
        <comment>Optical Drive device type</comment>
        <translation>Lecteur optique</translation>
    </message>
    <message>
        <source>Storage Volume</source>
        <comment>Storage Volume device type</comment>
        <translation>Volume de stockage</translation>
    </message>
    <message>
        <source>Optical Disc</source>
        <comment>Optical Disc device type</comment>
        <translation>Disque optique</translation>
    </message>
    <message>
        <source>Camera</source>
        <comment>Camera device type</comment>
        <translation>Appareil photo</translation>
    </message>
    <message>
        <source>Portable Media Player</source>
        <comment>Portable Media Player device type</comment>
        <translation>Baladeur multimédia</translation>
    </message>
    <message>
        <source>Battery</source>
        <comment>Battery device type</comment>
        <translation>Batterie</translation>
    </message>
    <message>
        <source>Network Share</source>
        <comment>Network Share device type</comment>
        <translation>Partage réseau</translation>
    </message>
</context>
</TS>
