// SPDX-License-Identifier: MIT
#include "fakecdrom.h"

#include "fakemanager.h"

#include <QtCore/QTimer>

namespace Corvane {
namespace Backends {
namespace Fake {

using Drive = Corvane::OpticalDrive;

FakeCdrom::FakeCdrom(FakeDevice *device)
    : FakeStorage(device)
{
}

FakeCdrom::~FakeCdrom() = default;

Drive::MediumTypes FakeCdrom::supportedMedia() const
{
    // Simplifying folds white space but keeps a blank after a comma, which spoils that name.
    return readNameList<Drive::MediumTypes>(Key::SupportedMedia, Simplify);
}

int FakeCdrom::readSpeed() const
{
    return readInt(Key::ReadSpeed);
}

int FakeCdrom::writeSpeed() const
{
    return readInt(Key::WriteSpeed);
}

QList<int> FakeCdrom::writeSpeeds() const
{
    // One entry per item, also for an empty value: a drive without speeds lists a single 0
    // (only a list of no items is empty).
    QList<int> result;
    const QStringList speeds = readList(Key::WriteSpeeds, Simplify);
    for (const QString &speed : speeds)
        result.append(speed.toInt());
    return result;
}

bool FakeCdrom::eject()
{
    const FakeDevice::OperationResult result = hostDevice()->operationResult(FakeDevice::Eject);
    if (!result.asynchronous || m_pending || hostDevice()->isBroken())
        return false;
    m_pending = true;
    Q_EMIT ejectRequested(hostDevice()->udi());
    QTimer::singleShot(result.delay, this, [this, result] { finishEject(result); });
    return true;
}

void FakeCdrom::finishEject(const FakeDevice::OperationResult &result)
{
    m_pending = false;
    const QString udi = hostDevice()->udi();
    if (result.error == Corvane::NoError) {
        if (auto *machine = qobject_cast<FakeManager *>(hostDevice()->machine())) {
            const QStringList children = machine->childUdis(udi);
            for (const QString &child : children)
                machine->unplug(child, FakeManager::WithChildren);
        }
    }
    Q_EMIT ejectDone(result.error, result.errorData, udi);
}

void FakeCdrom::pressEjectButton()
{
    Q_EMIT ejectPressed(hostDevice()->udi());
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
