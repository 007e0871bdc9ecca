// Reading predicate text: tokens, grammar, values, escapes, warnings, nesting limits and the
// round trip through toString().
#include "messagecatcher.h"
#include "predicatedump.h"

#include "../common/testregistry.h"

#include <Corvane/Predicate>

#include <QtTest/QTest>

using namespace Corvane;

namespace {

const QString syntaxError = QStringLiteral("ERROR from corvane predicate parser: syntax error");
const QString memoryExhausted =
    QStringLiteral("ERROR from corvane predicate parser: memory exhausted");

QString unrecognized(const QString &token, const QString &text)
{
    return QStringLiteral("ERROR from corvane predicate parser: unrecognized token '%1' in "
                          "predicate '%2'\n")
        .arg(token, text);
}

// Whether predicate is the default one, with nothing left over from a partial parse.
bool isDefault(const Predicate &predicate)
{
    return !predicate.isValid() && predicate.type() == Predicate::PropertyCheck
        && predicate.interfaceType() == DeviceInterface::Unknown
        && predicate.propertyName().isNull() && !predicate.matchingValue().isValid()
        && predicate.comparisonOperator() == Predicate::Equals
        && !predicate.firstOperand().isValid() && !predicate.secondOperand().isValid();
}

QString repeated(const char *piece, int count)
{
    return QString::fromLatin1(piece).repeated(count);
}

} // namespace

class tst_Parser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void roundTrip_data();
    void roundTrip();
    void nesting_data();
    void nesting();
};

void tst_Parser::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QStringList>("warnings");

    const QStringList none;
    const QStringList error{syntaxError};

    // Keywords and names.
    QTest::newRow("interface check") << "IS Battery" << "is Battery" << none;
    QTest::newRow("keywords in any case") << "[is Battery aNd iS Processor]"
                                          << "and(is Battery, is Processor)" << none;
    QTest::newRow("interface names are exact") << "is battery" << "False" << none;
    QTest::newRow("unknown interface in a conjunction")
        << "[IS Toaster OR IS Camera]" << "or(False, is Camera)" << none;
    QTest::newRow("IS9 is a name") << "Battery.IS9 == 1" << "Battery.IS9 == int:1" << none;
    QTest::newRow("andy is a name") << "Battery.andy == 1" << "Battery.andy == int:1" << none;
    QTest::newRow("AND-2 is a name") << "Battery.AND-2 == 1" << "Battery.AND-2 == int:1" << none;
    QTest::newRow("a keyword is not a name") << "Battery.Or == 1" << "False" << error;
    QTest::newRow("a boolean is not a name") << "Battery.true == 1" << "False" << error;

    // Property checks and the grammar.
    QTest::newRow("property check") << "Battery.chargePercent == 50"
                                    << "Battery.chargePercent == int:50" << none;
    QTest::newRow("no blanks") << "Battery.chargePercent==50"
                               << "Battery.chargePercent == int:50" << none;
    QTest::newRow("blanks around the dot") << "Battery . chargePercent == 50"
                                           << "Battery.chargePercent == int:50" << none;
    QTest::newRow("mask check") << "Processor.instructionSets & 'IntelSse'"
                                << "Processor.instructionSets & QString:IntelSse" << none;
    QTest::newRow("mask as printed") << "Processor.instructionSets  & 4"
                                     << "Processor.instructionSets & int:4" << none;
    QTest::newRow("disjunction") << "[IS Battery OR IS Camera]"
                                 << "or(is Battery, is Camera)" << none;
    QTest::newRow("nested") << "[[IS Battery OR IS Camera] AND IS Block]"
                            << "and(or(is Battery, is Camera), is Block)" << none;
    QTest::newRow("line breaks and tabs are blanks") << "[IS Battery\n\tOR\nIS Camera]"
                                                     << "or(is Battery, is Camera)" << none;
    QTest::newRow("AND without brackets") << "IS Battery AND IS Processor" << "False" << error;
    QTest::newRow("one operand in brackets") << "[IS Battery]" << "False" << error;
    QTest::newRow("three operands in brackets") << "[IS A AND IS B AND IS C]" << "False" << error;
    QTest::newRow("AND and OR mixed") << "[IS Battery AND IS Camera OR IS Block]" << "False"
                                      << error;
    QTest::newRow("missing closing bracket") << "[IS Battery AND IS Camera" << "False" << error;
    QTest::newRow("text after a predicate") << "[IS Battery AND IS Camera] IS Block" << "False"
                                            << error;
    QTest::newRow("IS without a name") << "IS" << "False" << error;
    QTest::newRow("empty text") << "" << "False" << error;
    QTest::newRow("only blanks") << " \n\t" << "False" << error;
    QTest::newRow("text ends at NUL") << QStringLiteral("IS Battery") + QChar(0) + "]]"
                                      << "is Battery" << none;

    // Values.
    QTest::newRow("true") << "Battery.x == true" << "Battery.x == bool:true" << none;
    QTest::newRow("FALSE") << "Battery.x == FALSE" << "Battery.x == bool:false" << none;
    QTest::newRow("negative integer") << "Battery.x == -7" << "Battery.x == int:-7" << none;
    QTest::newRow("real") << "Battery.x == 2.5" << "Battery.x == double:2.5" << none;
    QTest::newRow("real without integer part") << "Battery.x == .5" << "Battery.x == double:0.5"
                                               << none;
    QTest::newRow("negative real") << "Battery.x == -2.5" << "False" << error;
    QTest::newRow("integer and a lone dot") << "Battery.x == 1." << "False" << error;
    QTest::newRow("unquoted word") << "Battery.x == foo" << "False" << error;
    QTest::newRow("empty list") << "Battery.x == {}" << "Battery.x == QStringList:" << none;
    QTest::newRow("list keeps order") << "Battery.x == {'c', 'a', 'b'}"
                                      << "Battery.x == QStringList:c|a|b" << none;
    QTest::newRow("trailing comma") << "Battery.x == {'a',}" << "Battery.x == QStringList:a"
                                    << none;
    QTest::newRow("list of a comma") << "Battery.x == {,}" << "False" << error;
    QTest::newRow("list with a gap") << "Battery.x == {'a',,'b'}" << "False" << error;
    QTest::newRow("list of integers") << "Battery.x == {1}" << "False" << error;
    QTest::newRow("empty string") << "Battery.x == ''" << "Battery.x == QString:" << none;

    // Integers beyond 32 bits keep their value in 64 bits; beyond that there is none.
    QTest::newRow("largest int") << "Battery.x == 2147483647" << "Battery.x == int:2147483647"
                                 << none;
    QTest::newRow("smallest int") << "Battery.x == -2147483648"
                                  << "Battery.x == int:-2147483648" << none;
    QTest::newRow("beyond int") << "Battery.x == 2147483648"
                                << "Battery.x == qlonglong:2147483648" << none;
    QTest::newRow("smallest 64 bits") << "Battery.x == -9223372036854775808"
                                      << "Battery.x == qlonglong:-9223372036854775808" << none;
    QTest::newRow("beyond 64 bits") << "Battery.x == 9223372036854775808" << "False" << error;
    QTest::newRow("far beyond 64 bits") << "Battery.x == -" + QString(40, QLatin1Char('9'))
                                        << "False" << error;

    // Escapes.
    QTest::newRow("tab escape") << "Battery.x == 'it\\ts'" << "Battery.x == QString:it\ts"
                                << none;
    QTest::newRow("line escapes") << "Battery.x == 'a\\nb\\rc'"
                                  << "Battery.x == QString:a\nb\rc" << none;
    QTest::newRow("unknown escape") << "Battery.x == 'a\\qb'" << "Battery.x == QString:ab"
                                    << none;
    QTest::newRow("double backslash") << "Battery.x == 'a\\\\b'" << "Battery.x == QString:a\\b"
                                      << none;
    QTest::newRow("backslash before the quote") << "Battery.x == 'ab\\' "
                                                << "Battery.x == QString:ab" << none;
    QTest::newRow("line break in a string") << "Battery.x == 'a\nb'"
                                            << "Battery.x == QString:a\nb" << none;
    QTest::newRow("list items are unescaped") << "Battery.x == {'a\\tb', 'c\\\\'}"
                                              << "Battery.x == QStringList:a\tb|c\\" << none;

    // Characters no token accepts are skipped with a warning.
    QTest::newRow("parentheses") << "(IS Battery)" << "is Battery"
                                 << QStringList{unrecognized("(", "(IS Battery)"),
                                                unrecognized(")", "(IS Battery)")};
    QTest::newRow("carriage return") << "IS\rBattery" << "is Battery"
                                     << QStringList{unrecognized("\r", "IS\rBattery")};
    QTest::newRow("underscore splits a name")
        << "IS Storage_Volume" << "False"
        << QStringList{unrecognized("_", "IS Storage_Volume"), syntaxError};
    QTest::newRow("quote without its pair")
        << "Battery.x == 'abc" << "False"
        << QStringList{unrecognized("'", "Battery.x == 'abc"), syntaxError};
    QTest::newRow("single equals sign")
        << "Battery.x = 1" << "False"
        << QStringList{unrecognized("=", "Battery.x = 1"), syntaxError};
    QTest::newRow("text is never a format")
        << "IS Battery%s%n" << "False"
        << QStringList{unrecognized("%", "IS Battery%s%n"), syntaxError};
    QTest::newRow("beyond Latin-1") << QStringLiteral("IS Battery\u20ac") << "is Battery"
                                    << QStringList{unrecognized("?", "IS Battery?")};
}

void tst_Parser::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, structure);
    QFETCH(QStringList, warnings);

    MessageCatcher catcher;
    const Predicate predicate = Predicate::fromString(text);
    QCOMPARE(catcher.warnings(), warnings);
    QCOMPARE(dumpPredicate(predicate), structure);
    if (!predicate.isValid())
        QVERIFY(isDefault(predicate));
}

void tst_Parser::roundTrip_data()
{
    QTest::addColumn<Predicate>("predicate");
    QTest::addColumn<QString>("structure");

    const Predicate battery(DeviceInterface::Battery);
    const Predicate charge(DeviceInterface::Battery, "chargePercent", 50);
    const Predicate usage("StorageVolume", "usage", QStringLiteral("FileSystem"));
    const Predicate sets(DeviceInterface::Processor, "instructionSets", 4, Predicate::Mask);
    const Predicate list(DeviceInterface::OpticalDrive, "supportedMedia",
                         QStringList{"Cdr", "Dvd"});

    QTest::newRow("interface check") << battery << QString();
    QTest::newRow("int") << charge << QString();
    QTest::newRow("negative int") << Predicate(DeviceInterface::Battery, "x", -3) << QString();
    QTest::newRow("bool") << Predicate(DeviceInterface::Camera, "x", false) << QString();
    QTest::newRow("string") << usage << QString();
    QTest::newRow("mask") << sets << QString();
    QTest::newRow("string list") << list << QString();
    QTest::newRow("empty list") << Predicate(DeviceInterface::Block, "x", QStringList())
                                << QString();
    QTest::newRow("64-bit integer")
        << Predicate(DeviceInterface::Block, "size", QVariant(qlonglong(5000000000LL)))
        << QString();
    QTest::newRow("nested") << ((battery & charge) | (usage & (sets | list))) << QString();
    QTest::newRow("unknown interface type") << Predicate(DeviceInterface::Unknown) << QString();

    // Not kept by the text form.
    QTest::newRow("double comes back as a string")
        << Predicate(DeviceInterface::Battery, "voltage", 3.5)
        << "Battery.voltage == QString:3.5";
    QTest::newRow("type without a name comes back as Unknown")
        << Predicate(DeviceInterface::Type(11)) << "is Unknown";
    QTest::newRow("invalid operand does not parse") << (Predicate() & battery) << "False";
}

void tst_Parser::roundTrip()
{
    QFETCH(Predicate, predicate);
    QFETCH(QString, structure);
    if (structure.isEmpty())
        structure = dumpPredicate(predicate);

    MessageCatcher catcher;
    const Predicate parsed = Predicate::fromString(predicate.toString());
    QCOMPARE(dumpPredicate(parsed), structure);
    QCOMPARE(catcher.warnings().isEmpty(), parsed.isValid());
}

void tst_Parser::nesting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // Each unclosed bracket holds one entry of the parser's stack; a right-hand operand also
    // holds the left operand and its operator, so it nests three times less deep.
    QTest::newRow("left, 9000 deep")
        << repeated("[", 9000) + "IS Battery" + repeated(" AND IS Camera]", 9000) << true;
    QTest::newRow("right, 3000 deep")
        << repeated("[IS Battery OR ", 3000) + "IS Camera" + repeated("]", 3000) << true;
    QTest::newRow("left, 10000 deep")
        << repeated("[", 10000) + "IS Battery" + repeated(" AND IS Camera]", 10000) << false;
    QTest::newRow("right, 4000 deep")
        << repeated("[IS Battery OR ", 4000) + "IS Camera" + repeated("]", 4000) << false;
    QTest::newRow("100000 opening brackets") << repeated("[", 100000) << false;
}

void tst_Parser::nesting()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);

    MessageCatcher catcher;
    const Predicate predicate = Predicate::fromString(text);
    QCOMPARE(predicate.isValid(), valid);
    if (valid) {
        QVERIFY(catcher.warnings().isEmpty());
        QCOMPARE(predicate.toString(), text);
        QCOMPARE(predicate.usedTypes(),
                 (QSet<DeviceInterface::Type>{DeviceInterface::Battery, DeviceInterface::Camera}));
    } else {
        QCOMPARE(catcher.warnings(), QStringList{memoryExhausted});
        QVERIFY(isDefault(predicate));
    }
}

CORVANE_TEST(tst_Parser)
#include "tst_parser.moc"
