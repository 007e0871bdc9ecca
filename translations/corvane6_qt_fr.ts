<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Corvane::Backends::Linux::UDisksClient</name>
    <message>
        <source>%1 is an encrypted container that is locked already.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk service does not know %1; check that the device still exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 belongs to no drive that the disk service can eject.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk service can neither power off nor eject the drive of %1 (an internal disk); nothing was unmounted.</source>
        <translation>Le service des disques ne peut ni éteindre ni éjecter le lecteur de %1 (un disque interne) ; rien n'a été démonté.</translation>
    </message>
    <message>
        <source>%1 is an encrypted container that is unlocked already: mount the unlocked volume on it instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is an encrypted container and needs its passphrase: unlock it first (the desktop asks for the passphrase), then mount the unlocked volume that appears.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no file system that the disk service can mount.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no system bus to reach the disk service with %1 (%2); check that the system&apos;s dbus-daemon runs, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the mount request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the unmount request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the eject request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the lock request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the power-off request</source>
        <translation>la demande d'extinction</translation>
    </message>
    <message>
        <source>the request for its devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk service answered %1 with a reply of type &quot;%2&quot; where &quot;%3&quot; was expected; it may be a version this library does not know.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk service did not answer %1 within %2 seconds; check that udisksd is running and not stuck, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk service quit before it answered %1; check that udisksd is running, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk service (%1) is not running on the system bus: install udisks2 and start it (systemctl start udisks2), then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk service refused %1 (%2).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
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
<context>
    <name>Corvane::ErrorType</name>
    <message>
        <source>No error</source>
        <comment>NoError</comment>
        <translation>Aucune erreur</translation>
    </message>
    <message>
        <source>Permission denied: the system did not allow the operation</source>
        <comment>PermissionDenied</comment>
        <translation>Permission refusée : le système n'a pas autorisé l'opération</translation>
    </message>
    <message>
        <source>The device is busy: a program still uses it</source>
        <comment>DeviceBusy</comment>
        <translation>Le périphérique est occupé : un programme l’utilise encore</translation>
    </message>
    <message>
        <source>The operation failed</source>
        <comment>OperationFailed</comment>
        <translation>L'opération a échoué</translation>
    </message>
    <message>
        <source>The operation was canceled</source>
        <comment>OperationCanceled</comment>
        <translation>L'opération a été annulée</translation>
    </message>
    <message>
        <source>An option of the request is not valid</source>
        <comment>InvalidOption</comment>
        <translation>Une option de la demande n'est pas valide</translation>
    </message>
    <message>
        <source>The driver or system service that does this is missing</source>
        <comment>DriverMissing</comment>
        <translation>Le pilote ou le service système nécessaire est absent</translation>
    </message>
</context>
</TS>
