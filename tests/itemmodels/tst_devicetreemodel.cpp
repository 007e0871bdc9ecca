// SPDX-License-Identifier: MIT
// The tree model by parent, driven by the control API under QAbstractItemModelTester.
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/DeviceNotifier>
#include <Corvane/FakeMachine>
#include <Corvane/DeviceModel>
#include <Corvane/DeviceTreeModel>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Corvane;

namespace {

// The tree as text, one device a line, indented by depth, with the short name of each UDI.
void draw(const QAbstractItemModel &model, const QModelIndex &parent, int depth,
          QStringList &lines)
{
    // Goes depth first: a device is written before its children, and the recursion stops at a
    // device with no rows below it.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // The last part of the UDI after the slashes is the short name. At depth 2 the line starts
        // with four spaces, as data and home do below the disk.
        lines.append(QString(depth * 2, QLatin1Char(' '))
                     + index.data(DeviceModel::UdiRole).toString().section(QLatin1Char('/'), -1));
        draw(model, index, depth + 1, lines);
    }
}

QStringList draw(const QAbstractItemModel &model)
{
    QStringList lines;
    draw(model, QModelIndex(), 0, lines);
    return lines;
}

// Splits an expected drawing into the same list of lines that draw() returns, so a mismatch is
// reported with the line where it starts.
QStringList lines(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char('\n'));
}

} // namespace

// Compares whole drawings of the tree after each change, so a device in a wrong place or in two
// places shows up. The signal counts then tell whether the model got there by moving rows or by
// removing and inserting them.
class tst_DeviceTreeModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void treeByParent();
    void unplugMovesChildrenUp();
    void newParentMovesRow();
    void exactRolesInDataChanged();
};

void tst_DeviceTreeModel::init()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    useMachine(QStringLiteral("item-models.xml"));
    DeviceNotifier::instance();
}

void tst_DeviceTreeModel::cleanupTestCase()
{
    useMachine(QString());
}

void tst_DeviceTreeModel::treeByParent()
{
    DeviceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(draw(model), lines("computer\n  battery\n  disk\n    data\n    home\n  stick"));
    const QModelIndex home = model.indexOf(fakeUdi("home"));
    // Equal indexes mean the same row and the same internal node, so going up from a child and
    // searching by UDI lead to one place.
    QCOMPARE(home.parent(), model.indexOf(fakeUdi("disk")));
    QCOMPARE(home.data(DeviceModel::LabelRole).toString(), QStringLiteral("home"));
    QVERIFY(!model.indexOf(fakeUdi("nothing")).isValid());
    QCOMPARE(model.roleNames().value(DeviceModel::ParentUdiRole), QByteArray("parentUdi"));
}

void tst_DeviceTreeModel::unplugMovesChildrenUp()
{
    DeviceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    QVERIFY(FakeMachine::unplug(fakeUdi("disk")));
    // The children of the missing disk stay known and go to the top level, behind the computer, in
    // their old order.
    QCOMPARE(draw(model), lines("computer\n  battery\n  stick\ndata\nhome"));
    // A single removal, for the disk itself: its children have to be moved out first, or they
    // would vanish with its row.
    QCOMPARE(removed.count(), 1);

    QVERIFY(FakeMachine::plug(fakeUdi("disk")));
    // The disk comes back as the last child of the computer, behind the stick, and takes data and
    // home back from the top level.
    QCOMPARE(draw(model), lines("computer\n  battery\n  stick\n  disk\n    data\n    home"));
    // The children were in the model all along, so the disk is the one row inserted.
    QCOMPARE(inserted.count(), 1);

    QVERIFY(FakeMachine::unplug(fakeUdi("home")));
    QCOMPARE(draw(model), lines("computer\n  battery\n  stick\n  disk\n    data"));
}

void tst_DeviceTreeModel::newParentMovesRow()
{
    DeviceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    QVERIFY(FakeMachine::setProperty(fakeUdi("stick"), QStringLiteral("parent"), fakeUdi("disk")));
    QCOMPARE(draw(model), lines("computer\n  battery\n  disk\n    data\n    home\n    stick"));
    // The row is moved in one step, which lets views keep selections and persistent indexes on the
    // stick.
    QCOMPARE(moved.count(), 1);

    // A parent below the device itself would make a cycle: the device goes to the top level.
    QVERIFY(FakeMachine::setProperty(fakeUdi("disk"), QStringLiteral("parent"), fakeUdi("home")));
    // The home volume is a child of the disk, so it cannot also be its parent. The disk takes its
    // three children along to the top level, and home stays below it.
    QCOMPARE(draw(model), lines("computer\n  battery\ndisk\n  data\n  home\n  stick"));
}

void tst_DeviceTreeModel::exactRolesInDataChanged()
{
    DeviceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(FakeMachine::setProperty(fakeUdi("data"), QStringLiteral("isMounted"), true));
    // The same two roles in the same order as in the list model, at an index found inside the
    // tree.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.indexOf(fakeUdi("data")));
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(),
             QList<int>({DeviceModel::EmblemsRole, DeviceModel::AccessibleRole}));
}

CORVANE_TEST(tst_DeviceTreeModel)
#include "tst_devicetreemodel.moc"
