/* The grammar of the shading language. bison turns it into a pure LALR(1) parser at build
   time; every reduction builds or checks syntax-tree nodes through the ParserContext. The
   stack starts at 200 entries and doubles up to 10000; beyond that the parse ends with
   "memory exhausted". There are no error productions: the first syntax error ends it. */

%define api.pure full
%define api.prefix {vqsl}
%define api.token.prefix {GRAMMAR_}
%parse-param {ShaderTool::ParserContext* ctx}
%lex-param {ShaderTool::ParserContext* ctx}

%code requires {
#include "shadertool/frontend/GrammarValue.h"
#define VQSLSTYPE ShaderTool::GrammarValue
/* The semantic record is plain data, so the stack may be moved by memcpy when it grows. */
#define VQSLSTYPE_IS_TRIVIAL 1
#define YYSTYPE_IS_TRIVIAL 1
}

%code {
#include "shadertool/frontend/ParserContext.h"
static int vqsllex(VQSLSTYPE* value, ShaderTool::ParserContext* ctx);
static void vqslerror(ShaderTool::ParserContext* ctx, const char* message) { ctx->GrammarError(message); }
using namespace ShaderTool;
}

%token VQSL_BOOL VQSL_FLOAT VQSL_FLOAT2 VQSL_FLOAT2X2 VQSL_FLOAT3 VQSL_FLOAT3X3 VQSL_FLOAT4 VQSL_FLOAT4X4
%token VQSL_INT VQSL_INT2 VQSL_INT3 VQSL_INT4 VQSL_UINT VQSL_UINT2 VQSL_UINT3 VQSL_UINT4 VQSL_VOID
%token VQSL_TEXTURE2D VQSL_TEXTURE3D VQSL_TEXTURECUBE VQSL_USER_TYPE
%token VQSL_BREAK VQSL_CONST VQSL_CONTINUE VQSL_DISCARD VQSL_DO VQSL_ELSE VQSL_FOR VQSL_IF VQSL_INOUT VQSL_OUT
%token VQSL_RETURN VQSL_STRUCT VQSL_WHILE
%token VQSL_BOOL_CONSTANT VQSL_FLOAT_CONSTANT VQSL_IDENTIFIER VQSL_INT_CONSTANT VQSL_UINT_CONSTANT
%token VQSL_DECREASE_OP VQSL_INCREASE_OP VQSL_LEFT_SHIFT_OP VQSL_RIGHT_SHIFT_OP VQSL_GREATER_THAN_EQUAL_OP
%token VQSL_LESS_THAN_EQUAL_OP VQSL_EQUAL_OP VQSL_NOT_EQUAL_OP VQSL_LOGICAL_AND_OP VQSL_LOGICAL_OR_OP
%token VQSL_ASSIGN_ADD VQSL_ASSIGN_AND VQSL_ASSIGN_DIVIDE VQSL_ASSIGN_LEFT_SHIFT VQSL_ASSIGN_MODULO
%token VQSL_ASSIGN_MULTIPLY VQSL_ASSIGN_OR VQSL_ASSIGN_RIGHT_SHIFT VQSL_ASSIGN_SUBTRACT VQSL_ASSIGN_XOR
%token VQSL_AMPERSAND VQSL_ASTERISK VQSL_CARET VQSL_COLON VQSL_COMMA VQSL_DASH VQSL_EQUAL VQSL_EXCLAMATION
%token VQSL_PERCENT VQSL_PERIOD VQSL_PLUS VQSL_QUESTION VQSL_SEMICOLON VQSL_SLASH VQSL_TILDE VQSL_VERTICAL_BAR
%token VQSL_LEFT_BRACE VQSL_LEFT_BRACKET VQSL_LEFT_CHEVRON VQSL_LEFT_PARENTHESIS VQSL_RIGHT_BRACE
%token VQSL_RIGHT_BRACKET VQSL_RIGHT_CHEVRON VQSL_RIGHT_PARENTHESIS VQSL_RESERVED

%start translation_unit
/* The dangling else: "else" binds to the nearest "if" (the shift). */
%expect 1

%%

/* Expressions */

variable_identifier
    : VQSL_IDENTIFIER { $$.node = ctx->LookupSymbol($1.token.text, $1.token.position); }
    ;

primary_expression
    : variable_identifier { $$ = $1; }
    | VQSL_INT_CONSTANT { $$.node = ctx->MakeLiteral(2, $1.token, $1.token.position); }
    | VQSL_UINT_CONSTANT { $$.node = ctx->MakeLiteral(3, $1.token, $1.token.position); }
    | VQSL_FLOAT_CONSTANT { $$.node = ctx->MakeLiteral(1, $1.token, $1.token.position); }
    | VQSL_BOOL_CONSTANT { $$.node = ctx->MakeLiteral(0, $1.token, $1.token.position); }
    | VQSL_LEFT_PARENTHESIS expression VQSL_RIGHT_PARENTHESIS
        { $$.node = ctx->ResolveOperation(ctx->MakeOperator(OP_PARENTHESES, $1.token.position), $2.node, nullptr); }
    ;

postfix_expression
    : primary_expression { $$ = $1; }
    | postfix_expression VQSL_LEFT_BRACKET integer_expression VQSL_RIGHT_BRACKET
        { $$.node = ctx->ResolveSubscript(ctx->MakeOperator(OP_SUBSCRIPT, $2.token.position), $1.node, $3.node); }
    | function_call { $$ = $1; }
    | postfix_expression VQSL_PERIOD VQSL_IDENTIFIER
        { $$.node = ctx->ResolveMemberAccess(ctx->MakeOperator(OP_MEMBER, $2.token.position), $1.node, $3.token); }
    | postfix_expression VQSL_INCREASE_OP
        { $$.node = ctx->ResolveOperation(ctx->MakeOperator(OP_POST_INCREMENT, $2.token.position), $1.node, nullptr); }
    | postfix_expression VQSL_DECREASE_OP
        { $$.node = ctx->ResolveOperation(ctx->MakeOperator(OP_POST_DECREMENT, $2.token.position), $1.node, nullptr); }
    ;

integer_expression
    : expression { $$ = $1; }
    ;

function_call
    : function_call_or_method { $$ = $1; }
    ;

function_call_or_method
    : function_call_generic { $$.node = ctx->ResolveFunctionCall(static_cast<FunctionNode*>($1.node)); }
    ;

function_call_generic
    : function_call_header_with_parameters VQSL_RIGHT_PARENTHESIS { $$ = $1; }
    | function_call_header_no_parameters VQSL_RIGHT_PARENTHESIS { $$ = $1; }
    ;

function_call_header_no_parameters
    : function_call_header { $$ = $1; }
    ;

function_call_header_with_parameters
    : function_call_header assignment_expression
        { $$ = $1; ctx->AddArgument(static_cast<FunctionNode*>($$.node), $2.node); }
    | function_call_header_with_parameters VQSL_COMMA assignment_expression
        { $$ = $1; ctx->AddArgument(static_cast<FunctionNode*>($$.node), $3.node); }
    ;

function_call_header
    : function_identifier VQSL_LEFT_PARENTHESIS { $$.node = ctx->MakeCall($1.token, $1.token.position); }
    ;

function_identifier
    : type_specifier { $$ = $1; }
    | VQSL_IDENTIFIER { $$ = $1; }
    ;

unary_expression
    : postfix_expression { $$ = $1; }
    | VQSL_INCREASE_OP unary_expression
        { $$.node = ctx->ResolveOperation(ctx->MakeOperator(OP_PRE_INCREMENT, $1.token.position), $2.node, nullptr); }
    | VQSL_DECREASE_OP unary_expression
        { $$.node = ctx->ResolveOperation(ctx->MakeOperator(OP_PRE_DECREMENT, $1.token.position), $2.node, nullptr); }
    | unary_operator unary_expression
        { $$.node = ctx->ResolveOperation(ctx->MakeOperator($1.op, $1.location), $2.node, nullptr); }
    ;

unary_operator
    : VQSL_PLUS { $$.op = OP_UNARY_PLUS; $$.location = $1.token.position; }
    | VQSL_DASH { $$.op = OP_NEGATE; $$.location = $1.token.position; }
    | VQSL_EXCLAMATION { $$.op = OP_LOGICAL_NOT; $$.location = $1.token.position; }
    | VQSL_TILDE { $$.op = OP_BITWISE_NOT; $$.location = $1.token.position; }
    ;

multiplicative_expression
    : unary_expression { $$ = $1; }
    | multiplicative_expression VQSL_ASTERISK unary_expression { $$.node = ctx->Binary(OP_MULTIPLY, $2.token.position, $1.node, $3.node); }
    | multiplicative_expression VQSL_SLASH unary_expression { $$.node = ctx->Binary(OP_DIVIDE, $2.token.position, $1.node, $3.node); }
    | multiplicative_expression VQSL_PERCENT unary_expression { $$.node = ctx->Binary(OP_MODULO, $2.token.position, $1.node, $3.node); }
    ;

additive_expression
    : multiplicative_expression { $$ = $1; }
    | additive_expression VQSL_PLUS multiplicative_expression { $$.node = ctx->Binary(OP_ADD, $2.token.position, $1.node, $3.node); }
    | additive_expression VQSL_DASH multiplicative_expression { $$.node = ctx->Binary(OP_SUBTRACT, $2.token.position, $1.node, $3.node); }
    ;

shift_expression
    : additive_expression { $$ = $1; }
    | shift_expression VQSL_LEFT_SHIFT_OP additive_expression { $$.node = ctx->Binary(OP_LEFT_SHIFT, $2.token.position, $1.node, $3.node); }
    | shift_expression VQSL_RIGHT_SHIFT_OP additive_expression { $$.node = ctx->Binary(OP_RIGHT_SHIFT, $2.token.position, $1.node, $3.node); }
    ;

relational_expression
    : shift_expression { $$ = $1; }
    | relational_expression VQSL_LEFT_CHEVRON shift_expression { $$.node = ctx->Binary(OP_LESS, $2.token.position, $1.node, $3.node); }
    | relational_expression VQSL_RIGHT_CHEVRON shift_expression { $$.node = ctx->Binary(OP_GREATER, $2.token.position, $1.node, $3.node); }
    | relational_expression VQSL_LESS_THAN_EQUAL_OP shift_expression { $$.node = ctx->Binary(OP_LESS_EQUAL, $2.token.position, $1.node, $3.node); }
    | relational_expression VQSL_GREATER_THAN_EQUAL_OP shift_expression { $$.node = ctx->Binary(OP_GREATER_EQUAL, $2.token.position, $1.node, $3.node); }
    ;

equality_expression
    : relational_expression { $$ = $1; }
    | equality_expression VQSL_EQUAL_OP relational_expression { $$.node = ctx->Binary(OP_EQUAL, $2.token.position, $1.node, $3.node); }
    | equality_expression VQSL_NOT_EQUAL_OP relational_expression { $$.node = ctx->Binary(OP_NOT_EQUAL, $2.token.position, $1.node, $3.node); }
    ;

and_expression
    : equality_expression { $$ = $1; }
    | and_expression VQSL_AMPERSAND equality_expression { $$.node = ctx->Binary(OP_BITWISE_AND, $2.token.position, $1.node, $3.node); }
    ;

exclusive_or_expression
    : and_expression { $$ = $1; }
    | exclusive_or_expression VQSL_CARET and_expression { $$.node = ctx->Binary(OP_BITWISE_XOR, $2.token.position, $1.node, $3.node); }
    ;

inclusive_or_expression
    : exclusive_or_expression { $$ = $1; }
    | inclusive_or_expression VQSL_VERTICAL_BAR exclusive_or_expression { $$.node = ctx->Binary(OP_BITWISE_OR, $2.token.position, $1.node, $3.node); }
    ;

logical_and_expression
    : inclusive_or_expression { $$ = $1; }
    | logical_and_expression VQSL_LOGICAL_AND_OP inclusive_or_expression { $$.node = ctx->Binary(OP_LOGICAL_AND, $2.token.position, $1.node, $3.node); }
    ;

logical_or_expression
    : logical_and_expression { $$ = $1; }
    | logical_or_expression VQSL_LOGICAL_OR_OP logical_and_expression { $$.node = ctx->Binary(OP_LOGICAL_OR, $2.token.position, $1.node, $3.node); }
    ;

conditional_expression
    : logical_or_expression { $$ = $1; }
    | logical_or_expression VQSL_QUESTION expression VQSL_COLON assignment_expression
        {
            Node* branches = ctx->Binary(OP_BRANCHES, $4.token.position, $3.node, $5.node);
            $$.node = ctx->Binary(OP_CONDITIONAL, $2.token.position, $1.node, branches);
        }
    ;

assignment_expression
    : conditional_expression { $$ = $1; }
    | unary_expression assignment_operator assignment_expression
        { $$.node = ctx->Binary($2.op, $2.location, $1.node, $3.node); }
    ;

assignment_operator
    : VQSL_EQUAL { $$.op = OP_ASSIGN; $$.location = $1.token.position; }
    | VQSL_ASSIGN_MULTIPLY { $$.op = OP_ASSIGN_MULTIPLY; $$.location = $1.token.position; }
    | VQSL_ASSIGN_DIVIDE { $$.op = OP_ASSIGN_DIVIDE; $$.location = $1.token.position; }
    | VQSL_ASSIGN_MODULO { $$.op = OP_ASSIGN_MODULO; $$.location = $1.token.position; }
    | VQSL_ASSIGN_ADD { $$.op = OP_ASSIGN_ADD; $$.location = $1.token.position; }
    | VQSL_ASSIGN_SUBTRACT { $$.op = OP_ASSIGN_SUBTRACT; $$.location = $1.token.position; }
    | VQSL_ASSIGN_LEFT_SHIFT { $$.op = OP_ASSIGN_LEFT_SHIFT; $$.location = $1.token.position; }
    | VQSL_ASSIGN_RIGHT_SHIFT { $$.op = OP_ASSIGN_RIGHT_SHIFT; $$.location = $1.token.position; }
    | VQSL_ASSIGN_AND { $$.op = OP_ASSIGN_AND; $$.location = $1.token.position; }
    | VQSL_ASSIGN_XOR { $$.op = OP_ASSIGN_XOR; $$.location = $1.token.position; }
    | VQSL_ASSIGN_OR { $$.op = OP_ASSIGN_OR; $$.location = $1.token.position; }
    ;

expression
    : assignment_expression { $$ = $1; }
    ;

/* Declarations */

declaration
    : function_prototype VQSL_SEMICOLON
        { $$ = $1; ctx->DeclareFunction(static_cast<FunctionNode*>($1.node), false); }
    | init_declarator_list VQSL_SEMICOLON { $$ = $1; }
    ;

function_prototype
    : function_declarator VQSL_RIGHT_PARENTHESIS { $$ = $1; }
    ;

function_declarator
    : function_header { $$ = $1; }
    | function_header_with_parameters { $$ = $1; }
    ;

function_header_with_parameters
    : function_header parameter_declaration
        { $$ = $1; ctx->AddArgument(static_cast<FunctionNode*>($$.node), $2.node); }
    | function_header_with_parameters VQSL_COMMA parameter_declaration
        { $$ = $1; ctx->AddArgument(static_cast<FunctionNode*>($$.node), $3.node); }
    ;

function_header
    : fully_specified_type VQSL_IDENTIFIER VQSL_LEFT_PARENTHESIS
        {
            FunctionNode* function = ctx->MakeFunction(NODE_FUNCTION, $2.token, $2.token.position);
            function->type = *$1.type;
            ctx->CheckFunctionHeaderOrParameter(function, true);
            $$.node = function;
        }
    ;

parameter_declarator
    : type_specifier VQSL_IDENTIFIER { $$.node = ctx->MakeVariable(*$1.type, $2.token); }
    | type_specifier VQSL_IDENTIFIER array_specifier
        {
            TypeInfo type = *$1.type;
            type.arraySize = $3.arraySize;
            $$.node = ctx->MakeVariable(type, $2.token);
        }
    ;

parameter_declaration
    : type_qualifier parameter_declarator
        {
            VariableNode* variable = static_cast<VariableNode*>($2.node);
            variable->type.qualifier = $1.op;
            ctx->CheckFunctionHeaderOrParameter(variable, false);
            $$.node = variable;
        }
    | parameter_declarator { ctx->CheckFunctionHeaderOrParameter($1.node, false); $$ = $1; }
    | type_qualifier parameter_type_specifier
        {
            TypeInfo type = *$2.type;
            type.qualifier = $1.op;
            $$.node = ctx->MakeVariable(type, "", $2.token.position);
            ctx->CheckFunctionHeaderOrParameter($$.node, false);
        }
    | parameter_type_specifier
        {
            $$.node = ctx->MakeVariable(*$1.type, "", $1.token.position);
            ctx->CheckFunctionHeaderOrParameter($$.node, false);
        }
    ;

parameter_type_specifier
    : type_specifier { $$ = $1; }
    ;

init_declarator_list
    : single_declaration { $$ = $1; }
    | init_declarator_list VQSL_COMMA VQSL_IDENTIFIER
        { $$ = $1; ctx->AddListDeclarator(&$$, $3.token, nullptr, $3.token.position); }
    | init_declarator_list VQSL_COMMA VQSL_IDENTIFIER VQSL_EQUAL initializer
        { $$ = $1; ctx->AddListDeclarator(&$$, $3.token, $5.node, $4.token.position); }
    ;

single_declaration
    : fully_specified_type
        { $$ = $1; $$.node = ctx->DeclareStruct(*$1.type); $$.node2 = nullptr; }
    | fully_specified_type VQSL_IDENTIFIER
        {
            $$ = $1;
            DeclarationNode* declaration = ctx->AddDeclarator(nullptr, *$1.type, $2.token, nullptr, $2.token.position, false);
            ctx->FinishSingleDeclaration(&$$, declaration);
        }
    | fully_specified_type VQSL_IDENTIFIER VQSL_COLON VQSL_IDENTIFIER
        {
            $$ = $1;
            DeclarationNode* declaration = ctx->AddDeclarator(nullptr, *$1.type, $2.token, nullptr, $2.token.position, true);
            ctx->DeclareBufferInstance(declaration, $4.token);
            ctx->FinishSingleDeclaration(&$$, declaration);
        }
    | fully_specified_type VQSL_IDENTIFIER VQSL_EQUAL initializer
        {
            $$ = $1;
            DeclarationNode* declaration = ctx->AddDeclarator(nullptr, *$1.type, $2.token, $4.node, $3.token.position, false);
            ctx->FinishSingleDeclaration(&$$, declaration);
        }
    | fully_specified_type VQSL_IDENTIFIER array_specifier
        {
            $$ = $1;
            TypeInfo type = *$1.type;
            type.arraySize = $3.arraySize;
            ctx->CheckArraySize(&type, nullptr, $2.token.position);
            DeclarationNode* declaration = ctx->AddDeclarator(nullptr, type, $2.token, nullptr, $2.token.position, false);
            ctx->FinishSingleDeclaration(&$$, declaration);
        }
    | fully_specified_type VQSL_IDENTIFIER array_specifier VQSL_EQUAL VQSL_LEFT_BRACE initializer_list VQSL_RIGHT_BRACE
        {
            $$ = $1;
            TypeInfo type = *$1.type;
            type.arraySize = $3.arraySize;
            DeclarationNode* list = static_cast<DeclarationNode*>($6.node);
            ctx->CheckArraySize(&type, list, $2.token.position);
            DeclarationNode* declaration = ctx->AddDeclarator(nullptr, type, $2.token, list, $4.token.position, false);
            ctx->FinishSingleDeclaration(&$$, declaration);
        }
    ;

fully_specified_type
    : type_specifier { $$ = $1; }
    | type_qualifier type_specifier
        {
            $$ = $2;
            $$.type = ctx->NewType(*$2.type);
            $$.type->qualifier = $1.op;
            if ($$.type->baseType == BASE_TEXTURE) $$.type->qualifier |= QUALIFIER_CONST;
        }
    ;

type_qualifier
    : single_type_qualifier { $$ = $1; }
    ;

single_type_qualifier
    : storage_qualifier { $$ = $1; }
    ;

storage_qualifier
    : VQSL_CONST { $$.op = QUALIFIER_CONST; }
    | VQSL_INOUT { $$.op = QUALIFIER_INOUT; }
    | VQSL_OUT { $$.op = QUALIFIER_OUT; }
    ;

type_specifier
    : type_specifier_nonarray { $$ = $1; }
    ;

array_specifier
    : VQSL_LEFT_BRACKET VQSL_RIGHT_BRACKET { $$.arraySize = -1; }
    | VQSL_LEFT_BRACKET VQSL_INT_CONSTANT VQSL_RIGHT_BRACKET { $$.arraySize = ctx->ArraySizeOf($2.token); }
    ;

type_specifier_nonarray
    : VQSL_VOID { ctx->KeywordType(&$$, $1.token, MakeVectorType(BASE_VOID, 1)); }
    | VQSL_FLOAT { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_FLOAT)); }
    | VQSL_INT { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_INT)); }
    | VQSL_UINT { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_UINT)); }
    | VQSL_BOOL { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_BOOL)); }
    | VQSL_FLOAT2 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_FLOAT2)); }
    | VQSL_FLOAT3 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_FLOAT3)); }
    | VQSL_FLOAT4 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_FLOAT4)); }
    | VQSL_INT2 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_INT2)); }
    | VQSL_INT3 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_INT3)); }
    | VQSL_INT4 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_INT4)); }
    | VQSL_UINT2 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_UINT2)); }
    | VQSL_UINT3 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_UINT3)); }
    | VQSL_UINT4 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_UINT4)); }
    | VQSL_FLOAT2X2 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_FLOAT2X2)); }
    | VQSL_FLOAT3X3 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_FLOAT3X3)); }
    | VQSL_FLOAT4X4 { ctx->KeywordType(&$$, $1.token, TypeFromCode(TYPE_CODE_FLOAT4X4)); }
    | VQSL_TEXTURE2D { ctx->KeywordType(&$$, $1.token, MakeTextureType(TEXTURE_KIND_2D)); }
    | VQSL_TEXTURE3D { ctx->KeywordType(&$$, $1.token, MakeTextureType(TEXTURE_KIND_3D)); }
    | VQSL_TEXTURECUBE { ctx->KeywordType(&$$, $1.token, MakeTextureType(TEXTURE_KIND_CUBE)); }
    | struct_specifier { $$ = $1; $$.fromStruct = true; }
    | VQSL_USER_TYPE { ctx->KeywordType(&$$, $1.token, MakeStructType($1.token.text)); }
    ;

struct_specifier
    : VQSL_STRUCT VQSL_IDENTIFIER VQSL_LEFT_BRACE struct_declaration_list VQSL_RIGHT_BRACE
        {
            Token name = $2.token;
            ctx->KeywordType(&$$, name, ctx->DefineStruct($2.token, $4.declarators));
            $$.token.kind = VQSL_USER_TYPE;
        }
    ;

struct_declaration_list
    : struct_declaration { $$ = $1; }
    | struct_declaration_list struct_declaration
        {
            $$ = $1;
            for (int32_t i = 0; i < $2.declarators->Count(); ++i) $$.declarators->Add((*$2.declarators)[i]);
        }
    ;

struct_declaration
    : type_specifier struct_declarator_list VQSL_SEMICOLON
        {
            $$ = $2;
            for (int32_t i = 0; i < $$.declarators->Count(); ++i) {
                StructDeclarator& declarator = (*$$.declarators)[i];
                declarator.type = *$1.type;
                declarator.type.arraySize = declarator.arraySize;
            }
        }
    ;

struct_declarator_list
    : struct_declarator { $$.declarators = ctx->NewDeclaratorList(); ctx->AddStructDeclarator($$.declarators, $1); }
    | struct_declarator_list VQSL_COMMA struct_declarator { $$ = $1; ctx->AddStructDeclarator($$.declarators, $3); }
    ;

struct_declarator
    : VQSL_IDENTIFIER { $$ = $1; $$.arraySize = 0; }
    | VQSL_IDENTIFIER array_specifier { $$ = $1; $$.arraySize = $2.arraySize; }
    ;

initializer
    : assignment_expression { $$ = $1; }
    ;

initializer_list
    : initializer
        {
            DeclarationNode* list = ctx->MakeDeclaration(OP_BLOCK);
            list->SetLocation($1.node ? $1.node->Location() : 0);
            ctx->AddStatement(list, $1.node);
            $$.node = list;
        }
    | initializer_list VQSL_COMMA initializer { $$ = $1; ctx->AddStatement(static_cast<DeclarationNode*>($$.node), $3.node); }
    ;

/* Statements */

scope
    : %empty { ctx->PushScope(); }
    ;

declaration_statement
    : declaration
        {
            $$ = $1;
            if ($1.node && $1.node->kind == NODE_FUNCTION) {
                ctx->ReportError($1.node->Location(), "local function declarations are not allowed.");
                $$.node = nullptr;
            }
        }
    ;

statement
    : compound_statement { $$ = $1; }
    | simple_statement { $$ = $1; }
    ;

simple_statement
    : declaration_statement { $$ = $1; }
    | expression_statement { $$ = $1; }
    | selection_statement { $$ = $1; }
    | iteration_statement { $$ = $1; }
    | jump_statement { $$ = $1; }
    ;

compound_statement
    : VQSL_LEFT_BRACE VQSL_RIGHT_BRACE { $$.node = nullptr; }
    | VQSL_LEFT_BRACE scope statement_list VQSL_RIGHT_BRACE
        {
            $$ = $3;
            static_cast<DeclarationNode*>($$.node)->scoped = true;
            ctx->PopScope();
        }
    ;

statement_no_new_scope
    : compound_statement_no_new_scope { $$ = $1; }
    | simple_statement { $$ = $1; }
    ;

statement_scoped
    : compound_statement { $$ = $1; }
    | scope simple_statement { $$ = $2; ctx->PopScope(); }
    ;

compound_statement_no_new_scope
    : VQSL_LEFT_BRACE VQSL_RIGHT_BRACE
        {
            DeclarationNode* block = ctx->MakeDeclaration(OP_BLOCK);
            block->scoped = true;
            $$.node = block;
        }
    | VQSL_LEFT_BRACE statement_list VQSL_RIGHT_BRACE
        {
            $$ = $2;
            static_cast<DeclarationNode*>($$.node)->scoped = true;
        }
    ;

statement_list
    : statement
        {
            DeclarationNode* block = ctx->MakeDeclaration(OP_BLOCK);
            ctx->AddStatement(block, $1.node);
            $$.node = block;
        }
    | statement_list statement { $$ = $1; ctx->AddStatement(static_cast<DeclarationNode*>($$.node), $2.node); }
    ;

expression_statement
    : VQSL_SEMICOLON { $$.node = nullptr; }
    | expression VQSL_SEMICOLON { $$ = $1; }
    ;

selection_statement
    : VQSL_IF VQSL_LEFT_PARENTHESIS expression VQSL_RIGHT_PARENTHESIS selection_rest_statement
        {
            ctx->CheckCondition($3.node);
            $$.node = ctx->MakeIf($3.node, $5.node, $5.node2);
        }
    ;

selection_rest_statement
    : statement_scoped VQSL_ELSE statement_scoped { $$.node = $1.node; $$.node2 = $3.node; }
    | statement_scoped { $$.node = $1.node; $$.node2 = nullptr; }
    ;

condition
    : expression { $$ = $1; }
    | fully_specified_type VQSL_IDENTIFIER VQSL_EQUAL initializer
        { $$.node = ctx->AddDeclarator(nullptr, *$1.type, $2.token, $4.node, $3.token.position, false); }
    ;

iteration_statement
    : VQSL_WHILE VQSL_LEFT_PARENTHESIS scope condition VQSL_RIGHT_PARENTHESIS statement_no_new_scope
        {
            ctx->CheckCondition($4.node);
            $$.node = ctx->MakeLoop(LOOP_WHILE, nullptr, $4.node, nullptr, $6.node);
            ctx->PopScope();
        }
    | VQSL_DO statement VQSL_WHILE VQSL_LEFT_PARENTHESIS expression VQSL_RIGHT_PARENTHESIS VQSL_SEMICOLON
        {
            ctx->CheckCondition($5.node);
            $$.node = ctx->MakeLoop(LOOP_DO_WHILE, nullptr, $5.node, nullptr, $2.node);
        }
    | VQSL_FOR VQSL_LEFT_PARENTHESIS scope for_init_statement for_rest_statement VQSL_RIGHT_PARENTHESIS statement_no_new_scope
        {
            $$.node = ctx->MakeLoop(LOOP_FOR, $4.node, $5.node, $5.node2, $7.node);
            ctx->PopScope();
        }
    ;

for_init_statement
    : expression_statement { $$ = $1; }
    | declaration_statement { $$ = $1; }
    ;

conditionopt
    : condition { $$ = $1; ctx->CheckCondition($1.node); }
    | %empty { $$.node = nullptr; }
    ;

for_rest_statement
    : conditionopt VQSL_SEMICOLON { $$.node = $1.node; $$.node2 = nullptr; }
    | conditionopt VQSL_SEMICOLON expression { $$.node = $1.node; $$.node2 = $3.node; }
    ;

jump_statement
    : VQSL_CONTINUE VQSL_SEMICOLON { $$.node = ctx->MakeJump(OP_CONTINUE, nullptr, $1.token.position); }
    | VQSL_BREAK VQSL_SEMICOLON { $$.node = ctx->MakeJump(OP_BREAK, nullptr, $1.token.position); }
    | VQSL_RETURN VQSL_SEMICOLON
        {
            JumpNode* jump = ctx->MakeJump(OP_RETURN, nullptr, $1.token.position);
            ctx->CheckReturn(jump);
            $$.node = jump;
        }
    | VQSL_RETURN expression VQSL_SEMICOLON
        {
            JumpNode* jump = ctx->MakeJump(OP_RETURN, $2.node, $1.token.position);
            ctx->CheckReturn(jump);
            $$.node = jump;
        }
    | VQSL_DISCARD VQSL_SEMICOLON
        {
            ctx->CheckStageOnly(1, $1.token.position);
            $$.node = ctx->MakeJump(OP_DISCARD, nullptr, $1.token.position);
        }
    ;

/* Program */

translation_unit
    : external_declaration { ctx->AddStatement(ctx->Root(), $1.node); }
    | translation_unit external_declaration { ctx->AddStatement(ctx->Root(), $2.node); }
    ;

external_declaration
    : function_definition { $$ = $1; }
    | declaration { $$ = $1; }
    ;

function_definition
    : function_prototype
        {
            FunctionNode* function = static_cast<FunctionNode*>($1.node);
            ctx->DeclareFunction(function, true);
            ctx->BeginFunctionDefinition(function);
        }
      compound_statement_no_new_scope
        {
            $$ = $1;
            FunctionNode* function = static_cast<FunctionNode*>($1.node);
            function->children.Add($3.node);
            ctx->EndFunctionDefinition();
            ctx->PopScope();
        }
    ;

%%

namespace ShaderTool {

int RunShaderParser(ParserContext* context) { return vqslparse(context); }

}  // namespace ShaderTool

#define VQ_TOKEN(name) \
    case ShaderTool::name: \
        return GRAMMAR_##name;

// Grammar token of the next lexer token; kinds the grammar has no token for (string
// literals, stray characters, an unterminated string) are an undefined token, which no rule
// accepts.
static int vqsllex(VQSLSTYPE* value, ShaderTool::ParserContext* ctx) {
    value->token.kind = ShaderTool::TOKEN_NONE;
    ctx->GetTokenizer().NextToken(&value->token);
    switch (value->token.kind) {
        case ShaderTool::TOKEN_END:
            return GRAMMAR_YYEOF;
        VQ_TOKEN(VQSL_BOOL) VQ_TOKEN(VQSL_FLOAT) VQ_TOKEN(VQSL_FLOAT2) VQ_TOKEN(VQSL_FLOAT2X2)
        VQ_TOKEN(VQSL_FLOAT3) VQ_TOKEN(VQSL_FLOAT3X3) VQ_TOKEN(VQSL_FLOAT4) VQ_TOKEN(VQSL_FLOAT4X4)
        VQ_TOKEN(VQSL_INT) VQ_TOKEN(VQSL_INT2) VQ_TOKEN(VQSL_INT3) VQ_TOKEN(VQSL_INT4)
        VQ_TOKEN(VQSL_UINT) VQ_TOKEN(VQSL_UINT2) VQ_TOKEN(VQSL_UINT3) VQ_TOKEN(VQSL_UINT4)
        VQ_TOKEN(VQSL_VOID) VQ_TOKEN(VQSL_TEXTURE2D) VQ_TOKEN(VQSL_TEXTURE3D) VQ_TOKEN(VQSL_TEXTURECUBE)
        VQ_TOKEN(VQSL_USER_TYPE) VQ_TOKEN(VQSL_BREAK) VQ_TOKEN(VQSL_CONST) VQ_TOKEN(VQSL_CONTINUE)
        VQ_TOKEN(VQSL_DISCARD) VQ_TOKEN(VQSL_DO) VQ_TOKEN(VQSL_ELSE) VQ_TOKEN(VQSL_FOR) VQ_TOKEN(VQSL_IF)
        VQ_TOKEN(VQSL_INOUT) VQ_TOKEN(VQSL_OUT) VQ_TOKEN(VQSL_RETURN) VQ_TOKEN(VQSL_STRUCT)
        VQ_TOKEN(VQSL_WHILE) VQ_TOKEN(VQSL_BOOL_CONSTANT) VQ_TOKEN(VQSL_FLOAT_CONSTANT)
        VQ_TOKEN(VQSL_IDENTIFIER) VQ_TOKEN(VQSL_INT_CONSTANT) VQ_TOKEN(VQSL_UINT_CONSTANT)
        VQ_TOKEN(VQSL_DECREASE_OP) VQ_TOKEN(VQSL_INCREASE_OP) VQ_TOKEN(VQSL_LEFT_SHIFT_OP)
        VQ_TOKEN(VQSL_RIGHT_SHIFT_OP) VQ_TOKEN(VQSL_GREATER_THAN_EQUAL_OP) VQ_TOKEN(VQSL_LESS_THAN_EQUAL_OP)
        VQ_TOKEN(VQSL_EQUAL_OP) VQ_TOKEN(VQSL_NOT_EQUAL_OP) VQ_TOKEN(VQSL_LOGICAL_AND_OP)
        VQ_TOKEN(VQSL_LOGICAL_OR_OP) VQ_TOKEN(VQSL_ASSIGN_ADD) VQ_TOKEN(VQSL_ASSIGN_AND)
        VQ_TOKEN(VQSL_ASSIGN_DIVIDE) VQ_TOKEN(VQSL_ASSIGN_LEFT_SHIFT) VQ_TOKEN(VQSL_ASSIGN_MODULO)
        VQ_TOKEN(VQSL_ASSIGN_MULTIPLY) VQ_TOKEN(VQSL_ASSIGN_OR) VQ_TOKEN(VQSL_ASSIGN_RIGHT_SHIFT)
        VQ_TOKEN(VQSL_ASSIGN_SUBTRACT) VQ_TOKEN(VQSL_ASSIGN_XOR) VQ_TOKEN(VQSL_AMPERSAND)
        VQ_TOKEN(VQSL_ASTERISK) VQ_TOKEN(VQSL_CARET) VQ_TOKEN(VQSL_COLON) VQ_TOKEN(VQSL_COMMA)
        VQ_TOKEN(VQSL_DASH) VQ_TOKEN(VQSL_EQUAL) VQ_TOKEN(VQSL_EXCLAMATION) VQ_TOKEN(VQSL_PERCENT)
        VQ_TOKEN(VQSL_PERIOD) VQ_TOKEN(VQSL_PLUS) VQ_TOKEN(VQSL_QUESTION) VQ_TOKEN(VQSL_SEMICOLON)
        VQ_TOKEN(VQSL_SLASH) VQ_TOKEN(VQSL_TILDE) VQ_TOKEN(VQSL_VERTICAL_BAR) VQ_TOKEN(VQSL_LEFT_BRACE)
        VQ_TOKEN(VQSL_LEFT_BRACKET) VQ_TOKEN(VQSL_LEFT_CHEVRON) VQ_TOKEN(VQSL_LEFT_PARENTHESIS)
        VQ_TOKEN(VQSL_RIGHT_BRACE) VQ_TOKEN(VQSL_RIGHT_BRACKET) VQ_TOKEN(VQSL_RIGHT_CHEVRON)
        VQ_TOKEN(VQSL_RIGHT_PARENTHESIS) VQ_TOKEN(VQSL_RESERVED)
        default:
            return GRAMMAR_VQSLUNDEF;
    }
}
