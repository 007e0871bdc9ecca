%{
// The grammar of the predicate text. AND and OR appear only inside square brackets, with
// exactly two operands, so there is no precedence to resolve.
//
// Ownership: every predicate, value and name on the parser's stack is owned by the parse. Each
// action takes its inputs over and frees them. A completed whole predicate is recorded as the
// parse's result; the destructors below free whatever the parser still holds when it stops,
// except that result.
#include "predicate_p.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QtGlobal>

#include <cstdlib>
#include <limits>

// The parser's stack starts with room for 200 states and doubles up to 10,000; deeper nesting
// ends the parse with "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
%}

%code requires {
namespace Corvane {
class Predicate;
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
using Corvane::PredicateParse::ParseState;

void corvanepredicateerror(yyscan_t, const char *message)
{
    if (ParseState *state = Corvane::PredicateParse::state())
        state->result = nullptr;
    qWarning("ERROR from corvane predicate parser: %s", message);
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

Predicate *propertyCheck(char *ifaceName, char *property, QVariant *value,
                         Predicate::ComparisonOperator compOperator)
{
    const QString iface = takeText(ifaceName);
    const QString name = takeText(property);
    return new Predicate(iface, name, takeValue(value), compOperator);
}

Predicate *combine(Predicate::Type type, Predicate *left, Predicate *right)
{
    ParseState *state = Corvane::PredicateParse::state();
    if (state->result == left || state->result == right)
        state->result = nullptr;
    return Predicate::Private::adopt(type, left, right);
}

Predicate *complete(Predicate *predicate)
{
    Corvane::PredicateParse::state()->result = predicate;
    return predicate;
}

} // namespace
}

%define api.pure full
%define api.prefix {corvanepredicate}
%lex-param {yyscan_t scanner}
%parse-param {yyscan_t scanner}

%union {
    char *text;
    long long integer;
    double real;
    bool boolean;
    QVariant *value;
    Corvane::Predicate *predicate;
}

%token EQUALS MASK AND OR IS
%token <text> NAME STRING
%token <integer> INTEGER
%token <real> REAL
%token <boolean> BOOLEAN

%type <predicate> predicate predicate_atom predicate_or predicate_and
%type <value> value string_list string_list_items

%destructor { std::free($$); } <text>
%destructor { delete $$; } <value>
%destructor {
    if ($$ != Corvane::PredicateParse::state()->result)
        delete $$;
} <predicate>

%start predicate

%%

predicate
    : predicate_atom                { $$ = complete($1); }
    | '[' predicate_or ']'          { $$ = complete($2); }
    | '[' predicate_and ']'         { $$ = complete($2); }
    ;

predicate_atom
    : NAME '.' NAME EQUALS value    { $$ = propertyCheck($1, $3, $5, Predicate::Equals); }
    | NAME '.' NAME MASK value      { $$ = propertyCheck($1, $3, $5, Predicate::Mask); }
    | IS NAME                       { $$ = new Predicate(takeText($2)); }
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
