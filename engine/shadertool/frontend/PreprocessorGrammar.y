/* The directive grammar of the shader preprocessor. bison turns it into a pure LALR(1)
   parser (ppparse) at build time; the actions call back into the Preprocessor. The stack
   starts at 200 entries and doubles up to 10000; beyond that the parse ends with
   "memory exhausted". There are no error productions: the first syntax error ends it. */

%define api.pure full
%define api.prefix {pp}
%define parse.trace
%parse-param {ShaderTool::Preprocessor* pp}
%lex-param {ShaderTool::Preprocessor* pp}

%code requires {
#include "shadertool/frontend/Preprocessor.h"
#define PPSTYPE ShaderTool::DirectiveValue
/* The semantic record is plain data, so the stack may be moved by memcpy when it grows. */
#define PPSTYPE_IS_TRIVIAL 1
#define YYSTYPE_IS_TRIVIAL 1
}

%code {
static int pplex(PPSTYPE* value, ShaderTool::Preprocessor* pp);
static void pperror(ShaderTool::Preprocessor* pp, const char* message) { pp->GrammarError(message); }
using ShaderTool::DirectiveOperator;
}

%token PP_HASH PP_DEFINE PP_ELIF PP_ELSE PP_ENDIF PP_IF PP_INCLUDE PP_DEFINED_OP
%token PP_NON_PREPROCESSOR_LINE PP_IDENTIFIER PP_INT_CONSTANT PP_FLOAT_CONSTANT PP_STRING_LITERAL
%token PP_LOGICAL_OR_OP PP_LOGICAL_AND_OP PP_EQUAL_OP PP_NOT_EQUAL_OP PP_LEFT_CHEVRON PP_RIGHT_CHEVRON
%token PP_LESS_THAN_EQUAL_OP PP_GREATER_THAN_EQUAL_OP PP_PLUS PP_DASH PP_ASTERISK PP_SLASH
%token PP_EXCLAMATION PP_LEFT_PARENTHESIS PP_RIGHT_PARENTHESIS PP_COMMA

%start translation_unit
/* A first declaration can be read directly or after an empty translation unit; the shift
   (reading it directly) is taken, and both give the same result. */
%expect 2

%%

translation_unit
    : %empty
    | declaration
    | translation_unit declaration
    ;

declaration
    : directive_declaration
    | non_preprocessor_line
    ;

non_preprocessor_line
    : PP_NON_PREPROCESSOR_LINE { pp->OrdinaryLine($1); }
    ;

directive_declaration
    : define
    | elif
    | else
    | endif
    | if
    | include
    ;

define
    : PP_HASH PP_DEFINE PP_IDENTIFIER { pp->Define($3.value, nullptr); }
    | PP_HASH PP_DEFINE PP_IDENTIFIER PP_STRING_LITERAL { pp->Define($3.value, &$4.value); }
    | PP_HASH PP_DEFINE PP_IDENTIFIER expression { pp->Define($3.value, &$4.value); }
    ;

elif
    : PP_HASH PP_ELIF expression { pp->Elif($2.value.position, $3.value); }
    ;

else
    : PP_HASH PP_ELSE { pp->Else($2.value.position); }
    ;

endif
    : PP_HASH PP_ENDIF { pp->Endif($2.value.position); }
    ;

if
    : PP_HASH PP_IF expression { pp->If($2.value.position, $3.value); }
    ;

include
    : PP_HASH PP_INCLUDE PP_STRING_LITERAL { pp->Include($2.value.position, $3.value); }
    | PP_HASH PP_INCLUDE constant { pp->Include($2.value.position, $3.value); }
    ;

expression
    : logical_or_expression
    ;

logical_or_expression
    : logical_and_expression
    | logical_or_expression PP_LOGICAL_OR_OP logical_and_expression
        { $$.value = pp->Binary(DirectiveOperator::Or, $1.value, $3.value, $2.value.position); }
    ;

logical_and_expression
    : equality_expression
    | logical_and_expression PP_LOGICAL_AND_OP equality_expression
        { $$.value = pp->Binary(DirectiveOperator::And, $1.value, $3.value, $2.value.position); }
    ;

equality_expression
    : relational_expression
    | equality_expression PP_EQUAL_OP relational_expression
        { $$.value = pp->Binary(DirectiveOperator::Equal, $1.value, $3.value, $2.value.position); }
    | equality_expression PP_NOT_EQUAL_OP relational_expression
        { $$.value = pp->Binary(DirectiveOperator::NotEqual, $1.value, $3.value, $2.value.position); }
    ;

relational_expression
    : additive_expression
    | relational_expression PP_LEFT_CHEVRON additive_expression
        { $$.value = pp->Binary(DirectiveOperator::Less, $1.value, $3.value, $2.value.position); }
    | relational_expression PP_RIGHT_CHEVRON additive_expression
        { $$.value = pp->Binary(DirectiveOperator::Greater, $1.value, $3.value, $2.value.position); }
    | relational_expression PP_LESS_THAN_EQUAL_OP additive_expression
        { $$.value = pp->Binary(DirectiveOperator::LessEqual, $1.value, $3.value, $2.value.position); }
    | relational_expression PP_GREATER_THAN_EQUAL_OP additive_expression
        { $$.value = pp->Binary(DirectiveOperator::GreaterEqual, $1.value, $3.value, $2.value.position); }
    ;

additive_expression
    : multiplicative_expression
    | additive_expression PP_PLUS multiplicative_expression
        { $$.value = pp->Binary(DirectiveOperator::Add, $1.value, $3.value, $2.value.position); }
    | additive_expression PP_DASH multiplicative_expression
        { $$.value = pp->Binary(DirectiveOperator::Subtract, $1.value, $3.value, $2.value.position); }
    ;

multiplicative_expression
    : unary_expression
    | multiplicative_expression PP_ASTERISK unary_expression
        { $$.value = pp->Binary(DirectiveOperator::Multiply, $1.value, $3.value, $2.value.position); }
    | multiplicative_expression PP_SLASH unary_expression
        { $$.value = pp->Binary(DirectiveOperator::Divide, $1.value, $3.value, $2.value.position); }
    ;

unary_expression
    : postfix_expression
    | PP_DEFINED_OP PP_LEFT_PARENTHESIS PP_IDENTIFIER PP_RIGHT_PARENTHESIS { $$.value = pp->Defined($3.value); }
    | PP_DASH unary_expression { $$.value = pp->Negate($2.value, $1.value.position); }
    | PP_EXCLAMATION unary_expression { $$.value = pp->Not($2.value, $1.value.position); }
    ;

postfix_expression
    : primary_expression
    | function_call
    ;

primary_expression
    : constant
    | PP_LEFT_PARENTHESIS expression PP_RIGHT_PARENTHESIS { $$ = $2; }
    ;

constant
    : PP_FLOAT_CONSTANT
    | PP_IDENTIFIER
    | PP_INT_CONSTANT
    ;

function_call
    : function_call_header_with_parameters PP_RIGHT_PARENTHESIS { $$.value = pp->Call($1); }
    | function_call_header_no_parameters PP_RIGHT_PARENTHESIS { $$.value = pp->Call($1); }
    ;

function_call_header_no_parameters
    : function_call_header
    ;

function_call_header_with_parameters
    : function_call_header PP_STRING_LITERAL { $$ = $1; ShaderTool::AddArgument(&$$, $2.value); }
    | function_call_header logical_or_expression { $$ = $1; ShaderTool::AddArgument(&$$, $2.value); }
    | function_call_header_with_parameters PP_COMMA PP_STRING_LITERAL
        { $$ = $1; ShaderTool::AddArgument(&$$, $3.value); }
    | function_call_header_with_parameters PP_COMMA logical_or_expression
        { $$ = $1; ShaderTool::AddArgument(&$$, $3.value); }
    ;

function_call_header
    : PP_IDENTIFIER PP_LEFT_PARENTHESIS { $$ = $1; $$.callee = $1.value; $$.argumentCount = 0; }
    ;

%%

namespace ShaderTool {

int RunDirectiveParser(Preprocessor* pp) {
    ppdebug = 0;
    return ppparse(pp);
}

}  // namespace ShaderTool

// Directive-grammar token of the next lexer token; kinds the grammar lacks (unsigned
// literals, other operators, stray characters, an unterminated string) become a token no
// rule accepts, so they are syntax errors.
static int pplex(PPSTYPE* value, ShaderTool::Preprocessor* pp) {
    using namespace ShaderTool;
    switch (pp->NextDirectiveToken(value)) {
        case TOKEN_END: return PPEOF;
        case PPK_HASH: return PP_HASH;
        case PPK_DEFINE: return PP_DEFINE;
        case PPK_ELIF: return PP_ELIF;
        case PPK_ELSE: return PP_ELSE;
        case PPK_ENDIF: return PP_ENDIF;
        case PPK_IF: return PP_IF;
        case PPK_INCLUDE: return PP_INCLUDE;
        case PPK_DEFINED: return PP_DEFINED_OP;
        case PPK_NON_PREPROCESSOR_LINE: return PP_NON_PREPROCESSOR_LINE;
        case VQSL_IDENTIFIER: return PP_IDENTIFIER;
        case VQSL_INT_CONSTANT: return PP_INT_CONSTANT;
        case VQSL_FLOAT_CONSTANT: return PP_FLOAT_CONSTANT;
        case VQSL_STRING_LITERAL: return PP_STRING_LITERAL;
        case VQSL_LOGICAL_OR_OP: return PP_LOGICAL_OR_OP;
        case VQSL_LOGICAL_AND_OP: return PP_LOGICAL_AND_OP;
        case VQSL_EQUAL_OP: return PP_EQUAL_OP;
        case VQSL_NOT_EQUAL_OP: return PP_NOT_EQUAL_OP;
        case VQSL_LEFT_CHEVRON: return PP_LEFT_CHEVRON;
        case VQSL_RIGHT_CHEVRON: return PP_RIGHT_CHEVRON;
        case VQSL_LESS_THAN_EQUAL_OP: return PP_LESS_THAN_EQUAL_OP;
        case VQSL_GREATER_THAN_EQUAL_OP: return PP_GREATER_THAN_EQUAL_OP;
        case VQSL_PLUS: return PP_PLUS;
        case VQSL_DASH: return PP_DASH;
        case VQSL_ASTERISK: return PP_ASTERISK;
        case VQSL_SLASH: return PP_SLASH;
        case VQSL_EXCLAMATION: return PP_EXCLAMATION;
        case VQSL_LEFT_PARENTHESIS: return PP_LEFT_PARENTHESIS;
        case VQSL_RIGHT_PARENTHESIS: return PP_RIGHT_PARENTHESIS;
        case VQSL_COMMA: return PP_COMMA;
        default: return PPUNDEF;
    }
}
