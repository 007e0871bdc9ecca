// SPDX-License-Identifier: MIT
#ifndef CORVANE_BENCH_MACHINEGENERATOR_H
#define CORVANE_BENCH_MACHINEGENERATOR_H

#include <QtCore/QString>
#include <QtCore/QStringList>

// Writes machine files of a given size for the benchmarks.
//
// The machine is a computer device followed by groups of ten devices, repeated until the
// requested count is reached (the last group may be cut short):
//   a storage drive (StorageDrive, Block) with four volumes below it: three file systems
//   (Block, StorageVolume, StorageAccess), two of them mounted except below every fourth drive,
//   and a swap volume (Block, StorageVolume); two processors; a battery; a network share
//   (NetworkShare, StorageAccess), mounted in every other group; and a camera or a media
//   player, alternately.
// So four devices in ten offer StorageAccess, three in ten are file system volumes, and
// two in ten are mounted.
namespace MachineGenerator {

struct Summary
{
    int devices = 0;
    int drives = 0;
    int storageAccesses = 0;
    int fileSystemVolumes = 0; // volumes with usage "filesystem" and a StorageAccess
    QStringList mountPoints; // of the mounted storage accesses, in file order
};

// Writes a machine of exactly deviceCount devices (at least 1) to path. False when the file
// cannot be written.
bool write(const QString &path, int deviceCount, Summary *summary = nullptr);

// What write() would produce, without writing anything.
Summary describe(int deviceCount);

QString udiPrefix();

} // namespace MachineGenerator

#endif
