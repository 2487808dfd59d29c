// Instruction set of the register machine. RK operands: >= 0 is a register, < 0 is constant ~n.
#pragma once

enum SQOpcode {
    OP_LOAD,      // R[a] = K[b]
    OP_LOADINT,   // R[a] = b
    OP_LOADNULL,  // R[a .. a+b) = null
    OP_LOADBOOL,  // R[a] = b != 0
    OP_MOVE,      // R[a] = R[b]
    OP_GETOUTER,  // R[a] = outer[b]
    OP_SETOUTER,  // outer[a] = RK[b]
    OP_LOADROOT,  // R[a] = root table
    OP_LOADBASE,  // R[a] = base class of the running closure
    OP_GET,       // R[a] = R[b][RK c]
    OP_SET,       // R[a][RK b] = RK c
    OP_GETENV,    // R[a] = this[K b], falling back to the root table
    OP_SETENV,    // this[K a] = RK b, falling back to the root table
    OP_NEWSLOT,   // R[a][RK b] <- RK c ; x: 1 static, 2 attributes in R[c+1]
    OP_DELETE,    // R[a] = delete R[b][RK c]
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_MOD,
    OP_BAND,
    OP_BOR,
    OP_BXOR,
    OP_SHL,
    OP_SHR,
    OP_USHR,
    OP_EQ,
    OP_NE,
    OP_LT,
    OP_LE,
    OP_GT,
    OP_GE,
    OP_CMP3,  // R[a] = RK b op RK c
    OP_NEG,
    OP_NOT,
    OP_BNOT,        // R[a] = op R[b]
    OP_JCMP,        // if !(RK b <x> RK c) pc += a ; x: 0 == 1 != 2 < 3 <= 4 > 5 >=
    OP_JMP,         // pc += a
    OP_JZ,          // if !R[a] pc += b
    OP_JNZ,         // if R[a] pc += b
    OP_CALL,        // R[c] = R[a](this = R[a+1], args R[a+2 ..]) with b values from R[a+1]; c < 0 drops it
    OP_RETURN,      // return R[a] (a < 0: null)
    OP_CLOSURE,     // R[a] = closure of protos[b], defaults from R[c ..]
    OP_NEWTABLE,    // R[a] = {}
    OP_NEWARRAY,    // R[a] = [] with capacity b
    OP_APPEND,      // R[a].append(RK b)
    OP_NEWCLASS,    // R[a] = class extends R[b] (b < 0: none), attributes R[c] (c < 0: none)
    OP_FOREACH,     // R[a] container, R[a+1] iterator, R[a+2] key, R[a+3] value; at the end pc += b
    OP_PUSHTRAP,    // try: on error R[a] = error, pc += b
    OP_POPTRAP,     // drop a try handlers
    OP_THROW,       // throw R[a]
    OP_TYPEOF,      // R[a] = typeof R[b]
    OP_INSTANCEOF,  // R[a] = RK b instanceof RK c
    OP_IN,          // R[a] = RK b in RK c
    OP_CLONE,       // R[a] = clone R[b]
    OP_RESUME,      // R[a] = resume R[b]
    OP_YIELD,       // yield R[a] (a < 0: null)
    OP_CLOSE,       // close captured locals from R[a] up
    OP_INCL,        // R[a] = R[a] + b (local increment fast path)
    OP_TAILCALL,    // as OP_CALL, but a script callee replaces the running frame; a RETURN follows
    OP_JLOOP,       // if (RK b <x> RK c) pc += a: a loop's test at its bottom, jumping back
    OP_COUNT
};

enum { CMP_EQ, CMP_NE, CMP_LT, CMP_LE, CMP_GT, CMP_GE };
