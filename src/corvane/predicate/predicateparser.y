/* SPDX-License-Identifier: MIT */
%{
// The grammar of the predicate text. AND and OR appear only inside square brackets, with
// exactly two operands, and NOT takes the one predicate after it, so there is no precedence to
// resolve. NOT is also a name wherever a name is expected, as it was before it became a
// keyword: after it, a full stop means a name.
//
// Ownership: every predicate, value and name on the parser's stack is owned by the parse. Each
// action takes its inputs over and frees them; the destructors below free whatever the parser
// still holds when it stops. The whole predicate is moved into the parse state when the text
// is accepted.
#include "predicate_p.h"

#include <corvane/logging_p.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QtGlobal>

#include <cstdlib>
#include <cstring>
#include <limits>

// The parser's stack starts with room for 200 states and doubles up to 10,000; deeper nesting
// ends the parse with "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
%}

%code requires {
namespace Corvane {
class Predicate;
namespace PredicateParse {
struct State;
}
}
class QVariant;
typedef void *yyscan_t;
}

%code provides {
int corvanepredicatelex(CORVANEPREDICATESTYPE *value, yyscan_t scanner);
}

%code {
namespace {

using Corvane::Predicate;
using Corvane::PredicateParseError;
using Corvane::PredicateParse::State;

// Records what stopped the parse at the token the scanner returned last, and writes the
// parser's warning.
void fail(State &state, PredicateParseError::Error error, const char *message)
{
    // The skipped characters are told of first, as they come first in the text.
    Corvane::PredicateParse::reportUnlistedSkips(state);
    state.error = error;
    state.message = message;
    state.errorOffset = state.tokenBegin;
    state.unexpectedToken = state.text.mid(state.tokenBegin, state.tokenEnd - state.tokenBegin);
    qCWarning(Corvane::lcQuery, "ERROR from corvane predicate parser: %s", message);
}

void corvanepredicateerror(yyscan_t, State &state, const char *message)
{
    fail(state, std::strcmp(message, "memory exhausted") == 0
                 ? PredicateParseError::StackExhausted
                 : PredicateParseError::SyntaxError,
         message);
}

// Takes a token's text over and frees it.
QString takeText(char *text)
{
    const QString result = QString::fromUtf8(text);
    std::free(text);
    return result;
}

QVariant takeValue(QVariant *value)
{
    QVariant result = std::move(*value);
    delete value;
    return result;
}

Predicate takePredicate(Predicate *predicate)
{
    Predicate result = std::move(*predicate);
    delete predicate;
    return result;
}

Predicate *propertyCheck(char *ifaceName, char *property, QVariant *value,
                         Predicate::ComparisonOperator compOperator)
{
    const QString iface = takeText(ifaceName);
    const QString name = takeText(property);
    return new Predicate(iface, name, takeValue(value), compOperator);
}

Predicate *combine(Predicate::Type type, Predicate *left, Predicate *right)
{
    return new Predicate(Corvane::PredicatePrivate::inner(
            type, {takePredicate(left), takePredicate(right)}));
}

Predicate *negate(char *keyword, Predicate *operand)
{
    std::free(keyword);
    return new Predicate(!takePredicate(operand));
}

} // namespace
}

%define api.pure full
%define api.prefix {corvanepredicate}
%define parse.error custom
%lex-param {yyscan_t scanner}
%parse-param {yyscan_t scanner} {Corvane::PredicateParse::State &state}

%union {
    char *text;
    long long integer;
    double real;
    bool boolean;
    int comparison;
    QVariant *value;
    Corvane::Predicate *predicate;
}

%token END 0 "the end of the text"
%token EQUALS "==" MASK "&" NOT_EQUALS "!=" LESS "<" LESS_EQUAL "<=" GREATER ">"
%token GREATER_EQUAL ">=" CONTAINS "~=" STARTS_WITH "^="
%token AND "AND" OR "OR" IS "IS"
%token <text> NOT "NOT" NAME "a name" STRING "a string"
%token <integer> INTEGER "an integer"
%token <real> REAL "a real number"
%token <boolean> BOOLEAN "true or false"

%type <predicate> predicate predicate_atom predicate_or predicate_and
%type <value> value string_list string_list_items
%type <text> name
%type <comparison> comparison

%destructor { std::free($$); } <text>
%destructor { delete $$; } <value>
%destructor { delete $$; } <predicate>

%start query

%%

query
    : predicate                     { state.result = takePredicate($1); state.accepted = true; }
    ;

predicate
    : predicate_atom                { $$ = $1; }
    | '[' predicate_or ']'          { $$ = $2; }
    | '[' predicate_and ']'         { $$ = $2; }
    | NOT predicate                 { $$ = negate($1, $2); }
    ;

predicate_atom
    : name '.' name comparison value {
                                        $$ = propertyCheck(
                                                $1, $3, $5,
                                                Predicate::ComparisonOperator($4));
                                    }
    | IS name                       { $$ = new Predicate(takeText($2)); }
    ;

name
    : NAME                          { $$ = $1; }
    | NOT                           { $$ = $1; }
    ;

comparison
    : EQUALS                        { $$ = Predicate::Equals; }
    | MASK                          { $$ = Predicate::Mask; }
    | NOT_EQUALS                    { $$ = Predicate::NotEquals; }
    | LESS                          { $$ = Predicate::Less; }
    | LESS_EQUAL                    { $$ = Predicate::LessOrEqual; }
    | GREATER                       { $$ = Predicate::Greater; }
    | GREATER_EQUAL                 { $$ = Predicate::GreaterOrEqual; }
    | CONTAINS                      { $$ = Predicate::Contains; }
    | STARTS_WITH                   { $$ = Predicate::StartsWith; }
    ;

predicate_or
    : predicate OR predicate        { $$ = combine(Predicate::Disjunction, $1, $3); }
    ;

predicate_and
    : predicate AND predicate       { $$ = combine(Predicate::Conjunction, $1, $3); }
    ;

value
    : STRING                        { $$ = new QVariant(takeText($1)); }
    | BOOLEAN                       { $$ = new QVariant($1); }
    | INTEGER                       {
                                        // Integers keep the int type when they fit in it.
                                        if ($1 >= std::numeric_limits<int>::min()
                                            && $1 <= std::numeric_limits<int>::max())
                                            $$ = new QVariant(int($1));
                                        else
                                            $$ = new QVariant(qlonglong($1));
                                    }
    | REAL                          { $$ = new QVariant($1); }
    | string_list                   { $$ = $1; }
    ;

string_list
    : '{' string_list_items '}'     { $$ = $2; }
    ;

string_list_items
    : %empty                        { $$ = new QVariant(QStringList()); }
    | STRING                        { $$ = new QVariant(QStringList{takeText($1)}); }
    | STRING ',' string_list_items  {
                                        QStringList items = takeValue($3).toStringList();
                                        items.prepend(takeText($1));
                                        $$ = new QVariant(items);
                                    }
    ;

%%

// A syntax error: the warning keeps the parser's plain message, and the detail lists what the
// parser would have accepted in the state where it stopped.
static int yyreport_syntax_error(const yypcontext_t *context, yyscan_t, State &state)
{
    fail(state, PredicateParseError::SyntaxError, "syntax error");
    yysymbol_kind_t expected[YYNTOKENS];
    const int count = yypcontext_expected_tokens(context, expected, YYNTOKENS);
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(yysymbol_name(expected[i]));
        // Aliases are written in double quotes, characters in single quotes.
        if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\''))
            name = name.mid(1, name.size() - 2);
        state.expectedTokens.append(name);
    }
    return 0;
}
