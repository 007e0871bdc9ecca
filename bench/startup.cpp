// SPDX-License-Identifier: MIT
// The first answer of an application, for the start-up benchmark: it lists the devices that
// offer storage access with where their files are, as lsblk and findmnt list disks and mounts,
// and exits. Built twice: linking the installed form of the library, and without it, for the
// cost of a Qt program that answers nothing.
//
//   corvane-bench-startup [--libraries] [--no-answer]
//
// --libraries prints the number of shared objects loaded on the standard error; --no-answer
// leaves the library alone, so that the run costs what loading it costs.

#include <QtCore/QCoreApplication>

#ifdef CORVANE_BENCH_WITH_LIBRARY
#include <Corvane/Device>
#include <Corvane/StorageAccess>
#endif

#include <link.h>

#include <cstdio>
#include <cstring>

namespace {

int countObject(dl_phdr_info *info, size_t, void *count)
{
    if (info->dlpi_name && *info->dlpi_name)
        ++*static_cast<int *>(count);
    return 0;
}

bool hasArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], name))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#ifdef CORVANE_BENCH_WITH_LIBRARY
    const QList<Corvane::Device> accesses =
            hasArgument(argc, argv, "--no-answer")
            ? QList<Corvane::Device>()
            : Corvane::Device::listFromType(Corvane::DeviceInterface::StorageAccess);
    for (const Corvane::Device &device : accesses) {
        const auto *access = device.as<Corvane::StorageAccess>();
        std::printf("%s %s\n", qPrintable(device.udi()),
                    access ? qPrintable(access->filePath()) : "");
    }
#endif
    if (hasArgument(argc, argv, "--libraries")) {
        int count = 0;
        dl_iterate_phdr(countObject, &count);
        std::fprintf(stderr, "%d\n", count);
    }
    return 0;
}
