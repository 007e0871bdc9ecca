// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_TESTREGISTRY_H
#define CORVANE_TESTS_TESTREGISTRY_H

#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>

// One test executable per subsystem, built from one source per area. Each source registers
// its test class; the shared main() runs the registered classes in registration order, each
// with the function names of the command line that are its own.
struct RegisteredTest
{
    const QMetaObject *metaObject;
    std::function<QObject *()> create;
};

QList<RegisteredTest> &registeredTests();

template<class Test> bool registerTest()
{
    registeredTests().append({ &Test::staticMetaObject, [] { return new Test; } });
    return true;
}

#define CORVANE_TEST(Class) static const bool corvaneRegistered##Class = registerTest<Class>();

#endif
