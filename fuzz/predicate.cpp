// SPDX-License-Identifier: MIT
// Feeds arbitrary text to the predicate parser. Whatever parses must print as text that parses
// back, silently, to a predicate that prints the same, and must be usable as a device query.
#include "fuzzsupport.h"

#include <Corvane/Device>
#include <Corvane/Predicate>
#include <Corvane/PredicateParseError>

#include <cstdint>

using namespace Corvane;

namespace {

// Printed text that is meant to come back unchanged. A NUL ends the text; an invalid operand
// prints as "False", which is no predicate. (A doubled quote inside a value turns the state
// twice, so it stays quoted.)
bool meantToRoundTrip(const QString &text)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0)
            return false;
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && QStringView(text).mid(i).startsWith(u"False"))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialize();
    // Queries run against a small machine of the test data.
    qputenv("CORVANE_FAKEHW", QByteArrayLiteral(CORVANE_FUZZ_MACHINE));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The scanner reads UTF-8; bytes that are not UTF-8 reach it as replacement characters.
    const QString text =
            QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    PredicateParseError error;
    const Predicate predicate = Predicate::fromString(text, &error);
    FUZZ_CHECK(error.offset() >= -1 && error.offset() <= text.size());
    FUZZ_CHECK(error.skippedCount() >= error.skippedOffsets().size());
    if (!predicate.isValid())
        return 0;

    const QString printed = predicate.toString();
    if (meantToRoundTrip(printed)) {
        const int warnings = FuzzSupport::parserWarnings;
        const Predicate again = Predicate::fromString(printed);
        FUZZ_CHECK(FuzzSupport::parserWarnings == warnings);
        FUZZ_CHECK(again.isValid());
        FUZZ_CHECK(again.toString() == printed);
    }

    const QList<Device> matching = Device::listFromQuery(predicate);
    for (const Device &device : matching)
        FUZZ_CHECK(predicate.matches(device));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
