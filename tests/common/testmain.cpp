#include "testregistry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopedPointer>
#include <QtTest/QTest>

QList<std::function<QObject *()>> &registeredTests()
{
    static QList<std::function<QObject *()>> tests;
    return tests;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (const auto &create : registeredTests()) {
        QScopedPointer<QObject> test(create());
        failures += QTest::qExec(test.data(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
