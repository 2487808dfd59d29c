// Tokens of the shading language as the lexer delivers them to the grammar.
#pragma once

#include <stdint.h>

namespace ShaderTool {

// Token kinds. 0 is the end of input and 1..255 stand for a character that is no token
// (a syntax error in the grammar); the named kinds start above every character code.
enum TokenKind : int32_t {
    TOKEN_NONE = -2,  // the caller's "nothing read" value
    TOKEN_END = 0,

    VQSL_BOOL = 258,
    VQSL_FLOAT,
    VQSL_FLOAT2,
    VQSL_FLOAT2X2,
    VQSL_FLOAT3,
    VQSL_FLOAT3X3,
    VQSL_FLOAT4,
    VQSL_FLOAT4X4,
    VQSL_INT,
    VQSL_INT2,
    VQSL_INT3,
    VQSL_INT4,
    VQSL_UINT,
    VQSL_UINT2,
    VQSL_UINT3,
    VQSL_UINT4,
    VQSL_VOID,
    VQSL_TEXTURE2D,
    VQSL_TEXTURE3D,
    VQSL_TEXTURECUBE,

    VQSL_BREAK,
    VQSL_CONST,
    VQSL_CONTINUE,
    VQSL_DISCARD,
    VQSL_DO,
    VQSL_ELSE,
    VQSL_BOOL_CONSTANT,
    VQSL_FOR,
    VQSL_IF,
    VQSL_INOUT,
    VQSL_OUT,
    VQSL_RETURN,
    VQSL_STRUCT,
    VQSL_WHILE,
    VQSL_RESERVED,

    VQSL_IDENTIFIER,
    VQSL_USER_TYPE,
    VQSL_INT_CONSTANT,
    VQSL_UINT_CONSTANT,
    VQSL_FLOAT_CONSTANT,
    // A quoted text: only directive lines use it; the shader grammar has no such token.
    VQSL_STRING_LITERAL,

    VQSL_EXCLAMATION,
    VQSL_NOT_EQUAL_OP,
    VQSL_PERCENT,
    VQSL_ASSIGN_MODULO,
    VQSL_AMPERSAND,
    VQSL_LOGICAL_AND_OP,
    VQSL_ASSIGN_AND,
    VQSL_LEFT_PARENTHESIS,
    VQSL_RIGHT_PARENTHESIS,
    VQSL_ASTERISK,
    VQSL_ASSIGN_MULTIPLY,
    VQSL_PLUS,
    VQSL_INCREASE_OP,
    VQSL_ASSIGN_ADD,
    VQSL_COMMA,
    VQSL_DASH,
    VQSL_DECREASE_OP,
    VQSL_ASSIGN_SUBTRACT,
    VQSL_PERIOD,
    VQSL_SLASH,
    VQSL_ASSIGN_DIVIDE,
    VQSL_COLON,
    VQSL_SEMICOLON,
    VQSL_LEFT_CHEVRON,
    VQSL_LESS_THAN_EQUAL_OP,
    VQSL_LEFT_SHIFT_OP,
    VQSL_ASSIGN_LEFT_SHIFT,
    VQSL_EQUAL,
    VQSL_EQUAL_OP,
    VQSL_RIGHT_CHEVRON,
    VQSL_GREATER_THAN_EQUAL_OP,
    VQSL_RIGHT_SHIFT_OP,
    VQSL_ASSIGN_RIGHT_SHIFT,
    VQSL_QUESTION,
    VQSL_LEFT_BRACKET,
    VQSL_RIGHT_BRACKET,
    VQSL_LEFT_BRACE,
    VQSL_RIGHT_BRACE,
    VQSL_CARET,
    VQSL_ASSIGN_XOR,
    VQSL_TILDE,
    VQSL_VERTICAL_BAR,
    VQSL_LOGICAL_OR_OP,
    VQSL_ASSIGN_OR,
};

enum { TOKEN_MAX_LENGTH = 128 };

// Position of a token or node: line in the upper 32 bits, column in the lower.
inline uint64_t MakeLocation(int32_t line, int32_t column) {
    return ((uint64_t)(uint32_t)line << 32) | (uint32_t)column;
}
inline int32_t LocationLine(uint64_t location) { return (int32_t)(uint32_t)(location >> 32); }
inline int32_t LocationColumn(uint64_t location) { return (int32_t)(uint32_t)location; }

struct Token {
    uint64_t position = 0;
    int32_t length = 0;
    char text[TOKEN_MAX_LENGTH + 1] = {0};
    int32_t kind = TOKEN_NONE;
};

}  // namespace ShaderTool
