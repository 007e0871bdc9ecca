#ifndef CORVANE_TESTS_TESTREGISTRY_H
#define CORVANE_TESTS_TESTREGISTRY_H

#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>

// One test executable per subsystem, built from one source per area. Each source registers
// its test class; the shared main() runs every registered class in registration order.
QList<std::function<QObject *()>> &registeredTests();

template<class Test>
bool registerTest()
{
    registeredTests().append([] { return new Test; });
    return true;
}

#define CORVANE_TEST(Class) static const bool corvaneRegistered##Class = registerTest<Class>();

#endif
