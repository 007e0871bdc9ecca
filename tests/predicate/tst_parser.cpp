// SPDX-License-Identifier: MIT
// Reading predicate text: tokens, grammar, values, escapes, warnings, nesting limits and the
// round trip through toString().
#include "messagecatcher.h"
#include "predicatedump.h"

#include "../common/testregistry.h"
#include "../common/typetable.h"

#include <Corvane/Predicate>
#include <Corvane/PredicateParseError>

#include <QtTest/QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Corvane;

namespace {

// Parses predicate texts with Predicate::fromString() and checks the outcome from three sides: the
// structure, printed by dumpPredicate(); the warnings, collected by a MessageCatcher; and the
// details in PredicateParseError. The catcher has to exist before the parse it watches, and two
// may not exist at once, which sets the order of steps in the test methods. Warnings are compared
// as complete lists, so a missing, an extra or a reordered message fails a row. The helpers below
// build the expected messages from the same pieces as the rows.
const QString syntaxError = QStringLiteral("ERROR from corvane predicate parser: syntax error");
// Expected by nesting() as the sole warning: a parse that runs out of stack doesn't report a
// syntax error as well.
const QString memoryExhausted =
    QStringLiteral("ERROR from corvane predicate parser: memory exhausted");

// This message ends in a line break, unlike the others. Both values go into one arg() call, which
// replaces them in a single pass, so a "%2" inside the token would not be taken for a placeholder.
QString unrecognized(const QString &token, const QString &text)
{
    return QStringLiteral("ERROR from corvane predicate parser: unrecognized token '%1' in "
                          "predicate '%2'\n")
        .arg(token, text);
}

// Whether predicate is the default one, with nothing left over from a partial parse.
bool isDefault(const Predicate &predicate)
{
    // An invalid predicate alone proves little: a parse that fails halfway could still leave a
    // name, a value or an operand behind. The name must even be null, not just empty.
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

// count leaves out the ten characters already reported one by one: twelve skipped characters give
// "2 more".
QString moreSkipped(qsizetype count)
{
    return QStringLiteral("ERROR from corvane predicate parser: %1 more unrecognized tokens "
                          "skipped, not listed one by one")
        .arg(count);
}

// The big inputs shrink when CORVANE_TEST_SMALL is set, for runs under valgrind.
int bigTextSize()
{
    // 1048576 characters with the variable set, 10485760 without. Its value isn't looked at, so
    // setting it to 0 or to nothing shrinks the texts too.
    return qEnvironmentVariableIsSet("CORVANE_TEST_SMALL") ? 1 << 20 : 10 << 20;
}

} // namespace

// Qt Test fills the table of a slot from its _data partner and runs the slot once for each row.
// parsesInThreads() has no partner and runs once. operators() has a table of its own but shares
// the checks of parse().
class tst_Parser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void operators_data();
    void operators();
    void roundTrip_data();
    void roundTrip();
    void nesting_data();
    void nesting();
    void errorDetail_data();
    void errorDetail();
    void manyUnknownCharacters_data();
    void manyUnknownCharacters();
    void parsesInThreads();
};

// "False" is how an invalid predicate is printed, and the warnings tell two cases apart. With
// none, the text followed the grammar but named an unknown interface; with the syntax error, the
// parse itself failed.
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
    // "battery" is a valid name as far as the grammar goes, so there is no warning. No interface
    // is spelled that way, so the result is still invalid.
    QTest::newRow("interface names are exact") << "is battery" << "False" << none;
    // The unknown name spoils just its own operand. The pair around it is kept, and the text isn't
    // treated as an error.
    QTest::newRow("unknown interface in a conjunction")
        << "[IS Toaster OR IS Camera]" << "or(False, is Camera)" << none;
    // A keyword counts as one only when it is the whole word. Letters, digits and hyphens directly
    // after it make it part of a longer name, as this row and the next two show.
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
    // A pair needs brackets, so the predicate is complete after Battery and AND has no place
    // there.
    QTest::newRow("AND without brackets") << "IS Battery AND IS Processor" << "False" << error;
    QTest::newRow("one operand in brackets") << "[IS Battery]" << "False" << error;
    // Brackets hold exactly two operands. Three have to be nested, as in the "nested" row.
    QTest::newRow("three operands in brackets") << "[IS A AND IS B AND IS C]" << "False" << error;
    QTest::newRow("AND and OR mixed") << "[IS Battery AND IS Camera OR IS Block]" << "False"
                                      << error;
    QTest::newRow("missing closing bracket") << "[IS Battery AND IS Camera" << "False" << error;
    QTest::newRow("text after a predicate") << "[IS Battery AND IS Camera] IS Block" << "False"
                                            << error;
    QTest::newRow("IS without a name") << "IS" << "False" << error;
    QTest::newRow("empty text") << "" << "False" << error;
    QTest::newRow("only blanks") << " \n\t" << "False" << error;
    // The brackets after the NUL would be a syntax error if they were read; the empty list of
    // warnings shows that reading stopped before them.
    QTest::newRow("text ends at NUL") << QStringLiteral("IS Battery") + QChar(0) + "]]"
                                      << "is Battery" << none;

    // Values.
    QTest::newRow("true") << "Battery.x == true" << "Battery.x == bool:true" << none;
    QTest::newRow("FALSE") << "Battery.x == FALSE" << "Battery.x == bool:false" << none;
    QTest::newRow("negative integer") << "Battery.x == -7" << "Battery.x == int:-7" << none;
    QTest::newRow("real") << "Battery.x == 2.5" << "Battery.x == double:2.5" << none;
    QTest::newRow("real without integer part") << "Battery.x == .5" << "Battery.x == double:0.5"
                                               << none;
    // A sign is accepted for integers but not for reals. It isn't skipped as an unknown character
    // either, or a second warning would be expected here.
    QTest::newRow("negative real") << "Battery.x == -2.5" << "False" << error;
    // The dot is a token of its own, the one between interface and property. So this is a syntax
    // error and not a skipped character.
    QTest::newRow("integer and a lone dot") << "Battery.x == 1." << "False" << error;
    QTest::newRow("unquoted word") << "Battery.x == foo" << "False" << error;
    QTest::newRow("empty list") << "Battery.x == {}" << "Battery.x == QStringList:" << none;
    QTest::newRow("list keeps order") << "Battery.x == {'c', 'a', 'b'}"
                                      << "Battery.x == QStringList:c|a|b" << none;
    // One comma may follow the last item. The next two rows show the limit: a comma needs an item
    // before it.
    QTest::newRow("trailing comma") << "Battery.x == {'a',}" << "Battery.x == QStringList:a"
                                    << none;
    QTest::newRow("list of a comma") << "Battery.x == {,}" << "False" << error;
    QTest::newRow("list with a gap") << "Battery.x == {'a',,'b'}" << "False" << error;
    QTest::newRow("list of integers") << "Battery.x == {1}" << "False" << error;
    QTest::newRow("empty string") << "Battery.x == ''" << "Battery.x == QString:" << none;
    // A doubled quote inside a string is one quote; two strings in a row were never a query.
    QTest::newRow("doubled quote") << "Battery.x == 'it''s'" << "Battery.x == QString:it's"
                                   << none;
    // The outer two quotes delimit the string and the inner two stand for one.
    QTest::newRow("string of one quote") << "Battery.x == ''''" << "Battery.x == QString:'"
                                         << none;
    // The printed list joins its items with "|", so the trailing bar stands for a third item that
    // is empty.
    QTest::newRow("doubled quotes in a list")
            << "Battery.x == {'a''b', '''', ''}" << "Battery.x == QStringList:a'b|'|" << none;
    // The text is 'a\''b'. The two quotes form a pair and don't end the string; the backslash then
    // makes an unknown escape with that quote, and both vanish, leaving ab.
    QTest::newRow("backslash before a doubled quote drops both")
            << "Battery.x == 'a\\''b'" << "Battery.x == QString:ab" << none;
    // Of the three quotes the first two are a pair and the third closes the string. Read
    // otherwise, the string would swallow AND and the rest of the text.
    QTest::newRow("a doubled quote before the closing one")
            << "[Battery.x == 'a''' AND IS Battery]"
            << "and(Battery.x == QString:a', is Battery)" << none;

    // Integers beyond 32 bits keep their value in 64 bits; beyond that there is none.
    QTest::newRow("largest int") << "Battery.x == 2147483647" << "Battery.x == int:2147483647"
                                 << none;
    QTest::newRow("smallest int") << "Battery.x == -2147483648"
                                  << "Battery.x == int:-2147483648" << none;
    // One more than the largest int switches the value to qlonglong instead of wrapping round to a
    // negative number.
    QTest::newRow("beyond int") << "Battery.x == 2147483648"
                                << "Battery.x == qlonglong:2147483648" << none;
    QTest::newRow("smallest 64 bits") << "Battery.x == -9223372036854775808"
                                      << "Battery.x == qlonglong:-9223372036854775808" << none;
    // This is 2 to the 63rd, one more than a signed 64-bit integer holds. It is refused as a
    // syntax error, neither clamped nor turned into a real number.
    QTest::newRow("beyond 64 bits") << "Battery.x == 9223372036854775808" << "False" << error;
    QTest::newRow("far beyond 64 bits") << "Battery.x == -" + QString(40, QLatin1Char('9'))
                                        << "False" << error;

    // Escapes.
    QTest::newRow("tab escape") << "Battery.x == 'it\\ts'" << "Battery.x == QString:it\ts"
                                << none;
    QTest::newRow("line escapes") << "Battery.x == 'a\\nb\\rc'"
                                  << "Battery.x == QString:a\nb\rc" << none;
    // An unknown escape loses both its characters: from a\qb the backslash and the q disappear.
    QTest::newRow("unknown escape") << "Battery.x == 'a\\qb'" << "Battery.x == QString:ab"
                                    << none;
    QTest::newRow("double backslash") << "Battery.x == 'a\\\\b'" << "Battery.x == QString:a\\b"
                                      << none;
    // A backslash doesn't keep a single quote from closing the string. The string ends there, the
    // lone backslash is dropped, and the blank after it is ordinary space.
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
    // A carriage return isn't one of the blanks and is warned about, but it still keeps IS and
    // Battery apart; otherwise they would be read as one name.
    QTest::newRow("carriage return") << "IS\rBattery" << "is Battery"
                                     << QStringList{unrecognized("\r", "IS\rBattery")};
    // Skipping the underscore leaves two names, Storage and Volume. The second follows a complete
    // predicate, hence the syntax error after the warning.
    QTest::newRow("underscore splits a name")
        << "IS Storage_Volume" << "False"
        << QStringList{unrecognized("_", "IS Storage_Volume"), syntaxError};
    // Only the quote is skipped, not the text behind it. abc is then read as a bare name, which is
    // no value.
    QTest::newRow("quote without its pair")
        << "Battery.x == 'abc" << "False"
        << QStringList{unrecognized("'", "Battery.x == 'abc"), syntaxError};
    QTest::newRow("single equals sign")
        << "Battery.x = 1" << "False"
        << QStringList{unrecognized("=", "Battery.x = 1"), syntaxError};
    // One "%" is reported although the text holds two: the name s after a complete predicate ends
    // the parse before the second is reached.
    QTest::newRow("text is never a format")
        << "IS Battery%s%n" << "False"
        << QStringList{unrecognized("%", "IS Battery%s%n"), syntaxError};
    QTest::newRow("beyond Latin-1") << QStringLiteral("IS Battery\u20ac") << "is Battery"
                                    << QStringList{unrecognized("\u20ac", "IS Battery\u20ac")};
}

void tst_Parser::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, structure);
    QFETCH(QStringList, warnings);

    // Must come before the call to fromString(), since warnings written earlier would not be
    // collected.
    MessageCatcher catcher;
    const Predicate predicate = Predicate::fromString(text);
    QCOMPARE(catcher.warnings(), warnings);
    QCOMPARE(dumpPredicate(predicate), structure);
    // Valid results are covered by the printed structure; for invalid ones isDefault() also looks
    // at the parts that "False" doesn't show.
    if (!predicate.isValid())
        QVERIFY(isDefault(predicate));
}

// Has to define the same three columns as parse_data(), because operators() hands its rows to
// parse().
void tst_Parser::operators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QStringList>("warnings");

    const QStringList none;
    const QStringList error{syntaxError};

    // Each comparison, with the value kinds of ==.
    QTest::newRow("not equal") << "Battery.x != 1" << "Battery.x != int:1" << none;
    QTest::newRow("less") << "Battery.chargePercent < 15" << "Battery.chargePercent < int:15"
                          << none;
    QTest::newRow("less or equal") << "Battery.x <= 2.5" << "Battery.x <= double:2.5" << none;
    QTest::newRow("greater") << "StorageVolume.size > 100000000000"
                             << "StorageVolume.size > qlonglong:100000000000" << none;
    QTest::newRow("greater or equal") << "Battery.x >= 'a'" << "Battery.x >= QString:a" << none;
    QTest::newRow("contains") << "StorageVolume.label ~= 'Backup'"
                              << "StorageVolume.label ~= QString:Backup" << none;
    QTest::newRow("starts with") << "StorageAccess.filePath ^= '/media/'"
                                 << "StorageAccess.filePath ^= QString:/media/" << none;
    QTest::newRow("list value") << "Battery.x != {'a'}" << "Battery.x != QStringList:a" << none;
    QTest::newRow("boolean value") << "Battery.x != TRUE" << "Battery.x != bool:true" << none;
    QTest::newRow("no blanks") << "Battery.x<=-3" << "Battery.x <= int:-3" << none;

    // Negation takes the one predicate after it.
    QTest::newRow("NOT") << "NOT IS Battery" << "not(is Battery)" << none;
    QTest::newRow("not in any case") << "nOt Battery.x == 1" << "not(Battery.x == int:1)" << none;
    QTest::newRow("NOT of a pair") << "NOT [IS Battery OR IS Camera]"
                                   << "not(or(is Battery, is Camera))" << none;
    // NOT takes the nearest predicate and no more, so AND still joins two operands. To negate the
    // pair, NOT goes before the bracket.
    QTest::newRow("NOT binds to the first operand") << "[NOT IS Battery AND IS Camera]"
                                                    << "and(not(is Battery), is Camera)" << none;
    QTest::newRow("NOT of the second operand") << "[IS Battery OR NOT IS Camera]"
                                               << "or(is Battery, not(is Camera))" << none;
    QTest::newRow("double negation") << "NOT NOT IS Battery" << "not(not(is Battery))" << none;
    QTest::newRow("NOT of an unknown interface") << "NOT IS Toaster" << "not(False)" << none;

    // Where a name is expected NOT is a name, as before it was a keyword.
    QTest::newRow("NOT as a property") << "Battery.not == 1" << "Battery.not == int:1" << none;
    // Followed by a dot, the word is read as an interface name. No interface is called that, so
    // the result is invalid without a warning.
    QTest::newRow("NOT as an interface") << "not.x == 1" << "False" << none;
    QTest::newRow("IS NOT") << "IS NOT" << "False" << none;
    // The same word in both roles: the first negates, the second is a name because of the dot
    // after it. The negation keeps its invalid operand.
    QTest::newRow("NOT of a check of interface not") << "NOT not.x == 1" << "not(False)" << none;

    // Errors.
    QTest::newRow("NOT alone") << "NOT" << "False" << error;
    QTest::newRow("NOT after a predicate") << "IS Battery NOT" << "False" << error;
    QTest::newRow("NOT between operands") << "[IS Battery NOT IS Camera]" << "False" << error;
    QTest::newRow("NOT AND") << "[NOT AND IS Camera]" << "False" << error;
    QTest::newRow("NOT before an operator") << "Battery.x NOT 1" << "False" << error;
    // NOT IS Battery is already a complete predicate, so the AND after it stands outside any
    // brackets.
    QTest::newRow("NOT without brackets is no pair") << "NOT IS Battery AND IS Camera" << "False"
                                                     << error;
    // "<" and ">" are each valid operators, so no character is skipped; two in a row break the
    // grammar.
    QTest::newRow("two operators") << "Battery.x <> 1" << "False" << error;
    QTest::newRow("operator without a value") << "Battery.x >=" << "False" << error;
    // "!" has a meaning only as part of "!=", and likewise "~" and "^" only before "=". Alone they
    // are skipped, which leaves a property followed directly by a value.
    QTest::newRow("lone exclamation mark")
        << "Battery.x ! 1" << "False"
        << QStringList{unrecognized("!", "Battery.x ! 1"), syntaxError};
    QTest::newRow("lone tilde") << "Battery.x ~ 'a'" << "False"
                                << QStringList{unrecognized("~", "Battery.x ~ 'a'"), syntaxError};
    QTest::newRow("lone caret") << "Battery.x ^ 'a'" << "False"
                                << QStringList{unrecognized("^", "Battery.x ^ 'a'"), syntaxError};
    // Here skipping a character leaves a valid text: "<" is complete by itself, the lone "=" is
    // dropped, and the comparison is with 1. The result differs from "<=" and just the warning
    // tells.
    QTest::newRow("blank inside an operator")
        << "Battery.x < = 1" << "Battery.x < int:1"
        << QStringList{unrecognized("=", "Battery.x < = 1")};
}

void tst_Parser::operators()
{
    parse();
}

// An empty structure means that the predicate has to come back exactly as it was. The rows at the
// end give a text because their predicates are expected to change on the way.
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
    // 5000000000 is beyond the int range, so its type has to survive as well: the printed
    // structure tells int from qlonglong.
    QTest::newRow("64-bit integer")
        << Predicate(DeviceInterface::Block, "size", QVariant(qlonglong(5000000000LL)))
        << QString();
    QTest::newRow("nested") << ((battery & charge) | (usage & (sets | list))) << QString();
    // Unlike a name that isn't known, the type Unknown has a text form that reads back as a valid
    // predicate; roundTrip() expects no warning just when the result is valid.
    QTest::newRow("unknown interface type") << Predicate(DeviceInterface::Unknown) << QString();
    // Puts the six ordering and text operators and != into one tree, nested to the right, so that
    // the printed form must also keep the grouping of the pairs.
    QTest::newRow("every comparison")
        << ((Predicate(DeviceInterface::Battery, "chargePercent", 15, Predicate::Less)
             & Predicate(DeviceInterface::Battery, "chargePercent", 5, Predicate::GreaterOrEqual))
            | ((Predicate(DeviceInterface::Block, "size", QVariant(qlonglong(1LL << 40)),
                          Predicate::Greater)
                & Predicate(DeviceInterface::Block, "minor", -1, Predicate::LessOrEqual))
               | ((Predicate(DeviceInterface::StorageVolume, "label", QStringLiteral("Back up"),
                             Predicate::Contains)
                   & Predicate(DeviceInterface::StorageAccess, "filePath",
                               QStringLiteral("/media/"), Predicate::StartsWith))
                  | Predicate(DeviceInterface::Camera, "x", QStringList{"a"},
                              Predicate::NotEquals))))
        << QString();
    // The double negation has to stay double; folding it away would change the structure.
    QTest::newRow("negations") << ((!battery) | !(charge & !!sets)) << QString();
    QTest::newRow("property named not")
        << !Predicate(DeviceInterface::Battery, "not", true, Predicate::NotEquals) << QString();

    // Not kept by the text form.
    QTest::newRow("double comes back as a string")
        << Predicate(DeviceInterface::Battery, "voltage", 3.5)
        << "Battery.voltage == QString:3.5";
    QTest::newRow("type without a name comes back as Unknown")
        << Predicate(typeValueWithoutName()) << "is Unknown";
    QTest::newRow("invalid operand does not parse") << (Predicate() & battery) << "False";
}

void tst_Parser::roundTrip()
{
    QFETCH(Predicate, predicate);
    QFETCH(QString, structure);
    // The expected structure is taken from the predicate before it is written out, so the row
    // compares it with itself after one trip through text.
    if (structure.isEmpty())
        structure = dumpPredicate(predicate);

    MessageCatcher catcher;
    const Predicate parsed = Predicate::fromString(predicate.toString());
    QCOMPARE(dumpPredicate(parsed), structure);
    // Holds in both directions: a warning exactly when the result is invalid. The rows avoid texts
    // that are invalid without a warning, such as an unknown interface.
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
    // 10000 brackets need one stack entry each. The stack is exhausted at offset 9998, as
    // errorDetail_data() records, while the 9000 of the first row still fit.
    QTest::newRow("left, 10000 deep")
        << repeated("[", 10000) + "IS Battery" + repeated(" AND IS Camera]", 10000) << false;
    // Three entries for each level: 4000 levels need about 12000, too many, where the 3000 levels
    // above need about 9000.
    QTest::newRow("right, 4000 deep")
        << repeated("[IS Battery OR ", 4000) + "IS Camera" + repeated("]", 4000) << false;
    // The brackets are never closed, but the stack runs out long before the end of the text, so
    // exhaustion is reported and not a missing bracket.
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
        // Comparing with the text itself works because the rows are written the way toString()
        // prints. It also makes toString() and usedTypes() walk trees thousands of levels deep.
        QCOMPARE(predicate.toString(), text);
        QCOMPARE(predicate.usedTypes(),
                 (QSet<DeviceInterface::Type>{DeviceInterface::Battery, DeviceInterface::Camera}));
    } else {
        QCOMPARE(catcher.warnings(), QStringList{memoryExhausted});
        QVERIFY(isDefault(predicate));
    }
}

// offset is -1 when nothing failed. skipped lists the positions of ignored characters and is
// independent of error: a row can have skipped characters and still parse.
void tst_Parser::errorDetail_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<QString>("unexpected");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<qsizetype>>("skipped");

    const int none = PredicateParseError::NoParseError;
    const int syntax = PredicateParseError::SyntaxError;
    const QStringList end{"the end of the text"};
    // The order matters here and in the other lists of expected tokens, since they are compared as
    // lists.
    const QStringList values{"a string", "an integer", "a real number", "true or false", "{"};

    QTest::newRow("no error") << "[IS Battery OR IS Camera]" << none << qsizetype(-1) << ""
                              << QStringList() << QList<qsizetype>();
    QTest::newRow("unknown interface is no parse error")
        << "IS battery" << none << qsizetype(-1) << "" << QStringList() << QList<qsizetype>();
    QTest::newRow("AND outside brackets") << "IS Battery AND IS Camera" << syntax << qsizetype(11)
                                          << "AND" << end << QList<qsizetype>();
    // The offset is the length of the text, 25, and the unexpected token is empty, because the
    // parser met the end and not a token.
    QTest::newRow("text ends too soon") << "[IS Battery AND IS Camera" << syntax << qsizetype(25)
                                        << "" << QStringList{"]"} << QList<qsizetype>();
    QTest::newRow("unquoted word") << "Battery.x == foo" << syntax << qsizetype(13) << "foo"
                                   << values << QList<qsizetype>();
    // The number is named as the unexpected token although an integer is among the expected ones:
    // beyond 64 bits it doesn't count as an integer.
    QTest::newRow("integer beyond 64 bits")
        << "Battery.x == 9223372036854775808" << syntax << qsizetype(13)
        << "9223372036854775808" << values << QList<qsizetype>();
    QTest::newRow("empty text") << "" << syntax << qsizetype(0) << ""
                                << QStringList{"IS", "NOT", "a name", "["} << QList<qsizetype>();
    QTest::newRow("skipped characters") << "(IS Battery)" << none << qsizetype(-1) << ""
                                        << QStringList() << QList<qsizetype>{0, 11};
    // The underscore is at 10 and Volume starts at 11. Skipped characters still count towards the
    // offset, which refers to the original text.
    QTest::newRow("skipped, then a syntax error")
        << "IS Storage_Volume" << syntax << qsizetype(11) << "Volume" << end
        << QList<qsizetype>{10};
    // Offsets count QChar units: two for a character beyond the basic plane.
    QTest::newRow("offsets after non-ASCII text")
        << QStringLiteral("Block.device == '\U0001F4F7caf\u00e9' \u20ac IS")
        << syntax << qsizetype(27) << "IS" << end << QList<qsizetype>{25};
    // The 9999th bracket, at offset 9998, is the first that no longer fits. No expected tokens are
    // listed, since any bracket would be grammatical there.
    QTest::newRow("stack exhausted") << repeated("[", 100000) << int(PredicateParseError::StackExhausted)
                                     << qsizetype(9998) << "[" << QStringList() << QList<qsizetype>();
}

void tst_Parser::errorDetail()
{
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(qsizetype, offset);
    QFETCH(QString, unexpected);
    QFETCH(QStringList, expected);
    QFETCH(QList<qsizetype>, skipped);

    QStringList plainWarnings;
    {
        // The inner scope ends this catcher before the next one is made; two at once would break
        // the handling of messages.
        MessageCatcher catcher;
        Predicate::fromString(text);
        plainWarnings = catcher.warnings();
    }
    MessageCatcher catcher;
    PredicateParseError detail;
    const Predicate predicate = Predicate::fromString(text, &detail);
    // Asking for the detail changes neither the outcome nor the warnings.
    QCOMPARE(catcher.warnings(), plainWarnings);
    // Parses a third time without the detail. It comes after the comparison of warnings because
    // the catcher is still collecting and would add those of this parse.
    QCOMPARE(dumpPredicate(predicate), dumpPredicate(Predicate::fromString(text)));

    QCOMPARE(int(detail.error()), error);
    QCOMPARE(detail.offset(), offset);
    QCOMPARE(detail.unexpectedToken(), unexpected);
    QCOMPARE(detail.expectedTokens(), expected);
    QCOMPARE(detail.skippedOffsets(), skipped);
    // True for these rows because none skips more than ten characters. Beyond that the count goes
    // on while the offsets stop; see manyUnknownCharacters().
    QCOMPARE(detail.skippedCount(), skipped.size());
    // Skipped characters alone produce no message: the "(IS Battery)" row passes through this
    // branch with two of them.
    if (error == PredicateParseError::NoParseError) {
        QVERIFY(detail.message().isEmpty());
        QVERIFY(detail.errorString().isEmpty());
    } else {
        // The message is the one of the warning.
        QVERIFY(plainWarnings.contains(QStringLiteral("ERROR from corvane predicate parser: ")
                                       + detail.message()));
        // For the row with AND outside brackets this is "syntax error at offset 11", possibly
        // followed by more.
        QVERIFY(detail.errorString().startsWith(detail.message() + QStringLiteral(" at offset ")
                                                + QString::number(offset)));
    }
}

void tst_Parser::manyUnknownCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<qsizetype>("skipped");

    // Ten characters are told of one by one, as always; the rest in one message.
    const QString twelve = QStringLiteral("IS Battery") + QString(12, QLatin1Char('_'));
    QStringList warnings;
    for (int i = 0; i < 10; ++i)
        warnings.append(unrecognized("_", twelve));
    QTest::newRow("twelve in a short text")
        << twelve << "is Battery" << (QStringList(warnings) << moreSkipped(2)) << qsizetype(12);

    // A long text is quoted around the character, with its cut ends marked.
    const QString longString = QStringLiteral("Battery.x == '") + QString(5000, QLatin1Char('a'))
        + QStringLiteral("' _");
    QTest::newRow("one in a long text")
        << longString << "Battery.x == QString:" + QString(5000, QLatin1Char('a'))
        << QStringList{unrecognized("_", "..." + QString(38, QLatin1Char('a')) + "' _")}
        << qsizetype(1);

    // Once the text has been read to the end the parse fails, after the count is told.
    // The i-th character is quoted with the i before it and the 40 after it.
    QStringList kilobytes;
    // The part quoted is i characters, the character itself and 40 after it, i + 41 in all. There
    // are no dots in front, because fewer than 40 characters precede it and the start isn't cut.
    for (int i = 0; i < 10; ++i)
        kilobytes.append(unrecognized("_", QString(i + 41, QLatin1Char('_')) + "..."));
    // Of 65536 characters ten are reported singly, which leaves 65526 for the summary. Nothing but
    // skipped characters remains, so the parse then fails as it does for an empty text.
    QTest::newRow("64 KB of them")
        << QString(65536, QLatin1Char('_')) << "False"
        << (QStringList(kilobytes) << moreSkipped(65526) << syntaxError) << qsizetype(65536);

    const int size = bigTextSize();
    QStringList big;
    // Even the tenth bracket has just 19 characters before it, the ten of "IS Battery" and nine
    // brackets, so the quote still begins at the start of the text.
    for (int i = 0; i < 10; ++i)
        big.append(unrecognized("(", "IS Battery" + QString(i + 41, QLatin1Char('(')) + "..."));
    // The predicate is complete before the first bracket, and skipped characters don't invalidate
    // it. So the summary is the last warning, with no syntax error after it.
    QTest::newRow("megabytes of them after a predicate")
        << QStringLiteral("IS Battery") + QString(size, QLatin1Char('(')) << "is Battery"
        << (QStringList(big) << moreSkipped(size - 10)) << qsizetype(size);
}

void tst_Parser::manyUnknownCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, structure);
    QFETCH(QStringList, warnings);
    QFETCH(qsizetype, skipped);

    MessageCatcher catcher;
    PredicateParseError error;
    const Predicate predicate = Predicate::fromString(text, &error);
    QCOMPARE(dumpPredicate(predicate), structure);
    QCOMPARE(catcher.warnings(), warnings);
    QCOMPARE(error.skippedCount(), skipped);
    // The count covers every skipped character, but the offsets of no more than ten are stored,
    // which keeps the list small for a text of megabytes. The template argument is needed because
    // 10 is an int and skipped is not.
    QCOMPARE(error.skippedOffsets().size(), std::min<qsizetype>(skipped, 10));
}

void tst_Parser::parsesInThreads()
{
    // Each parse keeps its state to itself: threads parsing different texts at once, some of
    // which fail midway, each get their own result and error detail.
    const QStringList texts{
        QStringLiteral("[IS Battery OR NOT Battery.chargePercent < 15]"),
        QStringLiteral("[StorageVolume.label ~= 'M\u00fcsik' AND IS Block]"),
        QStringLiteral("[IS Battery AND"),
        QStringLiteral("(IS Camera)"),
    };
    // One catcher serves all the threads, since its handler locks a mutex. It is made before they
    // start and outlives them, as they are joined before the method ends.
    MessageCatcher catcher;
    std::vector<QString> printed;
    std::vector<qsizetype> offsets;
    // A first pass on this thread alone records the results that the threads have to reproduce.
    for (const QString &text : texts) {
        PredicateParseError error;
        printed.push_back(Predicate::fromString(text, &error).toString());
        // Folds two details into one number. For the four texts it gives -1, -1, 15 and 1: no
        // error twice, the end of the text at 15, and -1 plus two skipped parentheses.
        offsets.push_back(error.offset() + error.skippedCount());
    }

    // The threads just count differences. The check itself is made once at the end, on the test's
    // own thread, because QCOMPARE reports a failure by returning from the function it stands in.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while the thread runs. The rest is captured by
        // reference and must not change until the threads are joined.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Shifts the starting text by the thread number, so that different texts are in
                // work at the same time. With four texts and 200 rounds each thread parses every
                // text 50 times.
                const int which = (t + i) % int(texts.size());
                PredicateParseError error;
                const Predicate predicate = Predicate::fromString(texts.at(which), &error);
                if (predicate.toString() != printed.at(which)
                    || error.offset() + error.skippedCount() != offsets.at(which))
                    ++mismatches;
            }
        });
    }
    // Needed before the counter is read and before the vector is destroyed: destroying a
    // std::thread that is still joinable ends the program.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
}

CORVANE_TEST(tst_Parser)
#include "tst_parser.moc"
